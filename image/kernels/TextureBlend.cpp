/*
 * Screens a texture onto a frame of equal size through a temporary BGR24 copy, whose three bytes
 * line up with the frame's B, G and R. The checks and the conversion come before the first write,
 * so a failure leaves the frame's pixels alone.
 */
#include "image/kernels/TextureBlend.h"

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

int32_t ApplyTextureScreenBlend(const LImageBuffer& texture, uint8_t strength, LImageBuffer& frame) {
  if (!texture.IsValid() || !frame.IsValid() || frame.format != kPixelBgra32) return 2;
  if (texture.width != frame.width || texture.height != frame.height) return 2;
  LImageBuffer bgr;
  bgr.Allocate(LImageFormat(kPixelBgr24, texture.width, texture.height));
  if (!bgr.IsValid() || !bgr.ConvertFrom(texture)) return 2;
  uint8_t* bits = frame.GetBits();
  const uint8_t* tbits = bgr.GetBits();
  if (!bits || !tbits) return 2;
  const uint32_t a = strength;
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    const uint8_t* t = tbits + static_cast<uint64_t>(y) * bgr.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4, t += 3) {
      if (q[3] == 0) continue;
      for (int c = 0; c < 3; ++c) {
        const uint32_t f = q[c];
        // For f = 100 and t = 200, 55 * 155 >> 8 is 33, so s = 222; strength 128 then mixes to
        // 161.
        const uint32_t s = 255 - (((255 - t[c]) * (255 - f)) >> 8);
        q[c] = static_cast<uint8_t>(((f * (255 - a) + s * a + 1) * 257) >> 16);
      }
      q[3] = 255;
    }
  }
  return 0;
}
