/*
 * Paints the particles a simulation left in the system onto a frame. For one particle, Place gives
 * the position and rejects what lies outside the frame, then scale, angle, opacity and colour are
 * read at the same time value. A white, opaque particle is drawn straight from the system's
 * sprite, while another goes through TintSprite into a temporary copy. Particles can share a
 * sprite because the stored one is not modified.
 */
#include "effects/particles/ParticleSprites.h"

#include <cmath>

#include "effects/particles/ParticleSystem.h"
#include "frame/ImageGraphics.h"

// Multiplies the channels as value x tint / 255, rounding down: 200 under a tint of 128 becomes
// 100, and a tint of 255 changes nothing. When the copy fails it returns early, and the caller
// tests the destination for validity.
void TintSprite(LImageBuffer& destination, const LImageBuffer& sprite, uint32_t colour, float opacity) {
  destination.Reset();
  if (!destination.CopyFrom(sprite) || !destination.GetBits()) return;
  const uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  // Opacity is expected in 0..1, as only the low byte is kept; 0.5 gives 127.
  const uint32_t k = static_cast<uint8_t>(static_cast<int32_t>(opacity * 255.0f));
  const bool bgra = destination.format == kPixelBgra32;
  if (!bgra && destination.format != kPixelRgba32) return;
  uint8_t* bits = destination.GetBits();
  for (int32_t y = 0; y < destination.height; ++y) {
    uint8_t* p = bits + y * destination.stride0;
    for (int32_t x = 0; x < destination.width; ++x, p += 4) {
      if (bgra) {
        p[0] = static_cast<uint8_t>(p[0] * blue / 255);
        p[1] = static_cast<uint8_t>(p[1] * green / 255);
        p[2] = static_cast<uint8_t>(p[2] * red / 255);
        p[3] = static_cast<uint8_t>(p[3] * k / 255);
      } else {
        p[0] = static_cast<uint8_t>(p[0] * red / 255);
        p[1] = static_cast<uint8_t>(p[1] * green / 255);
        p[2] = static_cast<uint8_t>(p[2] * blue / 255);
      }
    }
  }
}

void DrawParticleSprites(LImageBuffer& frame, LParticleSystem& system, int64_t time) {
  if (system.particles.empty()) return;
  LImageGraphics painter(frame);
  painter.Open();
  LDrawingSurface* surface = painter.Surface();
  if (!surface) return;
  const LFrameRect rect{0, 0, frame.width, frame.height};
  surface->SetInterpolation(kSurfaceQualityBilinear);
  for (const auto& particle : system.particles) {
    int32_t x = 0, y = 0;
    if (!particle->Place(time, rect, &x, &y)) continue;
    const float s = particle->GetScale(time);
    // Transforms accumulate, so the previous particle's must be cleared first. Moving to (x, y)
    // and back around the turn and scale makes that point the pivot instead of the frame's corner.
    surface->ResetTransform();
    surface->TranslateTransform(x, y);
    surface->RotateTransform(particle->GetAngle(time));
    surface->ScaleTransform(s, s);
    surface->TranslateTransform(-x, -y);
    const float a = particle->GetOpacity(time);
    const uint32_t c = particle->GetColor(time);
    const LImageBuffer& sprite = system.SpriteFor(*particle);
    if (!LParticleSystem::SpriteUsable(sprite)) break;
    const double left = x - (sprite.width >> 1), top = y - (sprite.height >> 1);
    LImageBuffer tinted, scratch;
    const LImageBuffer* drawn = &sprite;
    double imageOpacity = 1.0;
    if (c != 0x00FFFFFF || std::fabs(a - 1.0f) > 0x1p-23f) {
      TintSprite(tinted, sprite, c, a);
      if (!tinted.IsValid()) continue;
      drawn = &tinted;
      // A BGRA32 copy already carries the opacity in its alpha, and passing it here too would fade
      // the particle twice.
      if (tinted.format != kPixelBgra32) imageOpacity = a;
    }
    LSurfaceImage image;
    if (!DescribeForSurface(*drawn, scratch, image)) continue;
    surface->DrawImage(image, 0, 0, drawn->width, drawn->height, left, top, drawn->width, drawn->height,
                       imageOpacity);
  }
}
