// The X11 display: each top-level and popup window of the layer is an X
// window without decorations (our frame draws them), its surface presented
// with MIT-SHM (XPutImage where the server cannot share memory); X input
// becomes the layer's input; monitors come from XRandR and _NET_WORKAREA.
// Without it the layer runs on the offscreen display.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Window.h"

// Opens the display DISPLAY names; the calling thread becomes the display
// thread, whose message loop reads the X events and presents. False with
// the reason when it cannot be opened (unset, or no server).
bool PlatformOpenX11Display(std::string* error);
bool PlatformX11DisplayOpen();
// True once the connection broke: the display is gone and the session ends
// (the session-end watcher's message is raised).
bool PlatformX11DisplayLost();
// DISPLAY as set ("" when unset).
std::string PlatformDisplayName();
// Closes the connection (display thread only); the windows stay in the layer.
void PlatformCloseX11Display();

// The X window showing the layer window's root; 0 when none is mapped.
uint64_t PlatformX11WindowOf(PlatformWindow window);
// How many presents have gone to the server (tests wait for the first).
uint64_t PlatformX11PresentCount();
// Presents what was drawn and waits until the server has it.
void PlatformX11Sync();

// The program's icon for the windows' _NET_WM_ICON: count square ARGB
// images (straight alpha), each edges[i] pixels wide. Any thread.
void PlatformSetProgramIcon(const uint32_t* const* sizes, const int32_t* edges, int32_t count);

// A one-rectangle capture of the root window as straight BGRA (alpha 255),
// rows of rect.Width() * 4 bytes; false outside the screen or without X.
bool PlatformCaptureScreenRect(const LRect& rect, uint8_t* pixels);
