// Windows: a tree of message targets (platform/MessageQueue.h) with classes,
// longs, properties and subclassing, owned by the thread that made each.
// Handles are an index and a generation, so a handle of a destroyed window
// resolves to nothing, however often its slot was reused. Sending runs on
// the owning thread only; posting and invalidating work from any thread.
#pragma once

#include <cstdint>

#include "platform/WindowConstants.h"

// 0 is "no window".
using PlatformWindow = uint64_t;
inline constexpr PlatformWindow kWindowTop = 0;
inline constexpr PlatformWindow kWindowBottom = 1;
inline constexpr PlatformWindow kWindowTopmost = ~uint64_t{0};
inline constexpr PlatformWindow kWindowNoTopmost = ~uint64_t{0} - 1;
// As a parent: a message-only window (no geometry, never shown).
inline constexpr PlatformWindow kWindowMessageOnly = ~uint64_t{0} - 2;

struct LPoint {
  int32_t x = 0;
  int32_t y = 0;
};

struct LRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  bool Empty() const { return right <= left || bottom <= top; }
};

using PlatformWindowProc = int64_t (*)(PlatformWindow window, uint32_t message, uint64_t wparam,
                                       int64_t lparam);

// A class: the procedure, extra bytes per window and the background colour
// (0x00BBGGRR, or kNoBackground) WM_ERASEBKGND fills with by default. drop
// frees what a posted message carries when it is never delivered.
inline constexpr uint32_t kNoBackground = 0xFFFFFFFF;
struct LWindowClass {
  const char16_t* name = nullptr;
  PlatformWindowProc proc = nullptr;
  uint32_t style = 0;
  int32_t windowExtra = 0;
  uint32_t background = kNoBackground;
  PlatformMessageDropProc drop = nullptr;
};

// The lparam of WM_NCCREATE and WM_CREATE.
struct LCreateStruct {
  void* createParam = nullptr;
  uint64_t menuOrId = 0;
  PlatformWindow parent = 0;
  int32_t cy = 0, cx = 0, y = 0, x = 0;
  uint32_t style = 0;
  const char16_t* name = nullptr;
  const char16_t* className = nullptr;
  uint32_t exStyle = 0;
};

// The lparam of WM_WINDOWPOSCHANGING and WM_WINDOWPOSCHANGED.
struct LWindowPos {
  PlatformWindow window = 0;
  PlatformWindow insertAfter = 0;
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t flags = 0;
};

// Registers a class for the process; a class atom, 0 when the name is taken
// (names compare without regard to ASCII case) or the class is incomplete.
uint16_t PlatformRegisterClass(const LWindowClass& windowClass);
bool PlatformUnregisterClass(const char16_t* name);

// Creates a window on the calling thread: WM_NCCREATE and WM_CREATE are
// sent (either refusing destroys it again and gives 0). parent is a window,
// 0 for a top-level one, or kWindowMessageOnly. For a child menuOrId is its
// id. WS_VISIBLE shows it after creation.
PlatformWindow PlatformCreateWindow(uint32_t exStyle, const char16_t* className, const char16_t* title,
                                    uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height,
                                    PlatformWindow parent, uint64_t menuOrId, void* createParam);
// Destroys the window, its children and the windows it owns (WM_DESTROY
// parent first, WM_NCDESTROY children first); queued messages go to the
// class's drop procedure. Owning thread only.
bool PlatformDestroyWindow(PlatformWindow window);
bool PlatformIsWindow(PlatformWindow window);
// The thread that owns the window; 0 for none.
uint32_t PlatformWindowThreadId(PlatformWindow window);
bool PlatformIsMessageOnlyWindow(PlatformWindow window);
// The window of a message target and back (0 for none).
PlatformWindow PlatformWindowOfTarget(PlatformTarget target);
PlatformTarget PlatformTargetOfWindow(PlatformWindow window);

// Window longs (GWL_*, GWLP_*, DWLP_* or an offset into the extra bytes).
// Setting returns the previous value; 0 for a bad index or window. Setting
// GWLP_WNDPROC subclasses: the old procedure is returned to be called
// through PlatformCallWindowProc.
int64_t PlatformGetWindowLong(PlatformWindow window, int32_t index);
int64_t PlatformSetWindowLong(PlatformWindow window, int32_t index, int64_t value);
int64_t PlatformCallWindowProc(PlatformWindowProc proc, PlatformWindow window, uint32_t message,
                               uint64_t wparam, int64_t lparam);
