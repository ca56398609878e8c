// The per-format kernels of MaskWipeBlend (declared in WipeMasks.h).
#include "effects/FrameBlendKernels.h"
#include "frame/ImageBuffer.h"
#include "transitions/FrameRows.h"
#include "transitions/WipeMasks.h"

namespace {

// Channels of a 16-bit pixel widened to 8 bits by repeating their top bits.
struct LWide {
  // In the order blue, green, red, alpha. The alpha stays a single bit, 0 or 1, and is 0 for
  // RGB565.
  uint32_t c[4];
};

LWide Widen(int32_t format, uint16_t w) {
  // Repeating the top three bits maps 0 to 0 and 31 to 255; 16 becomes 128 + 4 = 132.
  auto five = [](uint32_t v) { return (v << 3) | (v >> 2); };
  if (format == kPixelRgb565) {
    uint32_t g = (w >> 5) & 63;
    return {{five(w & 31), (g << 2) | (g >> 4), five((w >> 11) & 31), 0}};
  }
  return {{five(w & 31), five((w >> 5) & 31), five((w >> 10) & 31), (w >> 15) & 1u}};
}

// Dropping the low bits undoes Widen exactly: 132 >> 3 is 16 again, so a colour that is equal in
// both clips passes through a blend unchanged.
uint16_t Narrow(int32_t format, const uint32_t* c) {
  if (format == kPixelRgb565) return static_cast<uint16_t>((c[0] >> 3) | ((c[1] >> 2) << 5) | ((c[2] >> 3) << 11));
  uint32_t w = (c[0] >> 3) | ((c[1] >> 3) << 5) | ((c[2] >> 3) << 10);
  if (format == kPixelArgb1555) w |= (c[3] & 1) << 15;
  return static_cast<uint16_t>(w);
}

// Mask values at or above high show A, those at or below low show B, and those between are mixed
// in proportion: with low 100 and high 200, a value of 150 gives half of each. When low equals
// high no value lies between, so the division by a zero span is never reached, and a value equal
// to both shows A.
template <int Bytes>
void BlendBytes(uint8_t* d, const uint8_t* a, const uint8_t* b, const uint32_t* m, int32_t w, uint32_t low,
                uint32_t high) {
  const double span = static_cast<double>(high) - static_cast<double>(low);
  for (int32_t x = 0; x < w; ++x, d += Bytes, a += Bytes, b += Bytes) {
    const uint32_t v = m[x] & kMaskValueMax;
    if (v >= high) {
      for (int c = 0; c < Bytes; ++c) d[c] = a[c];
    } else if (v <= low) {
      for (int c = 0; c < Bytes; ++c) d[c] = b[c];
    } else {
      const double t = (static_cast<double>(v) - low) / span, u = 1.0 - t;
      for (int c = 0; c < Bytes; ++c) d[c] = static_cast<uint8_t>(a[c] * t + b[c] * u + 0.5);
    }
  }
}

void Blend16(int32_t format, uint8_t* d8, const uint8_t* a8, const uint8_t* b8, const uint32_t* m, int32_t w,
             uint32_t low, uint32_t high) {
  auto* d = reinterpret_cast<uint16_t*>(d8);
  auto* a = reinterpret_cast<const uint16_t*>(a8);
  auto* b = reinterpret_cast<const uint16_t*>(b8);
  const double span = static_cast<double>(high) - static_cast<double>(low);
  for (int32_t x = 0; x < w; ++x) {
    const uint32_t v = m[x] & kMaskValueMax;
    if (v >= high) {
      d[x] = a[x];
    } else if (v <= low) {
      d[x] = b[x];
    } else {
      const double t = (static_cast<double>(v) - low) / span, u = 1.0 - t;
      LWide wa = Widen(format, a[x]), wb = Widen(format, b[x]);
      uint32_t c[4];
      // The alpha bit goes through the same rounding, so it follows the clip with the greater
      // share; at exactly one half it is set when either clip has it.
      for (int i = 0; i < 4; ++i) c[i] = static_cast<uint32_t>(wa.c[i] * t + wb.c[i] * u + 0.5);
      d[x] = Narrow(format, c);
    }
  }
}

}  // namespace

bool MaskWipeBlend(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, const LImageBuffer& mask,
                   uint32_t low, uint32_t high) {
  // The range test relies on the numeric order of the pixel formats, and what the switch below
  // does not name is handled as 16-bit pixels.
  if (!SameFrameShape(a, b) || a.format < kPixelBgra32 || a.format > kPixelRgba32) return false;
  // The mask must cover the frame; a mask of another size is never read.
  if (!mask.IsValid() || mask.format != kPixelBgra32 || mask.width != a.width || mask.height != a.height) {
    return false;
  }
  if (!PrepareKernelDestination(out, a)) return false;
  LConstRows ra(a), rb(b), rm(mask);
  LRows rd(out);
  if (!ra || !rb || !rm || !rd) return false;
  for (int32_t y = 0; y < a.height; ++y) {
    // Each mask pixel is read as one 32-bit word, from which the kernels keep only the bits of
    // kMaskValueMax.
    auto* m = reinterpret_cast<const uint32_t*>(rm.Row(y));
    switch (a.format) {
      case kPixelBgra32:
      case kPixelRgba32:
        BlendBytes<4>(rd.Row(y), ra.Row(y), rb.Row(y), m, a.width, low, high);
        break;
      case kPixelBgr24:
        BlendBytes<3>(rd.Row(y), ra.Row(y), rb.Row(y), m, a.width, low, high);
        break;
      default:
        Blend16(a.format, rd.Row(y), ra.Row(y), rb.Row(y), m, a.width, low, high);
        break;
    }
  }
  return true;
}
