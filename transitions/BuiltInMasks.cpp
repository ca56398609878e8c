#include "transitions/BuiltInMasks.h"

#include <algorithm>
#include <cmath>

#include "frame/ImageBuffer.h"
#include "transitions/FrameRows.h"
#include "transitions/TransitionRandom.h"

namespace {

// Grey 0..255 of a point given in [-1, 1] coordinates (y down).
using LGreyAt = uint8_t (*)(double x, double y);

bool DrawGrey(LImageBuffer& picture, int32_t w, int32_t h, LGreyAt grey) {
  picture.Allocate(LImageFormat(kPixelBgra32, w, h));
  LRows rows(picture);
  if (!picture.IsValid() || !rows) return false;
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* p = rows.Row(y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      uint8_t g = grey((x + 0.5) / w * 2.0 - 1.0, (y + 0.5) / h * 2.0 - 1.0);
      p[0] = p[1] = p[2] = g;
      p[3] = 255;
    }
  }
  return true;
}

// Inside the heart curve (x^2 + y^2 - 1)^3 - x^2 y^3 <= 0, y up.
bool InHeart(double x, double y) {
  double q = x * x + y * y - 1.0;
  return q * q * q - x * x * y * y * y <= 0.0;
}

// The scale at which the heart's outline passes through the point: 0 at
// the centre, growing outwards, so the picture is darkest at the centre.
uint8_t HeartGrey(double x, double y) {
  const double px = x * 1.5, py = -y * 1.5 + 0.2;
  double lo = 0.0, hi = 4.0;
  for (int i = 0; i < 24; ++i) {
    double mid = (lo + hi) / 2;
    if (mid > 0 && InHeart(px / mid, py / mid)) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return static_cast<uint8_t>(std::min(255.0, hi / 2.2 * 255.0));
}

double Smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise of a few octaves over a fixed random lattice.
uint8_t RoughGrey(double x, double y) {
  static uint8_t lattice[32][32];
  static bool made = [] {
    LLcgRandom random(561);
    for (auto& row : lattice) {
      for (auto& v : row) v = static_cast<uint8_t>(random.Next() & 0xFF);
    }
    return true;
  }();
  (void)made;
  double sum = 0, weight = 0, amplitude = 1;
  for (int octave = 0; octave < 4; ++octave) {
    const double cells = 4 << octave;
    double fx = (x + 1) / 2 * cells, fy = (y + 1) / 2 * cells;
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    double tx = Smooth(fx - ix), ty = Smooth(fy - iy);
    auto at = [&](int i, int j) { return static_cast<double>(lattice[(iy + j) & 31][(ix + i) & 31]); };
    double top = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    double bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    sum += (top + (bottom - top) * ty) * amplitude;
    weight += amplitude;
    amplitude *= 0.5;
  }
  return static_cast<uint8_t>(sum / weight);
}

// Black outer ring, white ring, black centre disc, white corners.
uint8_t TargetGrey(double x, double y) {
  double r = std::sqrt(x * x + y * y);
  if (r > 0.98) return 255;
  if (r > 0.62) return 0;
  if (r > 0.38) return 255;
  return 0;
}

// A black cloud of overlapping discs over a flat base, on white.
uint8_t CloudGrey(double x, double y) {
  static const double discs[][3] = {{-0.45, 0.15, 0.32}, {-0.1, -0.15, 0.42}, {0.3, -0.05, 0.36},
                                    {0.55, 0.2, 0.25},   {0.05, 0.25, 0.33}};
  // The picture is 16:9; measure in square units.
  const double sx = x * 16.0 / 9.0 * 0.5, sy = y * 0.5;
  for (const auto& d : discs) {
    double dx = sx - d[0] * 0.8, dy = sy - d[1] * 0.5;
    if (dx * dx + dy * dy <= d[2] * d[2] * 0.25) return 0;
  }
  return (sy >= 0.0 && sy <= 0.18 && std::fabs(sx) <= 0.5) ? 0 : 255;
}

// A drop: a disc below, narrowing to a point at the top.
uint8_t RaindropGrey(double x, double y) {
  const double cy = 0.3, r = 0.5;
  double dx = x, dy = y - cy;
  if (dx * dx + dy * dy <= r * r) return 0;
  if (y < cy && y > -0.85) {
    double halfWidth = r * (y + 0.85) / (cy + 0.85);
    if (std::fabs(x) <= halfWidth) return 0;
  }
  return 255;
}

}  // namespace

bool MakeBuiltInMask(LImageBuffer& picture, int32_t id) {
  switch (id) {
    case kBuiltInHeart: return DrawGrey(picture, 256, 256, HeartGrey);
    case kBuiltInRough: return DrawGrey(picture, 172, 172, RoughGrey);
    case kBuiltInTarget: return DrawGrey(picture, 512, 512, TargetGrey);
    case kBuiltInCloud: return DrawGrey(picture, 640, 360, CloudGrey);
    case kBuiltInRaindrop: return DrawGrey(picture, 500, 500, RaindropGrey);
    default: picture.Reset(); return false;
  }
}
