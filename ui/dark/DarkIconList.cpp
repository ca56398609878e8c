// Icon-style dark lists (media and effect galleries): dark colours, hot and
// accentuated items, group titles with a rule, and one companion vertical
// bar laid over the right edge while the items overflow.
#include <algorithm>
#include <cstdlib>

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/ListView.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkCompanionBars.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkListView.h"
#include "ui/dark/DarkScrollBar.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/DialogUnits.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kBarProp = u"ScrollBar";
// Only its presence matters: a nonzero value makes IconListCustomDraw fill the selected and
// focused item.
constexpr const char16_t* kAccentuateProp = u"AccentuateBorder";

PlatformWindow BarOf(PlatformWindow list) { return static_cast<PlatformWindow>(PlatformGetProp(list, kBarProp)); }

// Height of all the content, scrolled-out parts included; 0 if the list doesn't fill the
// rectangle.
int32_t ViewHeight(PlatformWindow list) {
  LRect view{};
  PlatformSendMessage(list, LVM_GETVIEWRECT, 0, reinterpret_cast<int64_t>(&view));
  return view.Height();
}

// How far the list is scrolled down in pixels. The sign is dropped, so an origin of -120 or 120
// gives 120. A view without an origin counts as unscrolled.
int32_t OriginY(PlatformWindow list) {
  LPoint origin;
  if (!PlatformSendMessage(list, LVM_GETORIGIN, 0, reinterpret_cast<int64_t>(&origin))) return 0;
  return std::abs(origin.y);
}

// The high word is the vertical distance from one icon row to the next, the low word the
// horizontal one.
int32_t SpacingY(PlatformWindow list) {
  return static_cast<int32_t>((PlatformSendMessage(list, LVM_GETITEMSPACING, 0, 0) >> 16) & 0xFFFF);
}

// Keeps the companion in step with the list and carves its strip out of the client area. Most
// cases either forward first and sync on the result, or answer the message themselves; those that
// break end in CallKeptProc.
int64_t DarkListViewProc(PlatformWindow list, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DESTROY: {
      // Forwarding needs the kept procedure's property, so it comes before UnsubclassControl.
      const int64_t r = CallKeptProc(list, message, wparam, lparam);
      UnsubclassControl(list);
      PlatformRemoveProp(list, kBarProp);
      return r;
    }
    case WM_MOVE:
    case WM_SIZE:
    case LVM_SETICONSPACING: {
      // The list takes its new position, size or spacing first, so the sync measures the result.
      const int64_t r = CallKeptProc(list, message, wparam, lparam);
      SyncListViewScrollBar(list, false);
      return r;
    }
    case WM_SHOWWINDOW:
      // The list is not yet visible when this message arrives, so the visibility test in
      // SyncListViewScrollBar would hide the bar. The overflow result is therefore passed as
      // force.
      if (wparam) SyncListViewScrollBar(list, ListViewNeedsScrollBar(list));
      else if (BarOf(list)) ParkCompanionBar(BarOf(list));
      return CallKeptProc(list, message, wparam, lparam);
    case WM_NCCALCSIZE: {
      if (!BarOf(list)) break;
      // Clearing the style before the list computes its frame stops it from reserving room for a
      // native bar beside the companion.
      PlatformSetWindowLong(list, GWL_STYLE, PlatformGetWindowLong(list, GWL_STYLE) & ~static_cast<int64_t>(WS_VSCROLL));
      // The strip is the one the bar was laid over.
      if (!CompanionShown(BarOf(list))) break;
      const int64_t r = CallKeptProc(list, message, wparam, lparam);
      // Both forms of lparam for this message begin with the rectangle, so one cast serves both.
      // After the list has set its client area, the right side gives up the bar's width: a right
      // edge of 400 becomes 383 with a 17-pixel bar.
      if (auto* rect = reinterpret_cast<LRect*>(lparam)) rect->right -= PlatformGetSystemMetrics(SM_CXVSCROLL);
      return r;
    }
    case WM_NCHITTEST: {
      if (!BarOf(list) || !CompanionShown(BarOf(list))) break;
      LRect w;
      PlatformGetWindowRect(list, &w);
      const auto x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
      // Points over the strip pass through to a window beneath; the rest of the list is reported
      // as client area.
      if (y > w.top && y < w.bottom && x > w.right - PlatformGetSystemMetrics(SM_CXVSCROLL)) return HTTRANSPARENT;
      return HTCLIENT;
    }
    case WM_VSCROLL:
      // This runs before the list has scrolled; its LVN_ENDSCROLL notification leads to another
      // sync afterwards.
      SyncListViewScrollBar(list, false);
      break;
    case WM_MOUSEWHEEL: {
      if (ListViewNeedsScrollBar(list)) {
        const int32_t s = SpacingY(list);
        const auto delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
        // One wheel message moves one icon row whatever the size of the delta, down for a negative
        // one. The list never receives the message, even when nothing overflows.
        PlatformSendMessage(list, LVM_SCROLL, 0, delta < 0 ? s : -s);
        SyncListViewScrollBar(list, false);
      }
      return 0;
    }
    default:
      break;
  }
  return CallKeptProc(list, message, wparam, lparam);
}

