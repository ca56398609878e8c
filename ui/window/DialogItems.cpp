/*
 * Finds a window's child controls by id and creates, places, enables, shows, reads and writes
 * them. Most calls share one lookup that gives 0 for a null window, a window without a handle or
 * an unknown id, so a call on an absent control has no effect. The standard buttons are laid out
 * from the right edge inwards, with sizes converted from dialog units by the dialog itself and
 * text measured in the control's own font. No state is kept here between calls; it lives in the
 * controls.
 */
#include "ui/window/DialogItems.h"

#include <string>

#include "platform/Dialog.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/gdi/Gdi.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kMargin = 7;
constexpr int32_t kGap = 4;
constexpr int32_t kButtonHeight = 14;
constexpr int32_t kButtonWidth = 50;
constexpr int32_t kWideButtonWidth = 80;
constexpr int32_t kHelpId = 9;

PlatformWindow Item(LWindowBase* window, int32_t id) {
  return window && window->hwnd ? PlatformGetDlgItem(window->hwnd, id) : 0;
}

// Dialog units of the window to pixels.
LRect Dlu(LWindowBase* window, int32_t x, int32_t y, int32_t cx, int32_t cy) {
  // Callers pass 0, 0 as the origin, so right and bottom come back as a plain width and height in
  // pixels. The handle is not checked here; callers do that first.
  LRect r{x, y, x + cx, y + cy};
  PlatformMapDialogRect(window->hwnd, &r);
  return r;
}

}  // namespace

PlatformWindow CreateDialogControl(LWindowBase* window, int32_t id, const char16_t* className, const char16_t* text,
                                   uint32_t style, uint32_t exStyle) {
  if (!window || !window->hwnd) return 0;
  // Cut to 259 characters, so the whole text plus its terminator fits the buffer that
  // GetDialogItemText fills. A null text gives an empty control.
  std::u16string shown = text ? std::u16string(text).substr(0, kDialogItemTextSize - 1) : std::u16string();
  PlatformWindow control = PlatformCreateWindow(exStyle, className, shown.c_str(), style | WS_CHILD, 0, 0, 0, 0,
                                                window->hwnd, static_cast<uint64_t>(id), nullptr);
  if (!control) return 0;
  // Controls made later come later in the tab order.
  PlatformSetWindowPos(control, kWindowBottom, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // A control made at run time starts with the system font, unlike those of a template, so it is
  // given the dialog's. The control only borrows the font; the 1 asks for a redraw.
  PlatformSendMessage(control, WM_SETFONT, static_cast<uint64_t>(PlatformSendMessage(window->hwnd, WM_GETFONT, 0, 0)), 1);
  return control;
}

bool MoveDialogItem(LWindowBase* window, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  PlatformWindow control = Item(window, id);
  // SWP_NOZORDER keeps the tab order and makes the 0 before x meaningless. SWP_NOCOPYBITS drops
  // the old picture, so the control repaints completely at its new place.
  return control && PlatformSetWindowPos(control, 0, x, y, width, height, SWP_NOZORDER | SWP_NOCOPYBITS);
}

void MoveListWithScrollBar(LWindowBase* window, int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  // With a width of 200 and a system scroll bar of 17, the list gets 183 pixels from x and the bar
  // the 17 from x + 183.
  const int32_t kScrollBarWidth = PlatformGetSystemMetrics(SM_CXVSCROLL);
  MoveDialogItem(window, id + 1, x, y, width - kScrollBarWidth, height);
  MoveDialogItem(window, id, x + width - kScrollBarWidth, y, kScrollBarWidth, height);
}

void EnableDialogItem(LWindowBase* window, int32_t id, bool enable) {
  PlatformWindow control = Item(window, id);
  if (!control) return;
  // Sent, not posted: once the control is disabled it has lost the focus,
  // and "previous" would be counted from nothing.
  if (!enable && PlatformGetFocus() == control) PlatformSendMessage(window->hwnd, WM_NEXTDLGCTL, 1, 0);
  PlatformEnableWindow(control, enable);
}

void EnableDialogItemRange(LWindowBase* window, int32_t firstId, int32_t lastId, bool enable) {
  // Both ends are included, and ids without a control are passed over. While disabling, focus
  // moves back past the controls already disabled, since those are no tab stops.
  for (int32_t id = firstId; id <= lastId; ++id) EnableDialogItem(window, id, enable);
}

void ShowDialogItemRange(LWindowBase* window, int32_t firstId, int32_t lastId, bool show) {
  // With their dark companions.
  if (!window || !window->hwnd) return;
  for (int32_t id = firstId; id <= lastId; ++id) ShowDialogItem(window->hwnd, id, !show);
}

int32_t DialogItemTextWidth(LWindowBase* window, int32_t id) {
  PlatformWindow control = Item(window, id);
  if (!control) return 0;
  char16_t text[kDialogItemTextSize];
  int32_t n = PlatformGetWindowText(control, text, kDialogItemTextSize);
  std::u16string shown = PlatformShownText(std::u16string(text, static_cast<size_t>(n)));
  PlatformDc dc = PlatformCreateDisplayDc();
  if (!dc) return 0;
  auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(control, WM_GETFONT, 0, 0));
  // A control still using the system font answers 0, so the dialog's font is measured instead.
  if (!font) font = static_cast<PlatformGdiObject>(PlatformSendMessage(window->hwnd, WM_GETFONT, 0, 0));
  PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
  LSize size{};
  PlatformGetTextExtentPoint(dc, shown.c_str(), static_cast<int32_t>(shown.size()), &size);
  // Has to be read while the measuring font is selected, because the base units belong to the font
  // in the DC.
  LSize units = PlatformGetDcBaseUnits(dc);
  if (old) PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  // Four horizontal dialog units make one base unit, and the division rounds up so the text is not
  // cut: 100 pixels at a base of 6 give (400 + 5) / 6 = 67.
  return units.cx > 0 ? (size.cx * 4 + units.cx - 1) / units.cx : 0;
}

