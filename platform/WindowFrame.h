// The classic frame top-level windows wear, drawn by us: borders, a
// caption with a dark gradient, the title and the caption buttons (help,
// minimise, maximise, close from left to right), and where each part is
// for hit testing.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// The caption's colours, top to bottom (0x00RRGGBB).
inline constexpr uint32_t kCaptionTop = 0x303030;
inline constexpr uint32_t kCaptionBottom = 0x4B4B4B;
// Width of a caption button; the sizing border's corners reach this far.
inline constexpr int32_t kCaptionButtonWidth = 28;
inline constexpr int32_t kFrameCornerReach = 16;

// What part of a window of that style, with the window rectangle, is at
// the screen point: an HT... code (HTNOWHERE outside).
int64_t PlatformFrameHitTest(uint32_t style, uint32_t exStyle, const LRect& window, LPoint point);
// The rectangle of a caption button (HTCLOSE, HTMAXBUTTON, HTMINBUTTON,
// HTHELP) in window coordinates; empty when the style has none.
LRect PlatformCaptionButtonRect(uint32_t style, uint32_t exStyle, const LRect& window, int64_t button);
// Paints the frame of the window (WM_NCPAINT's default).
void PlatformPaintClassicFrame(PlatformWindow window);

// The lparam of WM_GETMINMAXINFO: the sizes a window may be moved and
// sized between.
struct LPlatformMinMaxInfo {
  LPoint reserved;
  LPoint maxSize;
  LPoint maxPosition;
  LPoint minTrackSize;
  LPoint maxTrackSize;
};
inline constexpr int32_t kMinTrackWidth = 112;
inline constexpr int32_t kMinTrackHeight = 27;

// The frame's default handling of the non-client mouse, WM_SYSCOMMAND
// (close, minimise, maximise, restore, move and size) and Alt+F4. True
// when the message was the frame's; *result then holds the answer.
bool PlatformFrameDefault(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam,
                          int64_t* result);
