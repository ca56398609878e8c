/*
 * Hosts the zoom strip's controls in a child dialog and connects them to the LZoomBar model.
 * Buttons arrive through OnCommand, the slider and scroll bar through WM_HSCROLL, and held-button
 * repeats through WM_TIMER. Each route lets the model act on the rulers first and then calls
 * ShowStates, which writes the resulting positions and enable states back to the controls.
 * Controls are found by id each time, so one that was not created is simply skipped.
 */
#include "ui/control/ZoomBarWindow.h"

#include <algorithm>

#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "ui/dark/DarkTrackbar.h"
#include "ui/layout/LayoutCell.h"

namespace {

constexpr uint32_t kTrackbarBoth = 0x0008;  // ticks on both sides (none shown here)

}  // namespace

// With width 500, height 20, x160 = 240 and no selection button, the scroll bar takes 0 to 260,
// the entire-region button 260 to 280, zoom out 280 to 300, the slider 300 to 480 and zoom in 480
// to 500.
LZoomBarPlaces ZoomBarPlaces(int32_t left, int32_t top, int32_t width, int32_t height, const LZoomBarUnits& units,
                             bool withSelection) {
  LZoomBarPlaces places;
  const int32_t b = height > units.y16 ? units.y13 : height;
  int32_t f = std::min(units.x160, width);
  if (width - f < units.x60) f = units.x100;
  places.scroll = {left, top, left + std::max(0, width - f), top + height};
  int32_t x = left + width - f;
  // Each call moves x on by the width it hands out, so the order of the calls below is the order
  // on screen from left to right.
  auto next = [&](int32_t w, int32_t h) {
    const int32_t y = top + (height - h) / 2;
    const LRect r{x, y, x + w, y + h};
    x += w;
    return r;
  };
  places.entire = next(b, height);
  if (withSelection) places.selection = next(b, height);
  places.zoomOut = next(b, height);
  places.slider = next(std::max(0, f - (withSelection ? 4 : 3) * b), units.y15);
  places.zoomIn = next(b, height);
  return places;
}

LZoomBarWindow::LZoomBarWindow(LRulerView* ruler, LZoomBarListener* listener, LRulerView* secondRuler)
    : LChildDialog(false, false, false), LZoomBar(ruler, listener, secondRuler) {}

LZoomBarUnits LZoomBarWindow::Units() {
  // The values fill the struct by position, so their order must match the fields y13, y15, y16,
  // x60, x100, x160.
  return {LayoutDluY(this, 13), LayoutDluY(this, 15), LayoutDluY(this, 16),
          LayoutDluX(this, 60), LayoutDluX(this, 100), LayoutDluX(this, 160)};
}

void LZoomBarWindow::OnInitDialog() {
  auto make = [&](const char16_t* cls, const char16_t* text, uint32_t style, int32_t id) {
    return PlatformCreateWindow(0, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, hwnd, id, nullptr);
  };
  make(u"ScrollBar", u"", SBS_HORZ, kZoomScrollBarId);
  // The buttons' pictures are not in the tree: they show their names.
  make(u"Button", u"[ ]", WS_TABSTOP | BS_CENTER, kCmdShowEntireRegion);
  // The flag is read here once for creation, so it must be set before the dialog is initialised
  // for the button to exist.
  if (showSelectionZoom) make(u"Button", u"[s]", WS_TABSTOP | BS_CENTER, kCmdZoomToSelection);
  make(u"Button", u"-", WS_TABSTOP | BS_CENTER, kCmdZoomOut);
  PlatformWindow slider =
      make(u"msctls_trackbar32", u"", WS_TABSTOP | kTrackbarBoth | TBS_NOTICKS | TBS_FIXEDLENGTH, kZoomSliderId);
  make(u"Button", u"+", WS_TABSTOP | BS_CENTER, kCmdZoomIn);
  // The low word of the last argument is the minimum, 0, and the high word the maximum, 32767.
  PlatformSendMessage(slider, TBM_SETRANGE, 1, static_cast<int64_t>(kZoomSliderMax) << 16);
  PlatformSendMessage(slider, TBM_SETTHUMBLENGTH, 18, 0);
  if (darkTheme) DarkThemeTrackbar(this, kZoomSliderId);
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_POS;
  info.max = 100;
  PlatformSetScrollInfo(PlatformGetDlgItem(hwnd, kZoomScrollBarId), SB_CTL, info, false);
  // The model must be filled from the ruler first, because ShowStates copies its slider and scroll
  // values to the controls and replaces the provisional range of 0 to 100.
  SyncFromRuler();
  ShowStates();
}

void LZoomBarWindow::OnDestroy() {
  // This must run while hwnd is still set, since KillTimer does nothing without a window.
  KillTimer(kZoomInTimer);
  KillTimer(kZoomOutTimer);
}

