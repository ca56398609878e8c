/*
 * Gives an edit a dark look by wrapping its window procedure and answering the colour messages its
 * parent receives. Outside Wine a multiline edit also gets a separate scroll bar control,
 * remembered in a window property of the edit; without that property the placing and syncing code
 * does nothing. Control runs both ways: EditScrollBarHandler turns actions on the bar into scroll
 * messages for the edit, and DarkEditProc and EditCommandScrollHandler call SyncEditScrollBar to
 * copy the edit's lines and position back to the bar.
 */
#include "ui/dark/DarkEdit.h"

#include <algorithm>

#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/EditFrame.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkScrollBar.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/DialogItems.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kScrollBarProp = u"ScrollBar";

PlatformWindow BarOf(PlatformWindow edit) { return static_cast<PlatformWindow>(PlatformGetProp(edit, kScrollBarProp)); }


// Works in the parent's client coordinates, because the bar is a sibling of the edit and not its
// child.
void PlaceBar(PlatformWindow edit) {
  PlatformWindow bar = BarOf(edit);
  PlatformWindow parent = PlatformGetParent(edit);
  if (!bar || !parent) return;
  LRect r;
  PlatformGetWindowRect(edit, &r);
  LPoint tl{r.left, r.top}, br{r.right, r.bottom};
  PlatformScreenToClient(parent, &tl);
  PlatformScreenToClient(parent, &br);
  const int32_t cx = PlatformGetSystemMetrics(SM_CXVSCROLL);
  const int32_t height = br.y - tl.y;
  // The edit paints its whole client area: the bar (and the overlay that
  // follows it) goes just above the edit, not under it.
  PlatformWindow above = PlatformGetWindow(edit, GW_HWNDPREV);
  // When the bar already sits directly above the edit it can't be placed after itself, so the
  // window above the bar is used; with none there, the bar goes to the top.
  if (above == bar) above = PlatformGetWindow(bar, GW_HWNDPREV);
  const PlatformWindow after = above ? above : kWindowTop;
  // The offsets depend on the client edge. For an edit from (10,20) to (210,120) and a bar 17
  // wide, the bar lands at (192,21) with height 97 if the edge is there, else at (194,19) with
  // height 101.
  if (PlatformGetWindowLong(edit, GWL_EXSTYLE) & WS_EX_CLIENTEDGE)
    PlatformSetWindowPos(bar, after, br.x - cx - 1, tl.y + 1, cx, height - 3, SWP_NOCOPYBITS | SWP_NOACTIVATE);
  else
    PlatformSetWindowPos(bar, after, br.x - cx + 1, tl.y - 1, cx, height + 1, SWP_NOCOPYBITS | SWP_NOACTIVATE);
  if (LDarkScrollBar* dark = DarkScrollBarOf(bar)) dark->Refresh();
}

// The flat border in place of the edit's own frame, drawn in the edit's
// paint: a light right and bottom edge, a black outline and a dark inner
// line.
void PaintBorder(PlatformWindow edit, PlatformDc dc, const LRect& c) {
  // Only the size of the rectangle is used; the border is drawn from 0,0 whatever its origin.
  const int32_t w = c.Width(), h = c.Height();
  const bool enabled = PlatformIsWindowEnabled(edit);
  DrawLine(dc, w - 1, 0, w - 1, h - 1, DarkRgb(enabled ? kLightLine : kDarkHotBottom));
  DrawLine(dc, w - 1, h - 1, -1, h - 1, DarkRgb(enabled ? kLightLine : kDarkHotBottom));
  DrawFrameRect(dc, {0, 0, w, h - 1}, DarkRgb(enabled ? 0 : kDarkField));
  DrawFrameRect(dc, {1, 1, w - 1, h - 2}, DarkRgb(enabled ? kDarkField : kDarkDialog));
}

void ScrollTo(PlatformWindow edit, int32_t line, int64_t bar) {
  const auto first = static_cast<int32_t>(PlatformSendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  const uint64_t code = line > first ? SB_LINEDOWN : SB_LINEUP;
  for (int32_t i = 0, n = std::abs(line - first); i < n; ++i) PlatformSendMessage(edit, WM_VSCROLL, code, bar);
}

}  // namespace

