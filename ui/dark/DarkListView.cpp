/*
 * Gives a report list its dark look and swaps its native scroll bars for two companion bars,
 * separate controls of the owning window. DarkThemeReportListView does the setup: colours, message
 * handlers, bars, then the subclass procedures of list and header. After that, messages to the
 * list and notifications to the window lead to SyncReportListScrollBar, which measures the list,
 * places or parks a bar and copies the scroll state into it. User scrolling runs the other way,
 * from a bar through ReportListScrollHandler to LVM_SCROLL. The shared state sits in window
 * properties on the list, so they must be set before the first sync.
 */
#include "ui/dark/DarkListView.h"

#include <algorithm>
#include <cstdlib>

#include "base/containers/CheckedAlloc.h"
#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/Header.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkCompanionBars.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kVBarProp = u"VScrollBar";
constexpr const char16_t* kHBarProp = u"HScrollBar";
// Holds the last WM_SETREDRAW value. SyncReportListScrollBar returns early while it is zero or
// absent, so a bulk fill does not move the bars for every row.
constexpr const char16_t* kCanRedrawProp = u"CanRedraw";
constexpr const char16_t* kOldDarkProp = u"OldWndProcDark";
constexpr int32_t kHorizontalLine = 8;

// Gives 0 when the property is absent, which the callers take as "no companion bar".
PlatformWindow VBarOf(PlatformWindow list) { return static_cast<PlatformWindow>(PlatformGetProp(list, kVBarProp)); }
PlatformWindow HBarOf(PlatformWindow list) { return static_cast<PlatformWindow>(PlatformGetProp(list, kHBarProp)); }

// The sort arrows, 8 x 8, shared by every dark report list for the process.
PlatformGdiObject SortArrow(bool up) {
  static const char* const kUp[] = {"........", "........", "...##...", "..####..",
                                    ".######.", "########", "........", "........"};
  static const char* const kDown[] = {"........", "........", "########", ".######.",
                                      "..####..", "...##...", "........", "........"};
  // Function-local statics, so each icon is built on the first call and then reused; callers must
  // not destroy what they get.
  static const PlatformGdiObject upIcon = MakeMaskIcon(kUp, 8, 0xFFFFFF);
  static const PlatformGdiObject downIcon = MakeMaskIcon(kDown, 8, 0xFFFFFF);
  return up ? upIcon : downIcon;
}

int32_t Metric(int32_t which) { return PlatformGetSystemMetrics(which); }

uint32_t ExStyleOf(PlatformWindow w) { return static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_EXSTYLE)); }
uint32_t StyleOf(PlatformWindow w) { return static_cast<uint32_t>(PlatformGetWindowLong(w, GWL_STYLE)); }

