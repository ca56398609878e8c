/*
 * Shows a message bar with up to three buttons and a close glyph in a main window. Showing a
 * message or hiding the bar sends the main window a WM_SIZE so that it can lay itself out again.
 * Painting computes the button and close rectangles, and the mouse handlers test against those of
 * the last paint. Hover and press are remembered as command numbers, with -1 for none.
 */
#include "ui/control/InfoBar.h"

#include <algorithm>

#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kFlatFill = 0x83F5FF;
constexpr uint32_t kGradientTop = 0x3EEBFA;
constexpr uint32_t kSeparator = 0x919191;
constexpr uint32_t kFrame = 0x328A9B, kFrameHovered = 0x00009B, kText = 0x000000;

bool Inside(const LRect& r, int32_t x, int32_t y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

int32_t TextWidth(PlatformDc dc, const std::u16string& value) {
  if (value.empty()) return 0;
  std::u16string copy = value;
  // DT_CALCRECT draws nothing and writes the needed size back into the rectangle.
  LRect r{0, 0, 32767, 32767};
  PlatformDrawText(dc, copy.data(), static_cast<int32_t>(copy.size()), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  return r.right - r.left;
}

void Text(PlatformDc dc, const std::u16string& value, uint32_t colour, LRect r, uint32_t flags) {
  if (value.empty()) return;
  std::u16string copy = value;
  PlatformSetTextColor(dc, colour);
  PlatformSetBkMode(dc, TRANSPARENT);
  PlatformDrawText(dc, copy.data(), static_cast<int32_t>(copy.size()), &r, flags);
}

void Frame(LDrawContext& context, uint32_t colour, const LRect& r) {
  context.FillRectGdi(colour, r.left, r.top, r.right - r.left, 1);
  context.FillRectGdi(colour, r.left, r.bottom - 1, r.right - r.left, 1);
  context.FillRectGdi(colour, r.left, r.top, 1, r.bottom - r.top);
  context.FillRectGdi(colour, r.right - 1, r.top, 1, r.bottom - r.top);
}

}  // namespace

LInfoBar::~LInfoBar() {
  if (font_) PlatformDeleteObject(font_);
  // Clears the pointer stored by CreateIn, so a window that lives on does not keep the address of
  // a destroyed bar.
  if (hwnd) PlatformSetWindowLong(hwnd, GWLP_USERDATA, 0);
  hwnd = 0;
}

bool LInfoBar::CreateIn(PlatformWindow parent) {
  RegisterLpcWindowClass();
  // Created hidden and without a size; the Show that takes a top, width and height places it.
  hwnd = PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD, 0, 0, 0, 0, parent, kInfoBarId, nullptr);
  if (!hwnd) return false;
  PlatformSetWindowLong(hwnd, GWLP_USERDATA, reinterpret_cast<int64_t>(this));
  return true;
}

void LInfoBar::SetButton(int32_t index, int32_t command, const char16_t* value) {
  if (index < 0 || index > 2) return;
  buttons[index].command = command;
  buttons[index].text = value ? value : u"";
}

// Converts horizontal dialog units to pixels by the main window's font. When nothing can be
// mapped, a unit counts as 1.5 pixels: H(7) is 21 / 2 = 10.
int32_t LInfoBar::H(int32_t units) const {
  LRect r{0, 0, units, 0};
  if (mainWindow_ && mainWindow_->hwnd && PlatformMapDialogRect(mainWindow_->hwnd, &r)) return r.right;
  return units * 3 / 2;
}

// The vertical counterpart, with 13/8 pixels per unit as the fallback: V(19) is 247 / 8 = 30.
int32_t LInfoBar::V(int32_t units) const {
  LRect r{0, 0, 0, units};
  if (mainWindow_ && mainWindow_->hwnd && PlatformMapDialogRect(mainWindow_->hwnd, &r)) return r.bottom;
  return units * 13 / 8;
}

// True selects the gradient background: versions below 6.2, or Wine. A lookOverride of 0 or more
// replaces the check, 1 giving the gradient and other values the flat fill.
bool LInfoBar::Classic() const {
  if (lookOverride >= 0) return lookOverride == 1;
  const LSystemVersion& v = CurrentSystemVersion();
  return v.major < 6 || (v.major == 6 && v.minor < 2) || IsRunningUnderWine();
}

