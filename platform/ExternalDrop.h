// Drops that come from the desktop (XDND on X11) handed to the window
// layer's drop targets, and the formats they travel in. Files travel as
// CF_HDROP whose bytes are a text/uri-list (UTF-8, one file:// URI per line,
// CRLF ends); text as CF_UNICODETEXT (UTF-16 with its NUL); registered
// formats under their names, and those only between windows of this process.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/Window.h"

inline constexpr uint32_t CF_HDROP = 15;

inline constexpr uint32_t DROPEFFECT_NONE = 0;
inline constexpr uint32_t DROPEFFECT_COPY = 1;
inline constexpr uint32_t DROPEFFECT_MOVE = 2;
inline constexpr uint32_t DROPEFFECT_LINK = 4;

// The most one drop carries.
inline constexpr size_t kDropDataLimit = size_t{64} << 20;

// What the window layer does with a drag over one of our top-level windows;
// points are on the screen, keys the MK_ bits held.
struct LExternalDropSink {
  // The first offered format the window under the point takes (0: none).
  uint32_t (*enter)(PlatformWindow window, const uint32_t* formats, int32_t count, LPoint screen, uint32_t keys,
                    uint32_t allowed);
  // The effect the window would perform here.
  uint32_t (*over)(PlatformWindow window, LPoint screen, uint32_t keys, uint32_t allowed);
  void (*leave)(PlatformWindow window);
  // The data in the chosen format; the effect performed.
  uint32_t (*drop)(PlatformWindow window, uint32_t format, const uint8_t* data, size_t size, LPoint screen,
                   uint32_t keys, uint32_t allowed);
};

// The table must stay valid while registered; null removes it.
void PlatformSetExternalDropSink(const LExternalDropSink* sink);
const LExternalDropSink* PlatformExternalDropSink();
