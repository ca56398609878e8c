/*
 * Gives check boxes and radio buttons a dark look by drawing them and tracking the mouse itself.
 * Install turns a button into an owner-drawn one, stores an LDarkButton in its user data and puts
 * one of the two procedures here in front of the kept one. From then on the check state lives in
 * that object, and both painting and IsCheckBoxChecked read it there. The procedures update the
 * state first and then pass most messages on to the kept procedure. The object lasts until
 * WM_NCDESTROY, when the original procedure takes over again.
 */
#include "ui/dark/DarkCheckBox.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowClassName.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kStyleProp = u"Style";
constexpr int64_t kRadioMark = 9;

// The radio circles keep the size of the first dialog that themed a radio
// button.
int32_t g_circleSide = 0;

bool IsButtonClass(PlatformWindow w) {
  char16_t name[16] = {};
  const int32_t n = PlatformGetClassName(w, name, 16);
  const char16_t* want = u"button";
  // The seventh character compared is the terminator, so a longer class name that merely begins
  // with the word does not match.
  for (int32_t i = 0; i < 7; ++i) {
    char16_t c = i < n ? name[i] : 0;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (c != want[i]) return false;
  }
  return true;
}

void Repaint(PlatformWindow w) { PlatformInvalidateRect(w, nullptr, false); }

