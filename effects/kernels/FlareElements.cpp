/*
 * Renders a lens flare in two stages that meet in LFlareElements. UpdateFlareSprites repaints the
 * sprites whose looks depend on a changed input and stores the inputs in last; ComposeLensFlare
 * reads its settings from last, scales the sprites with Place and blends them over the frame. Init
 * has to run first, since it allocates the sprites. Random positions restart from the stored seeds
 * on every call, so an unchanged flare does not flicker between frames.
 */
#include "effects/kernels/FlareElements.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/threads/ProgressSink.h"
#include "effects/kernels/ThreadRandom.h"
#include "frame/ImageScaling.h"
#include "frame/PixelFormat.h"

namespace {

constexpr double kTiny = std::numeric_limits<double>::epsilon();
constexpr int32_t kLargestSprite = 16384;

bool Changed(float a, float b) { return std::abs(static_cast<double>(a) - b) > kTiny; }

bool UsableSprite(LImageBuffer& s) {
  return s.IsValid() && s.format == kPixelBgra32 && s.width > 0 && s.height > 0 && s.GetBits();
}

// Colour is written even where alpha is 0, so interpolating between neighbouring pixels when a
// sprite is scaled varies alpha and not the tint.
template <typename AlphaOf>
void Paint(LImageBuffer& sprite, uint32_t colour, AlphaOf alphaOf) {
  if (!UsableSprite(sprite)) return;
  uint8_t* bits = sprite.GetBits();
  for (int32_t r = 0; r < sprite.height; ++r) {
    uint8_t* q = bits + static_cast<uint64_t>(r) * sprite.stride0;
    for (int32_t c = 0; c < sprite.width; ++c, q += 4) {
      q[0] = static_cast<uint8_t>(colour >> 16), q[1] = static_cast<uint8_t>(colour >> 8);
      q[2] = static_cast<uint8_t>(colour);
      q[3] = static_cast<uint8_t>(std::clamp(alphaOf(c, r), 0.0, 255.0));
    }
  }
}

double Jitter(uint32_t r) { return (static_cast<int32_t>(r % 32767) - 16383) * 6.103888e-5; }
double Unit(uint32_t r) { return (r % 32767) * 3.051851e-5; }

LXorshiftState Seeded(const uint32_t s[4]) {
  LXorshiftState g{s[0], s[1], s[2], s[3]};
  // An xorshift generator whose state is all zero returns zero forever, so one word has to be set.
  if (!g.x && !g.y && !g.z && !g.w) g.x = 1;
  return g;
}

// sprite scaled to n x n, composited over the frame centred on (cx, cy).
void Place(LImageBuffer& frame, LImageBuffer& sprite, int64_t n, int64_t cx, int64_t cy) {
  if (n < 1 || n > kLargestSprite || !UsableSprite(sprite)) return;
  const int64_t left = cx - n / 2, top = cy - n / 2;
  if (left >= frame.width || top >= frame.height || left + n <= 0 || top + n <= 0) return;
  LImageBuffer scaled;
  scaled.Allocate(LImageFormat(kPixelBgra32, static_cast<int32_t>(n), static_cast<int32_t>(n)));
  if (!scaled.IsValid()) return;
  ScaleImageSmooth(scaled, sprite);
  const uint8_t* s = scaled.GetBits();
  uint8_t* d = frame.GetBits();
  for (int64_t y = std::max<int64_t>(0, top); y < std::min<int64_t>(frame.height, top + n); ++y)
    for (int64_t x = std::max<int64_t>(0, left); x < std::min<int64_t>(frame.width, left + n); ++x) {
      const uint8_t* sp = s + (y - top) * scaled.stride0 + (x - left) * 4;
      uint8_t* dp = d + y * frame.stride0 + x * 4;
      const int32_t a = sp[3];
      if (a == 0) continue;
      for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>((sp[c] * a + dp[c] * (255 - a) + 127) / 255);
      dp[3] = static_cast<uint8_t>(a + (dp[3] * (255 - a) + 127) / 255);
    }
}

void DrawFlareRing(LImageBuffer& ring, double lx, double ly, uint32_t colour) {
  const double a = std::atan2(ly - (1 - ly), lx - (1 - lx)) * 57.29578;
  // A light at the centre gives the full 360 degrees, one in a corner (0.707 away) about 105.
  const double w = (1 - std::sqrt((lx - 0.5) * (lx - 0.5) + (ly - 0.5) * (ly - 0.5))) * 360;
  DrawRingArc(ring, a, w, colour);
}

}  // namespace

