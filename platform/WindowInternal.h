// What the window files share: the window records and the lock over them.
// Nothing outside platform/ includes this.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Window.h"

struct _cairo_surface;

struct LClassRecord {
  std::u16string name;
  uint16_t atom = 0;
  PlatformWindowProc proc = nullptr;
  uint32_t style = 0;
  int32_t windowExtra = 0;
  uint32_t background = kNoBackground;
  PlatformMessageDropProc drop = nullptr;
};

struct LSubclassEntry {
  PlatformSubclassProc proc = nullptr;
  uint64_t id = 0;
  uint64_t refData = 0;
};

struct LWindowRecord {
  PlatformWindow handle = 0;
  PlatformTarget target = 0;
  uint32_t threadId = 0;
  const LClassRecord* windowClass = nullptr;
  PlatformWindowProc proc = nullptr;  // GWLP_WNDPROC
  std::vector<LSubclassEntry> subclasses;  // newest first
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int64_t userData = 0;
  int64_t id = 0;
  std::vector<uint8_t> extra;
  std::u16string text;
  std::vector<std::pair<std::u16string, int64_t>> props;
  PlatformWindow parent = 0;  // children only
  PlatformWindow owner = 0;   // top-level windows only
  std::vector<PlatformWindow> children;  // z-order, top first
  LRect rect;  // in the parent's client coordinates (the screen for top-level windows)
  LRect normal;  // the rectangle to restore from minimised or maximised
  // What a child's WM_NCCALCSIZE answer took off the client area beyond
  // its frame's insets (left, top, right, bottom).
  LRect ncExtra;
  bool messageOnly = false;
  bool destroying = false;
  // Painting (under the window lock): the update region in client
  // coordinates and whether it wants erasing.
  pixman_region32_t update;
  bool erase = false;
  // A polygon region in window coordinates, when set.
  bool hasRegion = false;
  pixman_region32_t region;
  uint8_t alpha = 255;  // layered windows
  bool frameDirty = false;  // a top-level frame wants WM_NCPAINT
  uint64_t menu = 0;  // a top-level window's menu bar (a PlatformMenu)
  _cairo_surface* surface = nullptr;  // top-level and popup windows only
  // Counts the drawing done on the surface (of a root: its own and its
  // layered children's), so a display knows what to present.
  uint64_t drawn = 0;
};

// The lock over every record, the tree and the update regions. Never held
// while a window procedure runs.
std::mutex& WindowLock();
// The live record of the handle; null for a stale or unknown one. Lock held.
LWindowRecord* FindWindowLocked(PlatformWindow window);
// Every live window's handle (lock held), top-level windows in z-order first.
const std::vector<PlatformWindow>& TopLevelWindowsLocked();

// Insets of the frame around the client area under the style.
LRect FrameInsets(uint32_t style, uint32_t exStyle);
// The window's rectangle and its client rectangle in screen coordinates.
LRect ScreenWindowRectLocked(const LWindowRecord* r);
LRect ScreenClientRectLocked(const LWindowRecord* r);
// The top-level (or popup) window whose surface the window draws into.
LWindowRecord* RootLocked(LWindowRecord* r);
bool IsInputMessage(uint32_t message);
// Calls the calling thread's hooks of the kind (newest first); a non-zero
// answer lands in refused.
void CallWindowHooks(int32_t kind, int32_t code, uint64_t wparam, int64_t lparam, int64_t* refused);
// Places the window among its siblings: after insertAfter, at the top or
// bottom, or among the topmost windows (kWindowTopmost).
void PlaceWindowLocked(LWindowRecord* r, PlatformWindow insertAfter);
bool IsVisibleLocked(const LWindowRecord* r);

// WindowPaint.cpp: the WM_PAINT source of the message loop, the surface of
// a root window made or resized to its rectangle, and the clean-up.
bool TakePaintMessage(LPlatformMessage* message, PlatformTarget target, uint32_t minMessage,
                      uint32_t maxMessage);
void EnsureSurfaceLocked(LWindowRecord* r);
// Makes the surface of a top-level window (null: a plain image surface is
// made instead). The X11 backend registers one while its display is open,
// so surfaces live in memory the server reads without a copy.
using LWindowSurfaceMaker = _cairo_surface* (*)(int32_t width, int32_t height);
void SetWindowSurfaceMaker(LWindowSurfaceMaker maker);
// Counts a drawing context on a window surface as done (any surface: one of
// no window is passed over). Takes the window lock.
void NoteWindowSurfaceDrawn(_cairo_surface* surface);
void ReleasePaintStateLocked(LWindowRecord* r);
// Adds the client rectangle (null: the whole client area) to the update
// region, children too when asked, and wakes the owner. Lock held.
void InvalidateLocked(LWindowRecord* r, const LRect* rect, bool erase, bool children);
// Marks a top-level window's frame for WM_NCPAINT and wakes the owner.
void InvalidateFrameLocked(LWindowRecord* r);

// WindowInput.cpp: input state that follows the messages taken from the
// queue (key state), and the clean-up when a window goes.
void NoteRemovedMessage(const LWindowMessage& message);
void ForgetWindowInputState(PlatformWindow window);
// A hidden window keeps its capture (as the system's did) but loses focus;
// a disabled one loses both.
void ForgetHiddenWindowInput(PlatformWindow window);
void ForgetDisabledWindowInput(PlatformWindow window);

// OffscreenDisplay.cpp: the screen's dots per inch, as the display says
// (96 unless a display sets another).
void SetDisplayDpi(int32_t dpi);

// WindowFrame.cpp: a display whose window manager moves and sizes windows
// takes the frame's move (edge 0) or size (a WMSZ_ edge) over; false leaves
// it to the frame's own loop.
using LMoveSizeHandover = bool (*)(PlatformWindow window, uint64_t edge);
void SetMoveSizeHandover(LMoveSizeHandover handover);
