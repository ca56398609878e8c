/*
 * Covers a hidden up-down with an owner-drawn button and keeps the two windows in step.
 * DarkThemeUpDown hides and subclasses the up-down, then builds an LDarkUpDown that each window
 * finds through its own window property. Mouse input on the button sets the pressed and hot flags
 * and goes on to the up-down's own procedure, while moves, sizes and releases seen by the up-down
 * reposition or repaint the button. Either window may be destroyed first, and the path taken
 * unhooks the other window before the state is deleted.
 */
#include "ui/dark/DarkUpDown.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/UpDown.h"
#include "ui/dark/DarkControlCommon.h"
#include "ui/dark/DarkEdit.h"
#include "ui/dark/DarkThemeWalk.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kUpDownPointerProp = u"UpDownPointer";
constexpr const char16_t* kControlPointerProp = u"ControlPointer";

LDarkUpDown* StateOfReplacement(PlatformWindow w) {
  return reinterpret_cast<LDarkUpDown*>(PlatformGetProp(w, kControlPointerProp));
}

// Calls the procedure kept for the up-down directly, so a message handed over from the button does
// not pass through DarkUpDownProc.
int64_t ToUpDown(LDarkUpDown* s, uint32_t message, uint64_t wparam, int64_t lparam) {
  return CallKeptProc(s->upDown, message, wparam, lparam);
}

// Pressed is tested before hot, so a held half under the pointer looks pressed. The pressed
// gradient is the idle one upside down.
void FillHalf(PlatformDc dc, const LRect& r, bool pressed, bool hot) {
  const uint32_t top = pressed ? kDarkDisabledFace : hot ? kLightLine : kDarkHotBottom;
  const uint32_t bottom = pressed ? kDarkHotBottom : hot ? kDarkDialog : kDarkDisabledFace;
  FillVerticalGradient(dc, r, top, bottom);
}

int64_t PaintDarkUpDown(PlatformWindow w, LDarkUpDown* s) {
  LDarkPaint paint(w);
  PlatformDc dc = paint.dc();
  if (!dc) return 1;
  PlatformSetBkMode(dc, TRANSPARENT);
  const LRect c = paint.client();
  // A client area 20 high gives 9: the upper half takes rows 0 to 8, the lower 9 to 19, and the
  // dividing line lies on row 9.
  const int32_t split = (c.bottom - c.top) / 2 - 1;
  FillHalf(dc, {c.left, c.top, c.right, split}, s->upPressed, s->upHot);
  FillHalf(dc, {c.left, split, c.right, c.bottom}, s->downPressed, s->downHot);
  DrawDarkArrow(dc, {c.left, c.top, c.right, split}, 0);
  DrawDarkArrow(dc, {c.left, split, c.right, c.bottom}, 1);
  DrawLine(dc, c.left, split, c.right, split, DarkRgb(kDarkLine));
  DrawLine(dc, c.right - 1, c.top, c.right - 1, c.bottom - 1, DarkRgb(kLightLine));
  DrawLine(dc, c.right - 1, c.bottom - 1, c.left - 1, c.bottom - 1, DarkRgb(kLightLine));
  DrawLine(dc, c.left, c.top, c.right - 1, c.top, DarkRgb(kDarkLine));
  DrawLine(dc, c.right - 2, c.top, c.right - 2, c.bottom - 1, DarkRgb(kDarkLine));
  DrawLine(dc, c.left, c.bottom - 2, c.right - 1, c.bottom - 2, DarkRgb(kDarkLine));
  // The up-down, not the button, decides whether the pair looks disabled. The veil comes last so
  // that it covers arrows and lines too.
  if (!PlatformIsWindowEnabled(s->upDown)) DrawDisabledVeil(dc, c);
  return 1;
}

// Looks for the exact node DarkThemeUpDown would add: same message, same handler, same key and a
// value of 0.
bool HasNode(LWindowBase* window, uint32_t message, uint64_t key) {
  for (LMessageHandler* n = window->Handlers(); n; n = n->next)
    if (n->message == static_cast<int32_t>(message) && n->handler == &DarkColorHandler && n->data.key == key &&
        n->data.value == 0)
      return true;
  return false;
}

