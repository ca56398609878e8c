// XDND (version 5) between the X11 display and the window layer's drops:
// what X11Display.cpp hands this module. Nothing outside platform/ includes
// this.
#pragma once

#include <X11/Xlib.h>

#include "platform/Window.h"

// The display's connection and its look-ups, given to the module.
struct LX11DndHost {
  Display* display = nullptr;
  Window root = 0;
  // Our window shown in the X window, 0 for another program's.
  PlatformWindow (*windowOf)(Window xid) = nullptr;
  // Hands an event the drag does not take to the display's own handling.
  void (*otherEvent)(XEvent& event) = nullptr;
};

// Marks a new X window as a drop target (XdndAware, version 5).
void X11DndMarkAware(const LX11DndHost& host, Window xid);
// Takes the target side's events (XdndEnter, XdndPosition, XdndLeave,
// XdndDrop and the dropped data's SelectionNotify); false for others.
bool X11DndHandleEvent(const LX11DndHost& host, XEvent& event);
// The display thread's host; false without an open display or on another
// thread (X11Display.cpp).
bool X11CurrentDndHost(LX11DndHost* host);
