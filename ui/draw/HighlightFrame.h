// The highlight frame of the bin and sequence panels: 1-pixel lines in the
// system's highlight colour along the edges the panel asks for.
#pragma once

#include <cstdint>

class LDrawContext;

struct LHighlightFrame {
  bool enabled = false;
  // The panels frame all four edges unless they turn some off.
  bool top = true;
  bool bottom = true;
  bool left = true;
  bool right = true;
};

// Draws the frame of a panel of the size (nothing while it is not enabled).
// The left line runs at x = 1, not 0, so it stays clear of the splitter the
// panels sit against.
void PaintHighlightFrame(LDrawContext& context, const LHighlightFrame& frame, int32_t width, int32_t height);
