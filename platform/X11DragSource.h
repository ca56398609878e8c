// Dragging data out of our windows on the X11 display: XDND (version 5) to
// other programs' windows, and straight to the window layer's drop targets
// for our own windows (the only ones that see our registered formats).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ExternalDrop.h"

struct LDragOffer {
  uint32_t format = 0;  // CF_HDROP (a text/uri-list), CF_UNICODETEXT, or a registered format
  std::vector<uint8_t> bytes;
};

// Runs the drag while the left button is held: takes the pointer and the
// keyboard, follows the pointer, drops on release, Esc cancels. grabbed
// (when given) runs once the pointer is ours. The effect the target
// performed; none without an open display, on another thread than the
// display's, or when the pointer cannot be taken. Ends after 60 s without a
// release.
uint32_t PlatformX11DoDragDrop(const std::vector<LDragOffer>& offers, uint32_t allowed, void (*grabbed)(void*),
                               void* context);