// A column title: the 0x5C5C5C to 0x404040 face (pressed: 0x404040), a
// 0x7D7D7D frame, the white text and the sort arrow above it.
void DrawHeaderItem(PlatformWindow header, PlatformDc dc, int32_t index, LRect r, bool pressed) {
  FillVerticalGradient(dc, r, pressed ? kDarkDisabledFace : kDarkHotBottom, kDarkDisabledFace);
  // The frame is shifted left so that neighbours share a line: a column ending at 100 has its
  // right edge on pixel 98, and the next one, starting at 100, has its left edge on 98 too.
  DrawFrameRect(dc, {r.left - 2, r.top - 1, r.right - 1, r.bottom}, DarkRgb(kDarkHeaderFrame));
  PlatformWindow list = PlatformGetParent(header);
  char16_t text[260] = {};
  LListViewColumn column;
  column.mask = LVCF_FMT | LVCF_TEXT;
  column.text = text;
  column.textMax = 260;
  if (list && PlatformSendMessage(list, LVM_GETCOLUMNW, static_cast<uint64_t>(index),
                                  reinterpret_cast<int64_t>(&column))) {
    uint32_t flags = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX;
    if ((column.format & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) flags |= DT_CENTER;
    else if ((column.format & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) flags |= DT_RIGHT;
    LRect t{r.left + DialogUnitsX(PlatformGetParent(list), 4), r.top, r.right - 2, r.bottom};
    PlatformSetBkMode(dc, TRANSPARENT);
    PlatformSetTextColor(dc, DarkRgb(kDarkText));
    auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(header, WM_GETFONT, 0, 0));
    PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
    // The count stops at 259, the last slot of the 260-unit buffer, even if no terminator is
    // found.
    int32_t length = 0;
    while (length < 259 && text[length]) ++length;
    if (length) PlatformDrawText(dc, text, length, &t, flags);
    // The previous font goes back before returning, because the same device context is used for
    // the next title.
    if (old) PlatformSelectObject(dc, old);
  }
  LHeaderItem item;
  item.mask = HDI_FORMAT;
  if (!PlatformSendMessage(header, HDM_GETITEMW, static_cast<uint64_t>(index), reinterpret_cast<int64_t>(&item)))
    return;
  if (!(item.format & (HDF_SORTUP | HDF_SORTDOWN))) return;
  // Centres the 8-pixel arrow across the column: one 100 wide starting at 0 gets it at x = 46. The
  // top is one pixel above the item, which keeps it clear of the vertically centred text.
  if (PlatformGdiObject arrow = SortArrow((item.format & HDF_SORTUP) != 0))
    PlatformDrawIconEx(dc, r.left + (r.Width() - 8) / 2, r.top - 1, arrow, 8, 8);
}

// The header paints itself dark: every title, then the strip right of the
// last one in the face's gradient with a 0x7D7D7D bottom line.
int64_t DarkHeaderProc(PlatformWindow header, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DESTROY: {
      // The kept procedure has to see WM_DESTROY first, since UnsubclassControl takes away the
      // link CallKeptProc depends on.
      const int64_t r = CallKeptProc(header, message, wparam, lparam);
      UnsubclassControl(header);
      return r;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased; the titles and the strip after them cover the header's
      // full width in WM_PAINT.
      return 1;
    case WM_PAINT: {
      LDarkPaint paint(header);
      PlatformDc dc = paint.dc();
      if (!dc) return 0;
      const auto count = static_cast<int32_t>(PlatformSendMessage(header, HDM_GETITEMCOUNT, 0, 0));
      int32_t right = paint.client().left;
      for (int32_t i = 0; i < count; ++i) {
        LRect r;
        if (!PlatformSendMessage(header, HDM_GETITEMRECT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&r)))
          continue;
        DrawHeaderItem(header, dc, i, r, false);
        // The maximum is kept rather than the last value, because item order need not be the order
        // on screen. With no columns it stays at the client's left edge and the strip fills the
        // whole header.
        right = std::max(right, r.right);
      }
      const LRect& c = paint.client();
      if (right < c.right) {
        FillVerticalGradient(dc, {right, c.top, c.right, c.bottom}, kDarkHotBottom, kDarkDisabledFace);
        DrawLine(dc, right, c.bottom - 1, c.right, c.bottom - 1, DarkRgb(kDarkHeaderFrame));
      }
      return 0;
    }
    default:
      return CallKeptProc(header, message, wparam, lparam);
  }
}

// Custom draw of a report list: a disabled list paints its rows 0x7D7D7D
// on 0x303030.
int64_t ReportListCustomDraw(PlatformWindow list, LNotifyListViewCustomDraw* cd) {
  const bool disabled = !PlatformIsWindowEnabled(list);
  if (cd->draw.drawStage == CDDS_PREPAINT) {
    if (disabled && cd->draw.dc) PlatformFillRect(cd->draw.dc, cd->draw.rect, SharedDarkBrush(kDarkField));
    // Asking for item notifications here is what makes the CDDS_ITEMPREPAINT stage below arrive at
    // all. It is returned for enabled lists too, which then get 0 for each item and keep their
    // normal colours.
    return CDRF_NOTIFYITEMDRAW;
  }
  if (cd->draw.drawStage == CDDS_ITEMPREPAINT && cd->itemType == LVCDI_ITEM && disabled) {
    cd->textColour = DarkRgb(kDarkHeaderFrame);
    cd->textBackColour = DarkRgb(kDarkField);
    if (cd->draw.dc) PlatformFillRect(cd->draw.dc, cd->draw.rect, SharedDarkBrush(kDarkField));
    // Tells the control that the colours in the structure were changed, so it draws the row with
    // them.
    return CDRF_NEWFONT;
  }
  return 0;
}