void LZoomBarWindow::Layout(int32_t, int32_t, int32_t width, int32_t height) {
  if (!hwnd) return;
  // The incoming x and y are ignored because the controls are placed in this window's own client
  // coordinates, which start at 0, 0.
  const LZoomBarPlaces p = ZoomBarPlaces(0, 0, width, height, Units(), showSelectionZoom);
  const struct {
    int32_t id;
    LRect r;
  } items[] = {{kZoomScrollBarId, p.scroll}, {kCmdShowEntireRegion, p.entire}, {kCmdZoomToSelection, p.selection},
               {kCmdZoomOut, p.zoomOut},     {kZoomSliderId, p.slider},       {kCmdZoomIn, p.zoomIn}};
  for (const auto& item : items) {
    if (PlatformWindow control = PlatformGetDlgItem(hwnd, item.id))
      PlatformMoveWindow(control, item.r.left, item.r.top, item.r.right - item.r.left, item.r.bottom - item.r.top,
                         true);
  }
}

void LZoomBarWindow::ShowStates() {
  if (!hwnd || !PlatformIsWindow(hwnd)) return;
  // UpdateControls does more than report: it also stops a repeat timer whose direction has reached
  // its limit.
  LZoomBarEnables e = UpdateControls();
  const struct {
    int32_t id;
    bool on;
  } items[] = {{kCmdShowEntireRegion, e.entireRegion}, {kCmdZoomToSelection, e.selection}, {kCmdZoomOut, e.zoomOut},
               {kCmdZoomIn, e.zoomIn},                 {kZoomSliderId, e.slider},         {kZoomScrollBarId, e.scroll}};
  for (const auto& item : items)
    if (PlatformWindow control = PlatformGetDlgItem(hwnd, item.id)) PlatformEnableWindow(control, item.on);
  PlatformSendMessage(PlatformGetDlgItem(hwnd, kZoomSliderId), TBM_SETPOS, 1, slider);
  LScrollInfo info;
  info.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.max = scroll.maximum;
  info.page = static_cast<uint32_t>(scroll.page);
  info.pos = scroll.position;
  PlatformSetScrollInfo(PlatformGetDlgItem(hwnd, kZoomScrollBarId), SB_CTL, info, true);
}

void LZoomBarWindow::OnCommand(uint16_t id, uint32_t code) {
  (void)code;
  switch (id) {
    case kCmdShowEntireRegion:
    case kCmdZoomToSelection:
    case kCmdZoomOut:
    case kCmdZoomIn:
      // The call is qualified because this class's two-argument override hides the model's
      // one-argument OnCommand.
      LZoomBar::OnCommand(id);
      ShowStates();
      return;
    default:
      LChildDialog::OnCommand(id, code);
  }
}

int32_t LZoomBarWindow::DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_HSCROLL && lparam) {
    const auto control = static_cast<PlatformWindow>(lparam);
    const uint32_t code = wparam & 0xFFFF;
    if (control == PlatformGetDlgItem(hwnd, kZoomSliderId)) {
      // The position is asked from the trackbar because WM_HSCROLL carries one only for thumb
      // codes.
      SetSliderPosition(static_cast<int32_t>(PlatformSendMessage(control, TBM_GETPOS, 0, 0)));
      LZoomBar::OnCommand(kCmdZoomSlider);
      ShowStates();
      return 1;
    }
    if (control == PlatformGetDlgItem(hwnd, kZoomScrollBarId)) {
      LScrollInfo info;
      PlatformGetScrollInfo(control, SB_CTL, &info);
      int32_t position = info.pos;
      const int32_t page = std::max(1, static_cast<int32_t>(info.page));
      switch (code) {
        // A line step is an eighth of a page plus 1, so it still moves when the page is below 8; a
        // page of 16385 gives 2049.
        case SB_LINEUP: position -= page / 8 + 1; break;
        case SB_LINEDOWN: position += page / 8 + 1; break;
        case SB_PAGEUP: position -= page; break;
        case SB_PAGEDOWN: position += page; break;
        case SB_THUMBTRACK:
        // The track position comes from the scroll info, which holds 32 bits, and not from the
        // 16-bit field of the message.
        case SB_THUMBPOSITION: position = info.trackPos; break;
        default: return 1;
      }
      SetScrollPosition(std::clamp(position, 0, kZoomScrollMax));
      LZoomBar::OnCommand(kCmdZoomScroll);
      ShowStates();
      return 1;
    }
  }
  if (message == WM_TIMER && (wparam == kZoomInTimer || wparam == kZoomOutTimer)) {
    OnTimer(wparam);
    ShowStates();
    return 1;
  }
  return LChildDialog::DialogProc(message, wparam, lparam);
}

void LZoomBarWindow::StartTimer(uint64_t id, uint32_t ms) {
  if (hwnd) PlatformSetWindowTimer(hwnd, id, ms);
}

void LZoomBarWindow::KillTimer(uint64_t id) {
  if (hwnd) PlatformKillWindowTimer(hwnd, id);
}

void LZoomBarWindow::SendToParent(uint32_t message) {
  // Posting returns at once, so the parent handles the message after the current command has
  // finished.
  if (hwnd) PlatformPostWindowMessage(PlatformGetParent(hwnd), message, 0, 0);
}
