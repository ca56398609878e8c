// LImageFormat: the description of an image (pixel format, size, pixel
// aspect, resolution and plane layout) that buffers, frames and frame sources
// carry, with the layout rules that give row bytes and plane sizes.
#pragma once

#include <cstdint>

#include "base/math/Rational.h"
#include "frame/PixelFormat.h"

struct LBitmapV4Header;

// Row distances of the three planes (bytes).
struct LImageStrides {
  uint64_t s0 = 0;
  uint64_t s1 = 0;
  uint64_t s2 = 0;
};

struct LImageFormat {
  int32_t format = kPixelNone;
  int32_t width = 0;
  int32_t height = 0;
  int32_t aspectNum = 1;  // pixel aspect, pixel width : pixel height
  int32_t aspectDen = 1;
  int32_t xPelsPerMeter = 0;  // 0 when unknown
  int32_t yPelsPerMeter = 0;
  uint64_t rowBytes0 = 0;
  uint64_t rowBytes1 = 0;  // 0 for packed formats
  uint64_t rowBytes2 = 0;  // 0 for packed formats and NV12
  int32_t plane1Width = 0;  // samples in a row of plane 1 (NV12: U, V pairs)
  int32_t plane2Width = 0;
  int32_t plane1Height = 0;
  int32_t plane2Height = 0;
  int32_t planeTable = 0;  // 1: the store's data is a table of three plane pointers

  LImageFormat() = default;
  // Aspect 1:1, no resolution, and the layout of UpdateLayout.
  LImageFormat(int32_t format, int32_t width, int32_t height) { Set(format, width, height); }

  // A format other than none and a size above 0 both ways.
  bool IsValid() const { return format != kPixelNone && width > 0 && height > 0; }
  // Every field equal.
  bool IsEqual(const LImageFormat& other) const;

  // Sets format and size and applies UpdateLayout. The other fields stay.
  void Set(int32_t format, int32_t width, int32_t height);
  // The layout rules: planar records of non-zero size get rowBytes0 = width,
  // the default chroma row bytes and the chroma plane sizes; other records
  // get 0 in every chroma field (planar ones also in rowBytes0). A packed
  // record's rowBytes0 is left alone.
  void ComputePlaneLayout();
  // ComputePlaneLayout, then a packed record's rowBytes0 = PackedRowBytes.
  void UpdateLayout();
  // Sets format, size and rowBytes0 (planar: the width when 0), with the
  // default chroma row bytes and the plane sizes of the layout rules.
  void SetWithRowBytes(int32_t format, int32_t width, int32_t height, uint64_t rowBytes0);
  // Planar records of non-zero size: the row bytes become the given values
  // (0 takes the default) and the plane sizes follow; other records get 0 in
  // the chroma row bytes and plane sizes (planar ones also in rowBytes0).
  void SetPlaneRowBytes(uint64_t row0, uint64_t row1, uint64_t row2);

  // Rows of plane 0 in memory: the height, NV12 rounded up to even.
  int64_t LumaRows() const;
  // Rows of the chroma planes: plane1Height, or (height + 1) >> 1 when 0.
  int64_t ChromaRows() const;

  // rowBytes0 x luma rows + (rowBytes1 + rowBytes2) x chroma rows.
  uint64_t GetImageSize() const;
  // The bytes of a tight layout from format and size alone (the stored row
  // bytes are not read; NV12 luma rows are not rounded up to even here).
  uint64_t GetPackedSize() const;

  // Stores the pixel aspect in lowest terms; a denominator <= 0 is ignored.
  void SetPixelAspect(LRational aspect);
  // Widens (aspect above 1) or heightens (below 1) the size so that pixels
  // become square, then sets the aspect to 1:1; an aspect with a term <= 0
  // only becomes 1:1. Sizes are computed in 64 bits and stop at
  // kMaxSquarePixelSide. The row layout is not recomputed.
  void MakeSquarePixels();
  // The display aspect: the pixel aspect times width / height, reduced; 0/0
  // for a zero width or height (frame/DisplayAspect.h).
  LRational GetDisplayAspectRatio() const;
  // A top-down BITMAPV4HEADER for this format at the given size
  // (frame/DibHeaders.h).
  void FillBitmapV4Header(int32_t width, int32_t height, LBitmapV4Header* header) const;
  // The bytes an image of this record needs with the given strides (zero
  // chroma strides take the luma stride halved); 0 for an invalid record.
  uint64_t GetDataSizeForStrides(uint64_t s0, uint64_t s1, uint64_t s2) const;
  // The bytes LImageBuffer::AllocateAligned allocates for this record.
  uint64_t GetAlignedDataSize() const;
};

// The largest side MakeSquarePixels gives.
inline constexpr int32_t kMaxSquarePixelSide = 0x7FFFFFFF;

// Default row bytes of a packed row: the bytes of width pixels rounded up to
// a multiple of 4.
uint64_t PackedRowBytes(int32_t format, int32_t width);

// The strides an allocation takes by default: the packed row bytes, or for
// planar formats the width and the chroma row widths.
LImageStrides DefaultImageStrides(int32_t format, int32_t width);

// True when each stride holds a whole row of its plane, so that no row
// reaches into the next one or past the end of the memory.
bool StridesHoldRows(int32_t format, int32_t width, const LImageStrides& strides);

// Strides with the planes the format does not have set to 0.
LImageStrides StridesOfFormat(int32_t format, LImageStrides strides);

// Products and sums of sizes that stick at the largest value instead of
// wrapping, so that an absurd size is refused rather than under-allocated.
uint64_t SaturatingMul(uint64_t a, uint64_t b);
uint64_t SaturatingAdd(uint64_t a, uint64_t b);