int64_t DarkColorHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if (!window || !window->hwnd) return 0;
  PlatformWindow control = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  // The node's key is the control id. A message about another control gets 0, leaving its colours
  // alone.
  if (!control || static_cast<PlatformWindow>(args->lparam) != control) return 0;
  auto dc = static_cast<PlatformDc>(args->wparam);
  PlatformSetTextColor(dc, DarkRgb(kDarkText));
  PlatformSetBkColor(dc, DarkRgb(kDarkField));
  PlatformSetDcBrushColor(dc, DarkRgb(kDarkField));
  // The stock DC brush paints in the colour just set on this DC, so there is no brush to create or
  // free.
  return static_cast<int64_t>(PlatformGetStockObject(DC_BRUSH));
}

void DarkThemeEdit(LWindowBase* window, int32_t id) {
  PlatformWindow edit = DarkControlOf(window, id);
  if (!edit) return;
  window->AddMessageHandler(WM_CTLCOLOREDIT, &DarkColorHandler, static_cast<uint64_t>(id), 0, 0);
  window->AddMessageHandler(WM_CTLCOLORSTATIC, &DarkColorHandler, static_cast<uint64_t>(id), 0, 0);
  SubclassControl(edit, &DarkEditProc);
  // The property holds a function pointer, so PaintBorder's signature must match what the edit's
  // painting code calls. DarkEditProc removes it on destruction.
  PlatformSetProp(edit, kEditFramePainterProp, reinterpret_cast<int64_t>(&PaintBorder));
  PlatformInvalidateRect(edit, nullptr, true);
}

void DarkThemeMultilineEdit(LWindowBase* window, int32_t id) {
  PlatformWindow edit = DarkControlOf(window, id);
  if (!edit) return;
  // Under Wine the edit gets the colours alone: it keeps its own procedure, frame and scroll bar,
  // and no companion is created.
  if (IsRunningUnderWine()) {
    window->AddMessageHandler(WM_CTLCOLOREDIT, &DarkColorHandler, static_cast<uint64_t>(id), 0, 0);
    window->AddMessageHandler(WM_CTLCOLORSTATIC, &DarkColorHandler, static_cast<uint64_t>(id), 0, 0);
    return;
  }
  DarkThemeEdit(window, id);
  PlatformShowScrollBar(edit, SB_VERT, false);
  const int32_t barId = id + kEditBarIdOffset;
  PlatformWindow bar = CreateDialogControl(window, barId, kScrollBarClassName, u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 0);
  if (bar) {
    DarkThemeScrollBar(window, barId, true);
    // An initial range; SyncEditScrollBar replaces it with the edit's line numbers.
    PlatformSendMessage(bar, SBM_SETRANGE, 0, 100);
    // Until this is set BarOf gives 0, so messages that reach DarkEditProc earlier treat the edit
    // as having no bar.
    PlatformSetProp(edit, kScrollBarProp, static_cast<int64_t>(bar));
  }
  window->AddMessageHandler(WM_COMMAND, &EditCommandScrollHandler, static_cast<uint64_t>(id), 0, 0);
  // This node carries both ids, the edit as key and the bar as value, and EditScrollBarHandler
  // looks both up again on every message.
  window->AddMessageHandler(WM_VSCROLL, &EditScrollBarHandler, static_cast<uint64_t>(id),
                            static_cast<uint64_t>(barId), 0);
  LRect r;
  PlatformGetWindowRect(edit, &r);
  // Growing the edit by one pixel and shrinking it back makes its size really change, so WM_SIZE
  // reaches DarkEditProc and the new bar is placed and filled. The first step skips redrawing.
  PlatformSetWindowPos(edit, 0, 0, 0, r.Width(), r.Height() + 1, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  PlatformSetWindowPos(edit, 0, 0, 0, r.Width(), r.Height(), SWP_NOMOVE | SWP_NOZORDER);
}

int64_t DarkEditProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DESTROY: {
      // Forwarding comes first because UnsubclassControl removes the property that CallKeptProc
      // reads.
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      UnsubclassControl(w);
      PlatformRemoveProp(w, kEditFramePainterProp);
      return r;
    }
    case WM_MOVE: {
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      PlaceBar(w);
      return r;
    }
    case WM_SIZE: {
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      if (BarOf(w)) {
        PlaceBar(w);
        SyncEditScrollBar(w);
      }
      return r;
    }
    case WM_NCHITTEST: {
      // Without a companion the whole window counts as client area, so no point is reported as a
      // border or native scroll bar.
      if (!BarOf(w)) return HTCLIENT;
      LRect r;
      PlatformGetWindowRect(w, &r);
      // Screen coordinates are signed 16-bit halves and can be negative on a monitor left of or
      // above the primary one.
      const auto x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
      // The strip under the bar lets the mouse through to a window beneath. With the right edge at
      // 210 and a bar 17 wide it starts at x = 194.
      if (y > r.top && y < r.bottom && x > r.right - PlatformGetSystemMetrics(SM_CXVSCROLL)) return HTTRANSPARENT;
      break;
    }
    case WM_CHAR:
      // Ctrl+A arrives as character code 1. It selects everything and is not forwarded, so the
      // edit never handles the character itself.
      if (wparam == 1 && PlatformGetAsyncKeyState(VK_CONTROL) < 0) {
        PlatformSendMessage(w, EM_SETSEL, 0, -1);
        return 0;
      }
      break;
    case WM_VSCROLL: {
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      // The sync follows the forwarded scroll, because it reads the first visible line, which the
      // scroll has just changed.
      SyncEditScrollBar(w);
      return r;
    }
    case WM_MOUSEWHEEL: {
      uint32_t lines = 3;
      if (!PlatformSystemParametersInfo(SPI_GETWHEELSCROLLLINES, &lines)) lines = 3;
      // Only the sign of the delta counts, so 120 and 240 scroll equally far. The line messages
      // return to this procedure as WM_VSCROLL, which also keeps the bar in step.
      const auto delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
      const uint64_t code = delta <= 0 ? SB_LINEDOWN : SB_LINEUP;
      for (uint32_t i = 0; i < lines; ++i) PlatformSendMessage(w, WM_VSCROLL, code, static_cast<int64_t>(BarOf(w)));
      return 0;
    }
    default:
      break;
  }
  return CallKeptProc(w, message, wparam, lparam);
}

