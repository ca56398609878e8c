// Fire: short-lived flame sprites from one point, coloured by a gradient over
// their life and summed additively, a too-bright sum scaled down as a whole
// so its hue stays.
#include <algorithm>
#include <cmath>

#include "effects/particles/ParticleEffects.h"
#include "effects/particles/ParticleKinds.h"
#include "frame/ImageGraphics.h"

namespace {

// Each place, size and colour is worked out from the flame's age, so drawing changes nothing in it
// and the same time gives the same picture.
class LFlame final : public LParticle {
 public:
  bool Place(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const override {
    const double age = static_cast<double>(Age(time));
    const double p = age / static_cast<double>(life);
    // Sideways drift is cut by d as the flame ages, which pulls it back over x0. Half way through
    // life a centring of 0.9 gives d = 0.45 and leaves 55% of the drift; a centring of 2 gives d =
    // 1 there, and the flame stays at x0 from then on.
    const double d = std::min(1.0, p * centring);
    *x = static_cast<int32_t>(x0 + age * vx * (1.0 - d));
    *y = static_cast<int32_t>(y0 + age * vy);
    // Visible by the emission point, not the moved one.
    return BoxVisible(time, frame, x0, y0);
  }
  float GetScale(int64_t time) const override {
    // The flame grows with age up to scale; the floor of 0.1 keeps a newborn one from having no
    // size.
    return static_cast<float>(std::max(0.1, static_cast<double>(Age(time)) / static_cast<double>(life) * scale));
  }
  uint32_t GetColor(int64_t time) const override {
    const double p = static_cast<double>(Age(time)) / static_cast<double>(life);
    // The clamp keeps the index inside the 101 entries even for a time outside the flame's life.
    return ramp[std::clamp<long>(std::lround(p * 100.0), 0, 100)];
  }
  float GetOpacity(int64_t time) const override {
    const double p = static_cast<double>(Age(time)) / static_cast<double>(life);
    // Full strength lasts for the first quarter of life, while 1.25 - p is above 1, then falls in
    // a straight line to 0.25 of opacity at the end. The flame therefore goes out from a quarter
    // strength, not from zero.
    return static_cast<float>(std::min(1.0, 1.25 - p) * opacity);
  }
  double vx = 0, vy = 0, centring = 0;
  // Borrowed from the LFireSystem that made the flame, so that system must outlive any call to
  // GetColor.
  const uint32_t* ramp = nullptr;
};

class LFireSystem final : public LParticleSystem {
 public:
  LFireSystem(const LFireEffect& e, const LImageFormat& f, int64_t ms) : LParticleSystem(e, f, ms, 7), fire(e) {
    // The ramp is built once here, while the other settings are read through fire on each
    // Simulate; a later change of gradient needs a new system to show.
    BuildFireColorRamp(e.gradient, ramp);
  }

  bool Simulate(int64_t time) override {
    const int64_t life = Life();
    // Speeds are thousandths of the longer frame side, so the fire keeps its proportions at other
    // frame sizes. A 1920 x 1080 frame gives k = 1.92.
    const double k = std::max(width, height) * 0.001;
    return RunTimeline(time, 5, life, [&](int64_t birth, double o) {
      const double hoffset = fire.hoffset.ValueAt(o), vvelocity = fire.vvelocity.ValueAt(o);
      // Spreads the draw evenly about zero: with hoffset 0.2, a draw of 0.75 gives 0.1 and a draw
      // of 0.25 gives -0.1.
      double vx = random.Unit() * 2 * hoffset - hoffset;
      // Negative is upwards. The cap at -0.2 makes even a weak draw rise: vvelocity 0.5 with a
      // draw of 0.1 gives -0.05, which becomes -0.2.
      double vy = std::min(-random.Unit() * vvelocity, -0.2);
      const double sizeDraw = random.Unit();
      // The 7 must match the count given to the base constructor and the number of names in
      // MakeFireSystem.
      const int32_t index = random.Next() % 7;
      const float angle = static_cast<float>(random.Unit() * 360.0);
      const LImageBuffer& sprite = Sprite(0);
      if (!SpriteUsable(sprite)) return 2;
      // A flame that has already burnt out is dropped after its draws, not before them, so a birth
      // uses up the same random numbers whether or not it is still alive.
      if (time >= birth + life) return 0;
      auto p = std::make_unique<LFlame>();
      p->spriteWidth = p->spriteHeight = sprite.width;
      p->spriteIndex = index;
      p->angle = angle;
      p->life = life;
      p->birth = birth;
      p->x0 = static_cast<int32_t>(width * fire.posx.ValueAt(o));
      p->y0 = static_cast<int32_t>(height * fire.posy.ValueAt(o));
      p->scale = ChooseScale(sizeDraw, o);
      p->opacity = static_cast<float>(effect.opacity.ValueAt(o));
      p->centring = fire.cstren.ValueAt(o);
      p->vx = vx * k;
      p->vy = vy * k;
      p->ramp = ramp;
      Append(std::move(p));
      return 0;
    });
  }

