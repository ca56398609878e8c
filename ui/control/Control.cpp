/*
 * Binds a control object to a dialog item and turns that window's messages into calls of the
 * object's virtual operations. Attach finds the item, reads its client size and stores the
 * object's pointer in the window data, which the destructor clears again. WindowProc offers a
 * message to the hook list first; what no hook takes goes through the switch, and often on to the
 * default procedure. The tracking flag carries state between messages: the first mouse move sets
 * it, leaving or destruction resets it.
 */
#include "ui/control/Control.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/control/DcExtents.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/window/WindowBase.h"

// A node of a singly linked list that the control owns: AddHook allocates it and FreeHooks deletes
// it.
struct LControlHook {
  LControlHook* next = nullptr;
  uint32_t message = 0;
  LControlHookProc proc = nullptr;
  LMessageHandlerData data;
};

namespace {

// The cast through int16_t keeps the sign, so 0xFFFF gives -1 for a point just left of or above
// the client area, as happens under mouse capture.
int32_t LowSigned(int64_t lparam) { return static_cast<int16_t>(lparam & 0xFFFF); }
int32_t HighSigned(int64_t lparam) { return static_cast<int16_t>((lparam >> 16) & 0xFFFF); }

// The rule of the windows' handler lists, over a control's hooks.
int64_t CallControlHooks(LControlHook* head, LControl* control, uint32_t message, LMessageArgs* args) {
  // The last answer other than 0 and 1 is the result, even when a later hook takes the message:
  // answers 5, 0, 1 give 5. Since WindowProc stops on any non-zero result, a remembered answer
  // takes the message too, only after the later hooks have seen it.
  int64_t remembered = 0;
  for (LControlHook* node = head; node; node = node->next) {
    if (node->message != message || !node->proc) continue;
    const int64_t answer = node->proc(control, args, &node->data);
    if (answer == 1) return remembered ? remembered : 1;
    if (answer != 0) remembered = answer;
  }
  return remembered;
}

void ArmTracking(PlatformWindow window) { PlatformTrackMouseEvent(window, TME_HOVER | TME_LEAVE, HOVER_DEFAULT); }

}  // namespace

uint32_t KeyWithModifierFlags(uint32_t virtualKey) {
  uint32_t flags = virtualKey;
  // The high bit of the key state means "down" and makes the value negative.
  if (PlatformGetKeyState(VK_CONTROL) < 0) flags |= kKeyFlagCtrl;
  if (PlatformGetKeyState(VK_MENU) < 0) flags |= kKeyFlagAlt;
  if (PlatformGetKeyState(VK_SHIFT) < 0) flags |= kKeyFlagShift;
  return flags;
}

LControl::LControl() { RegisterLpcWindowClass(); }

LControl::~LControl() {
  // Cleared only while the window still points here, so that a binding made later by another
  // object stays.
  if (hwnd && PlatformGetWindowLong(hwnd, GWLP_USERDATA) == reinterpret_cast<int64_t>(this))
    PlatformSetWindowLong(hwnd, GWLP_USERDATA, 0);
  FreeHooks();
}

// The leading :: in these three methods is needed: without it the member's own name would hide the
// free function.
void LControl::ScaleDcExtents(LDrawContext& context, float sx, float sy, float* ratioX, float* ratioY, int32_t mode) {
  ::ScaleDcExtents(context, width, height, sx, sy, ratioX, ratioY, mode);
}

void LControl::SetDcExtents(LDrawContext& context, int32_t x, int32_t y, float* ratioX, float* ratioY, int32_t mode) {
  ::SetDcExtents(context, width, height, x, y, ratioX, ratioY, mode);
}

void LControl::GetDcExtentScale(LDrawContext& context, float* ratioX, float* ratioY) {
  ::GetDcExtentScale(context, ratioX, ratioY);
}

void LControl::Attach(LWindow* ownerWindow, int32_t itemId) {
  owner = ownerWindow;
  // A missing owner or item leaves hwnd 0, which the redraw, scroll and notify methods test before
  // acting; width and height then keep their old values.
  hwnd = ownerWindow && ownerWindow->hwnd ? PlatformGetDlgItem(ownerWindow->hwnd, itemId) : 0;
  if (!hwnd) return;
  LRect client;
  PlatformGetClientRect(hwnd, &client);
  width = client.Width();
  height = client.Height();
  // Stored last, so the size is already known when the first message reaches the object.
  PlatformSetWindowLong(hwnd, GWLP_USERDATA, reinterpret_cast<int64_t>(this));
}

