// The centred overlays of LImageBuffer: an overlay drawn over the middle of
// a picture, and the cross-fade of two same-size pictures into its middle,
// for BGRA32 and BGR24 pictures. GPU stores are brought into CPU memory by
// GetBits; the kernels are those of ImageBlend.h.
#include "frame/ImageBlend.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

// Both cross-fades share these checks: two valid pictures of one format and size, neither larger
// than the destination, so the centring offsets cannot go negative. A NaN t fails the range test
// as well.
bool FadeArgumentsFit(const LImageBuffer& self, const LImageBuffer& a, const LImageBuffer& b, float t, int32_t format) {
  if (a.format != format || b.format != format || !a.IsValid() || !b.IsValid()) return false;
  if (a.width != b.width || a.height != b.height) return false;
  if (self.width < a.width || self.height < a.height) return false;
  return t >= 0.0f && t <= 1.0f;
}

}  // namespace

void LImageBuffer::DrawCentered(const LImageBuffer& overlay) {
  if (format != kPixelBgra32 || overlay.format != kPixelBgra32 || !IsValid() || !overlay.IsValid()) return;
  // The size test must come before the unsigned casts below, where a negative difference would
  // turn into a huge offset.
  if (overlay.width > width || overlay.height > height || &overlay == this) return;
  const uint8_t* s = ImagePlane(overlay, 0);
  uint8_t* d = GetBits();
  if (!s || !d) return;
  // Halving rounds down, so an odd margin leaves its extra pixel at the right or bottom: an
  // overlay 50 wide on a picture 101 wide starts at column 25 and leaves 26 columns after it.
  BlendImageOver(d, s, uint64_t(overlay.width), uint64_t(overlay.height), stride0, overlay.stride0,
                 uint32_t(width - overlay.width) >> 1, uint32_t(height - overlay.height) >> 1);
}

void LImageBuffer::DrawCenteredBgr24(const LImageBuffer& overlay) {
  // The overlay stays BGRA32 because it must bring its own alpha. The two formats differ, so a
  // picture can never pass as its own overlay and no identity test is needed.
  if (format != kPixelBgr24 || overlay.format != kPixelBgra32 || !IsValid() || !overlay.IsValid()) return;
  if (overlay.width > width || overlay.height > height) return;
  const uint8_t* s = ImagePlane(overlay, 0);
  uint8_t* d = GetBits();
  if (!s || !d) return;
  BlendBgraOverBgr24(d, s, uint32_t(overlay.width), uint32_t(overlay.height), stride0, overlay.stride0,
                     uint32_t(width - overlay.width) >> 1, uint32_t(height - overlay.height) >> 1);
}

void LImageBuffer::CrossfadeCentered(const LImageBuffer& a, const LImageBuffer& b, float t) {
  if (format != kPixelBgra32 || &a == this || &b == this) return;
  if (!FadeArgumentsFit(*this, a, b, t, kPixelBgra32)) return;
  // A destination may arrive with only its format and size set. Its memory is made here, after the
  // arguments have passed, so a refused call allocates nothing.
  if (!store) {
    Allocate(Format());
    if (!IsValid()) return;
    if (width - a.width > 1 || height - a.height > 1) Clear();
  }
  if (!IsValid()) return;
  const uint8_t* pa = ImagePlane(a, 0);
  const uint8_t* pb = ImagePlane(b, 0);
  uint8_t* d = GetBits();
  if (!pa || !pb || !d) return;
  CrossfadeBgraRows(d, pa, pb, uint32_t(a.width), uint32_t(a.height), stride0, a.stride0, b.stride0,
                    uint32_t(width - a.width) >> 1, uint32_t(height - a.height) >> 1, t);
}

void LImageBuffer::CrossfadeCenteredBgr24(const LImageBuffer& a, const LImageBuffer& b, float t) {
  // Unlike the BGRA32 version, this one needs a destination that is already valid and never
  // allocates one.
  if (format != kPixelBgr24 || !IsValid() || &a == this || &b == this) return;
  if (!FadeArgumentsFit(*this, a, b, t, kPixelBgr24)) return;
  const uint8_t* pa = ImagePlane(a, 0);
  const uint8_t* pb = ImagePlane(b, 0);
  uint8_t* d = GetBits();
  if (!pa || !pb || !d) return;
  CrossfadeBgr24Rows(d, pa, pb, uint32_t(a.width), uint32_t(a.height), stride0, a.stride0, b.stride0,
                     uint32_t(width - a.width) >> 1, uint32_t(height - a.height) >> 1, t);
}
