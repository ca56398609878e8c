/*
 * Gives a tree view dark colours, a dark frame and its own expand glyphs, and puts two companion
 * bars in place of its native scroll bars. The tree stays the owner of the scroll state: its
 * subclass lets the kept procedure act first, then SyncTreeScrollBar places each bar and copies
 * the tree's range, page and position into it. Input on a bar goes the other way, through
 * TreeViewScrollHandler on the parent, which sets the tree's position and sends it the scroll
 * message. The tree finds its bars through two window properties, so they must be set before the
 * first sync.
 */
#include "ui/dark/DarkTreeView.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/TreeView.h"
#include "ui/dark/DarkCompanionBars.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kVBarProp = u"VScrollBar";
constexpr const char16_t* kHBarProp = u"HScrollBar";
constexpr uint32_t kGlyphColour = 0xCDCDCD;
constexpr int32_t kGlyphSize = 16;
// Space between the left edge of an item's text rectangle and the text; TreeCustomDraw takes it
// off to find the button.
constexpr int32_t kTreeTextPad = 3;

PlatformWindow VBarOf(PlatformWindow tree) { return static_cast<PlatformWindow>(PlatformGetProp(tree, kVBarProp)); }
PlatformWindow HBarOf(PlatformWindow tree) { return static_cast<PlatformWindow>(PlatformGetProp(tree, kHBarProp)); }

int32_t Metric(int32_t which) { return PlatformGetSystemMetrics(which); }

// The expand and collapse glyphs, 16 x 16, shared by every dark tree for
// the process.
PlatformGdiObject TreeGlyph(bool open) {
  // Each string is one row of 16 pixels and '#' marks the glyph: a triangle pointing right when
  // collapsed, down when expanded.
  static const char* const kCollapsed[] = {
      "................", "................", "................", "................", "......#.........",
      "......##........", "......###.......", "......####......", "......###.......", "......##........",
      "......#.........", "................", "................", "................", "................",
      "................"};
  static const char* const kExpanded[] = {
      "................", "................", "................", "................", "................",
      "................", "....#######.....", ".....#####......", "......###.......", ".......#........",
      "................", "................", "................", "................", "................",
      "................"};
  static const PlatformGdiObject collapsed = MakeMaskIcon(kCollapsed, kGlyphSize, kGlyphColour);
  static const PlatformGdiObject expanded = MakeMaskIcon(kExpanded, kGlyphSize, kGlyphColour);
  return open ? expanded : collapsed;
}

bool BarNeeded(PlatformWindow tree, int32_t which) {
  LScrollInfo info;
  info.mask = SIF_PAGE | SIF_RANGE;
  if (!PlatformGetScrollInfo(tree, which, &info)) return false;
  // The range is taken to start at 0 with max as its last index, so 10 rows give max 9: a page of
  // 10 needs no bar, a page of 9 does. Widening both sides keeps a negative max from turning into
  // a large unsigned number.
  return info.page != 0 && static_cast<int64_t>(info.max) >= static_cast<int64_t>(info.page);
}

void SyncBoth(PlatformWindow tree) {
  // The vertical bar goes first. Its placement asks the tree whether a horizontal bar is needed,
  // as that bar has not been synced yet, while the horizontal one can then rely on the vertical
  // bar's shown state.
  SyncTreeScrollBar(tree, VBarOf(tree), false);
  SyncTreeScrollBar(tree, HBarOf(tree), false);
}