void LFlareElements::Init(const uint32_t seedWords[4], int32_t spriteSize) {
  last = LFlareInputs();
  for (bool& d : drawn) d = false;
  for (int i = 0; i < 4; ++i) seeds[i] = seedWords[i];
  const int32_t S = std::clamp(spriteSize, 1, kLargestSprite);
  const int32_t small = S >= 64 ? S / 32 : 1;
  star.Allocate(LImageFormat(kPixelBgra32, S, S));
  disc.Allocate(LImageFormat(kPixelBgra32, small, small));
  ring.Allocate(LImageFormat(kPixelBgra32, S, S));
  hexagon.Allocate(LImageFormat(kPixelBgra32, S, S));
}

void UpdateFlareSprites(LFlareElements& f, const LFlareInputs& in) {
  const LFlareInputs old = f.last;
  const bool colour = in.colour != old.colour;
  // While an element is off its sprite is left alone, yet last still follows its opacity. If the
  // opacity moves from 0.5 to 0.8 in that time, only the !old.star test brings the repaint when
  // the star returns.
  if (in.star && (!f.drawn[0] || colour || Changed(in.starOpacity, old.starOpacity) || !old.star)) {
    DrawStarSprite(f.star, in.starOpacity, in.colour);
    f.drawn[0] = true;
  }
  if (in.discs && (!f.drawn[1] || colour || Changed(in.discOpacity, old.discOpacity) || !old.discs)) {
    DrawSoftDisc(f.disc, 0.85, in.discOpacity, in.colour);
    f.drawn[1] = true;
  }
  if (in.hexagons && (!f.drawn[2] || colour || Changed(in.hexagonOpacity, old.hexagonOpacity) || !old.hexagons)) {
    DrawHexagonSprite(f.hexagon, in.hexagonOpacity, in.colour);
    f.drawn[2] = true;
  }
  // The arc's direction and width are painted into the sprite, so moving the light repaints it.
  // Sizes, counts and spread act only in ComposeLensFlare and need no repaint.
  if (in.rings &&
      (!f.drawn[3] || colour || Changed(in.lightX, old.lightX) || Changed(in.lightY, old.lightY) || !old.rings)) {
    DrawFlareRing(f.ring, in.lightX, in.lightY, in.colour);
    f.drawn[3] = true;
  }
  f.last = in;
}