// A group's title in 0xCDCDCD with a rule after it to the right.
void DrawGroupHeader(LWindowBase* window, PlatformWindow list, LNotifyListViewCustomDraw* cd) {
  PlatformDc dc = cd->draw.dc;
  LRect r = cd->draw.rect;
  // The band starts at the list's left edge even if the group's rectangle is indented.
  r.left = 0;
  PlatformFillRect(dc, r, SharedDarkBrush(kDarkField));
  char16_t text[260] = {};
  LListViewGroup group;
  group.mask = LVGF_HEADER;
  group.header = text;
  group.headerMax = 260;
  // For a group itemSpec is the group id. On failure the band is already filled and stays without
  // title or rule.
  if (PlatformSendMessage(list, LVM_GETGROUPINFO, cd->draw.itemSpec, reinterpret_cast<int64_t>(&group)) < 0) return;
  const int32_t a = GetAverageCharWidth(window);
  LRect t{r.left + 2 * a, r.top, r.right, r.bottom};
  DrawStaticText(dc, t, text, DarkRgb(kDarkCaption), SS_CENTERIMAGE);
  int32_t length = 0;
  while (length < 259 && text[length]) ++length;
  LSize size{};
  PlatformGetTextExtentPoint(dc, text, length, &size);
  // The rule fills what the title leaves. With a = 6, a right edge of 300 and a title 80 wide, it
  // runs from 98 to 288; a title that leaves no room gets no rule.
  const int32_t from = t.left + size.cx + a, to = r.right - 2 * a, y = (r.top + r.bottom) / 2;
  if (from < to) DrawLine(dc, from, y, to, y, DarkRgb(kDarkCaption));
}

// The return value tells the list how to go on: the first stage asks for a notification per item,
// and the item stage suppresses the standard selection colours, so the fills here are the ones
// that mark an item.
int64_t IconListCustomDraw(LWindowBase* window, PlatformWindow list, LNotifyListViewCustomDraw* cd) {
  switch (cd->draw.drawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_POSTPAINT:
      if (cd->itemType == LVCDI_GROUP && cd->draw.dc) DrawGroupHeader(window, list, cd);
      return 0;
    case CDDS_ITEMPREPAINT: {
      if (cd->itemType != LVCDI_ITEM || !cd->draw.dc) return LVCDRF_NOSELECT;
      if (cd->draw.itemState & CDIS_HOT) {
        PlatformFillRect(cd->draw.dc, cd->draw.rect, SharedDarkBrush(kDarkDialog));
        PlatformFrameRect(cd->draw.dc, cd->draw.rect, SharedDarkBrush(kDarkHotBottom));
      }
      const auto item = static_cast<int32_t>(cd->draw.itemSpec);
      const auto state = static_cast<uint32_t>(
          PlatformSendMessage(list, LVM_GETITEMSTATE, static_cast<uint64_t>(item), LVIS_SELECTED | LVIS_FOCUSED));
      // Both bits must be set; an item that is selected without the focus gets no fill.
      if ((state & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED) &&
          PlatformGetProp(list, kAccentuateProp)) {
        LRect bounds{};
        // The left field is an input here: it says which rectangle is wanted, and the list
        // overwrites it with the answer.
        bounds.left = LVIR_BOUNDS;
        if (PlatformSendMessage(list, LVM_GETITEMRECT, static_cast<uint64_t>(item), reinterpret_cast<int64_t>(&bounds))) {
          // The fill ends one character height above the bottom of the item.
          bounds.bottom -= CharHeightsToPixels(window, 1);
          PlatformFillRect(cd->draw.dc, bounds, SharedDarkBrush(kDarkHeaderFrame));
        }
      }
      return LVCDRF_NOSELECT;
    }
    default:
      return 0;
  }
}

}  // namespace

bool ListViewNeedsScrollBar(PlatformWindow list) {
  LRect client;
  PlatformGetClientRect(list, &client);
  // Content exactly as tall as the client area needs no bar; one pixel more does.
  return client.Height() < ViewHeight(list);
}