// The class's default handling: closes on WM_CLOSE, erases with the class
// background, paints (validating) on WM_PAINT, answers hit tests.
int64_t PlatformDefWindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);

// Subclass chains: the newest subclass sees a message first and passes it
// on with PlatformDefSubclassProc; removing one from the middle keeps the
// others linked.
using PlatformSubclassProc = int64_t (*)(PlatformWindow window, uint32_t message, uint64_t wparam,
                                         int64_t lparam, uint64_t id, uint64_t refData);
bool PlatformSetWindowSubclass(PlatformWindow window, PlatformSubclassProc proc, uint64_t id,
                               uint64_t refData);
bool PlatformRemoveWindowSubclass(PlatformWindow window, PlatformSubclassProc proc, uint64_t id);
int64_t PlatformDefSubclassProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);

// Properties by name: set replaces, remove returns the value it removed.
bool PlatformSetProp(PlatformWindow window, const char16_t* name, int64_t value);
int64_t PlatformGetProp(PlatformWindow window, const char16_t* name);
int64_t PlatformRemoveProp(PlatformWindow window, const char16_t* name);

// Text (WM_SETTEXT and WM_GETTEXT go through the procedure).
bool PlatformSetWindowText(PlatformWindow window, const char16_t* text);
// Copies up to size - 1 characters and a terminator; the length copied.
int32_t PlatformGetWindowText(PlatformWindow window, char16_t* buffer, int32_t size);

// Messages. Sending calls the procedure now and works only on the owning
// thread (0 otherwise). Posting queues from any thread; it fails at once for
// a destroyed window (or a thread whose queue has ended), and then hands the
// message to the class's drop procedure, so nothing it carries leaks. Posts
// are never retried.
int64_t PlatformSendMessage(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);
bool PlatformPostWindowMessage(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);
// As above for a message that carries something the caller hands over: drop
// frees it when the message is never delivered: at once when the post fails,
// later when the window goes first.
bool PlatformPostWindowMessageOwned(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam,
                                   PlatformMessageDropProc drop);
// A process-wide message number for the name, the same for every caller
// (0xC000 upwards); 0 for an empty name.
uint32_t PlatformRegisterWindowMessage(const char16_t* name);

// The message loop over windows. window 0 takes any message of the thread.
// Input for a window that is disabled, or under a disabled top-level window,
// is discarded. WM_PAINT comes when nothing else is queued, before timers.
struct LWindowMessage {
  PlatformWindow window = 0;
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;
};
bool PlatformPeekWindowMessage(LWindowMessage* message, PlatformWindow window, uint32_t minMessage,
                               uint32_t maxMessage, bool remove);
// False for WM_QUIT.
bool PlatformGetWindowMessage(LWindowMessage* message);
int64_t PlatformDispatchWindowMessage(const LWindowMessage& message);
// For a loop over PlatformGetMessage that also carries windows' messages:
// what taking the message through the window loop does (the key state
// follows it). False for input of a disabled window, which is dropped.
bool PlatformTakeWindowInput(const LPlatformMessage& message);
// A key-down that gives a character posts WM_CHAR (WM_SYSCHAR with Alt).
bool PlatformTranslateMessage(const LWindowMessage& message);

// Timers on windows; WM_TIMER reaches the procedure with the id.
bool PlatformSetWindowTimer(PlatformWindow window, uint64_t id, uint32_t periodMs);
bool PlatformKillWindowTimer(PlatformWindow window, uint64_t id);

// Tree.
PlatformWindow PlatformGetParent(PlatformWindow window);  // the parent of a child, else the owner
PlatformWindow PlatformGetAncestor(PlatformWindow window, uint32_t kind);
PlatformWindow PlatformGetWindow(PlatformWindow window, uint32_t relation);
PlatformWindow PlatformSetParent(PlatformWindow window, PlatformWindow parent);
bool PlatformIsChild(PlatformWindow parent, PlatformWindow window);
PlatformWindow PlatformGetDlgItem(PlatformWindow parent, int32_t id);
// Enumeration in z-order, top first; the callback returns false to stop.
using PlatformEnumWindowsProc = bool (*)(PlatformWindow window, int64_t param);
void PlatformEnumChildWindows(PlatformWindow parent, PlatformEnumWindowsProc proc, int64_t param);
void PlatformEnumThreadWindows(uint32_t threadId, PlatformEnumWindowsProc proc, int64_t param);
PlatformWindow PlatformFindWindow(const char16_t* className, const char16_t* title);