// The dark frame and, while both bars show, the square between them. The
// list has no frame painting of its own, so this follows each paint.
void PaintReportListFrame(PlatformWindow list) {
  _cairo* context = PlatformGetWindowFrameContext(list);
  if (!context) return;
  PlatformDc dc = PlatformCreateDcOverCairo(context);
  LRect w;
  PlatformGetWindowRect(list, &w);
  const LRect r{0, 0, w.Width(), w.Height()};
  const bool border = (StyleOf(list) & WS_BORDER) != 0, edge = (ExStyleOf(list) & WS_EX_CLIENTEDGE) != 0;
  // Counts the frame pixels used so far: 1 for WS_BORDER, 2 more for the client edge, so 3 with
  // both. The corner square below is set inside that thickness.
  int32_t i = 0;
  if (border) {
    DrawFrameRect(dc, r, DarkRgb(kDarkLine));
    i = 1;
  }
  if (edge) {
    DrawFrameRect(dc, {r.left + i, r.top + i, r.right - i, r.bottom - i}, DarkRgb(border ? kDarkDialog : kDarkLine));
    DrawFrameRect(dc, {r.left + i + 1, r.top + i + 1, r.right - i - 1, r.bottom - i - 1}, DarkRgb(kLightLine));
    i += 2;
  }
  PlatformWindow vbar = static_cast<PlatformWindow>(PlatformGetProp(list, u"VScrollBar"));
  PlatformWindow hbar = static_cast<PlatformWindow>(PlatformGetProp(list, u"HScrollBar"));
  if (CompanionShown(vbar) && CompanionShown(hbar)) {
    // With a 200 x 100 window, a plain border (i = 1) and 17-pixel bars, the square is 182, 82 to
    // 199, 99.
    const LRect corner{r.right - i - Metric(SM_CXVSCROLL), r.bottom - i - Metric(SM_CYHSCROLL), r.right - i,
                       r.bottom - i};
    PlatformFillRect(dc, corner, SharedDarkBrush(kDarkDialog));
    if (!edge) {
      // Without a client edge the square gets its own outline. A bordered list grows it right and
      // down onto the border line; a borderless one grows it left and up, since nothing lies
      // beyond its right and bottom edges.
      const LRect grown = border ? LRect{corner.left, corner.top, corner.right + 1, corner.bottom + 1}
                                 : LRect{corner.left - 1, corner.top - 1, corner.right, corner.bottom};
      DrawFrameRect(dc, grown, DarkRgb(kDarkLine));
    }
  }
  // The device context draws through the cairo context, so it is deleted before that context is
  // released.
  PlatformDeleteDc(dc);
  PlatformReleaseWindowContext(context);
}

void SyncBoth(PlatformWindow list) {
  SyncReportListScrollBar(list, VBarOf(list), false);
  SyncReportListScrollBar(list, HBarOf(list), false);
}

bool BothBars(PlatformWindow list) { return VBarOf(list) && HBarOf(list); }

// Takes the vertical spacing from the high word of the reply; WM_MOUSEWHEEL uses it as the pixel
// distance of one wheel message.
int32_t WheelStep(PlatformWindow list) {
  return static_cast<int32_t>((PlatformSendMessage(list, LVM_GETITEMSPACING, 0, 0) >> 16) & 0xFFFF);
}

