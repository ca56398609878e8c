// Alpha of 32-bit (BGRA32, RGBA32) and ARGB1555 images: setting, copying
// and testing alpha between images of equal size, and the BGRA32-to-RGB565
// row packer. Flattening onto black is FlattenAlphaOntoBlack
// (frame/RotateCropFilter.h).
#pragma once

#include <cstdint>

struct LImageBuffer;

// Transfers between images of equal size (the shorter row span bounds
// each walk).
void SetAlphaBit16(LImageBuffer& image, uint8_t alpha);
void CopyAlpha32(LImageBuffer& image, const LImageBuffer& source);
void AlphaFromBit16(LImageBuffer& image, const LImageBuffer& source);
void AlphaBitFrom32(LImageBuffer& image, const LImageBuffer& source);
void CopyAlphaBit16(LImageBuffer& image, const LImageBuffer& source);
// True when every pixel shares the alpha (bit 15, or byte 3); out is the
// first pixel's (255 or 0 for 16-bit). True at once without readable rows.
bool IsAlphaBitUniform(const LImageBuffer& image, uint8_t* alpha);
bool IsAlpha32Uniform(const LImageBuffer& image, uint8_t* alpha);

// n BGRA32 pixels to RGB565: the top 5 bits of red, 6 of green, 5 of blue.
void PackBgraRowToRgb565(uint16_t* destination, const uint32_t* source, uint64_t n);

// The alpha operations over whole buffers: only formats 0, 3 and 5 change.
void SetImageAlpha(LImageBuffer& image, uint8_t alpha);
// Between formats 0, 3, 5 of equal size; pairs with format 7 do nothing.
void CopyImageAlphaFrom(LImageBuffer& image, const LImageBuffer& source);
// True when every pixel has the same alpha, given in alpha; formats without
// alpha and invalid buffers answer true with 255.
bool GetUniformAlpha(const LImageBuffer& image, uint8_t* alpha);

// Over 4-byte pixels with a row pitch: false only for missing pixels.
bool IsAlphaUniform32(const uint8_t* pixels, int32_t width, int32_t height, int64_t pitch, uint8_t alpha,
                      uint8_t* uniform);
bool FillAlpha32(uint8_t* pixels, int32_t width, int32_t height, int64_t pitch, uint8_t alpha);