int32_t ComposeLensFlare(LFlareElements& f, LProgressSink& sink, LImageBuffer& frame) {
  if (!UsableSprite(frame)) return 2;
  if (sink.IsCancelled()) return 1;
  if (f.star.width != f.star.height || f.disc.width != f.disc.height) return 2;
  const LFlareInputs& in = f.last;
  const double W = frame.width, H = frame.height, M = std::min(W, H);
  const double lx = W * in.lightX, ly = H * in.lightY, px = W - lx, py = H - ly;
  // Clamped before the cast, as converting a double outside the int64 range is undefined; Place
  // then drops a result above kLargestSprite.
  auto size = [](double v, int64_t least) {
    return std::isfinite(v) ? std::max<int64_t>(least, static_cast<int64_t>(std::clamp(v, -1e9, 1e9))) : least;
  };
  if (in.star && in.starSize > 0)
    Place(frame, f.star, size(M * in.starSize, 1), static_cast<int64_t>(lx), static_cast<int64_t>(ly));
  if (in.discs && in.discSize > 0) {
    const int64_t n = size(M * in.discSize * 0.01, 2);
    LXorshiftState g = Seeded(f.seeds);
    const int64_t count = static_cast<int64_t>(std::clamp<double>(in.discCount, 0, 10000));
    for (int64_t k = 0; k < count; ++k) {
      // The share of the way from the light to its mirrored point: k = 0 lands near 1, and with 10
      // discs the last lands near 0.1, each moved by up to 0.1.
      const double K = 0.1 * Jitter(g.Next()) + (1 - static_cast<double>(k) / count);
      Place(frame, f.disc, n, static_cast<int64_t>(lx + K * in.spread * (px - lx)),
            static_cast<int64_t>(ly + K * in.spread * (py - ly)));
    }
  }
  // Rings and hexagons share this generator, so drawing rings moves the hexagons on by three
  // numbers; the discs use their own and disturb neither.
  LXorshiftState g = Seeded(f.seeds);
  if (in.rings && in.ringSize > 0) {
    const double B = std::sqrt((lx - W / 2) * (lx - W / 2) + (ly - H / 2) * (ly - H / 2));
    for (int k = 0; k < 3 && B > 0; ++k) {
      const double F = 1 - k * 0.33333334 - 0.1 * Unit(g.Next());
      const double qx = lx + F * in.spread * (px - lx), qy = ly + F * in.spread * (py - ly);
      // Only the distance beyond the frame centre enlarges a ring. At the mirrored point reach
      // equals B and the factor is 2.5 + 0.6 = 3.1; up to the centre it stays 0.6.
      const double reach = std::max(0.0, std::sqrt((qx - lx) * (qx - lx) + (qy - ly) * (qy - ly)) - B);
      const double v = (2.5 * reach / B + 0.6) * in.ringSize * M;
      if (v < 0) continue;
      Place(frame, f.ring, size(v, 2), static_cast<int64_t>(qx), static_cast<int64_t>(qy));
    }
  }
  if (in.hexagons && in.hexagonSize > 0) {
    const int64_t count = static_cast<int64_t>(std::clamp<double>(in.hexagonCount, 0, 10000));
    for (int64_t k = 0; k < count; ++k) {
      const uint32_t r1 = g.Next(), r2 = g.Next();
      const int64_t n = size((0.2 * Jitter(r2) + 0.9) * in.hexagonSize * M, 2);
      const double D = 1 - static_cast<double>(k) / count - 0.1 * Jitter(r1);
      Place(frame, f.hexagon, n, static_cast<int64_t>(lx + D * in.spread * (px - lx)),
            static_cast<int64_t>(ly + D * in.spread * (py - ly)));
    }
  }
  return 0;
}

void DrawStarSprite(LImageBuffer& s, double a, uint32_t colour) {
  const int32_t R = std::min(s.width, s.height) / 2;
  const double f = 0.3 * R;
  Paint(s, colour, [&](int32_t c, int32_t r) {
    const int32_t dx = c - s.width / 2, dy = r - s.height / 2;
    if (R <= 0 || dx * dx + dy * dy >= R * R) return 0.0;
    const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
    // The half-pixel offset keeps len above 0 at the centre pixel.
    const double ex0 = dx + 0.5, ey0 = dy + 0.5, len = std::sqrt(ex0 * ex0 + ey0 * ey0);
    const double ex = ex0 / len, ey = ey0 / len;
    auto t = [](double v) { return v / 2 + 0.5; };
    // Depends on the direction from the centre alone, which is what makes the rays.
    const double p = std::clamp(
        (t(std::sin(21 * ey)) + t(std::sin(21 * ex)) + t(std::cos(35 * ex)) + t(std::cos(35 * ey))) / 4, 0.0, 1.0);
    // The glowing core: 0.5 at 0.3 R, gone from 0.65 R outward.
    const double q = std::clamp(0.5 - (d - f) / (R - f), 0.0, 1.0);
    return std::min(255.0, std::trunc((1 - d / R) * p * 255 * a) + std::trunc(q * 255 * a));
  });
}