// Creates an own font from the parent's description, so the destructor can delete it without
// touching the parent's.
PlatformGdiObject LInfoBar::Font() {
  if (font_) return font_;
  LLogFont lf;
  const PlatformWindow parent = hwnd ? PlatformGetParent(hwnd) : 0;
  const auto parentFont = parent ? static_cast<PlatformGdiObject>(PlatformSendMessage(parent, WM_GETFONT, 0, 0)) : 0;
  if (!(parentFont && PlatformGetLogFont(parentFont, &lf))) {
    lf = LLogFont{};
    // 8 points at 96 dpi, rounded: 804 / 72 = 11. The minus sign asks for character height instead
    // of cell height.
    lf.height = -(8 * 96 + 36) / 72;
    std::char_traits<char16_t>::copy(lf.faceName, u"MS Shell Dlg 2", 15);
  }
  font_ = PlatformCreateFontIndirect(lf);
  return font_;
}

int32_t LInfoBar::MeasureButton(const std::u16string& value) const {
  if (value.empty()) return 0;
  static PlatformDc measure = PlatformCreateCompatibleDc(0);
  // Draw calls Font before measuring, so the widths match the font the buttons are drawn in.
  const PlatformGdiObject old = font_ ? PlatformSelectObject(measure, font_) : 0;
  const int32_t w = TextWidth(measure, value);
  if (old) PlatformSelectObject(measure, old);
  // With the fallback units the margins are 12 a side and the minimum is 90: a 50-pixel text gives
  // 74, raised to 90, and a 100-pixel text gives 124.
  return std::max(w + 2 * H(8), H(60));
}

void LInfoBar::Show(const char16_t* message, const char16_t* button1, int32_t command1, const char16_t* button2,
                    int32_t command2, int32_t closeCommand) {
  auto cut = [](const char16_t* t) {
    std::u16string v = t ? t : u"";
    if (v.size() > 259) v.resize(259);
    return v;
  };
  // The third button is dropped as well, so a SetButton for it has to come after this call.
  for (LInfoBarButton& b : buttons) b = LInfoBarButton{}, b.command = -1;
  close.rect = {};
  text = cut(message);
  if (button1) buttons[0].text = cut(button1);
  buttons[0].command = command1;
  if (button2) buttons[1].text = cut(button2);
  buttons[1].command = command2;
  // -1 means nothing hit, so it cannot serve as a command. As 0 the glyph still closes the bar,
  // but OnLButtonUp sends nothing.
  close.command = closeCommand == -1 ? 0 : closeCommand;
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
  if (!shown && hwnd) {
    shown = true;
    PlatformEnableWindow(hwnd, true);
    PlatformShowWindow(hwnd, SW_SHOW);
  }
  shown = true;
  const PlatformWindow main = mainWindow_ ? mainWindow_->hwnd : 0;
  if (main && !PlatformIsIconic(main)) {
    LRect client;
    PlatformGetClientRect(main, &client);
    // WM_SIZE takes the width in the low word and the height in the high word: 800 by 600 becomes
    // 0x02580320.
    PlatformSendMessage(main, WM_SIZE, SIZE_RESTORED,
                        static_cast<int64_t>(static_cast<uint32_t>(client.bottom) << 16 | static_cast<uint16_t>(client.right)));
  }
}

void LInfoBar::DrawButton(LDrawContext& context, int32_t x, int32_t buttonWidth, LInfoBarButton& button) {
  const int32_t h = std::min(V(15), V(14));
  const bool isHovered = button.command == hovered;
  const bool isPressed = isHovered && button.command == pressed;
  // With the fallback units V(19) is 30 and h is 22, so the centre is 15 and the button runs from
  // 4 to 26. A pressed button moves one pixel right and down.
  const int32_t c = (V(19) - 1) / 2 + 1 + (isPressed ? 1 : 0);
  const int32_t top = c - h / 2, bottom = c + h / 2;
  const int32_t left = x + (isPressed ? 1 : 0), right = left + buttonWidth;
  const uint32_t frame = isHovered ? kFrameHovered : kFrame;
  context.FillRectGdi(0xF5F5F5, left + 1, top + 1, right - left - 2, h - 3);
  Frame(context, frame, {left, top, right, bottom});
  Text(context.hdc, button.text, kText, {left, top, right, top + h - 1},
       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_WORDBREAK | DT_NOPREFIX);
  button.rect = {left, top, right, bottom};
}