bool LControl::AddHook(uint32_t message, LControlHookProc proc, uint64_t key, uint64_t value, uint64_t extra) {
  auto* node = CheckedNew<LControlHook>();
  if (!node) return false;
  node->message = message;
  node->proc = proc;
  node->data = {key, value, extra};
  // Appending keeps the hooks in the order they were added, which matters because the first one to
  // answer 1 ends the walk.
  LControlHook** tail = &hooks;
  while (*tail) tail = &(*tail)->next;
  *tail = node;
  return true;
}

void LControl::FreeHooks() {
  while (hooks) {
    LControlHook* next = hooks->next;
    delete hooks;
    hooks = next;
  }
}

int64_t LControl::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  LMessageArgs args{wparam, lparam};
  // A message taken here skips the switch altogether: a hook that takes WM_SIZE, for instance,
  // also keeps width and height from being updated.
  if (int64_t taken = CallControlHooks(hooks, this, message, &args)) return taken;
  const int32_t x = LowSigned(lparam), y = HighSigned(lparam);
  switch (message) {
    case WM_DESTROY:
      tracking = false;
      // FreeHooks leaves the list empty, so the destructor's later call finds nothing to free.
      FreeHooks();
      break;
    case WM_SIZE:
      width = static_cast<int32_t>(lparam & 0xFFFF);
      height = static_cast<int32_t>((lparam >> 16) & 0xFFFF);
      OnSize();
      break;
    case WM_SETFOCUS:
      OnSetFocus();
      break;
    case WM_KILLFOCUS:
      OnKillFocus();
      break;
    case WM_ENABLE:
      PlatformInvalidateRect(window, nullptr, false);
      break;
    case WM_PAINT:
      OnPaint();
      // Not passed on, because OnPaint has done the whole BeginPaint and EndPaint cycle.
      return 0;
    case WM_SETCURSOR:
      // Over the client area the cursor set on entering stays.
      if (WantsCursor() && (lparam & 0xFFFF) != HTCLIENT) {
        PlatformSetCursor(cursor);
        return 1;
      }
      break;
    case WM_GETDLGCODE:
      // Added to the default answer, so a dialog leaves keys such as Tab and Enter to this
      // control.
      if (wantsAllKeys) return PlatformDefWindowProc(window, message, wparam, lparam) | DLGC_WANTALLKEYS;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const uint32_t flags = KeyWithModifierFlags(static_cast<uint32_t>(wparam));
      // Bit 30 is set when the key was already down, that is, on auto-repeat. OnKeyDown taking the
      // first press does not hold back the repeats, which still go to OnKeyPress.
      const bool repeated = (lparam & (int64_t{1} << 30)) != 0;
      if (!repeated && OnKeyDown(flags)) return 1;
      if (OnKeyPress(flags)) return 1;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP:
      OnKeyUp(static_cast<uint32_t>(wparam));
      break;
    case WM_CHAR:
      OnChar(static_cast<char16_t>(wparam & 0xFFFF));
      break;
    case WM_COMMAND:
      OnCommand(static_cast<uint16_t>(wparam & 0xFFFF), static_cast<uint32_t>(wparam >> 16));
      break;
    case WM_MOUSEMOVE:
      // No message announces entry, so the first move while not tracking stands for it;
      // OnMouseEnter thus comes before the first OnMouseMove.
      if (!tracking) {
        ArmTracking(window);
        OnMouseEnter();
        tracking = true;
        if (WantsCursor()) PlatformSetCursor(cursor);
      }
      OnMouseMove(x, y);
      break;
    case WM_LBUTTONDOWN:
      OnLButtonDown(x, y);
      break;
    case WM_LBUTTONUP:
      OnLButtonUp(x, y);
      break;
    case WM_LBUTTONDBLCLK:
      OnLButtonDblClk(x, y);
      break;
    case WM_RBUTTONDOWN:
      OnRButtonDown(x, y);
      break;
    case WM_RBUTTONUP:
      OnRButtonUp(x, y);
      break;
    case WM_MBUTTONDOWN:
      OnMButtonDown(x, y);
      break;
    case WM_MBUTTONUP:
      OnMButtonUp(x, y);
      break;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      // Wheel messages carry screen coordinates, unlike the button and move messages, and must be
      // converted first.
      LPoint at{x, y};
      PlatformScreenToClient(window, &at);
      // Signed, as the direction is in the sign: a high word of 0xFF88 is -120.
      const auto delta = static_cast<int16_t>((wparam >> 16) & 0xFFFF);
      if (message == WM_MOUSEWHEEL) {
        OnMouseWheel(at.x, at.y, delta);
      } else {
        OnMouseHWheel(at.x, at.y, delta);
      }
      break;
    }
    case WM_MOUSEHOVER:
      if (tracking) {
        OnMouseHover(static_cast<int32_t>(lparam & 0xFFFF), static_cast<int32_t>((lparam >> 16) & 0xFFFF));
        // A hover request is used up once it fires; without arming it again a resting mouse would
        // give one hover only.
        ArmTracking(window);
      }
      break;
    case WM_MOUSELEAVE:
      if (tracking) {
        OnMouseLeave();
        tracking = false;
      }
      break;
    default:
      break;
  }
  // Also reached after most handlers above, whose results, such as that of OnChar, do not stop the
  // default handling.
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