// The parts of the dark border and the corner the client area leaves:
// drawn over the tree's frame after each paint, as the tree has no frame
// painting of its own.
void PaintTreeFrame(PlatformWindow tree) {
  _cairo* context = PlatformGetWindowFrameContext(tree);
  if (!context) return;
  PlatformDc dc = PlatformCreateDcOverCairo(context);
  LRect w;
  PlatformGetWindowRect(tree, &w);
  // Window coordinates: the origin is the tree's outer corner, not its client area.
  const LRect r{0, 0, w.Width(), w.Height()};
  const bool v = CompanionShown(VBarOf(tree)), h = CompanionShown(HBarOf(tree));
  const int32_t cx = Metric(SM_CXVSCROLL), cy = Metric(SM_CYHSCROLL);
  DrawFrameRect(dc, r, DarkRgb(kDarkLine));
  // The top and bottom lines stop short of a shown vertical bar: a tree 200 wide with a 17-pixel
  // bar gives 183.
  const int32_t vr = r.right - (v ? cx : 0);
  DrawLine(dc, r.left + 1, r.top + 1, vr - 1, r.top + 1, DarkRgb(kLightLine));
  DrawLine(dc, r.left + 2, r.top + 2, vr - 2, r.top + 2, DarkRgb(kDarkDialog));
  DrawLine(dc, r.left + 1, r.top + 1, r.left + 1, r.bottom - (h ? cy : 1), DarkRgb(kLightLine));
  // A shown horizontal bar covers the bottom edge, so these three lines are needed only without
  // it.
  if (!h) {
    DrawLine(dc, r.left + 1, r.bottom - 1, vr, r.bottom - 1, DarkRgb(kLightLine));
    DrawLine(dc, r.left + 2, r.bottom - 2, vr, r.bottom - 2, DarkRgb(kDarkDialog));
    DrawLine(dc, r.left + 3, r.bottom - 3, vr, r.bottom - 3, DarkRgb(kDarkLine));
  }
  if (!v) DrawLine(dc, r.right - 2, r.top + 1, r.right - 2, r.bottom - (h ? cy : 0), DarkRgb(kLightLine));
  // With both bars shown each stops short of the other, and this square belongs to neither.
  if (v && h) PlatformFillRect(dc, {r.right - cx, r.bottom - cy, r.right - 1, r.bottom - 1}, SharedDarkBrush(kDarkDialog));
  // The device context was made over the window's context, so it is deleted before that context is
  // released.
  PlatformDeleteDc(dc);
  PlatformReleaseWindowContext(context);
}

