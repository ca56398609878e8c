// Input state of windows: focus, activation, capture, cursor, key state,
// input sent into the own queue, keyboard translation and key names (the
// US English layout).
#pragma once

#include <cstdint>

#include "platform/Window.h"

// Virtual keys that the layer itself treats specially.
inline constexpr uint32_t VK_LBUTTON = 0x01;
inline constexpr uint32_t VK_RBUTTON = 0x02;
inline constexpr uint32_t VK_MBUTTON = 0x04;
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_F1 = 0x70;
inline constexpr uint32_t VK_F4 = 0x73;
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_F24 = 0x87;
inline constexpr uint32_t VK_LSHIFT = 0xA0;
inline constexpr uint32_t VK_RSHIFT = 0xA1;
inline constexpr uint32_t VK_LCONTROL = 0xA2;
inline constexpr uint32_t VK_RCONTROL = 0xA3;
inline constexpr uint32_t VK_LMENU = 0xA4;
inline constexpr uint32_t VK_RMENU = 0xA5;

// Mouse-key bits of mouse messages' wparam.
inline constexpr uint64_t MK_LBUTTON = 0x0001;
inline constexpr uint64_t MK_RBUTTON = 0x0002;
inline constexpr uint64_t MK_SHIFT = 0x0004;
inline constexpr uint64_t MK_CONTROL = 0x0008;
inline constexpr uint64_t MK_MBUTTON = 0x0010;
// A class style: the class's windows get double clicks.
inline constexpr uint32_t CS_DBLCLKS = 0x0008;
inline constexpr int32_t WHEEL_DELTA = 120;

// Focus and activation are the calling thread's. Setting focus sends
// WM_KILLFOCUS and WM_SETFOCUS and gives the previous focus (0 when refused:
// a disabled or another thread's window, or a WH_CBT hook said no).
PlatformWindow PlatformSetFocus(PlatformWindow window);
PlatformWindow PlatformGetFocus();
// Activating sends WM_NCACTIVATE and WM_ACTIVATE to the old and the new
// top-level window and raises the new one.
PlatformWindow PlatformSetActiveWindow(PlatformWindow window);
PlatformWindow PlatformGetActiveWindow();
// Capture works on hidden windows too; releasing sends WM_CAPTURECHANGED.
PlatformWindow PlatformSetCapture(PlatformWindow window);
bool PlatformReleaseCapture();
PlatformWindow PlatformGetCapture();

// Cursors are numbers (the standard cursor ids); the layer keeps the current one.
uint32_t PlatformSetCursor(uint32_t cursor);
uint32_t PlatformGetCursor();
bool PlatformGetCursorPos(LPoint* point);
bool PlatformSetCursorPos(int32_t x, int32_t y);

// Key state: bit 15 down, bit 0 toggled. GetKeyState follows the messages
// the thread has taken; GetAsyncKeyState follows the input as sent.
int16_t PlatformGetKeyState(uint32_t virtualKey);
int16_t PlatformGetAsyncKeyState(uint32_t virtualKey);

// Input into the calling thread's own queue: keys go to the focus window
// (else the active one), mouse input to the capture window or the window
// under the point. Absolute mouse positions are screen pixels.
inline constexpr uint32_t INPUT_MOUSE = 0;
inline constexpr uint32_t INPUT_KEYBOARD = 1;
inline constexpr uint32_t KEYEVENTF_EXTENDEDKEY = 0x0001;
inline constexpr uint32_t KEYEVENTF_KEYUP = 0x0002;
inline constexpr uint32_t MOUSEEVENTF_MOVE = 0x0001;
inline constexpr uint32_t MOUSEEVENTF_LEFTDOWN = 0x0002;
inline constexpr uint32_t MOUSEEVENTF_LEFTUP = 0x0004;
inline constexpr uint32_t MOUSEEVENTF_RIGHTDOWN = 0x0008;
inline constexpr uint32_t MOUSEEVENTF_RIGHTUP = 0x0010;
inline constexpr uint32_t MOUSEEVENTF_MIDDLEDOWN = 0x0020;
inline constexpr uint32_t MOUSEEVENTF_MIDDLEUP = 0x0040;
inline constexpr uint32_t MOUSEEVENTF_WHEEL = 0x0800;
inline constexpr uint32_t MOUSEEVENTF_HWHEEL = 0x1000;
inline constexpr uint32_t MOUSEEVENTF_ABSOLUTE = 0x8000;
struct LInput {
  uint32_t type = INPUT_KEYBOARD;
  uint32_t virtualKey = 0;  // keyboard
  uint32_t scanCode = 0;    // keyboard; 0: from the virtual key
  int32_t dx = 0, dy = 0;   // mouse
  int32_t mouseData = 0;    // wheel delta
  uint32_t flags = 0;
};
// The number of inputs queued.
uint32_t PlatformSendInput(const LInput* inputs, uint32_t count);

// Post WM_MOUSELEAVE when the pointer leaves the window (TME_LEAVE).
bool PlatformTrackMouseLeave(PlatformWindow window);
// Post WM_NCMOUSELEAVE when the pointer leaves the window's frame, into its
// client area or elsewhere (TME_LEAVE | TME_NONCLIENT).
bool PlatformTrackNonClientMouseLeave(PlatformWindow window);
// TME_LEAVE as above; TME_HOVER posts WM_MOUSEHOVER once (client point,
// mouse keys) when the pointer has rested in the window for hoverMs
// (HOVER_DEFAULT: 400 ms); a move restarts the wait, leaving ends it, and
// the caller arms it again for the next one.
inline constexpr uint32_t TME_HOVER = 0x00000001;
inline constexpr uint32_t TME_LEAVE = 0x00000002;
inline constexpr uint32_t HOVER_DEFAULT = 0xFFFFFFFF;
bool PlatformTrackMouseEvent(PlatformWindow window, uint32_t flags, uint32_t hoverMs);

// MapVirtualKey: 0 virtual key to scan code, 1 scan code to virtual key,
// 2 virtual key to its unshifted character (letters upper case); 0 when none.
inline constexpr uint32_t MAPVK_VK_TO_VSC = 0;
inline constexpr uint32_t MAPVK_VSC_TO_VK = 1;
inline constexpr uint32_t MAPVK_VK_TO_CHAR = 2;
uint32_t PlatformMapVirtualKey(uint32_t code, uint32_t mapType);
// The English name of the key in lparam form (scan code in bits 16-23,
// extended bit 24, bit 25 "no left or right"): "Ctrl", "Page Up", "F5",
// "Pause", "A". Copies up to size - 1 characters; the length.
int32_t PlatformGetKeyNameText(int64_t lparam, char16_t* buffer, int32_t size);