bool Inside(PlatformWindow w, int64_t lparam) {
  LRect client;
  PlatformGetClientRect(w, &client);
  // The casts keep the sign, since with the mouse captured a point left of or above the button
  // arrives as a negative coordinate.
  const auto x = static_cast<int16_t>(lparam & 0xFFFF), y = static_cast<int16_t>((lparam >> 16) & 0xFFFF);
  return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// The tick of the check mark in white, c x c, overhanging the box.
void DrawTick(PlatformDc dc, int32_t x, int32_t y, int32_t c) {
  PlatformGdiObject pen = PlatformCreatePen(PS_SOLID, 1, DarkRgb(kDarkText));
  PlatformGdiObject old = PlatformSelectObject(dc, pen);
  // Two passes one pixel apart make the stroke two pixels thick. For c = 20 at 0, 0 the first pass
  // runs from 4, 10 through 8, 14 to 17, 4.
  for (int32_t t = 0; t < 2; ++t) {
    PlatformMoveTo(dc, x + c / 5, y + c / 2 + t, nullptr);
    PlatformLineTo(dc, x + c * 2 / 5, y + c * 7 / 10 + t);
    PlatformLineTo(dc, x + c * 4 / 5 + 1, y + c / 4 + t - 1);
  }
  // The old pen goes back first because a GDI object must not be deleted while it is selected.
  PlatformSelectObject(dc, old);
  PlatformDeleteObject(pen);
}

void DrawLabel(PlatformWindow w, PlatformDc dc, LRect r, uint32_t flags, uint32_t colour) {
  char16_t text[260];
  const int32_t n = ShortWindowText(w, text);
  // The shadow is drawn one pixel right and down in the field colour, and the label then goes over
  // it, so the order of the two draws matters.
  LRect shadow{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
  PlatformSetTextAlign(dc, TA_LEFT);
  PlatformSetTextColor(dc, DarkRgb(kDarkField));
  PlatformDrawText(dc, text, n, &shadow, flags);
  PlatformSetTextColor(dc, DarkRgb(colour));
  PlatformDrawText(dc, text, n, &r, flags);
}

// Width and height of the label laid out on one line.
LSize MeasureLabel(PlatformWindow w, PlatformDc dc) {
  char16_t text[260];
  const int32_t n = ShortWindowText(w, text);
  LRect r{0, 0, 0x8000, 0x8000};
  // DT_CALCRECT measures without drawing. As DT_WORDBREAK is not given, the width does not make
  // the text wrap.
  PlatformDrawText(dc, text, n, &r, DT_CALCRECT | DT_NOPREFIX);
  return {r.Width(), r.Height()};
}

int64_t PaintDarkCheckBox(PlatformWindow w, const LDarkButton& s) {
  LDarkPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return 0;
  const LRect client = paint.client();
  PlatformSetBkMode(dc, TRANSPARENT);
  PlatformFillRect(dc, client, SharedDarkBrush(kDarkDialog));
  PlatformWindow dialog = PlatformGetParent(w);
  const int32_t side = DialogUnitsX(dialog, 5);
  // The box is centred vertically in the client area and sits at its left edge, with the label to
  // its right.
  const int32_t top = (client.Height() - side) / 2;
  const LRect box{client.left, top, client.left + side, top + side};
  // A pressed box takes precedence over a hot one, since the mouse is normally over the box during
  // a press.
  PlatformFillRect(dc, box, SharedDarkBrush(s.pressed ? kDarkLine : s.hot ? kDarkDisabledFace : kDarkField));
  // The light lines lie just outside the right and bottom edges and the grey ones one pixel inside
  // the left and top. The frame comes last and closes the edge between them.
  DrawLine(dc, box.right, box.top, box.right, box.bottom, DarkRgb(kLightLine));
  DrawLine(dc, box.right, box.bottom, box.left - 1, box.bottom, DarkRgb(kLightLine));
  DrawLine(dc, box.left + 1, box.bottom - 1, box.left + 1, box.top + 1, DarkRgb(kDarkDisabledFace));
  DrawLine(dc, box.left + 1, box.top + 1, box.right - 1, box.top + 1, DarkRgb(kDarkDisabledFace));
  DrawFrameRect(dc, box, 0);
  if (s.check == 1) {
    const int32_t c = DialogUnitsX(dialog, 7);
    // The tick is larger than the box, so the offset is negative: side 10 and c = 14 give -2, and
    // the tick stands out two pixels on each side.
    DrawTick(dc, box.left + (side - c) / 2, box.top + (side - c) / 2, c);
  }
  const bool enabled = PlatformIsWindowEnabled(w);
  char16_t text[260];
  if (ShortWindowText(w, text) > 0) {
    PlatformGdiObject font = static_cast<PlatformGdiObject>(PlatformSendMessage(w, WM_GETFONT, 0, 0));
    // The font must be selected before measuring, or the widths below would belong to another
    // font. Without one from the control, the context keeps its own.
    PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
    LRect r = client;
    r.left += side + DialogUnitsX(dialog, 5);
    const LSize one = MeasureLabel(w, dc);
    LRect wrapped{0, 0, one.cx, 0x8000};
    PlatformDrawText(dc, text, -1, &wrapped, DT_CALCRECT | DT_WORDBREAK);
    // One centred line is used when it fits the width, or when the client area has no room for
    // two. With a text height of 13 and a client height of 20, 26 exceeds 20, so even a label that
    // is too wide stays on one line.
    const bool single = 2 * wrapped.Height() > client.Height() || one.cx < r.Width();
    // DT_VCENTER takes effect only together with DT_SINGLELINE, so a wrapped label starts at the
    // top.
    DrawLabel(w, dc, r, single ? DT_WORDBREAK | DT_SINGLELINE | DT_VCENTER : DT_WORDBREAK,
              enabled ? kDarkText : kDarkDisabledText);
    if (old) PlatformSelectObject(dc, old);
  }
  // The veil comes last so that it lies over both the box and the label.
  if (!enabled) DrawDisabledVeil(dc, {client.left - 1, client.top, client.right, client.bottom});
  return 0;
}

void DrawCircle(PlatformDc dc, int32_t x, int32_t y, int32_t side, bool hot) {
  PlatformGdiObject oldBrush = PlatformSelectObject(dc, PlatformGetStockObject(NULL_BRUSH));
  PlatformGdiObject light = PlatformCreatePen(PS_SOLID, 1, DarkRgb(kLightLine));
  PlatformGdiObject oldPen = PlatformSelectObject(dc, light);
  // The light circle sits one pixel lower and is drawn first. The filled circle then covers all
  // but its lower rim, which remains as a highlight.
  PlatformEllipse(dc, x, y + 1, x + side, y + side + 1);
  PlatformGdiObject edge = PlatformCreatePen(PS_SOLID, 1, DarkRgb(kDarkLine));
  PlatformSelectObject(dc, edge);
  PlatformSelectObject(dc, SharedDarkBrush(hot ? kDarkDisabledFace : kDarkField));
  PlatformEllipse(dc, x, y, x + side, y + side);
  // The original pen and brush are restored before the two pens are deleted. The brush used for
  // the fill is shared and must not be deleted here.
  PlatformSelectObject(dc, oldPen);
  PlatformSelectObject(dc, oldBrush);
  PlatformDeleteObject(light);
  PlatformDeleteObject(edge);
}

int64_t PaintDarkRadioButton(PlatformWindow w, const LDarkButton& s) {
  LDarkPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return 0;
  const LRect client = paint.client();
  PlatformSetBkMode(dc, TRANSPARENT);
  PlatformFillRect(dc, client, SharedDarkBrush(kDarkDialog));
  PlatformWindow dialog = PlatformGetParent(w);
  const int32_t side = g_circleSide ? g_circleSide : DialogUnitsX(dialog, 5);
  const int32_t y = (client.Height() - side) / 2;
  DrawCircle(dc, client.left, y, side, s.hot);
  if (s.check == 1) {
    const int32_t dot = side / 2;
    PlatformGdiObject oldBrush = PlatformSelectObject(dc, SharedDarkBrush(kDarkText));
    PlatformGdiObject oldPen = PlatformSelectObject(dc, PlatformGetStockObject(NULL_PEN));
    const int32_t x0 = client.left + (side - dot) / 2, y0 = y + (side - dot) / 2;
    // A shape drawn with NULL_PEN loses a pixel at the right and bottom, which the + 1 makes up.
    // For side 10 the dot is 5 and starts 2 in from the circle's corner.
    PlatformEllipse(dc, x0, y0, x0 + dot + 1, y0 + dot + 1);
    PlatformSelectObject(dc, oldPen);
    PlatformSelectObject(dc, oldBrush);
  }
  char16_t text[260];
  if (ShortWindowText(w, text) > 0) {
    PlatformGdiObject font = static_cast<PlatformGdiObject>(PlatformSendMessage(w, WM_GETFONT, 0, 0));
    PlatformGdiObject old = font ? PlatformSelectObject(dc, font) : 0;
    LRect r = client;
    r.left += side + DialogUnitsX(dialog, 4);
    const LSize one = MeasureLabel(w, dc);
    uint32_t flags = DT_WORDBREAK | DT_SINGLELINE | DT_VCENTER;
    // A label too wide for one line wraps regardless of the client height, unlike in the check
    // box. It cannot be centred then, so its top is shifted instead: a font height of 16 and a
    // circle of 10 move it down by 3.
    if (one.cx >= r.Width()) {
      LTextMetric tm;
      PlatformGetTextMetrics(dc, &tm);
      r.top += (tm.height - side) / 2;
      flags = DT_WORDBREAK;
    }
    DrawLabel(w, dc, r, flags, kDarkText);
    if (old) PlatformSelectObject(dc, old);
  }
  if (!PlatformIsWindowEnabled(w)) DrawDisabledVeil(dc, {client.left - 1, client.top, client.right, client.bottom});
  return 0;
}

// The messages both kinds treat alike; true when answered.
bool CommonMessage(PlatformWindow w, LDarkButton* s, uint32_t message, bool radio, int64_t* answer) {
  switch (message) {
    case WM_PAINT:
      *answer = radio ? PaintDarkRadioButton(w, *s) : PaintDarkCheckBox(w, *s);
      return true;
    // Nothing is erased because both paint functions fill the whole client area themselves;
    // erasing first would only add flicker.
    case WM_ERASEBKGND:
      *answer = 0;
      return true;
    case WM_ENABLE:
      // The false result lets the kept procedure see the change as well.
      Repaint(w);
      return false;
    default:
      return false;
  }
}

int64_t EndOfLife(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  // The kept procedure is fetched before the control is unsubclassed, since it is still needed for
  // the last call.
  auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kOldWndProcProp));
  if (message == WM_DESTROY) {
    // The kept procedure still runs until WM_NCDESTROY frees the state.
    return old ? PlatformCallWindowProc(old, w, message, wparam, lparam) : 0;
  }
  // DarkButtonOf recognises a button by its kept-procedure property and its current procedure, so
  // it has to be asked before UnsubclassControl. Clearing the user data next leaves no pointer to
  // the freed object.
  delete DarkButtonOf(w);
  PlatformSetWindowLong(w, GWLP_USERDATA, 0);
  PlatformRemoveProp(w, kStyleProp);
  UnsubclassControl(w);
  return old ? PlatformCallWindowProc(old, w, message, wparam, lparam) : 0;
}

