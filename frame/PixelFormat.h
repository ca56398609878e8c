// The pixel-format codes every image carries, and the small questions asked
// about them (planar or packed, alpha or not, which GPU texture format).
#pragma once

#include <cstdint>

using LPixelFormat = int32_t;

inline constexpr LPixelFormat kPixelNone = -1;
inline constexpr LPixelFormat kPixelBgra32 = 0;
inline constexpr LPixelFormat kPixelBgr24 = 1;
inline constexpr LPixelFormat kPixelRgb565 = 2;
inline constexpr LPixelFormat kPixelArgb1555 = 3;
inline constexpr LPixelFormat kPixelRgb555 = 4;
inline constexpr LPixelFormat kPixelRgba32 = 5;
inline constexpr LPixelFormat kPixelRgb24 = 6;
inline constexpr LPixelFormat kPixelOpaque32 = 7;  // four bytes with alpha, channels never interpreted
inline constexpr LPixelFormat kPixelBgrx32 = 8;
inline constexpr LPixelFormat kPixelRgbx32 = 9;
inline constexpr LPixelFormat kPixelYuy2 = 10;
inline constexpr LPixelFormat kPixelI420 = 11;      // BT.601 limited range
inline constexpr LPixelFormat kPixelI420Full = 12;  // BT.601 full range
inline constexpr LPixelFormat kPixelNv12 = 13;
inline constexpr LPixelFormat kPixelIndexed4 = 14;
inline constexpr LPixelFormat kPixelIndexed8 = 15;

// DXGI texture formats of the three pixel formats that can live on the GPU.
inline constexpr uint32_t kDxgiFormatB8G8R8A8 = 87;
inline constexpr uint32_t kDxgiFormatB8G8R8X8 = 88;
inline constexpr uint32_t kDxgiFormatNv12 = 103;

inline bool IsPlanarPixelFormat(LPixelFormat f) { return f >= kPixelI420 && f <= kPixelNv12; }
inline bool IsI420PixelFormat(LPixelFormat f) { return f == kPixelI420 || f == kPixelI420Full; }
inline bool PixelFormatHasAlpha(LPixelFormat f) {
  return f == kPixelBgra32 || f == kPixelArgb1555 || f == kPixelRgba32 || f == kPixelOpaque32;
}

// The texture format of a pixel format, or 0 when it cannot be a texture.
inline uint32_t GpuTextureFormatOf(LPixelFormat f) {
  return f == kPixelBgra32 ? kDxgiFormatB8G8R8A8
         : f == kPixelBgrx32 ? kDxgiFormatB8G8R8X8
         : f == kPixelNv12   ? kDxgiFormatNv12
                             : 0;
}
