/*
 * Recolours a frame by mapping each pixel's brightness to a colour on a gradient. Build turns the
 * stops into 256 packed colours and also writes them to a 256 x 1 image; Apply reads only the
 * packed colours, so Build has to come first.
 */
#include "image/kernels/GradientTable.h"

#include <algorithm>
#include <cmath>

#include "base/threads/ProgressSink.h"
#include "frame/PixelFormat.h"

namespace {

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

uint32_t MixChannel(uint32_t a, uint32_t b, double e) {
  const double v = std::round(a * (1 - e) + b * e);  // half away from zero
  return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0));
}

}  // namespace

void LGradientTable::Build(const std::vector<LGradientMapStop>& input) {
  std::vector<LGradientMapStop> stops = input;
  for (LGradientMapStop& s : stops) {
    const float p = s.position;
    s.position = p >= 0 ? (p <= 1 ? p : 1) : 0;  // NaN reads as 0
  }
  // Stable, so stops at one position keep their given order, which decides the colours on either
  // side of a hard edge.
  std::stable_sort(stops.begin(), stops.end(),
                   [](const LGradientMapStop& a, const LGradientMapStop& b) { return a.position < b.position; });
  image.Reset();
  if (stops.empty()) {
    // Zero includes alpha, so applying an empty gradient gives transparent black.
    std::fill(std::begin(entries), std::end(entries), 0u);
    return;
  }
  // A single stop serves as both ends; the span is then 0 and its colour fills the table.
  size_t ia = 0, ib = stops.size() > 1 ? 1 : 0;
  for (int i = 0; i < 256; ++i) {
    // x ends at 255/256, just short of 1. From black at 0 to white at 1, entry 128 is 128 and
    // entry 255 is 254.
    const double x = i / 256.0;
    if (stops[ib].position < x) {
      if (ib + 1 < stops.size()) {
        ia = ib;
        ++ib;
      } else {
        // Past the last stop both ends coincide, so its colour holds to the end.
        ia = ib;
      }
    }
    const LGradientMapStop& a = stops[ia];
    const LGradientMapStop& b = stops[ib];
    const double span = double(b.position) - a.position;
    double e = span > 0 ? (x - a.position) / span : 0;
    // Entries before the first stop give a negative e, which is raised to 0 and yields that stop's
    // colour.
    e = std::clamp(e, 0.0, 1.0);
    entries[i] = 0xFF000000u | MixChannel(Channel(a.colour, 16), Channel(b.colour, 16), e) << 16 |
                 MixChannel(Channel(a.colour, 8), Channel(b.colour, 8), e) << 8 |
                 MixChannel(Channel(a.colour, 0), Channel(b.colour, 0), e);
  }
  // The packed colours are complete by now, so Apply still works if this allocation fails.
  image.Allocate(LImageFormat(kPixelBgra32, 256, 1));
  if (uint8_t* p = image.IsValid() ? image.GetBits() : nullptr) {
    for (int i = 0; i < 256; ++i) {
      p[i * 4 + 0] = uint8_t(Channel(entries[i], 0));
      p[i * 4 + 1] = uint8_t(Channel(entries[i], 8));
      p[i * 4 + 2] = uint8_t(Channel(entries[i], 16));
      p[i * 4 + 3] = 255;
    }
  }
}

int32_t LGradientTable::Apply(LProgressSink& sink, LImageBuffer& frame) const {
  if (!frame.IsValid() || frame.format != kPixelBgra32) return 2;
  uint8_t* bits = frame.GetBits();
  if (!bits) return 2;
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) {
      // The weights sum to 256, so the index cannot pass 255. The entry is fetched before the
      // pixel's bytes are overwritten.
      const uint32_t e = entries[(155u * q[1] + 76u * q[2] + 25u * q[0]) >> 8];
      q[0] = uint8_t(e);
      q[1] = uint8_t(e >> 8);
      q[2] = uint8_t(e >> 16);
      q[3] = uint8_t(e >> 24);
    }
  }
  // Asked once, after the last row, so a result of 1 still means a fully recoloured frame.
  return sink.IsCancelled() ? 1 : 0;
}
