/*
 * Turns dialog units into pixels and measures texts so that dialogs can size and place their
 * controls. Unit sizes go through the platform's dialog mapping of a zero-based rectangle; text
 * sizes go through one helper that selects the font a window reports into a temporary display DC
 * and lets DrawText calculate. Nothing is cached, so a result holds for the font and text at the
 * time of the call and must be asked for again after either changes. Without a window the
 * conversions give 0.
 */
#include "ui/window/DialogUnits.h"

#include <algorithm>
#include <string>

#include "platform/Dialog.h"
#include "platform/gdi/Gdi.h"
#include "ui/window/WindowBase.h"

namespace {

// With the terminator this makes a buffer of 260 characters.
constexpr int32_t kTextLimit = 259;
constexpr int32_t kFirstTextId = 101;

PlatformWindow Item(LWindowBase* window, int32_t id) {
  return window && window->hwnd ? PlatformGetDlgItem(window->hwnd, id) : 0;
}

// Pixels of the horizontal or vertical dialog units of the window.
int32_t DluX(LWindowBase* window, int32_t units) {
  if (!window || !window->hwnd) return 0;
  // Only the edge being asked for is set, since the mapping scales horizontal edges by a quarter
  // of the base width and vertical ones by an eighth of the base height. With a base width of 6
  // pixels, 50 units become 50 * 6 / 4 = 75.
  LRect r{0, 0, units, 0};
  PlatformMapDialogRect(window->hwnd, &r);
  return r.right;
}
int32_t DluY(LWindowBase* window, int32_t units) {
  if (!window || !window->hwnd) return 0;
  LRect r{0, 0, 0, units};
  PlatformMapDialogRect(window->hwnd, &r);
  return r.bottom;
}

// The control's text, cut to kTextLimit when limited. The reported length only sizes the buffer,
// as it may exceed the real one; the count WM_GETTEXT returns sets the final length.
std::u16string TextOf(PlatformWindow control, bool limited) {
  if (!control) return {};
  int64_t length = PlatformSendMessage(control, WM_GETTEXTLENGTH, 0, 0);
  if (limited) length = std::min<int64_t>(length, kTextLimit);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  const int64_t got = PlatformSendMessage(control, WM_GETTEXT, text.size(), reinterpret_cast<int64_t>(text.data()));
  text.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  return text;
}

// DrawText's calculated rectangle for the text in the font the window answers.
LRect Calculate(PlatformWindow fontOf, const char16_t* text, int32_t width, int32_t height, uint32_t flags) {
  LRect r{0, 0, width, height};
  if (!text || !fontOf) return {};
  PlatformDc dc = PlatformCreateDisplayDc();
  if (!dc) return {};
  // The font still belongs to the window, so it is selected but not deleted here. A window that
  // reports none is measured in the DC's default font.
  auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(fontOf, WM_GETFONT, 0, 0));
  if (font) PlatformSelectObject(dc, font);
  std::u16string copy = text;
  // With DT_WORDBREAK the given width is the wrap limit and the height grows; with DT_SINGLELINE
  // the right edge moves to the end of the line. DT_NOPREFIX counts an ampersand as a character,
  // so "&OK" measures as three.
  PlatformDrawText(dc, copy.data(), static_cast<int32_t>(copy.size()), &r, flags | DT_CALCRECT | DT_NOPREFIX);
  PlatformDeleteDc(dc);
  return r;
}

// The measured width already includes 20 units of padding, so a text wider than 30 units moves the
// button to 80. There is no third step: a still longer text does not widen it further.
int32_t StandardButtonWidth(LWindowBase* window, int32_t id) {
  return ButtonWidthForItem(window, id) <= DluX(window, 50) ? DluX(window, 50) : DluX(window, 80);
}

}  // namespace

int32_t CharsToPixelsX(LWindowBase* window, int32_t chars) { return DluX(window, 4 * chars); }
// The cast drops the fraction of a unit: 2.6 characters are 10.4 units and give 10.
int32_t CharWidthsToPixels(LWindowBase* window, float chars) { return DluX(window, static_cast<int32_t>(4 * chars)); }
int32_t CharHeightsToPixels(LWindowBase* window, float heights) {
  return DluY(window, static_cast<int32_t>(8 * heights));
}
// Ten characters give 4 * 10 + 20 = 60 units.
int32_t TextColumnWidth(LWindowBase* window, uint32_t chars) {
  return DluX(window, static_cast<int32_t>(4.0 * chars + 20));
}
int32_t LabelHeight(LWindowBase* window) { return DluY(window, 10); }
// The 2 pixels are added after the mapping and so do not scale with the font; without a window
// they are all that remains.
int32_t EditHeight(LWindowBase* window) { return DluY(window, 12) + 2; }
int32_t MarginWidth(LWindowBase* window) { return DluX(window, 7); }
int32_t GetAverageCharWidth(LWindowBase* window) { return DluX(window, 4); }
int32_t GapHeight(LWindowBase* window) { return DluY(window, 4); }
int32_t Height15Dlu(LWindowBase* window) { return DluY(window, 15); }
int32_t Width16Dlu(LWindowBase* window) { return DluX(window, 16); }