// Geometry. Window rectangles are in screen coordinates; a child's position
// given to SetWindowPos is in its parent's client coordinates.
bool PlatformSetWindowPos(PlatformWindow window, PlatformWindow insertAfter, int32_t x, int32_t y,
                          int32_t width, int32_t height, uint32_t flags);
bool PlatformMoveWindow(PlatformWindow window, int32_t x, int32_t y, int32_t width, int32_t height,
                        bool repaint);
// True when the window was visible before.
bool PlatformShowWindow(PlatformWindow window, int32_t command);
// Placements: the show state and the rectangle a window restores to.
struct LPlatformPlacement {
  int32_t showCommand = SW_SHOWNORMAL;  // SW_HIDE, SW_SHOWNORMAL, SW_SHOWMINIMIZED or SW_SHOWMAXIMIZED
  LRect normal;
};
bool PlatformGetWindowPlacement(PlatformWindow window, LPlatformPlacement* placement);
// Sets the restore rectangle (moving the window there unless it is
// minimised or maximised) and then shows it with the command.
bool PlatformSetWindowPlacement(PlatformWindow window, const LPlatformPlacement& placement);
bool PlatformIsWindowVisible(PlatformWindow window);  // it and every ancestor
bool PlatformIsIconic(PlatformWindow window);
bool PlatformIsZoomed(PlatformWindow window);
// True when the window was disabled before; sends WM_ENABLE on a change.
bool PlatformEnableWindow(PlatformWindow window, bool enable);
bool PlatformIsWindowEnabled(PlatformWindow window);
bool PlatformGetWindowRect(PlatformWindow window, LRect* rect);
// Client coordinates: left and top 0.
bool PlatformGetClientRect(PlatformWindow window, LRect* rect);
bool PlatformClientToScreen(PlatformWindow window, LPoint* point);
bool PlatformScreenToClient(PlatformWindow window, LPoint* point);
// Maps count points from one window's client coordinates to another's (0 is
// the screen).
void PlatformMapWindowPoints(PlatformWindow from, PlatformWindow to, LPoint* points, int32_t count);
// The window rectangle for the wanted client rectangle under the style.
bool PlatformAdjustWindowRectEx(LRect* rect, uint32_t style, bool menu, uint32_t exStyle);
// The deepest visible window under the screen point (a disabled child
// gives its parent); windows with a region are hit only inside it, and
// windows of the calling thread answering HTTRANSPARENT are passed over.
PlatformWindow PlatformWindowFromPoint(LPoint screenPoint);
PlatformWindow PlatformChildWindowFromPoint(PlatformWindow parent, LPoint clientPoint);
// A polygon region (in window coordinates) limits painting and hit testing;
// count 0 removes it.
bool PlatformSetWindowPolygonRegion(PlatformWindow window, const LPoint* points, int32_t count,
                                    bool redraw);
// Layered windows: the constant alpha the window is composed with.
bool PlatformSetLayeredWindowAlpha(PlatformWindow window, uint8_t alpha);

// Hooks of the calling thread. WH_CBT calls the procedure with HCBT_CREATEWND
// (a non-zero answer refuses the creation), HCBT_DESTROYWND, HCBT_ACTIVATE
// and HCBT_SETFOCUS; WH_CALLWNDPROC before each sent message with an
// LCallWndProcInfo in lparam.
struct LCallWndProcInfo {
  int64_t lparam = 0;
  uint64_t wparam = 0;
  uint32_t message = 0;
  PlatformWindow window = 0;
};
using PlatformHookProc = int64_t (*)(int32_t code, uint64_t wparam, int64_t lparam);
uint64_t PlatformSetWindowsHook(int32_t kind, PlatformHookProc proc);
bool PlatformUnhookWindowsHook(uint64_t hook);
