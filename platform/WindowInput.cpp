/*
 * Turns key and mouse inputs into posted window messages and keeps the state that decides where
 * they go. PlatformSendInput updates the shared key states and cursor position under g_asyncLock,
 * then picks a target from the calling thread's t_input and posts to it. A second set of key
 * states, in t_input, changes only when NoteRemovedMessage is told of a message taken from the
 * queue, so PlatformTranslateMessage sees Shift and Ctrl as they stood at that message. Focus,
 * activation and capture change their field first and then send the notifications, and the
 * handlers may call back in here. One key table serves posting, translation, mapping and key
 * names.
 */
#include "platform/WindowInput.h"

#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/MessageQueueInternal.h"
#include "platform/Thread.h"
#include "platform/WindowInternal.h"

namespace {

// One row per physical key. Lookups scan the table from the start and return the first match.
struct LKey {
  uint8_t vk;
  uint8_t scan;
  // Tells apart keys that share a scan code: 0x1D is Ctrl without it and Right Ctrl with it.
  bool extended;
  const char16_t* name;  // null: the character's own
  // Zero means the key gives no character, and PlatformTranslateMessage then posts nothing for it.
  // Esc, Backspace, Tab and Enter carry their control codes here, so they do give one.
  char16_t plain;
  char16_t shifted;
};

// The US English layout.
constexpr LKey kKeys[] = {
    {0x1B, 0x01, false, u"Esc", 0x1B, 0x1B},
    {0x31, 0x02, false, nullptr, u'1', u'!'},  {0x32, 0x03, false, nullptr, u'2', u'@'},
    {0x33, 0x04, false, nullptr, u'3', u'#'},  {0x34, 0x05, false, nullptr, u'4', u'$'},
    {0x35, 0x06, false, nullptr, u'5', u'%'},  {0x36, 0x07, false, nullptr, u'6', u'^'},
    {0x37, 0x08, false, nullptr, u'7', u'&'},  {0x38, 0x09, false, nullptr, u'8', u'*'},
    {0x39, 0x0A, false, nullptr, u'9', u'('},  {0x30, 0x0B, false, nullptr, u'0', u')'},
    {0xBD, 0x0C, false, nullptr, u'-', u'_'},  {0xBB, 0x0D, false, nullptr, u'=', u'+'},
    {0x08, 0x0E, false, u"Backspace", 0x08, 0x08},
    {0x09, 0x0F, false, u"Tab", 0x09, 0x09},
    {0x51, 0x10, false, nullptr, u'q', u'Q'},  {0x57, 0x11, false, nullptr, u'w', u'W'},
    {0x45, 0x12, false, nullptr, u'e', u'E'},  {0x52, 0x13, false, nullptr, u'r', u'R'},
    {0x54, 0x14, false, nullptr, u't', u'T'},  {0x59, 0x15, false, nullptr, u'y', u'Y'},
    {0x55, 0x16, false, nullptr, u'u', u'U'},  {0x49, 0x17, false, nullptr, u'i', u'I'},
    {0x4F, 0x18, false, nullptr, u'o', u'O'},  {0x50, 0x19, false, nullptr, u'p', u'P'},
    {0xDB, 0x1A, false, nullptr, u'[', u'{'},  {0xDD, 0x1B, false, nullptr, u']', u'}'},
    {0x0D, 0x1C, false, u"Enter", 0x0D, 0x0D},
    {0x11, 0x1D, false, u"Ctrl", 0, 0},
    {0x41, 0x1E, false, nullptr, u'a', u'A'},  {0x53, 0x1F, false, nullptr, u's', u'S'},
    {0x44, 0x20, false, nullptr, u'd', u'D'},  {0x46, 0x21, false, nullptr, u'f', u'F'},
    {0x47, 0x22, false, nullptr, u'g', u'G'},  {0x48, 0x23, false, nullptr, u'h', u'H'},
    {0x4A, 0x24, false, nullptr, u'j', u'J'},  {0x4B, 0x25, false, nullptr, u'k', u'K'},
    {0x4C, 0x26, false, nullptr, u'l', u'L'},  {0xBA, 0x27, false, nullptr, u';', u':'},
    {0xDE, 0x28, false, nullptr, u'\'', u'"'}, {0xC0, 0x29, false, nullptr, u'`', u'~'},
    {0x10, 0x2A, false, u"Shift", 0, 0},
    {0xDC, 0x2B, false, nullptr, u'\\', u'|'},
    {0x5A, 0x2C, false, nullptr, u'z', u'Z'},  {0x58, 0x2D, false, nullptr, u'x', u'X'},
    {0x43, 0x2E, false, nullptr, u'c', u'C'},  {0x56, 0x2F, false, nullptr, u'v', u'V'},
    {0x42, 0x30, false, nullptr, u'b', u'B'},  {0x4E, 0x31, false, nullptr, u'n', u'N'},
    {0x4D, 0x32, false, nullptr, u'm', u'M'},  {0xBC, 0x33, false, nullptr, u',', u'<'},
    {0xBE, 0x34, false, nullptr, u'.', u'>'},  {0xBF, 0x35, false, nullptr, u'/', u'?'},
    {0xA1, 0x36, false, u"Right Shift", 0, 0},
    {0x6A, 0x37, false, u"Num *", u'*', u'*'},
    {0x12, 0x38, false, u"Alt", 0, 0},
    {0x20, 0x39, false, u"Space", u' ', u' '},
    {0x14, 0x3A, false, u"Caps Lock", 0, 0},
    {0x70, 0x3B, false, u"F1", 0, 0},  {0x71, 0x3C, false, u"F2", 0, 0},
    {0x72, 0x3D, false, u"F3", 0, 0},  {0x73, 0x3E, false, u"F4", 0, 0},
    {0x74, 0x3F, false, u"F5", 0, 0},  {0x75, 0x40, false, u"F6", 0, 0},
    {0x76, 0x41, false, u"F7", 0, 0},  {0x77, 0x42, false, u"F8", 0, 0},
    {0x78, 0x43, false, u"F9", 0, 0},  {0x79, 0x44, false, u"F10", 0, 0},
    {0x13, 0x45, false, u"Pause", 0, 0},
    {0x91, 0x46, false, u"Scroll Lock", 0, 0},
    {0x67, 0x47, false, u"Num 7", u'7', u'7'}, {0x68, 0x48, false, u"Num 8", u'8', u'8'},
    {0x69, 0x49, false, u"Num 9", u'9', u'9'}, {0x6D, 0x4A, false, u"Num -", u'-', u'-'},
    {0x64, 0x4B, false, u"Num 4", u'4', u'4'}, {0x65, 0x4C, false, u"Num 5", u'5', u'5'},
    {0x66, 0x4D, false, u"Num 6", u'6', u'6'}, {0x6B, 0x4E, false, u"Num +", u'+', u'+'},
    {0x61, 0x4F, false, u"Num 1", u'1', u'1'}, {0x62, 0x50, false, u"Num 2", u'2', u'2'},
    {0x63, 0x51, false, u"Num 3", u'3', u'3'}, {0x60, 0x52, false, u"Num 0", u'0', u'0'},
    {0x6E, 0x53, false, u"Num Del", u'.', u'.'},
    {0x7A, 0x57, false, u"F11", 0, 0},  {0x7B, 0x58, false, u"F12", 0, 0},
    {0x7C, 0x64, false, u"F13", 0, 0},  {0x7D, 0x65, false, u"F14", 0, 0},
    {0x7E, 0x66, false, u"F15", 0, 0},  {0x7F, 0x67, false, u"F16", 0, 0},
    {0x80, 0x68, false, u"F17", 0, 0},  {0x81, 0x69, false, u"F18", 0, 0},
    {0x82, 0x6A, false, u"F19", 0, 0},  {0x83, 0x6B, false, u"F20", 0, 0},
    {0x84, 0x6C, false, u"F21", 0, 0},  {0x85, 0x6D, false, u"F22", 0, 0},
    {0x86, 0x6E, false, u"F23", 0, 0},  {0x87, 0x76, false, u"F24", 0, 0},
    // Extended keys.
    {0xA3, 0x1D, true, u"Right Ctrl", 0, 0},
    {0x6F, 0x35, true, u"Num /", u'/', u'/'},
    {0xA5, 0x38, true, u"Right Alt", 0, 0},
    {0x90, 0x45, true, u"Num Lock", 0, 0},
    {0x24, 0x47, true, u"Home", 0, 0},      {0x26, 0x48, true, u"Up", 0, 0},
    {0x21, 0x49, true, u"Page Up", 0, 0},   {0x25, 0x4B, true, u"Left", 0, 0},
    {0x27, 0x4D, true, u"Right", 0, 0},     {0x23, 0x4F, true, u"End", 0, 0},
    {0x28, 0x50, true, u"Down", 0, 0},      {0x22, 0x51, true, u"Page Down", 0, 0},
    {0x2D, 0x52, true, u"Insert", 0, 0},    {0x2E, 0x53, true, u"Delete", 0, 0},
    {0x5B, 0x5B, true, u"Left Windows", 0, 0},
    {0x5C, 0x5C, true, u"Right Windows", 0, 0},
    {0x5D, 0x5D, true, u"Application", 0, 0},
};

// The table holds the left Shift, Ctrl and Alt keys under their generic codes only, so the left
// codes are folded first: 0xA0 becomes 0x10 and finds the "Shift" row. The right keys have rows of
// their own. Null when no row has the code.
const LKey* KeyByVk(uint32_t vk) {
  if (vk == VK_LSHIFT) vk = VK_SHIFT;
  if (vk == VK_LCONTROL) vk = VK_CONTROL;
  if (vk == VK_LMENU) vk = VK_MENU;
  for (const LKey& k : kKeys) {
    if (k.vk == vk) return &k;
  }
  return nullptr;
}

// Both parts must match exactly; a caller that accepts the plain key in place of an extended one
// has to ask a second time, as PlatformGetKeyNameText does.
const LKey* KeyByScan(uint32_t scan, bool extended) {
  for (const LKey& k : kKeys) {
    if (k.scan == scan && k.extended == extended) return &k;
  }
  return nullptr;
}

// Key states: bit 7 down, bit 0 toggled.
using LKeyStates = std::array<uint8_t, 256>;

// The input state of one thread. A handle in here can outlive its window, so the getters for
// focus, activation and capture check it with PlatformIsWindow and clear it when it is stale.
struct LThreadInput {
  PlatformWindow focus = 0;
  PlatformWindow active = 0;
  PlatformWindow capture = 0;
  PlatformWindow tracked = 0;  // TME_LEAVE
  // Kept apart from tracked because the pointer can leave the frame for the client area without
  // leaving the window.
  PlatformWindow trackedFrame = 0;  // TME_LEAVE | TME_NONCLIENT
  PlatformWindow hovered = 0;  // TME_HOVER armed
  uint32_t hoverMs = 0;
  PlatformWindow lastUnder = 0;
  // Follows the messages taken from the queue, so it can lag behind g_async while input is still
  // waiting there.
  LKeyStates keys{};
  // Double clicks: the last button press.
  uint32_t lastDownMessage = 0;
  PlatformWindow lastDownWindow = 0;
  LPoint lastDownAt;
  uint64_t lastDownTime = 0;
};
thread_local LThreadInput t_input;

// Guards g_async and g_cursorPos, which all threads share. The blocks that take it are kept short
// and copy out what they need.
std::mutex g_asyncLock;
LKeyStates g_async{};
LPoint g_cursorPos{0, 0};
std::atomic<uint32_t> g_cursor{32512};  // the arrow

// The toggle bit flips only on the change from up to down, so a repeated press leaves it alone.
// From 0x00 a press gives 0x81, the release 0x01, the next press 0x80 and its release 0x00. Codes
// above 255 are ignored, since they would index past the array.
void SetKey(LKeyStates& keys, uint32_t vk, bool down) {
  if (vk > 255) return;
  if (down && !(keys[vk] & 0x80)) keys[vk] ^= 1;
  keys[vk] = static_cast<uint8_t>((keys[vk] & 1) | (down ? 0x80 : 0));
}

// The generic key follows its left and right keys.
void SetKeyWithGeneric(LKeyStates& keys, uint32_t vk, bool down) {
  // The key itself is set first, because the pair step reads the new left and right states. With
  // both Shift keys down, releasing the right one leaves VK_SHIFT down, as the left still has bit
  // 7 set. A generic code sent directly is taken as the left key.
  SetKey(keys, vk, down);
  auto pair = [&](uint32_t generic, uint32_t left, uint32_t right) {
    if (vk == left || vk == right) SetKey(keys, generic, (keys[left] | keys[right]) & 0x80);
    if (vk == generic) SetKey(keys, left, down);
  };
  pair(VK_SHIFT, VK_LSHIFT, VK_RSHIFT);
  pair(VK_CONTROL, VK_LCONTROL, VK_RCONTROL);
  pair(VK_MENU, VK_LMENU, VK_RMENU);
}

// Puts x in bits 0-15 and y in bits 16-31. The casts to 16 bits keep a negative x from spreading
// its sign over y: (-1, 2) packs to 0x0002FFFF.
int64_t PackPoint(int32_t x, int32_t y) {
  return (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

void CallCbt(int32_t code, uint64_t wparam, int64_t lparam, int64_t* refused) {
  CallWindowHooks(WH_CBT, code, wparam, lparam, refused);
}

// The caller must hold g_asyncLock when it passes g_async.
uint64_t MouseKeys(const LKeyStates& keys) {
  uint64_t mk = 0;
  if (keys[VK_LBUTTON] & 0x80) mk |= MK_LBUTTON;
  if (keys[VK_RBUTTON] & 0x80) mk |= MK_RBUTTON;
  if (keys[VK_MBUTTON] & 0x80) mk |= MK_MBUTTON;
  if (keys[VK_SHIFT] & 0x80) mk |= MK_SHIFT;
  if (keys[VK_CONTROL] & 0x80) mk |= MK_CONTROL;
  return mk;
}

// False for 0 as well, so callers that refuse foreign windows refuse a null handle with the same
// test.
bool SameThread(PlatformWindow w) { return w && PlatformWindowThreadId(w) == PlatformCurrentThreadId(); }

PlatformWindow RootOf(PlatformWindow w) { return PlatformGetAncestor(w, GA_ROOT); }

}  // namespace

// The hook is asked before anything changes, so a refusal leaves the focus where it was. A result
// of 0 can mean a refusal or that nothing had the focus before. Passing 0 takes the focus away
// without giving it to another window.
PlatformWindow PlatformSetFocus(PlatformWindow window) {
  PlatformWindow old = t_input.focus;
  if (window == old) return old;
  if (window) {
    if (!SameThread(window) || !PlatformIsWindowEnabled(window)) return 0;
  }
  int64_t refused = 0;
  CallCbt(HCBT_SETFOCUS, window, static_cast<int64_t>(old), &refused);
  if (refused) return 0;
  if (window) {
    PlatformWindow root = RootOf(window);
    // The window's root becomes active before the focus is recorded, so the new window receives
    // WM_SETFOCUS after the activation messages.
    if (root != t_input.active) PlatformSetActiveWindow(root);
  }
  t_input.focus = window;
  if (old && PlatformIsWindow(old)) PlatformSendMessage(old, WM_KILLFOCUS, window, 0);
  // The WM_KILLFOCUS handler may itself have moved the focus, so the window is told only if it
  // still holds it.
  if (window && t_input.focus == window) PlatformSendMessage(window, WM_SETFOCUS, old, 0);
  return old;
}

PlatformWindow PlatformGetFocus() {
  if (t_input.focus && !PlatformIsWindow(t_input.focus)) t_input.focus = 0;
  return t_input.focus;
}

// Works on top-level windows: a child is replaced by its root, and activating a child of the
// active root therefore does nothing. The WH_CBT hook is asked only when a window is to be
// activated, so clearing with 0 can't be refused.
PlatformWindow PlatformSetActiveWindow(PlatformWindow window) {
  if (window) {
    window = RootOf(window);
    if (!SameThread(window)) return 0;
  }
  PlatformWindow old = t_input.active;
  if (window == old) return old;
  int64_t refused = 0;
  if (window) CallCbt(HCBT_ACTIVATE, window, 0, &refused);
  if (refused) return 0;
  // Recorded before the messages go out, so a handler that asks for the active window gets the new
  // one, and one that activates it again returns at the equality test.
  t_input.active = window;
  if (old && PlatformIsWindow(old)) {
    PlatformSendMessage(old, WM_NCACTIVATE, 0, 0);
    PlatformSendMessage(old, WM_ACTIVATE, 0, static_cast<int64_t>(window));
  }
  if (window) {
    // Only the z-order changes; the flags hold position and size, and SWP_NOACTIVATE keeps the
    // raise from asking for another activation.
    PlatformSetWindowPos(window, kWindowTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    PlatformSendMessage(window, WM_NCACTIVATE, 1, 0);
    PlatformSendMessage(window, WM_ACTIVATE, 1, static_cast<int64_t>(old));
  }
  // The focus leaves a window that is no longer in the active one.
  if (t_input.focus && RootOf(t_input.focus) != window) {
    // The field is cleared before the message is sent, so a handler that asks for the focus gets
    // 0.
    PlatformWindow lost = t_input.focus;
    t_input.focus = 0;
    if (PlatformIsWindow(lost)) PlatformSendMessage(lost, WM_KILLFOCUS, 0, 0);
  }
  return old;
}

PlatformWindow PlatformGetActiveWindow() {
  if (t_input.active && !PlatformIsWindow(t_input.active)) t_input.active = 0;
  return t_input.active;
}

// Refuses 0, so a capture is given up through PlatformReleaseCapture. The former holder is told
// only when the capture really moves to another window.
PlatformWindow PlatformSetCapture(PlatformWindow window) {
  if (!SameThread(window)) return 0;
  PlatformWindow old = t_input.capture;
  t_input.capture = window;
  if (old && old != window && PlatformIsWindow(old)) {
    PlatformSendMessage(old, WM_CAPTURECHANGED, 0, static_cast<int64_t>(window));
  }
  return old;
}

// Succeeds even when nothing was captured; the message goes out only to a holder that still
// exists.
bool PlatformReleaseCapture() {
  PlatformWindow old = t_input.capture;
  t_input.capture = 0;
  if (old && PlatformIsWindow(old)) PlatformSendMessage(old, WM_CAPTURECHANGED, 0, 0);
  return true;
}

PlatformWindow PlatformGetCapture() {
  if (t_input.capture && !PlatformIsWindow(t_input.capture)) t_input.capture = 0;
  return t_input.capture;
}

uint32_t PlatformSetCursor(uint32_t cursor) { return g_cursor.exchange(cursor); }
uint32_t PlatformGetCursor() { return g_cursor.load(); }

bool PlatformGetCursorPos(LPoint* point) {
  if (!point) return false;
  std::lock_guard<std::mutex> hold(g_asyncLock);
  *point = g_cursorPos;
  return true;
}

// Only stores the position. No mouse message is posted and no leave or hover tracking is updated;
// the next input through PostMouse starts from this point.
bool PlatformSetCursorPos(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> hold(g_asyncLock);
  g_cursorPos = {x, y};
  return true;
}

int16_t PlatformGetKeyState(uint32_t virtualKey) {
  if (virtualKey > 255) return 0;
  uint8_t s = t_input.keys[virtualKey];
  // Bit 15 makes the result negative while the key is down, so callers may test for < 0. A stored
  // 0x81 becomes 0x8001.
  return static_cast<int16_t>(((s & 0x80) ? 0x8000 : 0) | (s & 1));
}

int16_t PlatformGetAsyncKeyState(uint32_t virtualKey) {
  if (virtualKey > 255) return 0;
  std::lock_guard<std::mutex> hold(g_asyncLock);
  // Reports only whether the key is down; the toggle bit is left out.
  return static_cast<int16_t>((g_async[virtualKey] & 0x80) ? 0x8000 : 0);
}

namespace {

// The shared key state is updated even when no window can take the key and the result is false. An
// explicit scan code wins over the table's, while the extended bit is set if either the flag or
// the table asks for it.
bool PostKey(const LInput& in) {
  uint32_t vk = in.virtualKey;
  const LKey* key = KeyByVk(vk);
  uint32_t scan = in.scanCode ? in.scanCode : (key ? key->scan : 0);
  bool extended = (in.flags & KEYEVENTF_EXTENDEDKEY) || (key && key->extended);
  bool up = (in.flags & KEYEVENTF_KEYUP) != 0;
  bool wasDown;
  bool alt, ctrl;
  {
    std::lock_guard<std::mutex> hold(g_asyncLock);
    // Read before the state changes, since it becomes the "was already down" bit of the message.
    wasDown = (g_async[vk & 0xFF] & 0x80) != 0;
    SetKeyWithGeneric(g_async, vk & 0xFF, !up);
    alt = (g_async[VK_MENU] & 0x80) != 0;
    ctrl = (g_async[VK_CONTROL] & 0x80) != 0;
  }
  PlatformWindow target = PlatformGetFocus();
  if (!target) target = PlatformGetActiveWindow();
  if (!target) return false;
  // Alt alone makes a system key, Alt with Ctrl does not. VK_MENU is named separately because its
  // own release has already cleared alt by this point.
  bool sys = (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU;
  uint32_t message = up ? (sys ? WM_SYSKEYUP : WM_KEYUP) : (sys ? WM_SYSKEYDOWN : WM_KEYDOWN);
  // The repeat count is fixed at 1. For the A key (scan 0x1E) the first press gives 0x001E0001, a
  // repeat 0x401E0001 and the release 0xC01E0001.
  int64_t lparam = 1 | (static_cast<int64_t>(scan & 0xFF) << 16) | (extended ? (1LL << 24) : 0) |
                   (alt ? (1LL << 29) : 0) | ((up || wasDown) ? (1LL << 30) : 0) | (up ? (1LL << 31) : 0);
  return PlatformPostWindowMessage(target, message, vk, lparam);
}

// The part from the hit test goes in wparam, so the mouse-key bits of client messages are not sent
// here. One input may carry several flags; each is handled even if an earlier post failed, and the
// result is true only if all posts succeeded.
bool PostNonClientMouse(const LInput& in, PlatformWindow target, int64_t part, LPoint at) {
  static constexpr struct {
    uint32_t flag, vk, message;
    bool down;
  } kButtons[] = {
      {MOUSEEVENTF_LEFTDOWN, VK_LBUTTON, WM_NCLBUTTONDOWN, true},
      {MOUSEEVENTF_LEFTUP, VK_LBUTTON, WM_NCLBUTTONUP, false},
      {MOUSEEVENTF_RIGHTDOWN, VK_RBUTTON, WM_NCRBUTTONDOWN, true},
      {MOUSEEVENTF_RIGHTUP, VK_RBUTTON, WM_NCRBUTTONUP, false},
  };
  const auto hit = static_cast<uint64_t>(part);
  bool posted = true;
  if (in.flags & (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE))
    posted &= PlatformPostWindowMessage(target, WM_NCMOUSEMOVE, hit, PackPoint(at.x, at.y));
  for (const auto& b : kButtons) {
    if (!(in.flags & b.flag)) continue;
    {
      std::lock_guard<std::mutex> hold(g_asyncLock);
      SetKey(g_async, b.vk, b.down);
    }
    posted &= PlatformPostWindowMessage(target, b.message, hit, PackPoint(at.x, at.y));
  }
  return posted;
}

// The hover wait runs on a timer of the window's own target, with a
// procedure, so the window's procedure never sees it.
constexpr uint64_t kHoverTimerId = 0x484F564552ULL;  // "HOVER"

// Must run before hovered is changed to another window, because the timer belongs to the old
// window's target and is found through this field.
void DisarmHover() {
  if (t_input.hovered) PlatformKillTimer(PlatformTargetOfWindow(t_input.hovered), kHoverTimerId);
  t_input.hovered = 0;
}

void HoverTimerProc(PlatformTarget target, uint32_t, uint64_t, uint32_t) {
  // Killing the timer first makes each armed wait fire at most once. The test against hovered then
  // drops a tick for a window that is no longer waited on.
  PlatformKillTimer(target, kHoverTimerId);
  PlatformWindow window = PlatformWindowOfTarget(target);
  if (!window || window != t_input.hovered) return;
  t_input.hovered = 0;
  LPoint at;
  uint64_t keys;
  {
    std::lock_guard<std::mutex> hold(g_asyncLock);
    at = g_cursorPos;
    keys = MouseKeys(g_async);
  }
  PlatformScreenToClient(window, &at);
  PlatformPostWindowMessage(window, WM_MOUSEHOVER, keys, PackPoint(at.x, at.y));
}

// Both the first arming and each restart after a move use the same target and id.
void ArmHoverTimer(PlatformWindow window, uint32_t ms) {
  PlatformSetTimer(PlatformTargetOfWindow(window), kHoverTimerId, ms, &HoverTimerProc);
}

// The steps are ordered: the cursor moves, the target is chosen, windows that lost the pointer are
// told, and only then is the input itself posted. An input may combine movement, buttons and
// wheel, which are posted in that order.
bool PostMouse(const LInput& in) {
  LPoint at;
  {
    std::lock_guard<std::mutex> hold(g_asyncLock);
    // An absolute position replaces the old one and takes precedence over MOUSEEVENTF_MOVE, which
    // adds to it.
    if (in.flags & MOUSEEVENTF_ABSOLUTE) {
      g_cursorPos = {in.dx, in.dy};
    } else if (in.flags & MOUSEEVENTF_MOVE) {
      g_cursorPos.x += in.dx;
      g_cursorPos.y += in.dy;
    }
    at = g_cursorPos;
  }
  PlatformWindow target = PlatformGetCapture();
  if (!target) target = PlatformWindowFromPoint(at);
  // Leaving a tracked window tells it once.
  if (t_input.tracked && t_input.tracked != target) {
    PlatformPostWindowMessage(t_input.tracked, WM_MOUSELEAVE, 0, 0);
    t_input.tracked = 0;
  }
  int64_t framePart = HTNOWHERE;
  // The hit test is sent, not posted, because its answer is needed now. Under a capture it is
  // skipped and framePart stays HTNOWHERE, so overFrame is false and the holder gets client
  // messages wherever the pointer is.
  if (target && SameThread(target) && !PlatformGetCapture())
    framePart = PlatformSendMessage(target, WM_NCHITTEST, 0, PackPoint(at.x, at.y));
  const bool overFrame = framePart != HTCLIENT && framePart != HTNOWHERE && framePart != HTTRANSPARENT;
  // Leaving a tracked frame (to another window or into the client) tells it once.
  if (t_input.trackedFrame && (t_input.trackedFrame != target || !overFrame)) {
    PlatformPostWindowMessage(t_input.trackedFrame, WM_NCMOUSELEAVE, 0, 0);
    t_input.trackedFrame = 0;
  }
  // Only movement restarts or ends the hover wait; a button or wheel input without a move leaves
  // it running.
  if (t_input.hovered && (in.flags & (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE))) {
    if (t_input.hovered == target) {
      ArmHoverTimer(target, t_input.hoverMs);
    } else {
      DisarmHover();
    }
  }
  // Comes after the leave handling, so moving off to no window or to another thread's window still
  // notifies the one that was left.
  if (!target || !SameThread(target)) return false;
  LPoint client = at;
  PlatformScreenToClient(target, &client);
  // Over the frame (without a capture) the non-client messages come, with
  // the part in wparam and the screen point.
  if (!PlatformGetCapture()) {
    if (overFrame) return PostNonClientMouse(in, target, framePart, at);
  }
  struct LButton {
    uint32_t flag, vk, down, up;
  };
  static constexpr LButton kButtons[] = {
      {MOUSEEVENTF_LEFTDOWN, VK_LBUTTON, WM_LBUTTONDOWN, 0},
      {MOUSEEVENTF_LEFTUP, VK_LBUTTON, 0, WM_LBUTTONUP},
      {MOUSEEVENTF_RIGHTDOWN, VK_RBUTTON, WM_RBUTTONDOWN, 0},
      {MOUSEEVENTF_RIGHTUP, VK_RBUTTON, 0, WM_RBUTTONUP},
      {MOUSEEVENTF_MIDDLEDOWN, VK_MBUTTON, WM_MBUTTONDOWN, 0},
      {MOUSEEVENTF_MIDDLEUP, VK_MBUTTON, 0, WM_MBUTTONUP},
  };
  bool posted = true;
  if (in.flags & (MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE)) {
    std::lock_guard<std::mutex> hold(g_asyncLock);
    posted &= PlatformPostWindowMessage(target, WM_MOUSEMOVE, MouseKeys(g_async), PackPoint(client.x, client.y));
  }
  for (const LButton& b : kButtons) {
    if (!(in.flags & b.flag)) continue;
    uint64_t keys;
    {
      std::lock_guard<std::mutex> hold(g_asyncLock);
      // The state changes before the keys are read, so a press reports its own button and a
      // release does not: with nothing else held, a left press has wparam 1 and its release 0.
      SetKey(g_async, b.vk, b.down != 0);
      keys = MouseKeys(g_async);
    }
    uint32_t message = b.down ? b.down : b.up;
    if (b.down) {
      // A second press soon and near enough on a window of a class that
      // wants them is a double click (500 ms, 4 x 4 pixels).
      uint64_t now = TimerNow();
      // Compares screen points and requires the same button on the same window. A second press 2
      // pixels away on one axis still counts, 3 pixels does not.
      bool dbl = t_input.lastDownMessage == b.down && t_input.lastDownWindow == target &&
                 now - t_input.lastDownTime <= 500 && std::abs(t_input.lastDownAt.x - at.x) <= 2 &&
                 std::abs(t_input.lastDownAt.y - at.y) <= 2;
      {
        // Needed to read the window record; the block ends before the message is posted.
        std::lock_guard<std::mutex> hold(WindowLock());
        LWindowRecord* r = FindWindowLocked(target);
        dbl = dbl && r && (r->windowClass->style & CS_DBLCLKS);
      }
      if (dbl) {
        // The double-click message of each button is its press message plus 2, for example 0x201
        // to 0x203. Clearing lastDownMessage makes a third quick press an ordinary one.
        message = b.down + 2;
        t_input.lastDownMessage = 0;
      } else {
        t_input.lastDownMessage = b.down;
        t_input.lastDownWindow = target;
        t_input.lastDownAt = at;
        t_input.lastDownTime = now;
      }
    }
    posted &= PlatformPostWindowMessage(target, message, keys, PackPoint(client.x, client.y));
    // The context menu request follows the release in the queue and carries the window in wparam
    // and the screen point, not the client point.
    if (b.up == WM_RBUTTONUP) {
      posted &= PlatformPostWindowMessage(target, WM_CONTEXTMENU, target, PackPoint(at.x, at.y));
    }
  }
  if (in.flags & (MOUSEEVENTF_WHEEL | MOUSEEVENTF_HWHEEL)) {
    uint64_t keys;
    {
      std::lock_guard<std::mutex> hold(g_asyncLock);
      keys = MouseKeys(g_async);
    }
    // The cast keeps the sign of the delta within bits 16-31: -120 with Ctrl held gives
    // 0xFF880008. Wheel messages carry the screen point.
    uint64_t wparam = (static_cast<uint64_t>(static_cast<uint16_t>(in.mouseData)) << 16) | keys;
    uint32_t message = (in.flags & MOUSEEVENTF_WHEEL) ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
    posted &= PlatformPostWindowMessage(target, message, wparam, PackPoint(at.x, at.y));
  }
  return posted;
}

}  // namespace

// Stops at the first input that could not be posted, so the result is also that input's index. Any
// type other than INPUT_KEYBOARD is handled as mouse input.
uint32_t PlatformSendInput(const LInput* inputs, uint32_t count) {
  uint32_t done = 0;
  for (uint32_t i = 0; i < count; ++i) {
    bool ok = inputs[i].type == INPUT_KEYBOARD ? PostKey(inputs[i]) : PostMouse(inputs[i]);
    if (!ok) break;
    ++done;
  }
  return done;
}

// A thread tracks one window at a time, so a new request replaces the former one without telling
// it. PostMouse clears the request once the leave message is posted, and the caller must ask
// again.
bool PlatformTrackMouseLeave(PlatformWindow window) {
  if (!SameThread(window)) return false;
  t_input.tracked = window;
  return true;
}

bool PlatformTrackNonClientMouseLeave(PlatformWindow window) {
  if (!SameThread(window)) return false;
  t_input.trackedFrame = window;
  return true;
}

bool PlatformTrackMouseEvent(PlatformWindow window, uint32_t flags, uint32_t hoverMs) {
  if (!SameThread(window)) return false;
  if (flags & TME_LEAVE) t_input.tracked = window;
  if (flags & TME_HOVER) {
    // The old window's timer has to be stopped while hovered still names it.
    if (t_input.hovered && t_input.hovered != window) DisarmHover();
    t_input.hovered = window;
    t_input.hoverMs = hoverMs == HOVER_DEFAULT ? 400 : hoverMs;
    ArmHoverTimer(window, t_input.hoverMs);
  }
  return true;
}

uint32_t PlatformMapVirtualKey(uint32_t code, uint32_t mapType) {
  switch (mapType) {
    case MAPVK_VK_TO_VSC: {
      const LKey* k = KeyByVk(code);
      return k ? k->scan : 0;
    }
    case MAPVK_VSC_TO_VK: {
      // Looks only among the keys that are not extended: 0x1D gives VK_CONTROL, not the right key.
      const LKey* k = KeyByScan(code & 0xFF, false);
      return k ? k->vk : 0;
    }
    case MAPVK_VK_TO_CHAR: {
      const LKey* k = KeyByVk(code);
      if (!k) return 0;
      // Letters are stored lower case, so 0x41 gives 'A' from the shifted column, while 0x31 gives
      // '1' from the plain one.
      return (k->plain >= u'a' && k->plain <= u'z') ? k->shifted : k->plain;
    }
    default:
      return 0;
  }
}

int32_t PlatformGetKeyNameText(int64_t lparam, char16_t* buffer, int32_t size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  uint32_t scan = static_cast<uint32_t>((lparam >> 16) & 0xFF);
  bool extended = (lparam >> 24) & 1;
  bool noSides = (lparam >> 25) & 1;
  const LKey* k = KeyByScan(scan, extended);
  // An extended key without a row of its own takes the name of the plain key: scan 0x1C with the
  // extended bit is "Enter".
  if (!k && extended) k = KeyByScan(scan, false);
  if (!k) return 0;
  // Swaps a right-hand key for its generic row, so scan 0x36 with bit 25 set reads "Shift" instead
  // of "Right Shift".
  if (noSides) {
    if (k->vk == VK_RSHIFT) k = KeyByVk(VK_SHIFT);
    if (k->vk == VK_RCONTROL) k = KeyByVk(VK_CONTROL);
    if (k->vk == VK_RMENU) k = KeyByVk(VK_MENU);
  }
  // Character keys are named by their character, letters upper case.
  char16_t single[2] = {(k->plain >= u'a' && k->plain <= u'z') ? k->shifted : k->plain, 0};
  const char16_t* name = k->name ? k->name : single;
  int32_t n = 0;
  // One place is kept for the terminator. With size 1 the text is empty and the result 0.
  while (name[n] && n < size - 1) {
    buffer[n] = name[n];
    ++n;
  }
  buffer[n] = 0;
  return n;
}

// Relies on NoteRemovedMessage having seen the key messages before this one, since Shift, Ctrl and
// Caps Lock are read from the thread's own key states. False when the key gives no character.
bool PlatformTranslateMessage(const LWindowMessage& message) {
  if (message.message != WM_KEYDOWN && message.message != WM_SYSKEYDOWN) return false;
  const LKey* k = KeyByVk(static_cast<uint32_t>(message.wparam));
  if (!k || !k->plain) return false;
  bool shift = PlatformGetKeyState(VK_SHIFT) < 0;
  bool ctrl = PlatformGetKeyState(VK_CONTROL) < 0;
  bool caps = PlatformGetKeyState(VK_CAPITAL) & 1;
  bool letter = k->plain >= u'a' && k->plain <= u'z';
  // Caps Lock affects letters only, and Shift reverses it: both together give 'a', while Caps Lock
  // with the 1 key still gives '1'.
  char16_t c = (shift != (letter && caps)) ? k->shifted : k->plain;
  if (ctrl) {
    // Ctrl with a letter gives its control character; with other keys nothing.
    if (!letter) return false;
    // Ctrl+A gives 1 and Ctrl+C gives 3, whatever Shift and Caps Lock say.
    c = static_cast<char16_t>(k->plain - u'a' + 1);
  }
  uint32_t charMessage = message.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  return PlatformPostWindowMessage(message.window, charMessage, c, message.lparam);
}

// A double-click message stands in for the second press, so it has to mark the button down as
// well.
void NoteRemovedMessage(const LWindowMessage& message) {
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      SetKeyWithGeneric(t_input.keys, static_cast<uint32_t>(message.wparam) & 0xFF, true);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      SetKeyWithGeneric(t_input.keys, static_cast<uint32_t>(message.wparam) & 0xFF, false);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetKey(t_input.keys, VK_LBUTTON, true);
      break;
    case WM_LBUTTONUP:
      SetKey(t_input.keys, VK_LBUTTON, false);
      break;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      SetKey(t_input.keys, VK_RBUTTON, true);
      break;
    case WM_RBUTTONUP:
      SetKey(t_input.keys, VK_RBUTTON, false);
      break;
    default:
      break;
  }
}

// Clears the fields without sending anything to the window. It reaches only the calling thread's
// state.
void ForgetWindowInputState(PlatformWindow window) {
  if (t_input.focus == window) t_input.focus = 0;
  if (t_input.active == window) t_input.active = 0;
  if (t_input.capture == window) t_input.capture = 0;
  if (t_input.tracked == window) t_input.tracked = 0;
}

void ForgetHiddenWindowInput(PlatformWindow window) {
  // A focused descendant counts too. PlatformSetFocus(0) is used so that the window losing the
  // focus gets WM_KILLFOCUS.
  if (t_input.focus && (t_input.focus == window || PlatformIsChild(window, t_input.focus))) {
    PlatformSetFocus(0);
  }
}

void ForgetDisabledWindowInput(PlatformWindow window) {
  ForgetHiddenWindowInput(window);
  // Only a capture held by the window itself is released; one held by a child stays.
  if (t_input.capture == window) PlatformReleaseCapture();
}
