// Inside the GDI layer: whole-image passes over 32-bit B, G, R, A rows that
// drawing an image needs, written for speed (SSE2 where the machine has it).
#pragma once

#include <cstdint>

// True when every pixel's alpha is 255.
bool GdiRowsOpaque(const uint8_t* pixels, int32_t width, int32_t height, int64_t stride);
// Straight alpha to premultiplied, rounded: c * a / 255.
void GdiPremultiplyRows(const uint8_t* in, int64_t inStride, uint8_t* out, int64_t outStride, int32_t width,
                        int32_t height);
