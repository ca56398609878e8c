// The device-independent bitmap headers that describe an image buffer to
// bitmap consumers (window painting, the bitmap bridge of the controls):
// our own little-endian layouts of the 40-byte info header and the 108-byte
// version 4 header, and the routine that builds an info header.
#pragma once

#include <cstdint>

#include "base/formats/RiffFormats.h"
#include "frame/ImageFormat.h"

// The info header is the one the RIFF files use (base/formats/RiffFormats.h).
static_assert(sizeof(LBitmapInfoHeader) == 40);

struct LBitmapV4Header {
  uint32_t size;  // 108
  int32_t width;
  int32_t height;
  uint16_t planes;
  uint16_t bitCount;
  uint32_t compression;
  uint32_t sizeImage;
  int32_t xPelsPerMeter;
  int32_t yPelsPerMeter;
  uint32_t colorsUsed;
  uint32_t colorsImportant;
  uint32_t redMask;
  uint32_t greenMask;
  uint32_t blueMask;
  uint32_t alphaMask;
  uint32_t colorSpaceType;
  int32_t endpoints[9];
  uint32_t gammaRed;
  uint32_t gammaGreen;
  uint32_t gammaBlue;
};
static_assert(sizeof(LBitmapV4Header) == 108);

inline constexpr uint32_t kBitmapPlain = 0;
inline constexpr uint32_t kBitmapBitFields = 3;

// A new block (CheckedFree it) holding the info header of the format's
// packed layout followed by three colour masks (RGB565, ARGB1555: 52 bytes)
// or one empty palette slot (44 bytes); null for formats outside 0..9 or
// when no memory is left. The rows are described top-down.
LBitmapInfoHeader* CreateBitmapInfoHeader(const LImageFormat& format);