int64_t LBufferedControl::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  // The IME owner comes even before the hooks; what it refuses takes the normal path.
  if (message >= WM_IME_STARTCOMPOSITION && message <= WM_IME_COMPOSITION && imeOwner &&
      imeOwner->OnImeMessage(message, wparam, lparam))
    return 1;
  return LGdiplusControl::WindowProc(window, message, wparam, lparam);
}

void LBufferedControl::Attach(LWindow* ownerWindow, int32_t itemId) {
  LGdiplusControl::Attach(ownerWindow, itemId);
  imeOwner = ownerWindow;
}

int32_t LControl::CharsToPixelsX(float x) const {
  // A dialog unit is a quarter of the average character width: 2.5 characters are 10 units, or 15
  // pixels in the fallback.
  const auto dlu = static_cast<int32_t>(x * 4);
  if (!owner || !owner->hwnd) return static_cast<int32_t>(x * 6);
  LRect r{0, 0, dlu, 0};
  PlatformMapDialogRect(owner->hwnd, &r);
  return r.right;
}

int32_t LControl::LinesToPixelsY(float y) const {
  // Vertical units are eighths of a character height: 1.5 lines are 12 units, or 19 pixels in the
  // fallback, the fraction being cut.
  const auto dlu = static_cast<int32_t>(y * 8);
  if (!owner || !owner->hwnd) return static_cast<int32_t>(y * 13);
  LRect r{0, 0, 0, dlu};
  PlatformMapDialogRect(owner->hwnd, &r);
  return r.bottom;
}

void LControl::Redraw() {
  if (!hwnd) return;
  PlatformInvalidateRect(hwnd, nullptr, false);
  PlatformUpdateWindow(hwnd);
}

void LControl::InvalidateArea(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!hwnd) return;
  LRect r{x, y, x + w, y + h};
  PlatformInvalidateRect(hwnd, &r, false);
}

void LControl::ScrollContentX(int32_t dx, int32_t bandWidth, int32_t bandHeight) {
  if (!hwnd) return;
  LRect band{1, 0, 1 + bandWidth, bandHeight};
  PlatformScrollWindow(hwnd, dx, 0, &band, false);
  // The strip uncovered by the move has to be painted anew. With a band 100 wide, dx 10 uncovers x
  // 1 to 11, and dx -10 uncovers 91 to 101.
  if (dx > 0) InvalidateArea(1, 0, dx, bandHeight);
  if (dx < 0) InvalidateArea(bandWidth + dx + 1, 0, -dx, bandHeight);
}

void LControl::NotifyOwner() {
  if (!owner || !owner->hwnd || !hwnd) return;
  // Sent, not posted: the owner has handled the command before this returns. The cast leaves the
  // notification code in the high word 0.
  PlatformSendMessage(owner->hwnd, WM_COMMAND, static_cast<uint16_t>(PlatformGetDlgCtrlID(hwnd)), 0);
}