// At this width practically only line breaks in the text start a new line, so the result is the
// width of the widest line.
int32_t MeasureTextWidth(PlatformWindow window, const char16_t* text) {
  return Calculate(window, text, 32767, 32767, DT_WORDBREAK).Width();
}

int32_t ButtonWidthForText(LWindowBase* window, const char16_t* text) {
  if (!window || !window->hwnd) return 0;
  return Calculate(window->hwnd, text, 32768, 32768, DT_SINGLELINE).Width() + DluX(window, 20);
}

int32_t ButtonWidthForItem(LWindowBase* window, int32_t id) {
  return ButtonWidthForText(window, TextOf(Item(window, id), true).c_str());
}

int32_t CheckBoxWidth(LWindowBase* window, int32_t id) {
  if (!window || !window->hwnd) return 0;
  return MeasureTextWidth(window->hwnd, TextOf(Item(window, id), true).c_str()) + DluX(window, 13);
}

int32_t MeasureTextHeight(LWindowBase* window, const char16_t* text, int32_t width) {
  if (!window || !window->hwnd) return 0;
  return Calculate(window->hwnd, text, width, 32768, DT_WORDBREAK).Height();
}

// A missing control gives 0, because Calculate gets no window to take the font from.
int32_t ItemTextHeightAtWidth(LWindowBase* window, int32_t id, const char16_t* text, int32_t width) {
  return Calculate(Item(window, id), text, width, 32768, DT_WORDBREAK).Height();
}

// The text is read without the limit: a cut text would wrap to fewer lines and leave the control
// too low.
int32_t ItemOwnTextHeightAtWidth(LWindowBase* window, int32_t id, int32_t width) {
  return ItemTextHeightAtWidth(window, id, TextOf(Item(window, id), false).c_str(), width);
}

int32_t ItemTextWidth(LWindowBase* window, int32_t id) {
  return ItemTextWidthOf(window, id, TextOf(Item(window, id), true).c_str());
}

int32_t ItemTextWidthOf(LWindowBase* window, int32_t id, const char16_t* text) {
  return Calculate(Item(window, id), text, 32768, 32768, DT_SINGLELINE).Width();
}

int32_t FirstItemTextHeight(LWindowBase* window, int32_t width) {
  const std::u16string text = TextOf(Item(window, kFirstTextId), false);
  return text.empty() ? 0 : ItemTextHeightAtWidth(window, kFirstTextId, text.c_str(), width);
}

int32_t OkButtonWidth(LWindowBase* window) { return StandardButtonWidth(window, 1); }
int32_t CancelButtonWidth(LWindowBase* window) { return StandardButtonWidth(window, 2); }

void EllipsizeText(LWindowBase* window, char16_t* text, int32_t capacity, const LRect& rect, int32_t id) {
  if (!window || !window->hwnd || !text || capacity <= 0) return;
  PlatformWindow fontOf = id == -1 ? window->hwnd : Item(window, id);
  if (!fontOf) return;
  PlatformDc dc = PlatformCreateDisplayDc();
  if (!dc) return;
  auto font = static_cast<PlatformGdiObject>(PlatformSendMessage(fontOf, WM_GETFONT, 0, 0));
  if (font) PlatformSelectObject(dc, font);
  // DT_MODIFYSTRING writes the shortened text back, at most the length it had.
  std::u16string copy(text);
  // DT_MODIFYSTRING may write up to four characters past the text, and the zeros also end the
  // string for the length scan below.
  copy.resize(copy.size() + 4, u'\0');
  LRect r = rect;
  PlatformDrawText(dc, copy.data(), static_cast<int32_t>(std::char_traits<char16_t>::length(text)), &r,
                   DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING | DT_NOPREFIX);
  PlatformDeleteDc(dc);
  // The result is cut to the caller's buffer: with capacity 10 at most 9 characters are copied and
  // the terminator goes to index 9.
  const size_t n = std::min(std::char_traits<char16_t>::length(copy.c_str()), static_cast<size_t>(capacity - 1));
  std::copy_n(copy.c_str(), n, text);
  text[n] = u'\0';
}