int64_t DarkTreeViewProc(PlatformWindow tree, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DESTROY: {
      // Forwarded first, while the subclass still stands for CallKeptProc to work through.
      const int64_t r = CallKeptProc(tree, message, wparam, lparam);
      UnsubclassControl(tree);
      PlatformRemoveProp(tree, kVBarProp);
      PlatformRemoveProp(tree, kHBarProp);
      return r;
    }
    case WM_MOVE:
    case WM_SIZE:
    case WM_SIZING:
    case TVM_DELETEITEM:
    case TVM_ENSUREVISIBLE:
    case TVM_INSERTITEMW:
    case TVM_EXPAND: {
      // These messages can change the visible area or the rows, so the bars are synced only after
      // the tree has updated its scroll information.
      const int64_t r = CallKeptProc(tree, message, wparam, lparam);
      SyncBoth(tree);
      return r;
    }
    case WM_SHOWWINDOW:
      if (wparam) {
        // WM_SHOWWINDOW arrives before the tree counts as visible, so the need is passed as
        // forceShow; with false here the bars would stay parked.
        SyncTreeScrollBar(tree, VBarOf(tree), TreeNeedsVScroll(tree));
        SyncTreeScrollBar(tree, HBarOf(tree), TreeNeedsHScroll(tree));
      } else {
        for (PlatformWindow bar : {VBarOf(tree), HBarOf(tree)})
          if (bar) ParkCompanionBar(bar);
      }
      return CallKeptProc(tree, message, wparam, lparam);
    case WM_NCCALCSIZE: {
      // Until both bars exist the tree keeps its normal client area and native bars.
      if (!VBarOf(tree) || !HBarOf(tree)) return CallKeptProc(tree, message, wparam, lparam);
      // The native bars are turned off before the kept procedure works out the client area, so
      // that they take no room from it.
      PlatformShowScrollBar(tree, SB_HORZ, false);
      PlatformShowScrollBar(tree, SB_VERT, false);
      // The strips are the ones the bars were laid over.
      const bool v = CompanionShown(VBarOf(tree)), h = CompanionShown(HBarOf(tree));
      const int64_t r = CallKeptProc(tree, message, wparam, lparam);
      auto* rect = reinterpret_cast<LRect*>(lparam);
      // A 17-pixel bar takes 15 from the client area: with a 2-pixel border already removed, the
      // client then ends where the bar begins.
      if (rect && v) rect->right -= Metric(SM_CXVSCROLL) - 2;
      if (rect && h) rect->bottom -= Metric(SM_CYHSCROLL) - 2;
      return r;
    }
    case WM_NCHITTEST: {
      const bool v = CompanionShown(VBarOf(tree)), h = CompanionShown(HBarOf(tree));
      if (!VBarOf(tree) || !HBarOf(tree) || (!v && !h)) break;
      LRect w;
      PlatformGetWindowRect(tree, &w);
      // The halves are signed, because a screen left of or above the primary one has negative
      // coordinates: 0xFFF6 is -10.
      const auto x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
      // HTTRANSPARENT passes the mouse on to the window underneath, so that the companion bar in
      // this strip gets the click.
      if (v && w.top < y && y < w.bottom && x > w.right - Metric(SM_CXVSCROLL)) return HTTRANSPARENT;
      // With only the vertical bar shown, the rest of the tree, its border included, answers as
      // client area.
      if (!h) return HTCLIENT;
      if (w.left < x && x < w.right && y > w.bottom - Metric(SM_CYHSCROLL)) return HTTRANSPARENT;
      break;
    }
    case WM_PAINT: {
      const int64_t r = CallKeptProc(tree, message, wparam, lparam);
      // Comes after the kept procedure's painting so that the frame lies on top.
      PaintTreeFrame(tree);
      return r;
    }
    case WM_ERASEBKGND:
      // The kept procedure does not see the erase message, and the background is left to WM_PAINT.
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL: {
      const int64_t r = CallKeptProc(tree, message, wparam, lparam);
      SyncTreeScrollBar(tree, message == WM_HSCROLL ? HBarOf(tree) : VBarOf(tree), false);
      return r;
    }
    case WM_MOUSEWHEEL: {
      uint32_t lines = 3;
      if (!PlatformSystemParametersInfo(SPI_GETWHEELSCROLLLINES, &lines)) lines = 3;
      // A setting of a screen per notch pages instead of counting lines.
      const bool page = lines > 100;
      const auto delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
      // Only the sign of the movement counts, so a message scrolls the full number of lines
      // whatever its delta: at 3 lines, a delta of 120 sends three SB_LINEUP.
      const uint64_t code = delta > 0 ? (page ? SB_PAGEUP : SB_LINEUP) : (page ? SB_PAGEDOWN : SB_LINEDOWN);
      const auto bar = static_cast<int64_t>(VBarOf(tree));
      // Sent to the tree itself, so each step passes through the WM_VSCROLL case above and the bar
      // follows. A setting of 0 lines sends nothing.
      for (uint32_t i = 0, n = page ? 1 : lines; i < n; ++i) PlatformSendMessage(tree, WM_VSCROLL, code, bar);
      return 0;
    }
    default:
      break;
  }
  return CallKeptProc(tree, message, wparam, lparam);
}