// Keeps the companion bars in step with the list. Most cases let the list handle the message first
// and sync afterwards, because the sync reads positions and counts that the message may have just
// changed.
int64_t DarkReportListProc(PlatformWindow list, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto passOn = [&] { return CallKeptProc(list, message, wparam, lparam, kOldDarkProp); };
  switch (message) {
    case WM_DESTROY: {
      const int64_t r = passOn();
      UnsubclassControl(list, kOldDarkProp);
      for (const char16_t* name : {kVBarProp, kHBarProp, kCanRedrawProp}) PlatformRemoveProp(list, name);
      return r;
    }
    case WM_MOVE:
    case WM_SIZE:
    case WM_SIZING: {
      const int64_t r = passOn();
      SyncBoth(list);
      return r;
    }
    case WM_SETREDRAW: {
      PlatformSetProp(list, kCanRedrawProp, static_cast<int64_t>(wparam));
      const int64_t r = passOn();
      // Redraw is on again, so one sync catches up with whatever was added or removed meanwhile.
      // The property was stored above, otherwise the sync would still return early.
      if (wparam == 1) SyncBoth(list);
      return r;
    }
    case WM_SHOWWINDOW:
      if (wparam) {
        // WM_SHOWWINDOW arrives before the list counts as visible, so the visibility test in
        // SyncReportListScrollBar would hide the bars. Passing the need as force gets round that
        // test.
        SyncReportListScrollBar(list, VBarOf(list), ReportListNeedsVScroll(list));
        SyncReportListScrollBar(list, HBarOf(list), ReportListNeedsHScroll(list));
      } else {
        // The bars are separate windows and do not vanish with the list, so hiding the list has to
        // park them.
        for (PlatformWindow bar : {VBarOf(list), HBarOf(list)})
          if (bar) ParkCompanionBar(bar);
      }
      return passOn();
    case WM_NOTIFY: {
      auto* n = reinterpret_cast<LNotifyHeader*>(lparam);
      const auto header = static_cast<PlatformWindow>(PlatformSendMessage(list, LVM_GETHEADER, 0, 0));
      // The header reports to its parent, the list. A changed column width alters the horizontal
      // range, but only after the list has processed the message, hence passOn before the sync.
      if (n && header && n->from == header && n->code == HDN_ITEMCHANGEDW) {
        const int64_t r = passOn();
        SyncReportListScrollBar(list, HBarOf(list), ReportListNeedsHScroll(list));
        return r;
      }
      return passOn();
    }
    case WM_NCCALCSIZE: {
      if (!BothBars(list)) return passOn();
      // The native bars are hidden before the default calculation, so that it does not reserve
      // room for them on top of the room taken for the companions.
      PlatformShowScrollBar(list, SB_HORZ, false);
      PlatformShowScrollBar(list, SB_VERT, false);
      // Needs are read before the client changes: the page of rows is the
      // one the bars are laid out for.
      const bool v = CompanionShown(VBarOf(list)), h = CompanionShown(HBarOf(list));
      if (!v && !h) return passOn();
      const int64_t r = passOn();
      auto* rect = reinterpret_cast<LRect*>(lparam);
      // Without a client edge a companion lies over the one-pixel border, which the default
      // calculation has already removed. A 17-pixel bar therefore takes only 16 more pixels from
      // the client area.
      const int32_t b = (StyleOf(list) & WS_BORDER) && !(ExStyleOf(list) & WS_EX_CLIENTEDGE) ? 1 : 0;
      if (rect && v) rect->right += b - Metric(SM_CXVSCROLL);
      if (rect && h) rect->bottom += b - Metric(SM_CYHSCROLL);
      return r;
    }
    case WM_NCHITTEST: {
      if (!BothBars(list)) return passOn();
      const bool v = CompanionShown(VBarOf(list)), h = CompanionShown(HBarOf(list));
      if (!v && !h) return passOn();
      LRect w;
      PlatformGetWindowRect(list, &w);
      // The halves are read as signed 16-bit values because screen coordinates go negative on a
      // monitor left of or above the primary one: 0xFFF6 is -10.
      const auto x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
      // HTTRANSPARENT hands the mouse to the window underneath in the same thread, so clicks on
      // the strip reach the companion bar and not the list.
      if (v && y > w.top && y < w.bottom && x > w.right - Metric(SM_CXVSCROLL)) return HTTRANSPARENT;
      if (!h) return HTCLIENT;
      if (x > w.left && x < w.right && y > w.bottom - Metric(SM_CYHSCROLL)) return HTTRANSPARENT;
      return passOn();
    }
    case WM_PAINT: {
      const int64_t r = passOn();
      PaintReportListFrame(list);
      return r;
    }
    case WM_KEYDOWN:
      if (wparam == VK_UP || wparam == VK_DOWN) {
        const int64_t r = passOn();
        // Moving the selection can scroll the list, so the vertical position is read again once
        // the key has been handled.
        SyncReportListScrollBar(list, VBarOf(list), false);
        return r;
      }
      return passOn();
    case WM_HSCROLL:
    case WM_VSCROLL: {
      SyncReportListScrollBar(list, message == WM_HSCROLL ? HBarOf(list) : VBarOf(list), false);
      return passOn();
    }
    case WM_MOUSEWHEEL: {
      const int32_t s = WheelStep(list);
      const auto delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
      // A negative delta means the wheel turned towards the user, which scrolls down by a positive
      // amount. Only the sign counts: deltas of 120 and 240 both move one step.
      PlatformSendMessage(list, LVM_SCROLL, 0, delta < 0 ? s : -s);
      SyncReportListScrollBar(list, VBarOf(list), false);
      // The message is not passed on, or the list would scroll a second time by its own rule.
      return 0;
    }
    case LVM_ENSUREVISIBLE: {
      const int64_t r = passOn();
      SyncReportListScrollBar(list, VBarOf(list), false);
      return r;
    }
    default:
      return passOn();
  }
}

}  // namespace

