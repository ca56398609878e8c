// Laying one image over another: the clipped rectangle blends of any packed
// format (through pixel cursors), the opacity copy, and the tight BGRA32
// and BGR24 row kernels that centred draws and cross-fades run on. The
// destination is written in place; nothing allocates except the opacity
// copy, which gives its destination memory.
#pragma once

#include <cstdint>

struct LImageBuffer;

// The clipped rectangle of a copy or blend: source (sx, sy) and destination
// (dx, dy) corners and the common size. Empty (width or height 0) when
// nothing overlaps.
struct LClippedRect {
  int32_t sx = 0, sy = 0, dx = 0, dy = 0, width = 0, height = 0;
};

// Clips the rectangle of size width x height at source (srcX, srcY) placed
// at destination (dstX, dstY) to both images; false when nothing is left.
bool ClipImageRect(LClippedRect& clip, int32_t sourceWidth, int32_t sourceHeight, int32_t destinationWidth,
                   int32_t destinationHeight, int32_t dstX, int32_t dstY, int32_t srcX, int32_t srcY, int32_t width,
                   int32_t height);

// Straight-alpha blend: colour (d x (255 - a) + s x a) / 255, alpha
// min(255, a + d.A).
void AlphaBlendImageRect(const LImageBuffer& source, LImageBuffer& destination, int32_t dstX, int32_t dstY,
                         int32_t srcX, int32_t srcY, int32_t width, int32_t height);
// Premultiplied source, always from its top-left corner (srcX and srcY are
// not used): A = d.A + a - d.A x a / 255, colour min(255, s + d - d x a / 256).
void BlendPremultipliedImageRect(const LImageBuffer& source, LImageBuffer& destination, int32_t dstX, int32_t dstY,
                                 int32_t srcX, int32_t srcY, int32_t width, int32_t height);
// Straight-alpha "over" with the destination's alpha taken into account;
// transparent source pixels leave the destination untouched.
void CompositeImageRect(const LImageBuffer& source, LImageBuffer& destination, int32_t dstX, int32_t dstY,
                        int32_t srcX, int32_t srcY, int32_t width, int32_t height);
// destination becomes a BGRA32 copy of source with alpha scaled by
// opacity / 255 (opacity clamped to 0..255).
void CopyImageWithOpacity(int32_t opacity, const LImageBuffer& source, LImageBuffer& destination);

// The texture's overlay onto the image, mixed in by linear light at the
// strength; the image's alpha is kept. Nothing unless both have one size.
void ApplyTextureBlend(LImageBuffer& image, const LImageBuffer& texture, uint8_t strength);

// One BGRA straight-alpha pixel over another (see BlendRowOver).
void BlendPixelOver(uint8_t destination[4], const uint8_t source[4]);
// count BGRA pixels of source over destination, four at a time where SSE2
// is there; the bytes equal BlendPixelOver's.
void BlendRowOver(uint8_t* destination, const uint8_t* source, uint64_t count);
// BlendRowOver over height rows, the destination starting at column x, row
// y. False when a pointer is null.
bool BlendImageOver(uint8_t* destination, const uint8_t* source, uint64_t width, uint64_t height,
                    uint64_t destinationStride, uint64_t sourceStride, uint32_t x, uint32_t y);
// BGRA32 source over a BGR24 destination starting at column x, row y.
void BlendBgraOverBgr24(uint8_t* destination, const uint8_t* source, uint32_t width, uint32_t height,
                        uint64_t destinationStride, uint64_t sourceStride, uint32_t x, uint32_t y);
// Cross-fade: the destination (from column x, row y) gets A over B at
// t in 0..1 (A's alpha scaled by t).
void CrossfadeBgraRows(uint8_t* destination, const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height,
                       uint64_t destinationStride, uint64_t aStride, uint64_t bStride, uint32_t x, uint32_t y,
                       float t);
void CrossfadeBgr24Rows(uint8_t* destination, const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height,
                        uint64_t destinationStride, uint64_t aStride, uint64_t bStride, uint32_t x, uint32_t y,
                        float t);