void PlaceStandardButtons(LWindowBase* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!window || !window->hwnd) return;
  LRect margin = Dlu(window, 0, 0, kMargin, kMargin);
  LRect gap = Dlu(window, 0, 0, kGap, kButtonHeight);
  int32_t right = x + width - margin.right;
  const int32_t top = y + height - margin.bottom - gap.bottom;
  // Placed from the right, so they read OK, Cancel, Help on screen. The edge moves only after a
  // button is placed, which is why a missing one leaves no hole.
  for (int32_t id : {kHelpId, IDCANCEL, IDOK}) {
    if (!Item(window, id)) continue;
    int32_t dlu = kButtonWidth;
    // A text of exactly 50 units keeps the narrow button, and one of 51 gets 80. Help is not
    // measured at all.
    if (id != kHelpId && DialogItemTextWidth(window, id) > kButtonWidth) dlu = kWideButtonWidth;
    int32_t w = Dlu(window, 0, 0, dlu, 0).right;
    MoveDialogItem(window, id, right - w, top, w, gap.bottom);
    right -= w + gap.right;
  }
}

void PlaceStandardButtonsAndLeftButton(LWindowBase* window, int32_t leftId, int32_t width, int32_t height) {
  PlaceStandardButtons(window, 0, 0, width, height);
  // Finding the control also proves that the window has a handle, which the conversions below
  // need.
  if (!window || !Item(window, leftId)) return;
  LRect margin = Dlu(window, 0, 0, kMargin, kMargin);
  LRect button = Dlu(window, 0, 0, DialogItemTextWidth(window, leftId), kButtonHeight);
  MoveDialogItem(window, leftId, margin.right, height - margin.bottom - button.bottom, button.right, button.bottom);
}

void GetDialogItemText(LWindowBase* window, int32_t id, char16_t* buffer) {
  GetDialogItemTextAlloc(window, id, buffer, kDialogItemTextSize);
}

void GetDialogItemTextAlloc(LWindowBase* window, int32_t id, char16_t* buffer, int32_t capacity) {
  if (!buffer || capacity <= 0) return;
  // Done before the lookup, so a missing control yields an empty string and not old buffer
  // contents.
  buffer[0] = 0;
  if (PlatformWindow control = Item(window, id)) PlatformGetWindowText(control, buffer, capacity);
}

void SetDialogItemText(LWindowBase* window, int32_t id, const char16_t* text) {
  if (PlatformWindow control = Item(window, id)) PlatformSetWindowText(control, text);
}

void SetChildUserData(LWindowBase* object, int64_t value) {
  if (object && object->hwnd) PlatformSetWindowLong(object->hwnd, GWLP_USERDATA, value);
}