void PlaceListViewScrollBar(PlatformWindow list, bool show) {
  PlatformWindow bar = BarOf(list);
  if (!bar) return;
  // Thickness of the list's frame, 2 for a client edge plus 1 for a border, so that the bar lies
  // inside it. With a client edge, a list whose right, top and bottom are 310, 10 and 210 gets a
  // 17-pixel bar from (291,12) to (308,208).
  const int32_t e = ((PlatformGetWindowLong(list, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) ? 2 : 0) +
                    ((PlatformGetWindowLong(list, GWL_STYLE) & WS_BORDER) ? 1 : 0);
  const LRect r = RectInParent(list);
  const int32_t cx = PlatformGetSystemMetrics(SM_CXVSCROLL);
  if (show) LayCompanionBar(bar, list, {r.right - e - cx, r.top + e, r.right - e, r.bottom - e});
  else ParkCompanionBar(bar);
  // The flag is stored before the frame is recalculated, because the resulting WM_NCCALCSIZE reads
  // it through CompanionShown to decide whether to cut the strip.
  if (SetCompanionShown(bar, show))
    PlatformSetWindowPos(list, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

// Shows or hides the bar, then copies the list's scroll state to it. Force shows it even if the
// list is hidden or its content fits.
void SyncListViewScrollBar(PlatformWindow list, bool force) {
  PlatformWindow bar = list ? BarOf(list) : 0;
  if (!bar) return;
  PlaceListViewScrollBar(list, (PlatformIsWindowVisible(list) && ListViewNeedsScrollBar(list)) || force);
  // Read after placing the bar, since showing or hiding it can change the client area.
  LRect client;
  PlatformGetClientRect(list, &client);
  LScrollInfo info;
  info.min = 0;
  // Scroll values are pixels: content 900 tall in a client area of 400, scrolled by 250, gives max
  // 900, page 400 and position 250.
  info.max = ViewHeight(list);
  info.page = static_cast<uint32_t>(std::max(0, client.Height()));
  info.pos = OriginY(list);
  CopyScrollInfo(bar, info);
}

void DarkThemeListView(LWindowBase* window, int32_t id) {
  PlatformWindow list = DarkControlOf(window, id);
  if (!list) return;
  PlatformSendMessage(list, LVM_SETBKCOLOR, 0, DarkRgb(kDarkField));
  PlatformSendMessage(list, LVM_SETTEXTBKCOLOR, 0, DarkRgb(kDarkField));
  PlatformSendMessage(list, LVM_SETTEXTCOLOR, 0, DarkRgb(kDarkText));
  if (PlatformWindow bar = CreateCompanionBar(window, id + kVerticalCompanionOffset, true))
    PlatformSetProp(list, kBarProp, static_cast<int64_t>(bar));
  // The bar's id travels as the node's value and must match the id it was created with, since
  // ListViewScrollHandler finds the bar by it.
  if (!window->AddMessageHandler(WM_NOTIFY, &ListViewCustomDrawHandler, static_cast<uint64_t>(id), 0, 0) ||
      !window->AddMessageHandler(WM_VSCROLL, &ListViewScrollHandler, static_cast<uint64_t>(id),
                                 static_cast<uint64_t>(id + kVerticalCompanionOffset), 0))
    OnAllocationFailure();
  SubclassControl(list, &DarkListViewProc);
  // Comes after subclassing: if the bar appears now, the frame recalculation must reach
  // DarkListViewProc for the strip to be cut.
  SyncListViewScrollBar(list, false);
  PlatformInvalidateRect(list, nullptr, true);
}

int64_t ListViewScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if (!window || !window->hwnd) return 0;
  PlatformWindow list = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  PlatformWindow bar = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->value));
  if (!list || !bar || static_cast<PlatformWindow>(args->lparam) != bar) return 0;
  LScrollInfo info;
  info.mask = SIF_PAGE;
  PlatformGetScrollInfo(bar, SB_CTL, &info);
  const auto page = static_cast<int32_t>(info.page);
  // An arrow click moves half an icon row, 45 pixels for a spacing of 90.
  const int32_t line = SpacingY(list) / 2;
  int32_t dy = 0;
  switch (static_cast<uint32_t>(args->wparam & 0xFFFF)) {
    case SB_LINEUP: dy = -line; break;
    case SB_LINEDOWN: dy = line; break;
    case SB_PAGEUP: dy = -page; break;
    case SB_PAGEDOWN: dy = page; break;
    case SB_THUMBPOSITION:
    // LVM_SCROLL takes a distance while the thumb reports a position, so the current origin is
    // subtracted: thumb 300 at origin 120 scrolls by 180.
    case SB_THUMBTRACK: dy = static_cast<int32_t>(static_cast<uint16_t>(args->wparam >> 16)) - OriginY(list); break;
    // Other codes, such as the end of scrolling, scroll by 0 and still sync the bar.
    default: break;
  }
  PlatformSendMessage(list, LVM_SCROLL, 0, dy);
  SyncListViewScrollBar(list, false);
  return 1;
}

int64_t ListViewCustomDrawHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* header = reinterpret_cast<LNotifyHeader*>(args->lparam);
  if (!window || !window->hwnd || !header || header->id != data->key) return 0;
  PlatformWindow list = header->from;
  // Item and scroll notifications go on to the dialog's own handlers too.
  switch (header->code) {
    case LVN_ENDSCROLL:
    case LVN_ITEMCHANGED:
    case LVN_INSERTITEM:
    case LVN_DELETEITEM:
      SyncListViewScrollBar(list, false);
      return 0;
    case LVN_MARQUEEBEGIN:
      // The style stays until the next WM_NCCALCSIZE, where DarkListViewProc clears it again.
      PlatformSetWindowLong(list, GWL_STYLE, PlatformGetWindowLong(list, GWL_STYLE) | WS_VSCROLL);
      return 0;
    case NM_CUSTOMDRAW:
      // A dialog returns a notification's result through DWLP_MSGRESULT; the returned 1 marks the
      // message as handled.
      PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT,
                            IconListCustomDraw(window, list, reinterpret_cast<LNotifyListViewCustomDraw*>(args->lparam)));
      return 1;
    default:
      return 0;
  }
}