LDarkButton* Install(LWindowBase* window, int32_t id, bool radio, PlatformWindowProc proc) {
  PlatformWindow button = DarkControlOf(window, id);
  if (!button) return nullptr;
  const int64_t style = PlatformGetWindowLong(button, GWL_STYLE);
  // Swapping the type bits for BS_OWNERDRAW stops the control from drawing and toggling itself.
  // The other style bits, BS_PUSHLIKE among them, are kept.
  PlatformSetWindowLong(button, GWL_STYLE, (style & ~int64_t{BS_TYPEMASK}) | BS_OWNERDRAW);
  if (radio) {
    // The type bits no longer tell a radio button from a check box, so this mark is what
    // SetChecked looks for in the group.
    PlatformSetProp(button, kStyleProp, kRadioMark);
    if (!g_circleSide) g_circleSide = DialogUnitsX(window->hwnd, 5);
  }
  auto* state = new (std::nothrow) LDarkButton(button, radio);
  if (!state) OnAllocationFailure();
  // The state has to be stored before the procedure is swapped, because the new procedure reads it
  // from the user data.
  PlatformSetWindowLong(button, GWLP_USERDATA, reinterpret_cast<int64_t>(state));
  SubclassControl(button, proc);
  Repaint(button);
  return state;
}

}  // namespace

