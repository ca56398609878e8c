// The per-format settings of image saves, with the defaults every default
// save uses; callers change single fields of a default-built record.
#pragma once

#include <cstdint>

struct LJpegSaveOptions {
  int32_t quality = 100;
};
struct LJpegXrSaveOptions {
  int32_t compression = 1;  // 0 lossless
  int32_t quality = 90;
};
struct LJpeg2000SaveOptions {
  int32_t mode = 1;
  int32_t quality = 90;
};
struct LBmpSaveOptions {
  int32_t depth = 1;  // 0 24-bit with 5-6-5 precision, 1 24-bit, 2 32-bit with alpha
  uint32_t background = 0xFFFFFFFF;  // red bits 16-23, green 8-15, blue 0-7
};
struct LPngSaveOptions {
  int32_t colourCount = 0;  // 0 true colour
  uint8_t keepAlpha = 1;
  int32_t background = -1;  // -1 drops alpha without blending
};
struct LReservedSaveOptions {
  uint8_t flag = 1;
  LPngSaveOptions png;
};
struct LPnmSaveOptions {
  int32_t kind = 5;  // 0-5 for "P1"-"P6"
  int32_t threshold = 32;
};
struct LWebpSaveOptions {
  int32_t lossless = 0;
  int32_t quality = 90;
};
struct LPgfSaveOptions {
  int32_t mode = 0;
  int32_t quality = 1;
};
struct LHeifSaveOptions {
  int32_t lossless = 0;
  int32_t quality = 90;
};

struct LImageSaveOptions {
  LJpegSaveOptions jpeg;
  LJpegXrSaveOptions jpegXr;
  LJpeg2000SaveOptions jpeg2000;
  LBmpSaveOptions bmp;
  LPngSaveOptions png;
  LReservedSaveOptions reserved;
  LPnmSaveOptions pnm;
  LWebpSaveOptions webp;
  LPgfSaveOptions pgf;
  LHeifSaveOptions heif;
};