bool ReportListNeedsVScroll(PlatformWindow list) {
  // Ten full rows per page hold ten items without a bar; the eleventh brings it in.
  return PlatformSendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0) < PlatformSendMessage(list, LVM_GETITEMCOUNT, 0, 0);
}

bool ReportListNeedsHScroll(PlatformWindow list) {
  // Reads the range the list keeps for its own horizontal bar, which serves as the measure
  // although that bar is kept hidden. If no range can be read, no bar is needed.
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE;
  if (!PlatformGetScrollInfo(list, SB_HORZ, &info)) return false;
  return static_cast<int64_t>(info.page) < info.max;
}

// Lays out in parent coordinates, because the bars are siblings of the list and not its children.
void PlaceReportListScrollBar(PlatformWindow list, PlatformWindow bar, bool show) {
  if (!list || !bar) return;
  const bool horizontal = bar == HBarOf(list);
  PlatformShowScrollBar(list, horizontal ? SB_HORZ : SB_VERT, false);
  int32_t c = 0;
  // c is the frame thickness to stay inside of. A list with only WS_BORDER keeps c = 0, so its bar
  // covers the border line; WM_NCCALCSIZE allows for that pixel.
  if (ExStyleOf(list) & WS_EX_CLIENTEDGE) c = 2 + ((StyleOf(list) & WS_BORDER) ? 1 : 0);
  const LRect r = RectInParent(list);
  const int32_t cx = Metric(SM_CXVSCROLL), cy = Metric(SM_CYHSCROLL);
  LRect place;
  if (horizontal) {
    // The bar is shortened when the other one is needed too, leaving the corner square free. A
    // 200-wide list with c = 2 and a 17-pixel vertical bar gets a width of 200 - 4 - 17 = 179.
    const int32_t width = r.Width() - 2 * c - (ReportListNeedsVScroll(list) ? cx : 0);
    place = {r.left + c, r.bottom - c - cy, r.left + c + width, r.bottom - c};
  } else {
    const int32_t height = r.Height() - 2 * c - (ReportListNeedsHScroll(list) ? cy : 0);
    place = {r.right - c - cx, r.top + c, r.right - c, r.top + c + height};
  }
  if (show) LayCompanionBar(bar, list, place);
  else ParkCompanionBar(bar);
  // The shown flag is stored before the SetWindowPos call, since SWP_FRAMECHANGED triggers
  // WM_NCCALCSIZE, which reads the flag to size the client area. The call is made only when
  // SetCompanionShown returns true.
  if (SetCompanionShown(bar, show))
    PlatformSetWindowPos(list, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

void SyncReportListScrollBar(PlatformWindow list, PlatformWindow bar, bool force) {
  if (!list || !bar || !PlatformGetProp(list, kCanRedrawProp)) return;
  const bool horizontal = bar == HBarOf(list);
  const bool needed = horizontal ? ReportListNeedsHScroll(list) : ReportListNeedsVScroll(list);
  // force shows the bar even if the list is not visible or does not need it; false means "decide
  // by need" and does not mean "hide".
  const bool show = (PlatformIsWindowVisible(list) && needed) || force;
  PlaceReportListScrollBar(list, bar, show);
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.min = 0;
  if (horizontal) {
    // With -1 for the item count and the sizes, the list works with its current contents. The low
    // word of the reply is the width in pixels.
    const int64_t view = PlatformSendMessage(list, LVM_APPROXIMATEVIEWRECT, static_cast<uint64_t>(-1), -1);
    LRect client;
    PlatformGetClientRect(list, &client);
    info.max = static_cast<int32_t>(view & 0xFFFF);
    info.page = static_cast<uint32_t>(std::max(0, client.Width()));
    LPoint origin;
    if (PlatformSendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<int64_t>(&origin))) {
      info.pos = std::abs(origin.x);
    } else {
      // The list gives no origin in report view, so the position falls back to the bar's own track
      // position.
      LScrollInfo own;
      own.mask = SIF_TRACKPOS;
      PlatformGetScrollInfo(bar, SB_CTL, &own);
      info.pos = own.trackPos;
    }
  } else {
    // Vertical units are rows, counted from 0, so 50 items give a maximum of 49. An empty list
    // gives -1.
    info.max = static_cast<int32_t>(PlatformSendMessage(list, LVM_GETITEMCOUNT, 0, 0)) - 1;
    info.page = static_cast<uint32_t>(std::max<int64_t>(0, PlatformSendMessage(list, LVM_GETCOUNTPERPAGE, 0, 0)));
    info.pos = static_cast<int32_t>(PlatformSendMessage(list, LVM_GETTOPINDEX, 0, 0));
  }
  CopyScrollInfo(bar, info);
}

void DarkThemeReportListView(LWindowBase* window, int32_t id) {
  PlatformWindow list = DarkControlOf(window, id);
  if (!list) return;
  PlatformSendMessage(list, LVM_SETBKCOLOR, 0, DarkRgb(kDarkDialog));
  PlatformSendMessage(list, LVM_SETOUTLINECOLOR, 0, DarkRgb(kLightLine));
  PlatformSendMessage(list, LVM_SETTEXTBKCOLOR, 0, DarkRgb(kDarkDialog));
  PlatformSendMessage(list, LVM_SETTEXTCOLOR, 0, DarkRgb(kDarkText));
  // The list's id is the handler's key. The handler fetches the list from it on each call and
  // filters out other controls.
  if (!window->AddMessageHandler(WM_NOTIFY, &ReportListNotifyHandler, static_cast<uint64_t>(id), 0, 0))
    OnAllocationFailure();
  PlatformWindow vbar = CreateCompanionBar(window, id + kVerticalCompanionOffset, true);
  PlatformWindow hbar = CreateCompanionBar(window, id + kHorizontalCompanionOffset, false);
  if (vbar) PlatformSetProp(list, kVBarProp, static_cast<int64_t>(vbar));
  if (hbar) PlatformSetProp(list, kHBarProp, static_cast<int64_t>(hbar));
  // Must be set before SyncBoth below, which would otherwise do nothing.
  PlatformSetProp(list, kCanRedrawProp, 1);
  // Scroll bar controls report to their parent, so these handlers sit on the window and not on the
  // list. Key and value carry the ids of the list and its bar.
  if (!window->AddMessageHandler(WM_VSCROLL, &ReportListScrollHandler, static_cast<uint64_t>(id),
                                 static_cast<uint64_t>(id + kVerticalCompanionOffset), 0) ||
      !window->AddMessageHandler(WM_HSCROLL, &ReportListScrollHandler, static_cast<uint64_t>(id),
                                 static_cast<uint64_t>(id + kHorizontalCompanionOffset), 0))
    OnAllocationFailure();
  SubclassControl(list, &DarkReportListProc, kOldDarkProp);
  if (auto header = static_cast<PlatformWindow>(PlatformSendMessage(list, LVM_GETHEADER, 0, 0))) {
    SubclassControl(header, &DarkHeaderProc);
    PlatformInvalidateRect(header, nullptr, true);
  }
  // Builds both static icons now, ahead of the first header paint; the results are not needed
  // here.
  SortArrow(true);
  SortArrow(false);
  SyncBoth(list);
  PlatformInvalidateRect(list, nullptr, true);
}

int64_t ReportListNotifyHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* header = reinterpret_cast<LNotifyHeader*>(args->lparam);
  if (!window || !window->hwnd || !header) return 0;
  // The list's own notifications, and its header's that the list passes on.
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  if (!list || (header->from != list && PlatformGetParent(header->from) != list)) return 0;
  // Only these three header codes go further. Others, such as the header's own NM_CUSTOMDRAW,
  // carry a different structure from the one ReportListCustomDraw reads.
  if (header->from != list && header->code != HDN_ITEMCHANGEDW && header->code != HDN_ENDTRACKW &&
      header->code != HDN_TRACKW)
    return 0;
  switch (header->code) {
    case LVN_ENDSCROLL:
      SyncReportListScrollBar(list, VBarOf(list), false);
      SyncReportListScrollBar(list, HBarOf(list), false);
      return 0;
    case HDN_ITEMCHANGEDW:
    case HDN_ENDTRACKW:
    case HDN_TRACKW:
      SyncReportListScrollBar(list, HBarOf(list), false);
      return 0;
    case LVN_ITEMCHANGED:
    case LVN_INSERTITEM:
    // Adding or removing rows changes the range, and the bar may have to appear or go.
    case LVN_DELETEITEM:
      SyncReportListScrollBar(list, VBarOf(list), false);
      return 0;
    case NM_CUSTOMDRAW: {
      const int64_t r = ReportListCustomDraw(list, reinterpret_cast<LNotifyListViewCustomDraw*>(args->lparam));
      // A dialog procedure's return value only says "handled", so the custom draw answer travels
      // in DWLP_MSGRESULT.
      if (r) PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT, r);
      return 1;
    }
    default:
      return 0;
  }
}