void LInfoBar::DrawCloseGlyph(LDrawContext& context) {
  int32_t x = width - H(7);
  int32_t y = (V(19) - 1) / 2 + 1;
  const bool isHovered = close.command == hovered;
  if (isHovered && close.command == pressed) ++x, ++y;
  const int32_t f = std::max(1, H(6) / 6);
  const PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 0, isHovered ? kFrameHovered : kFrame);
  const PlatformGdiObject oldPen = PlatformSelectObject(context.hdc, pen);
  // Three parallel lines per diagonal thicken the cross. f scales it: with the fallback units it
  // is 9 / 6 = 1 and the glyph is 8 pixels wide.
  const LPoint lines[6][2] = {
      {{x - 8 * f, y - 4 * f}, {x, y + 4 * f}},     {{x - 7 * f, y - 4 * f}, {x, y + 3 * f}},
      {{x - 8 * f, y - 3 * f}, {x - f, y + 4 * f}}, {{x - 8 * f, y + 3 * f}, {x, y - 5 * f}},
      {{x - 8 * f, y + 2 * f}, {x - f, y - 5 * f}}, {{x - 7 * f, y + 3 * f}, {x, y - 4 * f}},
  };
  for (const auto& line : lines) PlatformPolyline(context.hdc, line, 2);
  // The old pen goes back first, because a pen still selected into a context cannot be deleted.
  PlatformSelectObject(context.hdc, oldPen);
  PlatformDeleteObject(pen);
  // Reaches H(7) beyond the glyph on both sides to make it easier to hit; Draw also ends the room
  // for text and buttons at its left edge.
  close.rect = {x - H(7) - 8 * f, 0, x + H(7), V(19)};
}

// Places the bar and leaves its content alone. It sends the main window no WM_SIZE, so calling it
// during that window's layout does not start another one.
void LInfoBar::Show(int32_t top, int32_t barWidth, int32_t barHeight) {
  if (!hwnd) return;
  shown = true;
  PlatformSetWindowPos(hwnd, 0, 0, top, barWidth, barHeight, SWP_NOZORDER);
  PlatformEnableWindow(hwnd, true);
  PlatformShowWindow(hwnd, SW_SHOW);
  Redraw();
}

void LInfoBar::Hide() {
  if (!shown) return;
  shown = false;
  const PlatformWindow main = mainWindow_ ? mainWindow_->hwnd : (hwnd ? PlatformGetParent(hwnd) : 0);
  // The focus moves on before the bar is disabled; otherwise the keyboard would stay with a hidden
  // window.
  if (hwnd && PlatformGetFocus() == hwnd && main) PlatformSendMessage(main, WM_NEXTDLGCTL, 0, 0);
  if (hwnd) {
    PlatformEnableWindow(hwnd, false);
    PlatformShowWindow(hwnd, SW_HIDE);
  }
  if (main && !PlatformIsIconic(main)) {
    LRect client;
    PlatformGetClientRect(main, &client);
    PlatformSendMessage(main, WM_SIZE, SIZE_RESTORED,
                        static_cast<int64_t>(static_cast<uint32_t>(client.bottom) << 16 | static_cast<uint16_t>(client.right)));
  }
}

int32_t LInfoBar::HitTest(int32_t x, int32_t y) const {
  for (const LInfoBarButton& b : buttons)
    if (!b.text.empty() && Inside(b.rect, x, y)) return b.command;
  if (Inside(close.rect, x, y)) return close.command;
  return -1;
}

void LInfoBar::OnMouseLeave() { hovered = pressed = -1; }

