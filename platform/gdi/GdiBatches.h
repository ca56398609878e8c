// Batched GDI drawing: many short texts in one call (PolyTextOutW) and many
// line segments in one call (PolyDraw), for waveforms, ticks and labels.
#pragma once

#include <cstdint>

#include "platform/gdi/Gdi.h"

// One text of a batch, laid out as POLYTEXTW: at (x, y) in the DC's text
// alignment, count characters of text; the options, rectangle and spacing
// are not used by the batches and are drawn without.
struct LPolyText {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t count = 0;
  const char16_t* text = nullptr;
  uint32_t options = 0;
  LRect rect{};
  const int32_t* spacing = nullptr;
};

inline constexpr uint8_t PT_CLOSEFIGURE = 0x01;
inline constexpr uint8_t PT_LINETO = 0x02;
inline constexpr uint8_t PT_MOVETO = 0x06;

// Draws every text with the DC's font and text colour (one layout reused
// for all); false without a DC or font.
bool PlatformPolyTextOut(PlatformDc dc, const LPolyText* texts, int32_t count);
// Moves and lines through the points as the types say, with the DC's pen,
// stroked once; the current position ends at the last point.
bool PlatformPolyDraw(PlatformDc dc, const LPoint* points, const uint8_t* types, int32_t count);