// Turns a bar's scroll code into a pixel distance for LVM_SCROLL. The bar itself is not moved
// here; that follows from the notification the list sends after scrolling.
int64_t ReportListScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if (!window || !window->hwnd) return 0;
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  PlatformWindow bar = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->value));
  // A window may hold several dark lists and each registers its own handler, so the sender is
  // compared with this handler's bar.
  if (!list || !bar || static_cast<PlatformWindow>(args->lparam) != bar) return 0;
  const bool horizontal = bar == HBarOf(list);
  LScrollInfo info;
  info.mask = SIF_PAGE | SIF_POS;
  PlatformGetScrollInfo(bar, SB_CTL, &info);
  const auto page = static_cast<int32_t>(info.page);
  const auto code = static_cast<uint32_t>(args->wparam & 0xFFFF);
  // The thumb position arrives in 16 bits, so it ranges from 0 to 65535.
  const auto track = static_cast<int32_t>(static_cast<uint16_t>(args->wparam >> 16));
  int32_t step = kHorizontalLine;
  if (!horizontal) {
    LRect bounds{};
    // LVM_GETITEMRECT takes the wanted part of the item in the left field of the rectangle it
    // fills. Item 0 stands for every row's height; an empty list has no item 0 and falls back to
    // 16.
    bounds.left = LVIR_BOUNDS;
    step = PlatformSendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<int64_t>(&bounds)) ? bounds.Height() : 16;
  }
  int32_t delta = 0;
  switch (code) {
    case SB_LINEUP: delta = -step; break;
    case SB_LINEDOWN: delta = step; break;
    case SB_PAGEUP: delta = -step * page; break;
    case SB_PAGEDOWN: delta = step * page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      if (horizontal) {
        LPoint origin;
        delta = PlatformSendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<int64_t>(&origin))
                    ? track - std::abs(origin.x)
                    : track - info.pos;
      } else {
        // The thumb counts rows while LVM_SCROLL takes pixels: with 18-pixel rows, top row 10 and
        // the thumb at 25, the distance is 18 * 15 = 270.
        delta = step * (track - static_cast<int32_t>(PlatformSendMessage(list, LVM_GETTOPINDEX, 0, 0)));
      }
      break;
    // Other codes, such as SB_ENDSCROLL, leave the distance at 0.
    default: break;
  }
  if (horizontal) PlatformSendMessage(list, LVM_SCROLL, static_cast<uint64_t>(delta), 0);
  else PlatformSendMessage(list, LVM_SCROLL, 0, delta);
  // LVN_ENDSCROLL brings the bars up to date, except under Wine.
  if (IsRunningUnderWine()) SyncReportListScrollBar(list, bar, false);
  return 1;
}
