// The layout of a rich text over a frame: runs of equal format become glyph
// paths at their final place in layout pixels, pictures placed images.
// Lines break at the document's breaks, and with wrapping where the line
// breaker (pango, UAX #14) allows at 95% of the frame width. A run of size
// s has glyphs of em s x 0.0041 x the frame height.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/SurfacePath.h"

class LRichText;
struct LImageBuffer;
struct LTextLook;

struct LOverlayRect {
  float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
};

// One run of equal format on one line.
struct LTextLayoutItem {
  int64_t line = 0;
  float pixelSize = 0.0f;  // em size of the run's glyphs
  uint32_t colour = 0;     // 0x00BBGGRR
  LSurfacePath fill;       // glyph outlines and decoration bars, winding fill
  float outlineWidth = 0.0f;  // the border pen's width; 0 without a border
  const LImageBuffer* picture = nullptr;  // a picture item's image (the document's)
  LOverlayRect pictureRect;
  LOverlayRect bounds;  // the extent, padded by 0.2 x the pixel size
};

struct LOverlayLayout {
  std::vector<LTextLayoutItem> items;
  float totalHeight = 0.0f;  // last line's top + its height + 0.2 x the largest em
};

// Pixels per size unit of a frame height: H x 0.01 x 0.82 x 0.5.
float OverlayScale(int32_t frameHeight);

// Lays the document out at the document's own breaks. The items refer to
// the document's pictures, which must outlive them.
void LayoutOverlayLines(const LRichText& document, const LTextLook& look, int32_t frameHeight,
                        LOverlayLayout* out);
// The same with lines also wrapped at 95% of the frame width.
void LayoutOverlayWrapped(const LRichText& document, const LTextLook& look, int32_t frameWidth,
                          int32_t frameHeight, LOverlayLayout* out);

// Shifts the items [first, last) of one line horizontally within the block:
// 0 left, 1 centre, 2 right; other alignments leave them.
void AlignOverlayLine(int32_t alignment, LTextLayoutItem* first, LTextLayoutItem* last, const LOverlayRect& block);