// Frees the state once, whichever window goes first.
void DestroyDarkOverlay(LDarkUpDown* s) {
  if (!s) return;
  if (s->upDown) PlatformRemoveProp(s->upDown, kUpDownPointerProp);
  // The destructor destroys the replacement. Were it still subclassed, its WM_NCDESTROY would
  // reach DarkUpDownButtonProc and delete the same state again.
  if (s->replacement) {
    UnsubclassControl(s->replacement);
    PlatformRemoveProp(s->replacement, kControlPointerProp);
  }
  delete s;
}

}  // namespace

// The button is a sibling of the up-down, under the same parent. "UpDownPointer" is set only after
// this returns, so messages sent to the up-down meanwhile find no state.
LDarkUpDown::LDarkUpDown(PlatformWindow w) : upDown(w) {
  LRect r;
  PlatformGetClientRect(w, &r);
  replacement = PlatformCreateWindow(0, kButtonClassName, u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, r.Width(),
                                     r.Height(), PlatformGetParent(w), 0, nullptr);
  if (replacement) {
    SubclassControl(replacement, &DarkUpDownButtonProc);
    PlatformSetProp(replacement, kControlPointerProp, reinterpret_cast<int64_t>(this));
  }
  PlaceOverlay();
  PlaceOverlayAndBuddy();
}

LDarkUpDown::~LDarkUpDown() {
  // Zero when the button's own WM_NCDESTROY deletes the state, since that window is already going.
  if (replacement) PlatformDestroyWindow(replacement);
}

void LDarkUpDown::PlaceOverlay() {
  if (!replacement) return;
  LRect r;
  PlatformGetWindowRect(upDown, &r);
  LPoint at{r.left, r.top};
  // A child window is positioned in its parent's client coordinates, but the rectangle was read in
  // screen coordinates.
  PlatformScreenToClient(PlatformGetParent(upDown), &at);
  PlatformSetWindowPos(replacement, upDown, at.x, at.y, r.Width(), r.Height(), SWP_NOCOPYBITS | SWP_NOACTIVATE);
}

// Keeps the buddy's left edge, top and height and ends it where the up-down starts: with the buddy
// at 100 and the up-down at 150, it becomes 50 wide.
void LDarkUpDown::PlaceOverlayAndBuddy() {
  PlaceOverlay();
  PlatformWindow parent = PlatformGetParent(upDown);
  PlatformWindow buddy = PlatformGetDlgItem(parent, PlatformGetDlgCtrlID(upDown) + 1);
  if (!buddy) return;
  LRect u, b;
  PlatformGetWindowRect(upDown, &u);
  PlatformGetWindowRect(buddy, &b);
  LPoint at{b.left, b.top};
  PlatformScreenToClient(parent, &at);
  PlatformSetWindowPos(buddy, 0, at.x, at.y, u.left - b.left, b.Height(), SWP_NOCOPYBITS | SWP_NOZORDER);
}

LDarkUpDown* DarkUpDownOf(PlatformWindow upDown) {
  return upDown ? reinterpret_cast<LDarkUpDown*>(PlatformGetProp(upDown, kUpDownPointerProp)) : nullptr;
}

void DarkThemeUpDown(LWindowBase* window, int32_t id) {
  PlatformWindow upDown = DarkControlOf(window, id);
  if (!upDown) return;
  const auto buddy = static_cast<uint64_t>(id + 1);
  // A disabled or read-only edit asks for its colours with WM_CTLCOLORSTATIC, so the buddy needs
  // both nodes. They are checked before the replacement, so a repeated call still adds one that is
  // absent.
  if (!HasNode(window, WM_CTLCOLOREDIT, buddy)) window->AddMessageHandler(WM_CTLCOLOREDIT, &DarkColorHandler, buddy, 0, 0);
  if (!HasNode(window, WM_CTLCOLORSTATIC, buddy))
    window->AddMessageHandler(WM_CTLCOLORSTATIC, &DarkColorHandler, buddy, 0, 0);
  if (DarkUpDownOf(upDown)) return;  // its replacement stands already
  PlatformShowWindow(upDown, SW_HIDE);
  SubclassControl(upDown, &DarkUpDownProc);
  auto* state = new (std::nothrow) LDarkUpDown(upDown);
  if (!state) {
    OnAllocationFailure();
    return;
  }
  // From here on DarkUpDownProc finds the state and keeps the button in place.
  PlatformSetProp(upDown, kUpDownPointerProp, reinterpret_cast<int64_t>(state));
}

