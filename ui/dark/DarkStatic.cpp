/*
 * Makes a window's static texts, separators and group boxes dark. Texts and separators become
 * owner-drawn, with a WM_DRAWITEM handler registered on the window and keyed by control id; it
 * paints its own item and returns 1, or returns 0 for another's. A text's colours travel in the
 * handler's data while its background and layout flags are properties of the control, so the
 * setters replace the one and rewrite the other. Group boxes are subclassed instead and paint
 * themselves on WM_PAINT.
 */
#include "ui/dark/DarkStatic.h"

#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkEdit.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kFlagsProp = u"flags";
constexpr const char16_t* kBackColourProp = u"BackgroundColor";
constexpr const char16_t* kBackStyleProp = u"BackgroundStyle";
constexpr const char16_t* kBackHatchProp = u"BackgroundHatch";
constexpr const char16_t* kDialogParentProp = u"DialogParent";

// A key of 0 matches any item; otherwise wparam, the control id, must equal it. On null the
// callers draw nothing and return 0.
LDrawItemStruct* ItemFor(LMessageArgs* args, LMessageHandlerData* data) {
  auto* item = reinterpret_cast<LDrawItemStruct*>(args->lparam);
  if (!item || !item->dc) return nullptr;
  if (data->key && args->wparam != data->key) return nullptr;
  return item;
}

// Runs f on the three colour bytes separately and masks each result, so no channel spills into its
// neighbour. The top byte is dropped.
uint32_t MapChannels(uint32_t rgb, uint32_t (*f)(uint32_t)) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) out |= (f((rgb >> shift) & 0xFF) & 0xFF) << shift;
  return out;
}

void SetBackground(PlatformWindow control, uint32_t rgb) {
  PlatformSetProp(control, kBackColourProp, rgb);
  PlatformSetProp(control, kBackStyleProp, 0);  // solid
  PlatformSetProp(control, kBackHatchProp, 0);
}

void PaintGroupBox(PlatformWindow box) {
  auto* owner = reinterpret_cast<LWindowBase*>(PlatformGetProp(box, kDialogParentProp));
  LDarkPaint paint(box);
  PlatformDc dc = paint.dc();
  if (!dc) return;
  PlatformSetBkMode(dc, TRANSPARENT);
  LRect r = paint.client();
  char16_t text[260];
  const int32_t n = ShortWindowText(box, text);
  PlatformGdiObject font = static_cast<PlatformGdiObject>(PlatformSendMessage(box, WM_GETFONT, 0, 0));
  PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
  LRect one{0, 0, 0x8000, 0x8000};
  PlatformDrawText(dc, text, n, &one, DT_CALCRECT | DT_SINGLELINE);
  const int32_t a = n ? one.Width() : 0;
  // The one-line width becomes the wrapping width, so this second measurement gives the height
  // that the DT_WORDBREAK drawing below will need.
  LRect wrapped{0, 0, a, 0x8000};
  if (n) PlatformDrawText(dc, text, n, &wrapped, DT_CALCRECT | DT_WORDBREAK);
  LTextMetric tm;
  PlatformGetTextMetrics(dc, &tm);
  const int32_t b = n ? wrapped.Height() : tm.height;
  // With b = 16 the light frame starts at 9 and the dark one at 8; the caption then runs from 8 -
  // 8 = 0, the top of the client area, to 16, with the frame through its middle.
  r.top += b / 2 + 1;
  DrawFrameRect(dc, r, DarkRgb(kLightLine));
  r.top -= 1, r.left += 1, r.right -= 1, r.bottom -= 1;
  DrawFrameRect(dc, r, DarkRgb(kDarkLine));
  if (n) {
    const int32_t m = DialogUnitsX(owner ? owner->hwnd : PlatformGetParent(box), 4);
    LRect caption{r.left + m, r.top - b / 2, r.left + m + a, r.top - b / 2 + b};
    // The fill interrupts the frame lines behind the caption, so it comes after both frames and
    // before the text.
    PlatformFillRect(dc, caption, SharedDarkBrush(kDarkDialog));
    LRect shadow{caption.left + 1, caption.top + 1, caption.right + 1, caption.bottom + 1};
    PlatformSetTextColor(dc, DarkRgb(kDarkField));
    PlatformDrawText(dc, text, n, &shadow, DT_WORDBREAK);
    PlatformSetTextColor(dc, DarkRgb(kDarkCaption));
    PlatformDrawText(dc, text, n, &caption, DT_WORDBREAK);
  }
  if (old) PlatformSelectObject(dc, old);
}

}  // namespace

