/*
 * Draws word-wrapped text labels and adds link behaviour on top of them. AttachLink binds a link
 * label to a dialog item and makes its font; after that, entering and leaving switch the
 * underline, colour and cursor, and a press calls the target. The link label owns its font and
 * replaces it whenever the underline changes, so Draw must not leave it selected.
 */
#include "ui/control/LinkLabel.h"

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/control/HotAreas.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kHighlight = 0xD77800;   // the light theme's highlight
constexpr uint32_t kButtonText = 0x000000;
constexpr uint32_t kGrayText = 0x6D6D6D;

// The text is copied to give the draw call a writable buffer. DT_NOPREFIX keeps an ampersand
// visible instead of underlining the next letter.
void DrawLabelText(LDrawContext& context, const std::u16string& text, uint32_t colour, int32_t w, int32_t h) {
  if (text.empty()) return;
  std::u16string copy = text;
  PlatformSetTextColor(context.hdc, colour);
  PlatformSetBkMode(context.hdc, TRANSPARENT);
  LRect r{0, 0, w, h};
  PlatformDrawText(context.hdc, copy.data(), static_cast<int32_t>(copy.size()), &r, DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
}

}  // namespace

LLabel::LLabel() {
  RegisterLpcWindowClass();
  cursor = kCursorArrow;
}

void LLabel::Draw(LDrawContext& context) {
  context.FillRectGdi(0xF0F0F0, 0, 0, width, height);
  DrawLabelText(context, text, kButtonText, width, height);
}

LLinkLabel::LLinkLabel() : savedCursor_(PlatformGetCursor()) {}

// The user data is cleared while hwnd is still known, since the window can't be reached through
// this object once hwnd is 0.
LLinkLabel::~LLinkLabel() {
  PlatformSetCursor(savedCursor_);
  if (font) PlatformDeleteObject(font);
  if (hwnd) PlatformSetWindowLong(hwnd, GWLP_USERDATA, 0);
  hwnd = 0;
  FreeHooks();
}

// Without an owner window the binding is kept but no font is made; Draw then uses the font already
// in the context.
void LLinkLabel::AttachLink(LWindow* ownerWindow, int32_t itemId, LLinkClickTarget* target) {
  Attach(ownerWindow, itemId);
  commandId = itemId;
  clickTarget = target;
  if (!ownerWindow || !ownerWindow->hwnd) return;
  LLogFont lf;
  const auto ownerFont = static_cast<PlatformGdiObject>(PlatformSendMessage(ownerWindow->hwnd, WM_GETFONT, 0, 0));
  if (!(ownerFont && PlatformGetLogFont(ownerFont, &lf))) {
    lf = LLogFont{};
    // 15 units are the 14 characters and the terminator.
    std::char_traits<char16_t>::copy(lf.faceName, u"MS Shell Dlg 2", 15);
  }
  lf.weight = FW_NORMAL;
  lf.underline = 0;
  // Nine vertical dialog units become pixels: with a dialog font 16 pixels high that is 9 * 16 / 8
  // = 18.
  LRect r{0, 0, 0, 9};
  PlatformMapDialogRect(ownerWindow->hwnd, &r);
  LLogFont current;
  // Attaching again at the same height keeps the present font.
  if (font && PlatformGetLogFont(font, &current) && current.height == r.bottom) return;
  lf.height = r.bottom;
  if (font) PlatformDeleteObject(font);
  font = PlatformCreateFontIndirect(lf);
}

// A GDI font can't be changed in place, so its description is read back, altered and used for a
// new one.
void LLinkLabel::SetUnderline(bool underline) {
  LLogFont lf;
  if (!font || !PlatformGetLogFont(font, &lf) || (lf.underline != 0) == underline) return;
  lf.underline = underline ? 1 : 0;
  PlatformDeleteObject(font);
  font = PlatformCreateFontIndirect(lf);
}

void LLinkLabel::OnMouseEnter() {
  if (!clickTarget) return;
  hover = true;
  SetUnderline(true);
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LLinkLabel::OnMouseLeave() {
  hover = false;
  PlatformSetCursor(savedCursor_);
  SetUnderline(false);
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

void LLinkLabel::OnMouseMove(int32_t, int32_t) {
  if (clickTarget) PlatformSetCursor(kCursorHand);
}

// The target hears of the click on the press, not on the release.
void LLinkLabel::OnLButtonDown(int32_t, int32_t) {
  if (clickTarget) clickTarget->OnLinkClicked(commandId);
}

void LLinkLabel::Draw(LDrawContext& context) {
  if (fillBackground) context.FillRectGdi(backgroundColour, 0, 0, width, height);
  // A label without a window counts as enabled. Being disabled outranks hover, and hover outranks
  // a custom colour.
  const bool enabled = !hwnd || PlatformIsWindowEnabled(hwnd);
  uint32_t colour;
  if (dark) colour = !enabled ? 0xA0A0A0 : hover ? 0xFFFFFF : customTextColour ? textColour : 0xCDCDCD;
  else colour = !enabled ? kGrayText : hover ? kHighlight : customTextColour ? textColour : kButtonText;
  const PlatformGdiObject old = font ? PlatformSelectObject(context.hdc, font) : 0;
  DrawLabelText(context, text, colour, width, height);
  // The old font goes back in because GDI can't properly delete a font that is still selected, and
  // SetUnderline and the destructor delete this one.
  if (old) PlatformSelectObject(context.hdc, old);
}