void InitSpinControl(LWindowBase* window, int32_t id, int32_t minimum, int32_t maximum, int32_t step) {
  if (!window || !window->hwnd) return;
  PlatformWindow upDown = PlatformGetDlgItem(window->hwnd, id);
  if (!upDown) return;
  // With UDS_AUTOBUDDY the up-down picks its buddy itself, so none is set here.
  if (!(PlatformGetWindowLong(upDown, GWL_STYLE) & UDS_AUTOBUDDY))
    PlatformSendMessage(upDown, UDM_SETBUDDY, static_cast<uint64_t>(PlatformGetDlgItem(window->hwnd, id + 1)), 0);
  // The minimum is widened with its sign, so a negative one survives the unsigned wparam.
  PlatformSendMessage(upDown, UDM_SETRANGE32, static_cast<uint64_t>(static_cast<int64_t>(minimum)), maximum);
  if (!IsRunningUnderWine()) {
    const uint32_t s = static_cast<uint32_t>(step);
    // Each pair is seconds held and increment: a step of 2 gives 2, then 20, then 200. Under Wine
    // the step is not sent at all.
    LUpDownAccel accel[3] = {{0, s}, {3, 10 * s}, {5, 100 * s}};
    PlatformSendMessage(upDown, UDM_SETACCEL, 3, reinterpret_cast<int64_t>(accel));
  }
  DarkThemeEdit(window, id + 1);
  DarkThemeUpDown(window, id);
}

int64_t DarkUpDownProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LDarkUpDown* s = DarkUpDownOf(w);
  switch (message) {
    case WM_DESTROY: {
      const int64_t r = CallKeptProc(w, message, wparam, lparam);
      UnsubclassControl(w);
      DestroyDarkOverlay(s);
      return r;
    }
    case WM_MOVE:
      if (s) s->PlaceOverlay();
      break;
    case WM_SIZE:
      if (s) s->PlaceOverlayAndBuddy();
      break;
    case WM_ENABLE:
      // The button's look depends on the up-down's enabled state, so it must be redrawn when that
      // changes.
      if (s && s->replacement) PlatformInvalidateRect(s->replacement, nullptr, false);
      break;
    // The button's procedure sets the pressed flags but never clears them; the release that
    // reaches the up-down does.
    case WM_LBUTTONUP:
      if (s) {
        s->upPressed = s->downPressed = s->upHot = s->downHot = 0;
        if (s->replacement) PlatformInvalidateRect(s->replacement, nullptr, false);
      }
      break;
    default:
      break;
  }
  return CallKeptProc(w, message, wparam, lparam);
}

int64_t DarkUpDownButtonProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LDarkUpDown* s = StateOfReplacement(w);
  // The property is missing while the button is being created and after the state has let go of
  // it.
  if (!s) return CallKeptProc(w, message, wparam, lparam);
  const bool enabled = PlatformIsWindowEnabled(s->upDown);
  LRect c;
  PlatformGetClientRect(w, &c);
  // Only mouse messages carry a position in lparam, and only their cases use this. The y is
  // signed; in a button 20 high, 11 and more is the lower half.
  const bool lower = static_cast<int16_t>((lparam >> 16) & 0xFFFF) > (c.bottom - c.top) / 2;
  switch (message) {
    case WM_ENABLE:
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_TIMER:
      return ToUpDown(s, message, wparam, lparam);
    case WM_PAINT:
      return PaintDarkUpDown(w, s);
    case WM_ERASEBKGND:
      return 0;
    case WM_NCDESTROY: {
      // The replacement goes first: the up-down forgets the state.
      s->replacement = 0;
      PlatformRemoveProp(s->upDown, kUpDownPointerProp);
      UnsubclassControl(w);
      PlatformRemoveProp(w, kControlPointerProp);
      delete s;
      return CallKeptProc(w, message, wparam, lparam);
    }
    case WM_MOUSEMOVE:
      if (!enabled) break;
      // Repaints only when the flags do not match the half under the pointer. The second test
      // catches the upper half while both flags are still clear.
      if (s->downHot != lower || s->upHot == lower) {
        s->downHot = lower;
        s->upHot = !lower;
        PlatformInvalidateRect(w, nullptr, false);
      }
      return ToUpDown(s, message, wparam, lparam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!enabled) break;
      (lower ? s->downPressed : s->upPressed) = 1;
      PlatformInvalidateRect(w, nullptr, false);
      // A double click is passed on as a plain press, so the second of two quick clicks also steps
      // the value.
      return ToUpDown(s, WM_LBUTTONDOWN, wparam, lparam);
    default:
      break;
  }
  return CallKeptProc(w, message, wparam, lparam);
}