// White gives 255 - 50 = 205, + 75 = 280, * 105 / 256 = 114 (0x72). The mask wraps a channel below
// 50: 0 becomes 206 and ends as 115.
uint32_t DisabledStaticText(uint32_t rgb) {
  return MapChannels(rgb, [](uint32_t c) { return ((((c - 50) & 0xFF) + 75) * 105) / 256; });
}

// Without the subtraction nothing wraps: results rise from 30 for 0 to 135 for 255, and 0x30 gives
// 123 * 105 / 256 = 50 (0x32).
uint32_t DisabledStaticShadow(uint32_t rgb) {
  return MapChannels(rgb, [](uint32_t c) { return ((c + 75) * 105) / 256; });
}

void DarkThemeStatic(LWindowBase* window, int32_t id, const LStaticStyle& record, uint32_t textColour,
                     uint32_t background, uint32_t shadowColour) {
  PlatformWindow control = DarkControlOf(window, id);
  if (!control) return;
  const int64_t style = PlatformGetWindowLong(control, GWL_STYLE);
  // Of the old style only SS_NOTIFY survives. The layout comes from record.style, kept in the
  // flags property for DrawDarkStatic to pass on.
  PlatformSetWindowLong(control, GWL_STYLE, WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | (style & SS_NOTIFY));
  PlatformSetProp(control, kFlagsProp, record.style);
  SetBackground(control, background);
  window->AddMessageHandler(WM_DRAWITEM, &DrawDarkStatic, static_cast<uint64_t>(id), textColour, shadowColour);
  if (record.exStyle & 0x200) SubclassControl(control, &DarkEditProc);
  PlatformInvalidateRect(control, nullptr, true);
}

int64_t DrawDarkStatic(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  LDrawItemStruct* item = ItemFor(args, data);
  if (!item) return 0;
  auto control = static_cast<PlatformWindow>(item->menu);
  char16_t text[260];
  const int32_t n = ShortWindowText(control, text);
  const auto flags = static_cast<uint32_t>(PlatformGetProp(control, kFlagsProp));
  const auto back = static_cast<uint32_t>(PlatformGetProp(control, kBackColourProp));
  PlatformGdiObject brush = PlatformCreateSolidBrush(DarkRgb(back));
  PlatformFillRect(item->dc, item->rcItem, brush);
  PlatformDeleteObject(brush);
  uint32_t textColour = static_cast<uint32_t>(data->value), shadow = static_cast<uint32_t>(data->extra);
  // The enabled state is looked up at each draw, so the handler keeps the enabled colours and
  // enabling the control needs no restoring.
  if (!PlatformIsWindowEnabled(control)) {
    textColour = DisabledStaticText(textColour);
    shadow = DisabledStaticShadow(shadow);
  }
  if (n > 0) {
    PlatformSetBkMode(item->dc, TRANSPARENT);
    const LRect moved{item->rcItem.left + 1, item->rcItem.top + 1, item->rcItem.right + 1, item->rcItem.bottom + 1};
    DrawStaticText(item->dc, moved, text, DarkRgb(shadow), flags);
    DrawStaticText(item->dc, item->rcItem, text, DarkRgb(textColour), flags);
  }
  return 1;
}

// The colours are fixed in the handler's data, so changing them means replacing the handler. An id
// of 0 removes the first DrawDarkStatic handler found, whatever its key, and the new one then
// matches any item.
void SetDarkStaticColors(LWindowBase* window, int32_t id, uint32_t textColour, uint32_t shadowColour) {
  if (!window || !window->darkTheme) return;
  for (LMessageHandler* node = window->Handlers(); node; node = node->next) {
    if (node->message == WM_DRAWITEM && node->handler == &DrawDarkStatic &&
        (id == 0 || node->data.key == static_cast<uint64_t>(id))) {
      // The node's own key is passed because id may be 0. The walk ends here, so the removed
      // node's next pointer is not read.
      window->RemoveMessageHandlerWithKey(WM_DRAWITEM, &DrawDarkStatic, node->data.key);
      break;
    }
  }
  window->AddMessageHandler(WM_DRAWITEM, &DrawDarkStatic, static_cast<uint64_t>(id), textColour, shadowColour);
  if (window->hwnd) {
    if (PlatformWindow control = PlatformGetDlgItem(window->hwnd, id)) PlatformInvalidateRect(control, nullptr, false);
  }
}

