// The conversion-table entries from YUY2, I420 limited and I420 full to
// packed RGB: BT.601 in steps of 1/1024 clamped through YuvClampTable, and
// the centred I420-to-BGRA32/BGRX32 entries in steps of 1/32 over SIMD blocks.
#pragma once

#include <array>
#include <cstdint>

#include "frame/PixelConversionTable.h"

// Entry k + 1024 is k clamped to 0..255, for k from -1024 to 1279. Built at
// compile time, so every thread may read it from its first conversion on.
inline constexpr std::array<uint8_t, 2304> YuvClampTable = [] {
  std::array<uint8_t, 2304> t{};
  for (int i = 0; i < 2304; ++i) t[i] = static_cast<uint8_t>(i < 1024 ? 0 : i >= 1280 ? 255 : i - 1024);
  return t;
}();

// Members per destination D: BGR24, RGB565, ARGB1555 and RGB555 in all
// three families, BGRA32 for YUY2 and RGBX32 for I420 limited. Each refuses, writing nothing, unequal
// sizes, a source that is not YUY2 (resp. I420), a destination code other
// than D, and planes without memory or with rows their strides cannot hold.
template <LPixelFormat D>
bool ConvertYuy2ToRgb(LImageBuffer& destination, const LImageBuffer& source);
template <LPixelFormat D>
bool ConvertI420LimitedToRgb(LImageBuffer& destination, const LImageBuffer& source);
template <LPixelFormat D>
bool ConvertI420FullToRgb(LImageBuffer& destination, const LImageBuffer& source);

// Centred placement: the picture's top-left pixel goes to ((dw - sw) / 2,
// (dh - sh) / 2) of a destination at least as large, nothing else is
// touched; false, writing nothing, for a smaller destination. Sources: 11
// for the limited entries, 12 for the full one; destinations 0 or 8 (the
// full entry: 0). BGRA32 pixels get alpha 255; the BGRX32 entry writes 255
// into the fourth byte of whole 8-pixel blocks and leaves it elsewhere.
bool ConvertI420LimitedToBgra32(LImageBuffer& destination, const LImageBuffer& source);
bool ConvertI420LimitedToBgrx32(LImageBuffer& destination, const LImageBuffer& source);
bool ConvertI420FullToBgra32(LImageBuffer& destination, const LImageBuffer& source);