void LInfoBar::OnMouseMove(int32_t x, int32_t y) {
  const int32_t hit = HitTest(x, y);
  // Movement within one region causes no repaint.
  if (hit == hovered) return;
  hovered = hit;
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LInfoBar::OnLButtonDown(int32_t x, int32_t y) {
  hovered = pressed = -1;
  pressed = HitTest(x, y);
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LInfoBar::OnLButtonUp(int32_t x, int32_t y) {
  // The pressed region must still be under the pointer.
  const int32_t command = pressed;
  bool still = false;
  for (const LInfoBarButton& b : buttons)
    if (!b.text.empty() && b.command == command && Inside(b.rect, x, y)) still = true;
  if (close.command == command && Inside(close.rect, x, y)) still = true;
  pressed = -1;
  hovered = -1;
  if (command == -1 || !still) {
    if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
    return;
  }
  // Hidden before the command is sent, so a command that shows a new message does not have it
  // hidden again.
  Hide();
  const PlatformWindow main = mainWindow_ ? mainWindow_->hwnd : 0;
  if (command > 0 && main) {
    lastSent = command;
    PlatformSendMessage(main, WM_COMMAND, static_cast<uint16_t>(command), 0);
  }
}

int64_t LInfoBar::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  // Draw covers the whole client area, so erasing first would only flicker.
  if (message == WM_ERASEBKGND) return 1;
  return LControl::WindowProc(window, message, wparam, lparam);
}

void LInfoBar::Draw(LDrawContext& context) {
  const PlatformDc dc = context.hdc;
  if (Classic()) context.GradientFillV(kGradientTop, kFlatFill, 0, 0, width, height);
  else context.FillRectGdi(kFlatFill, 0, 0, width, height);
  context.FillRectGdi(kSeparator, 0, 0, width, 1);
  const PlatformGdiObject old = PlatformSelectObject(dc, Font());

  // Drawn first because its rectangle bounds everything to its left.
  DrawCloseGlyph(context);
  const int32_t L = close.rect.left;

  int32_t widths[3] = {};
  int32_t g = 0, present = 0;
  for (int32_t i = 0; i < 3; ++i) {
    widths[i] = MeasureButton(buttons[i].text);
    g += widths[i];
    present += buttons[i].text.empty() ? 0 : 1;
  }
  // g is the room the buttons take: their widths, H(4) before each, and H(7) before and after the
  // group. One 90-pixel button in fallback units needs 90 + 10 + 6 + 10 = 116.
  if (present) g += H(7) + H(4) * present;
  g += H(7);
  // With L = 572 and g = 116 the text may use 572 - 10 - 116 = 446 pixels; a bar too narrow leaves
  // 0.
  const int32_t v = std::max(0, L - H(7) - g);
  const int32_t full = TextWidth(dc, text);
  const int32_t c = std::min(full, v);
  int32_t d = 0;
  {
    std::u16string copy = text;
    LRect r{0, 0, std::max(1, v), 32767};
    if (!copy.empty()) PlatformDrawText(dc, copy.data(), static_cast<int32_t>(copy.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    d = std::min(r.bottom - r.top, height - 1);
  }
  // Text and buttons are centred as one group: a 200-pixel text with the numbers above starts at
  // (572 - 200 - 116) / 2 = 128.
  int32_t x = (L - c - g) / 2;
  // The separator's row is left out of the centring: height 31 and text height 16 give 14 / 2 + 1
  // = 8.
  const int32_t y = (height - 1 - d) / 2 + 1;
  textRect = {x, y, x + c, y + d};
  textWrapped = full > v;
  if (textWrapped) Text(dc, text, 0x000000, textRect, DT_WORDBREAK | DT_NOPREFIX);
  else Text(dc, text, 0x000000, textRect, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  x += c;
  if (present) x += H(7);
  for (int32_t i = 0; i < 3; ++i) {
    LInfoBarButton& b = buttons[i];
    if (b.text.empty()) {
      b.rect = {};
      continue;
    }
    x += H(4);
    DrawButton(context, x, widths[i], b);
    x += widths[i];
  }
  PlatformSelectObject(dc, old);
}