// The property is read at each draw, so the handler can stay. No erase is requested because
// DrawDarkStatic fills the whole item rectangle.
void SetDarkStaticBackground(LWindowBase* window, int32_t id, uint32_t background) {
  PlatformWindow control = DarkControlOf(window, id);
  if (!control) return;
  SetBackground(control, background);
  PlatformInvalidateRect(control, nullptr, false);
}

void SetDarkStaticStyle(LWindowBase* window, int32_t id, uint32_t textColour, uint32_t background,
                        uint32_t shadowColour) {
  SetDarkStaticColors(window, id, textColour, shadowColour);
  SetDarkStaticBackground(window, id, background);
}

void DarkThemeSeparator(LWindowBase* window, int32_t id) {
  PlatformWindow control = DarkControlOf(window, id);
  if (!control) return;
  const int64_t style = PlatformGetWindowLong(control, GWL_STYLE);
  // A static's kind is one number in the low bits, not a set of flags: with 0x10 left in,
  // SS_OWNERDRAW (0x0D) would become 0x1D, another kind.
  PlatformSetWindowLong(control, GWL_STYLE, (style & ~int64_t{0x12}) | SS_OWNERDRAW);
  window->AddMessageHandler(WM_DRAWITEM, &DrawDarkSeparator, static_cast<uint64_t>(id), 0, 0);
}

void DarkThemeVerticalSeparator(LWindowBase* window, int32_t id) {
  PlatformWindow control = DarkControlOf(window, id);
  if (!control) return;
  const int64_t style = PlatformGetWindowLong(control, GWL_STYLE);
  PlatformSetWindowLong(control, GWL_STYLE, (style & ~int64_t{0x12}) | SS_OWNERDRAW);
  window->AddMessageHandler(WM_DRAWITEM, &DrawDarkVerticalSeparator, static_cast<uint64_t>(id), 0, 0);
}

// Paints the top two rows of the item, dark above light, and leaves the rest of its rectangle as
// it was.
int64_t DrawDarkSeparator(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  LDrawItemStruct* item = ItemFor(args, data);
  if (!item) return 0;
  const LRect& r = item->rcItem;
  PlatformSetBkMode(item->dc, TRANSPARENT);
  DrawLine(item->dc, r.left, r.top, r.right, r.top, DarkRgb(kDarkLine));
  DrawLine(item->dc, r.left, r.top + 1, r.right, r.top + 1, DarkRgb(kLightLine));
  return 1;
}

int64_t DrawDarkVerticalSeparator(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  LDrawItemStruct* item = ItemFor(args, data);
  if (!item) return 0;
  const LRect& r = item->rcItem;
  PlatformSetBkMode(item->dc, TRANSPARENT);
  DrawLine(item->dc, r.left, r.top, r.left, r.bottom, DarkRgb(kDarkLine));
  DrawLine(item->dc, r.left + 1, r.top, r.left + 1, r.bottom, DarkRgb(kLightLine));
  return 1;
}

void DarkThemeGroupBox(LWindowBase* window, int32_t id) {
  PlatformWindow box = DarkControlOf(window, id);
  if (!box) return;
  const int64_t style = PlatformGetWindowLong(box, GWL_STYLE);
  // The kind becomes owner-drawn; the platform's button keeps a group box's
  // click-through only for its own kind, so the procedure answers it.
  PlatformSetWindowLong(box, GWL_STYLE, (style & ~int64_t{BS_TYPEMASK}) | BS_OWNERDRAW);
  SubclassControl(box, &DarkGroupBoxProc);
  PlatformSetProp(box, kDialogParentProp, reinterpret_cast<int64_t>(window));
  PlatformInvalidateRect(box, nullptr, true);
}

int64_t DarkGroupBoxProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DESTROY: {
      // The kept procedure sees the message first, while the subclassing it is reached through is
      // still in place.
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      UnsubclassControl(w);
      PlatformRemoveProp(w, kDialogParentProp);
      return r;
    }
    case WM_PAINT:
      if (PlatformGetProp(w, kDialogParentProp)) {
        PaintGroupBox(w);
        return 0;
      }
      return 0;
    case WM_ERASEBKGND:
      return 0;
    // The hit test passes on to the windows beneath in the same thread, so controls inside the
    // frame get their clicks.
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    default:
      return CallKeptProc(w, message, wparam, lparam);
  }
}