LDarkButton::LDarkButton(PlatformWindow w, bool) : button(w) {}

void LDarkButton::SetChecked(uint8_t state) {
  check = state;
  Repaint(button);
  // Clearing a button ends here, so the SetChecked(0) calls made for the siblings below do not
  // walk the group again.
  if (state != 1) return;
  PlatformWindow dialog = PlatformGetParent(button);
  PlatformWindow first = 0;
  // The walk goes round the group and stops when it runs out, comes back to this button or reaches
  // the first sibling a second time. Without that last test a ring that does not include this
  // button would never end.
  for (PlatformWindow at = PlatformGetNextDlgGroupItem(dialog, button, true); at && at != button && at != first;
       at = PlatformGetNextDlgGroupItem(dialog, at, true)) {
    if (!first) first = at;
    if (!IsButtonClass(at) || PlatformGetProp(at, kStyleProp) != kRadioMark) continue;
    LDarkButton* other = DarkButtonOf(at);
    if (!other) break;
    other->SetChecked(0);
  }
}

LDarkButton* DarkButtonOf(PlatformWindow button) {
  // User data can hold something else on other controls, such as the check bit of a push-like
  // button. It is therefore read as a pointer only when the property and one of the two procedures
  // here are in place.
  if (!button || !PlatformGetProp(button, kOldWndProcProp)) return nullptr;
  const auto proc = reinterpret_cast<PlatformWindowProc>(PlatformGetWindowLong(button, GWLP_WNDPROC));
  if (proc != &DarkCheckBoxProc && proc != &DarkRadioButtonProc) return nullptr;
  return reinterpret_cast<LDarkButton*>(PlatformGetWindowLong(button, GWLP_USERDATA));
}

void DarkThemeCheckBox(LWindowBase* window, int32_t id) { Install(window, id, false, &DarkCheckBoxProc); }

void DarkThemeRadioButton(LWindowBase* window, int32_t id) { Install(window, id, true, &DarkRadioButtonProc); }