void DrawSoftDisc(LImageBuffer& s, double k, double b, uint32_t colour) {
  // Full strength inside m, then linear to 0 at R: with R = 30 and k = 0.85, m is 4.5 and a pixel
  // 17.25 away gets half.
  const double cx = s.width / 2, cy = s.height / 2, R = std::min(cx, cy), m = R - R * k;
  Paint(s, colour, [&](int32_t c, int32_t r) {
    const double t = (c - cx) * (c - cx) + (r - cy) * (r - cy);
    if (t >= R * R || R - m <= 0) return 0.0;
    return std::trunc(std::clamp(1 - (std::sqrt(t) - m) / (R - m), 0.0, 1.0) * 255 * b);
  });
}

double WrapDegrees(double x) {
  if (!std::isfinite(x)) return 360;
  const double whole = std::trunc(x);
  // -90.5 gives -90 - 0.5 + 360 = 269.5, and 0 gives 360.
  double v = std::fmod(whole, 360.0) + (x - whole);
  if (v <= 0) v += 360;
  return v;
}

double ArcProximity(double x, double start, double end) {
  x = WrapDegrees(x), start = WrapDegrees(start), end = WrapDegrees(end);
  // An arc that passes 360 has start above end: from 350 to 20, an x of 5 is inside and 15 from
  // both ends.
  const bool inside = start < end ? (x > start && x < end) : (x > start || x < end);
  if (!inside) return 0;
  auto distance = [](double a, double b) { return 180 - std::abs(std::fmod(std::abs(a - b), 360.0) - 180); };
  return std::min(distance(x, start), distance(x, end));
}

void DrawRingArc(LImageBuffer& s, double a, double w, uint32_t colour) {
  if (!(w > 0)) return;
  const int32_t R = std::min(s.width / 2, s.height / 2);
  // The ring is strongest at f and reaches 0 at g and at R, since 0.075 x 13.333333 = 1.
  const double f = 0.925 * R, g = 0.85 * R;
  Paint(s, colour, [&](int32_t c, int32_t r) {
    const double dx = c - s.width / 2, dy = r - s.height / 2, q = dx * dx + dy * dy;
    if (R <= 0 || q >= static_cast<double>(R) * R || q <= g * g) return 0.0;
    // Measured from the pixel towards the centre, so the arc shows on the side opposite to
    // direction a.
    const double theta = std::atan2(s.height / 2 - r, s.width / 2 - c) * 57.29578;
    const double C = ArcProximity(theta, a - w / 2, a + w / 2);
    return std::trunc(C / 360 * (1 - std::abs((std::sqrt(q) - f) * 13.333333 / R)) * 255);
  });
}

void DrawHexagonSprite(LImageBuffer& s, double x, uint32_t colour) {
  // h is the distance from the centre to a side, l half the length of a side: 43.3 and 25 for a
  // 100-pixel sprite.
  const double h = std::min(s.width, s.height) * 0.5 * 0.8660254, l = h * 0.57735026;
  Paint(s, colour, [&](int32_t c, int32_t r) {
    double px = std::abs(c - s.width / 2.0), py = std::abs(r - s.height / 2.0);
    // Folds the plane onto the sector of one side, so a single segment serves for all six.
    const double o = std::min(0.0, -0.8660254 * px + 0.5 * py);
    px += 1.7320508 * o;
    py -= o;
    const double m = std::clamp(px, -l, l);
    double u = std::sqrt((py - h) * (py - h) + (px - m) * (px - m));
    if (py >= h) u = -u;
    // u is the depth inside the edge, so alpha ramps up over one pixel and is flat further in.
    return std::trunc(std::clamp(u, 0.0, 1.0) * x * 255);
  });
}