  const LFireEffect& fire;
  uint32_t ramp[101] = {};
};

// Product of two bytes over 255 without a division. A factor of 255 returns the other byte
// unchanged, and 128 * 128 gives 64.
inline uint32_t Mul255(uint32_t x, uint32_t y) { return (x * y * 257 + 257) >> 16; }

// The sprite scaled by s and turned by degrees about its centre.
bool PrepareFlame(const LImageBuffer& sprite, float s, float degrees, LImageBuffer& out) {
  const LImageBuffer* source = &sprite;
  LImageBuffer scaled;
  // A scale within rounding of 1 skips the resize and works straight from the sprite.
  if (std::fabs(s - 1.0f) > 0x1p-23f) {
    const int32_t w = static_cast<int32_t>(sprite.width * s), h = static_cast<int32_t>(sprite.height * s);
    // Sizes are cut to whole pixels, so a 9 pixel sprite at scale 0.1 has none left; the caller
    // skips that flame and goes on with the next.
    if (w < 1 || h < 1) return false;
    sprite.ScaleTo(scaled, w, h, false, 1);
    if (!scaled.IsValid()) return false;
    source = &scaled;
  }
  const bool turned = std::fabs(degrees) > 0x1p-23f && std::fabs(degrees - 360.0f) > 0x1p-23f;
  // Without a turn the scaled copy is handed over by move, but the shared sprite has to be copied
  // because later flames use it again.
  if (!turned) return source == &scaled ? (out.MoveFrom(scaled), true) : out.CopyFrom(sprite);
  // The canvas keeps the unturned size, so corners that swing outside it are cut off.
  out.Allocate(LImageFormat(kPixelBgra32, source->width, source->height));
  if (!out.IsValid()) return false;
  const uint8_t clear[4] = {0, 0, 0, 0};
  out.FillColor(clear);
  LImageGraphics painter(out);
  painter.Open();
  if (!painter.Surface()) return false;
  LSurfaceImage image;
  LImageBuffer scratch;
  if (!DescribeForSurface(*source, scratch, image)) return false;
  const double cx = source->width / 2.0, cy = source->height / 2.0;
  LDrawingSurface* surface = painter.Surface();
  // Moves the centre to the origin, turns there and moves it back. The calls stand in the reverse
  // of the order in which they act on a point.
  surface->TranslateTransform(cx, cy);
  surface->RotateTransform(degrees);
  surface->TranslateTransform(-cx, -cy);
  surface->DrawImage(image, 0, 0, source->width, source->height, 0, 0, source->width, source->height, 1.0);
  return true;
}

}  // namespace

void BuildFireColorRamp(const std::vector<LFireStop>& gradient, uint32_t ramp[101]) {
  std::vector<LFireStop> stops;
  for (LFireStop stop : gradient) {
    // NaN has to go before the clamp, which would let it through, and it would then upset the
    // sorted insert below.
    if (std::isnan(stop.position)) stop.position = 0;
    stop.position = std::clamp(stop.position, 0.0f, 1.0f);
    // upper_bound puts a stop after those at the same position, so equal stops keep their given
    // order.
    auto at = std::upper_bound(stops.begin(), stops.end(), stop.position,
                               [](float p, const LFireStop& s) { return p < s.position; });
    stops.insert(at, stop);
  }
  if (stops.empty()) {
    std::fill(ramp, ramp + 101, 0u);
    return;
  }
  // b and a are the stops before and after x. With a single stop both are 0, the span is 0 and the
  // whole ramp takes that one colour.
  size_t b = 0, a = stops.size() > 1 ? 1 : 0;
  for (int32_t i = 0; i <= 100; ++i) {
    // Steps of about 1/101, so entry 100 samples 0.99 and not 1.
    const double x = i * 0.00990099;
    if (stops[a].position < x && a + 1 < stops.size()) {
      b = a;
      ++a;
    }
    const double span = stops[a].position - stops[b].position;
    double e = span > 0 ? (x - stops[b].position) / span : 0.0;
    // Holds the end colours flat before the first stop and after the last. Between stops at 0 and
    // 0.4, entry 20 has x = 0.198 and e = 0.495, so reds of 28 and 255 mix to 140.
    e = std::clamp(e, 0.0, 1.0);
    auto channel = [&](int shift) {
      const double v = ((stops[b].colour >> shift) & 0xFF) * (1 - e) + ((stops[a].colour >> shift) & 0xFF) * e;
      return static_cast<uint32_t>(std::lround(v));
    };
    // Gradient colours carry red in bits 16 to 23, but the ramp carries it in the low byte, where
    // DrawFireParticles looks for it. The alpha byte is dropped.
    ramp[i] = channel(16) | channel(8) << 8 | channel(0) << 16;
  }
}

// Flames are first summed into a clear buffer of the frame's size, and the sum is then blended
// into the frame in one pass. Summing straight into the frame would mix the background into the
// brightness limit.
void DrawFireParticles(LImageBuffer& frame, LParticleSystem& system, int64_t time) {
  if (!frame.IsValid() || frame.format != kPixelBgra32 || !frame.GetBits() || system.particles.empty()) return;
  const int32_t W = frame.width, H = frame.height;
  LImageBuffer accumulation;
  accumulation.Allocate(LImageFormat(kPixelBgra32, W, H));
  if (!accumulation.IsValid() || !accumulation.GetBits()) return;
  const uint8_t clear[4] = {0, 0, 0, 0};
  accumulation.FillColor(clear);
  // Bounding box of the pixels touched so far; the final blend visits no others.
  int32_t coverLeft = 0, coverTop = 0, coverRight = 0, coverBottom = 0;
  bool covered = false;
  const LFrameRect rect{0, 0, W, H};
  for (const auto& particle : system.particles) {
    int32_t x = 0, y = 0;
    if (!particle->Place(time, rect, &x, &y)) continue;
    const int32_t a = static_cast<int32_t>(particle->GetOpacity(time) * 255.0f + 0.5f);
    if (a <= 0) continue;
    const LImageBuffer& sprite = system.SpriteFor(*particle);
    // An unusable sprite ends the whole draw with the frame untouched, and flames already summed
    // are lost too. A flame that PrepareFlame cannot make is merely skipped.
    if (!LParticleSystem::SpriteUsable(sprite) || sprite.format != kPixelBgra32) return;
    LImageBuffer flame;
    if (!PrepareFlame(sprite, particle->GetScale(time), particle->GetAngle(time), flame) || !flame.GetBits())
      continue;
    const int32_t left = x - flame.width / 2, top = y - flame.height / 2;
    // x and y are the flame's centre. Clipping to the frame here keeps both row pointers below
    // inside their buffers.
    const int32_t x1 = std::max(0, left), y1 = std::max(0, top);
    const int32_t x2 = std::min(W, left + flame.width), y2 = std::min(H, top + flame.height);
    if (x1 >= x2 || y1 >= y2) continue;
    if (!covered) {
      coverLeft = x1, coverTop = y1, coverRight = x2, coverBottom = y2;
      covered = true;
    } else {
      coverLeft = std::min(coverLeft, x1), coverTop = std::min(coverTop, y1);
      coverRight = std::max(coverRight, x2), coverBottom = std::max(coverBottom, y2);
    }
    const uint32_t c = particle->GetColor(time);
    // White would multiply by 255 and divide by 255, so the shortcut gives the same values with
    // less work.
    const bool white = c == 0x00FFFFFF;
    const uint32_t cr = c & 0xFF, cg = (c >> 8) & 0xFF, cb = (c >> 16) & 0xFF;
    for (int32_t py = y1; py < y2; ++py) {
      const uint8_t* k = flame.GetBits() + (py - top) * flame.stride0 + (x1 - left) * 4;
      uint8_t* o = accumulation.GetBits() + py * accumulation.stride0 + x1 * 4;
      for (int32_t px = x1; px < x2; ++px, k += 4, o += 4) {
        const uint32_t blue = white ? k[0] : k[0] * cb / 255;
        const uint32_t green = white ? k[1] : k[1] * cg / 255;
        const uint32_t red = white ? k[2] : k[2] * cr / 255;
        const uint32_t P = Mul255(static_cast<uint32_t>(a), k[3]);
        if (P == 0) continue;
        uint32_t sb = Mul255(blue, P) + o[0], sg = Mul255(green, P) + o[1], sr = Mul255(red, P) + o[2];
        const uint32_t m = std::max({sb, sg, sr});
        // Scaling all three by the largest keeps their ratio, where clipping each alone would
        // shift the hue. A sum of 300, 150, 60 becomes 255, 127, 51.
        if (m >= 256) {
          sb = sb * 255 / m;
          sg = sg * 255 / m;
          sr = sr * 255 / m;
        }
        o[0] = static_cast<uint8_t>(sb);
        o[1] = static_cast<uint8_t>(sg);
        o[2] = static_cast<uint8_t>(sr);
        // Mixes the old alpha with the capped sum of both, weighted by P. On an empty pixel that
        // is P squared over 255, so P = 128 stores 64; a pixel already at 255 stays there.
        o[3] = static_cast<uint8_t>((((255 - P) * o[3] + std::min<uint32_t>(255, P + o[3]) * P + 1) * 257) >> 16);
      }
    }
  }
  if (!covered) return;
  for (int32_t py = coverTop; py < coverBottom; ++py) {
    const uint8_t* m = accumulation.GetBits() + py * accumulation.stride0 + coverLeft * 4;
    uint8_t* f = frame.GetBits() + py * frame.stride0 + coverLeft * 4;
    for (int32_t px = coverLeft; px < coverRight; ++px, m += 4, f += 4) {
      // The blend weight is the summed alpha squared, so thin edges count for less: alpha 128
      // weighs 64, about a quarter.
      const int32_t k = static_cast<int32_t>(Mul255(m[3], m[3]));
      // Moves the frame byte towards the flame byte by k / 255. From 100 towards 200 with k = 64
      // gives 125; k = 0 leaves the byte as it was and k = 255 replaces it.
      for (int ch = 0; ch < 3; ++ch)
        f[ch] = static_cast<uint8_t>((f[ch] * 65535 + (m[ch] - f[ch]) * k * 257 + 257) >> 16);
      f[3] = std::max(m[3], f[3]);
    }
  }
}

// The system keeps a reference to e, so the effect must outlive it.
std::unique_ptr<LParticleSystem> MakeFireSystem(const LFireEffect& e, const LImageFormat& f, int64_t ms) {
  auto system = std::make_unique<LFireSystem>(e, f, ms);
  LoadSpriteList(*system, u"flame1.png,flame2.png,flame3.png,flame4.png,flame5.png,flame6.png,flame7.png", 3.84);
  return system;
}