int32_t SetCheckBox(LWindowBase* window, int32_t id, uint8_t state) {
  if (!window || !window->hwnd) return 0;
  PlatformWindow button = PlatformGetDlgItem(window->hwnd, id);
  if (!button) return 0;
  if (!window->darkTheme) {
    PlatformSendMessage(button, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
    return 1;
  }
  if (PlatformGetWindowLong(button, GWL_STYLE) & BS_PUSHLIKE) {
    const int64_t data = PlatformGetWindowLong(button, GWLP_USERDATA);
    // A push-like button has its check state in bit 0 of the user data; the other bits are kept as
    // they are.
    PlatformSetWindowLong(button, GWLP_USERDATA, state ? data | 1 : data & ~int64_t{1});
    Repaint(button);
    PlatformSendMessage(button, BM_SETCHECK, state ? BST_CHECKED : BST_UNCHECKED, 0);
    return 1;
  }
  LDarkButton* s = DarkButtonOf(button);
  if (!s) return 0;
  // This changes the one button alone: unlike SetChecked, it does not clear the rest of a radio
  // group.
  s->check = state;
  Repaint(button);
  return 1;
}

bool IsCheckBoxChecked(LWindowBase* window, int32_t id) {
  if (!window || !window->hwnd) return false;
  PlatformWindow button = PlatformGetDlgItem(window->hwnd, id);
  if (!button) return false;
  // The state is read from the same place SetCheckBox writes it: the control itself without the
  // dark theme, bit 0 of the user data for push-like buttons, and the LDarkButton otherwise.
  if (!window->darkTheme) return PlatformSendMessage(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (PlatformGetWindowLong(button, GWL_STYLE) & BS_PUSHLIKE) return PlatformGetWindowLong(button, GWLP_USERDATA) & 1;
  LDarkButton* s = DarkButtonOf(button);
  return s && s->check == 1;
}

int64_t DarkCheckBoxProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LDarkButton* s = DarkButtonOf(w);
  if (!s) return CallKeptProc(w, message, wparam, lparam);
  // The second press of a quick pair arrives as a double click. Treating it as a plain press lets
  // each click of the pair toggle the box.
  if (message == WM_LBUTTONDBLCLK) message = WM_LBUTTONDOWN;
  int64_t answer = 0;
  if (CommonMessage(w, s, message, false, &answer)) return answer;
  switch (message) {
    case WM_DESTROY:
    case WM_NCDESTROY:
      return EndOfLife(w, message, wparam, lparam);
    case WM_MOUSEMOVE:
      if (s->hot) {
        // A hot button still receives moves from outside while the mouse is captured. Dropping the
        // capture and the press means that letting go out there does not toggle the box.
        if (!Inside(w, lparam)) {
          PlatformReleaseCapture();
          s->pressed = 0;
          Repaint(w);
        }
      } else {
        s->hot = 1;
        Repaint(w);
        // Leave tracking ends after one WM_MOUSELEAVE, so it is requested anew on each entry;
        // without it the box would stay hot.
        PlatformTrackMouseEvent(w, TME_LEAVE, 0);
      }
      break;
    case WM_LBUTTONDOWN:
      s->pressed = 1;
      Repaint(w);
      break;
    case WM_LBUTTONUP:
      // The toggle happens before the kept procedure sees the release, so a click handler it
      // triggers already reads the new state.
      if (s->pressed) s->check = static_cast<uint8_t>(1 - s->check);
      s->pressed = 0;
      Repaint(w);
      break;
    case WM_MOUSELEAVE:
      if (s->hot || s->pressed) Repaint(w);
      s->hot = 0;
      s->pressed = 0;
      break;
    default:
      break;
  }
  return CallKeptProc(w, message, wparam, lparam);
}

int64_t DarkRadioButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LDarkButton* s = DarkButtonOf(w);
  if (!s) return CallKeptProc(w, message, wparam, lparam);
  int64_t answer = 0;
  if (CommonMessage(w, s, message, true, &answer)) return answer;
  switch (message) {
    case WM_DESTROY:
    case WM_NCDESTROY:
      return EndOfLife(w, message, wparam, lparam);
    case WM_MOUSEMOVE:
      if (s->hot) {
        if (!Inside(w, lparam)) {
          PlatformReleaseCapture();
          s->pressed = 0;
        }
      } else {
        s->hot = 1;
        Repaint(w);
        s->pressed = 0;
        PlatformTrackMouseEvent(w, TME_LEAVE, 0);
      }
      break;
    case WM_LBUTTONDOWN:
      // No repaint is needed here, because the radio button's painting uses the hot and check
      // states but not the pressed one.
      s->pressed = 1;
      break;
    case WM_LBUTTONUP:
      // A click checks the button and clears its group but never unchecks it, so clicking a
      // checked one leaves it checked.
      if (s->pressed) s->SetChecked(1);
      s->pressed = 0;
      break;
    case WM_MOUSELEAVE:
      if (s->hot) Repaint(w);
      s->hot = 0;
      s->pressed = 0;
      break;
    default:
      break;
  }
  return CallKeptProc(w, message, wparam, lparam);
}