// Selected or hot items of an enabled tree are white; a selection that is
// neither focused nor merely hot keeps 0x4B4B4B behind its text.
int64_t TreeCustomDraw(PlatformWindow tree, LNotifyTreeCustomDraw* cd) {
  switch (cd->draw.drawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const uint32_t state = cd->draw.itemState;
      if (PlatformIsWindowEnabled(tree) && (state & (CDIS_SELECTED | CDIS_HOT))) {
        cd->textColour = DarkRgb(kDarkText);
        if ((state & CDIS_SELECTED) && !(state & CDIS_FOCUS)) cd->textBackColour = DarkRgb(kDarkDialog);
      }
      return CDRF_NOTIFYPOSTPAINT;
    }
    case CDDS_ITEMPOSTPAINT: {
      const auto item = static_cast<LTreeItemHandle>(cd->draw.itemSpec);
      const auto state = static_cast<uint32_t>(
          PlatformSendMessage(tree, TVM_GETITEMSTATE, static_cast<uint64_t>(item), TVIS_EXPANDED | TVIS_EXPANDEDONCE));
      // An item that has not been expanded yet lacks TVIS_EXPANDEDONCE and keeps the button the
      // tree drew.
      if (!(state & TVIS_EXPANDEDONCE) || !cd->draw.dc) return 0;
      PlatformGdiObject glyph = TreeGlyph((state & TVIS_EXPANDED) != 0);
      if (!glyph) return 0;
      const auto indent = static_cast<int32_t>(PlatformSendMessage(tree, TVM_GETINDENT, 0, 0));
      LTreeItemRect t;
      // TVM_GETITEMRECT reads the item handle from the same memory it then fills with the
      // rectangle; the 1 asks for the text only. It fails for an item that is not visible, and no
      // glyph is drawn.
      t.item = item;
      if (!PlatformSendMessage(tree, TVM_GETITEMRECT, 1, reinterpret_cast<int64_t>(&t))) return 0;
      // The tree keeps its button in the indent step just before the text
      // (less the text's padding): the glyph takes the button's place.
      const int32_t cx = t.rect.left - kTreeTextPad - indent / 2;
      const int32_t cy = t.rect.top + t.rect.Height() / 2;
      // Clears an 11 x 11 square around the centre in the tree's background colour, which removes
      // the tree's button before the glyph is drawn. With the text at 60 and an indent of 19, cx
      // is 60 - 3 - 9 = 48.
      PlatformFillRect(cd->draw.dc, {cx - 5, cy - 5, cx + 6, cy + 6}, SharedDarkBrush(kDarkField));
      PlatformDrawIconEx(cd->draw.dc, cx - kGlyphSize / 2, cy - kGlyphSize / 2, glyph, kGlyphSize, kGlyphSize);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

bool TreeNeedsVScroll(PlatformWindow tree) { return BarNeeded(tree, SB_VERT); }
bool TreeNeedsHScroll(PlatformWindow tree) { return BarNeeded(tree, SB_HORZ); }

void PlaceTreeScrollBar(PlatformWindow tree, PlatformWindow bar, bool show) {
  if (!tree || !bar) return;
  const bool horizontal = bar == HBarOf(tree);
  PlatformShowScrollBar(tree, horizontal ? SB_HORZ : SB_VERT, false);
  const LRect r = RectInParent(tree);
  // For a tree at {0, 0, 200, 100} needing both bars of 17 pixels, the vertical one gets {183, 0,
  // 200, 83} and the horizontal one {0, 83, 183, 100}.
  const int32_t cx = Metric(SM_CXVSCROLL), cy = Metric(SM_CYHSCROLL);
  // The other bar's corner is left out while that bar shows.
  const LRect place = horizontal
                          ? LRect{r.left, r.bottom - cy, r.right - (CompanionShown(VBarOf(tree)) ? cx : 0), r.bottom}
                          : LRect{r.right - cx, r.top, r.right, r.bottom - (TreeNeedsHScroll(tree) ? cy : 0)};
  if (show) LayCompanionBar(bar, tree, place);
  else ParkCompanionBar(bar);
  // Stops here when SetCompanionShown returns false. Otherwise each sync would force a new frame,
  // and a resize that follows from it leads back here through WM_SIZE and SyncBoth.
  if (!SetCompanionShown(bar, show)) return;
  if (!show) {
    // The strip the bar covered belongs to the tree again and has to be repainted.
    LRect local{0, 0, r.Width(), r.Height()};
    PlatformInvalidateRect(tree, &local, true);
  }
  // SWP_FRAMECHANGED makes the tree receive WM_NCCALCSIZE, which reads the shown states; it
  // therefore has to follow SetCompanionShown.
  PlatformSetWindowPos(tree, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

void SyncTreeScrollBar(PlatformWindow tree, PlatformWindow bar, bool forceShow) {
  if (!tree || !bar) return;
  const bool horizontal = bar == HBarOf(tree);
  const bool needed = horizontal ? TreeNeedsHScroll(tree) : TreeNeedsVScroll(tree);
  // Placed before the scroll information is read, because showing or hiding a bar resizes the
  // client area and with it the page.
  PlaceTreeScrollBar(tree, bar, (PlatformIsWindowVisible(tree) && needed) || forceShow);
  LScrollInfo info;
  info.mask = SIF_POS | SIF_PAGE | SIF_RANGE;
  if (!PlatformGetScrollInfo(tree, horizontal ? SB_HORZ : SB_VERT, &info)) return;
  CopyScrollInfo(bar, info);
}

void DarkThemeTreeView(LWindowBase* window, int32_t id) {
  PlatformWindow tree = DarkControlOf(window, id);
  if (!tree) return;
  PlatformSendMessage(tree, TVM_SETBKCOLOR, 0, DarkRgb(kDarkField));
  PlatformSendMessage(tree, TVM_SETLINECOLOR, 0, DarkRgb(kLightLine));
  PlatformSendMessage(tree, TVM_SETTEXTCOLOR, 0, DarkRgb(kDarkText));
  PlatformWindow vbar = CreateCompanionBar(window, id + kVerticalCompanionOffset, true);
  PlatformWindow hbar = CreateCompanionBar(window, id + kHorizontalCompanionOffset, false);
  if (vbar) PlatformSetProp(tree, kVBarProp, static_cast<int64_t>(vbar));
  if (hbar) PlatformSetProp(tree, kHBarProp, static_cast<int64_t>(hbar));
  // The first number is the tree's id, which the handlers read as key, and the second the bar's
  // id, read as value.
  if (!window->AddMessageHandler(WM_VSCROLL, &TreeViewScrollHandler, static_cast<uint64_t>(id),
                                 static_cast<uint64_t>(id + kVerticalCompanionOffset), 0) ||
      !window->AddMessageHandler(WM_HSCROLL, &TreeViewScrollHandler, static_cast<uint64_t>(id),
                                 static_cast<uint64_t>(id + kHorizontalCompanionOffset), 0) ||
      !window->AddMessageHandler(WM_NOTIFY, &TreeViewNotifyHandler, static_cast<uint64_t>(id), 0, 0))
    OnAllocationFailure();
  // Subclassed before SyncBoth, so that the frame change it may cause already reaches the
  // WM_NCCALCSIZE case.
  SubclassControl(tree, &DarkTreeViewProc);
  // Both glyphs are made now, so the first paint finds them ready.
  TreeGlyph(true);
  TreeGlyph(false);
  SyncBoth(tree);
  PlatformInvalidateRect(tree, nullptr, true);
}

int64_t TreeViewScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if (!window || !window->hwnd) return 0;
  PlatformWindow tree = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  PlatformWindow bar = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->value));
  // Scroll messages from other bars of the window are left to their own handlers.
  if (!tree || !bar || static_cast<PlatformWindow>(args->lparam) != bar) return 0;
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  PlatformGetScrollInfo(bar, SB_CTL, &info);
  int32_t pos = info.pos;
  const auto page = static_cast<int32_t>(info.page);
  switch (static_cast<uint32_t>(args->wparam & 0xFFFF)) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: pos = static_cast<uint16_t>(args->wparam >> 16); break;
    default: break;
  }
  // The inner max keeps the bounds in order for an empty range, as std::clamp requires. With a
  // page of 10 and a range of 0 to 99, paging down from 95 gives 105 and is held at 99.
  info.pos = std::clamp(pos, info.min, std::max(info.min, info.max));
  const bool horizontal = bar == HBarOf(tree);
  LScrollInfo set;
  set.mask = SIF_POS;
  set.pos = info.pos;
  PlatformSetScrollInfo(tree, horizontal ? SB_HORZ : SB_VERT, set, false);
  // Reaches DarkTreeViewProc, which lets the tree scroll and then copies its final position back
  // to the bar.
  PlatformSendMessage(tree, horizontal ? WM_HSCROLL : WM_VSCROLL, args->wparam, args->lparam);
  return 1;
}

int64_t TreeViewNotifyHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  auto* header = reinterpret_cast<LNotifyHeader*>(args->lparam);
  if (!window || !window->hwnd || !header || header->id != data->key) return 0;
  PlatformWindow tree = header->from;
  switch (header->code) {
    case TVN_ITEMEXPANDEDW:
    case TVN_SELCHANGEDW:
    case TVN_SINGLEEXPAND:
      // Expanding an item or moving the selection can change the rows or the position; returning 0
      // leaves the notification open to other handlers.
      SyncBoth(tree);
      return 0;
    case NM_CUSTOMDRAW: {
      const int64_t r = TreeCustomDraw(tree, reinterpret_cast<LNotifyTreeCustomDraw*>(args->lparam));
      if (!r) return 0;
      PlatformSetWindowLong(window->hwnd, DWLP_MSGRESULT, r);
      return 1;
    }
    default:
      return 0;
  }
}