int64_t SyncEditScrollBar(PlatformWindow edit) {
  PlatformWindow bar = edit ? BarOf(edit) : 0;
  if (!bar) return 0;
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(edit, WM_GETFONT, 0, 0));
  // Line height is measured in the edit's own font on a memory DC; without one, the DC's default
  // font is measured. The previous font goes back before the DC is deleted.
  PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
  LTextMetric tm;
  PlatformGetTextMetrics(dc, &tm);
  if (old) PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  if (tm.height <= 0) return 0;
  LRect client;
  PlatformGetClientRect(edit, &client);
  const int32_t visible = client.Height() / tm.height;
  const auto count = static_cast<int32_t>(PlatformSendMessage(edit, EM_GETLINECOUNT, 0, 0));
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.min = 0;
  // The range is inclusive and counts lines. With 20 lines and a client height of 100 at 16 per
  // line, the page is 6 and the range 0 to 19, so the thumb stops at 14, where the last line is
  // visible. With 3 lines the page covers the whole range, and SIF_DISABLENOSCROLL disables the
  // bar instead of hiding it.
  info.max = count - 1;
  info.page = static_cast<uint32_t>(std::min(count, visible));
  info.pos = info.trackPos = static_cast<int32_t>(PlatformSendMessage(edit, EM_GETFIRSTVISIBLELINE, 0, 0));
  PlatformSetScrollInfo(bar, SB_CTL, info, false);
  // The values were first stored without a redraw; this message repeats them with one and supplies
  // the return value.
  const int64_t result = PlatformSendMessage(bar, SBM_SETSCROLLINFO, 1, reinterpret_cast<int64_t>(&info));
  if (LDarkScrollBar* dark = DarkScrollBarOf(bar)) dark->Refresh();
  return result;
}

int64_t EditCommandScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  // A zero lparam means a menu or accelerator command, which has no control behind it.
  if (!args->lparam || !window || !window->hwnd) return 0;
  PlatformWindow edit = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  const auto code = static_cast<uint32_t>(args->wparam >> 16);
  // The high word of wparam is the notification code; both codes can mean a new line count or
  // first line.
  if (edit && (code == EN_UPDATE || code == EN_VSCROLL)) SyncEditScrollBar(edit);
  return 0;
}

int64_t EditScrollBarHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data) {
  if (!window || !window->hwnd) return 0;
  PlatformWindow edit = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->key));
  PlatformWindow bar = PlatformGetDlgItem(window->hwnd, static_cast<int32_t>(data->value));
  if (!edit || !bar || static_cast<PlatformWindow>(args->lparam) != bar) return 0;
  const auto code = static_cast<uint32_t>(args->wparam & 0xFFFF);
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) {
    // The edit tracks its own bar's thumb; the companion's position is
    // reached a line at a time.
    ScrollTo(edit, static_cast<int32_t>(static_cast<uint16_t>(args->wparam >> 16)), args->lparam);
  } else {
    // Line, page and end codes go to the edit unchanged, and DarkEditProc syncs the bar after
    // each.
    PlatformSendMessage(edit, WM_VSCROLL, args->wparam, args->lparam);
  }
  return 1;
}
