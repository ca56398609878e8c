// Fireworks: shells rise for 500 ms, then burst into one spark per point of
// the burst shape; shells and sparks trail fading, tapering lines.
#include <algorithm>
#include <cmath>

#include "effects/particles/ParticleEffects.h"
#include "effects/particles/ParticleKinds.h"
#include "effects/particles/ParticleSprites.h"
#include "frame/ImageGraphics.h"
#include "platform/gdi/GdiPlus.h"

namespace {

constexpr int64_t kShellRiseMs = 500;
// Ten points make nine line pieces; DrawTrails divides by a literal 9, which must change together
// with this.
constexpr int32_t kTrailPoints = 10;

// Fast start, slow finish. The logarithm keeps the result at 0 until p is about 0.036, then gives
// 0.79 at p = 0.5 and 1 at p = 1. At p = 0 the logarithm is minus infinity and the min turns that
// into 0; a negative p would give NaN, so callers must keep p at 0 or above.
double Ease(double p) { return 1.0 - std::min(1.0, -0.3 * std::log(p)); }

// Climbs straight up from the bottom edge of the frame to burstY. With a bottom of 1080 and burstY
// 300, it is already at 462 half way through its rise.
class LShell final : public LParticle {
 public:
  int32_t burstY = 0;

 protected:
  void Position(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const override {
    const double c = Ease(static_cast<double>(Age(time)) / static_cast<double>(life));
    *x = x0;
    *y = static_cast<int32_t>((burstY - frame.bottom) * c + frame.bottom);
  }
};

// Flies from the burst point to its own end point while shrinking in a straight line to nothing.
class LSpark final : public LParticle {
 public:
  float GetScale(int64_t time) const override {
    return static_cast<float>((1.0 - static_cast<double>(Age(time)) / static_cast<double>(life)) * scale);
  }
  int32_t endX = 0, endY = 0;
  float gravity = 0;

 protected:
  void Position(int64_t time, const LFrameRect&, int32_t* x, int32_t* y) const override {
    const double p = static_cast<double>(Age(time)) / static_cast<double>(life);
    // Gravity is added on top of the eased path and grows with p squared: a gravity of 100 adds 25
    // pixels downwards at half life and 100 at the end. A negative value lifts the spark.
    const double c = Ease(p);
    *x = static_cast<int32_t>((endX - x0) * c + x0);
    *y = static_cast<int32_t>(p * p * gravity) + static_cast<int32_t>((endY - y0) * c + y0);
  }
};

// The line behind one shell or spark. It repeats the path formulas of LShell and LSpark, so a
// change to either has to be made here as well or the line leaves its particle. Simulate fills it
// by position in a braced list, which makes the field order matter.
struct LParticleTrail {
  int64_t length = 0;
  int64_t birth = 0;
  uint32_t colour = 0;
  float width = 0;
  float opacity = 0;
  float startX = 0, startY = 0, endX = 0, endY = 0;
  int64_t duration = 1;
  float gravity = 0;

  bool Sample(int64_t time, const LFrameRect& frame, LGpPointF* points) const {
    bool visible = false;
    for (int32_t i = 0; i < kTrailPoints; ++i) {
      // Point 0 is the head at the current time and point 9 lies a full length back. A length of
      // 500 spaces them about 55 ms apart.
      int64_t t = time - static_cast<int64_t>(i * (static_cast<double>(length) / (kTrailPoints - 1)));
      if (t < 1) t = 0;
      // Times before birth count as birth, so the tail of a young trail is bunched at the start
      // point until it has had time to stretch.
      const double p = static_cast<double>(std::max<int64_t>(0, t - birth)) / static_cast<double>(duration);
      const double c = Ease(p);
      points[i].x = static_cast<float>(startX + (endX - startX) * c);
      points[i].y = static_cast<float>(startY + (endY - startY) * c + p * p * gravity);
      const int32_t px = static_cast<int32_t>(points[i].x), py = static_cast<int32_t>(points[i].y);
      // One sampled point inside the frame is enough to draw the trail; a piece that crosses the
      // frame between two outside points does not count.
      if (px >= frame.left && px < frame.right && py >= frame.top && py < frame.bottom) visible = true;
    }
    return visible;
  }
  // f runs from 0 at the head to 1 at the tail. The trail fades along its length and, as a whole,
  // over its duration.
  float OpacityAt(int64_t time, float f) const {
    return (1.0f - f) * opacity *
           static_cast<float>(std::max(0.0, 1.0 - static_cast<double>(time - birth) / static_cast<double>(duration)));
  }
  float WidthAt(float f) const { return (1.0f - f) * width; }
};

class LFireworksSystem final : public LParticleSystem {
 public:
  LFireworksSystem(const LFireworksEffect& e, const LImageFormat& f, int64_t ms)
      : LParticleSystem(e, f, ms, 1), fireworks(e) {}

  bool Simulate(int64_t time) override {
    // Trails belong to one call only; without this, those of earlier times would pile up and be
    // drawn again.
    trails.clear();
    const int64_t life = Life();
    // A firework occupies the timeline for its rise plus the life of its sparks, since the sparks
    // are born when the shell ends.
    return RunTimeline(time, 5, life + kShellRiseMs, [&](int64_t birth, double o) {
      const LImageBuffer& sprite = Sprite(0);
      if (!SpriteUsable(sprite)) return 2;
      const int32_t x = static_cast<int32_t>(random.Unit() * width);
      const int32_t yb = static_cast<int32_t>(random.Unit() * height);
      const float angle = static_cast<float>(random.Unit() * 360.0);
      // Drawn even when the default colour is used, so the size draw below gets the same random
      // number either way.
      const int32_t r4 = random.Next();
      const uint32_t colour = effect.useDefaultColor ? ChooseColour(0) : effect.colors[r4 % 6];
      const double sizeDraw = random.Unit();
      if (time >= birth + life + kShellRiseMs) return 0;
      // Half the longer side is the full reach. At 1920 wide R is 960, so a shape point at (1, 0)
      // with size 0.25 ends 240 pixels to the right.
      const double R = std::max(width, height) * 0.5;
      const double size = effect.randSize ? effect.sizeMin + sizeDraw * (effect.sizeMax - effect.sizeMin)
                                          : fireworks.fssize.ValueAt(o);
      const float scale = static_cast<float>(effect.scale.ValueAt(o));
      const float opacity = static_cast<float>(effect.opacity.ValueAt(o));
      const float trailWidth = static_cast<float>(fireworks.trwid.value);
      const float gravity = static_cast<float>(fireworks.grav.ValueAt(o));
      // Shared by shell and sparks, so the burst has one colour, opacity and starting scale
      // throughout.
      auto fill = [&](LParticle& p, int64_t from, int64_t span) {
        p.spriteWidth = sprite.width;
        p.spriteHeight = sprite.height;
        p.x0 = x;
        p.y0 = yb;
        p.birth = from;
        p.life = span;
        p.scale = scale;
        p.opacity = opacity;
        p.colour = colour;
        p.angle = angle;
      };
      // Up to the burst there is one shell, afterwards one spark per shape point; the two are not
      // alive together.
      if (time < birth + kShellRiseMs) {
        auto shell = std::make_unique<LShell>();
        fill(*shell, birth, kShellRiseMs);
        shell->burstY = yb;
        Append(std::move(shell));
        // The trail is as long in time as the rise itself, so its tail reaches back to the bottom
        // edge until the burst.
        trails.push_back({kShellRiseMs, birth, colour, trailWidth, opacity, float(x), float(height), float(x),
                          float(yb), kShellRiseMs, 0.0f});
        return 0;
      }
      for (const LBurstPoint& point : fireworks.shape) {
        // Checked before anything is added, so a spark and its trail are both there or both
        // missing at the limit.
        if (particles.size() >= kMaxLiveParticles) return 1;
        auto spark = std::make_unique<LSpark>();
        fill(*spark, birth + kShellRiseMs, life);
        spark->endX = x + static_cast<int32_t>(R * point.x * size);
        spark->endY = yb + static_cast<int32_t>(R * point.y * size);
        spark->gravity = gravity;
        // Has to come before Append, which takes the spark away while its end point is still
        // needed here. The duration of at least 1 keeps Sample and OpacityAt from dividing by
        // zero.
        trails.push_back({fireworks.trlen, birth + kShellRiseMs, colour, trailWidth, opacity, float(x), float(yb),
                          float(spark->endX), float(spark->endY), std::max<int64_t>(1, life), gravity});
        Append(std::move(spark));
      }
      return 0;
    });
  }

  // Draws what the last Simulate left in trails, so time should be the one given to that call.
  void DrawTrails(LImageBuffer& frame, int64_t time) const {
    if (trails.empty()) return;
    LImageGraphics painter(frame);
    painter.Open();
    if (!painter.Surface()) return;
    auto g = LGpGraphics::FromSurface(painter.Surface()->CairoSurface());
    if (!g) return;
    g->SetSmoothingMode(4);
    const LFrameRect rect{0, 0, frame.width, frame.height};
    LGpPointF points[kTrailPoints];
    for (const LParticleTrail& trail : trails) {
      if (!trail.Sample(time, rect, points)) continue;
      // Swaps red and blue, because particle colours hold red in the low byte and the brush wants
      // it in bits 16 to 23: 0x00FAB6F4 becomes 0x00F4B6FA.
      const uint32_t rgb = (trail.colour & 0xFF) << 16 | (trail.colour & 0xFF00) | (trail.colour >> 16 & 0xFF);
      uint32_t previous = static_cast<uint8_t>(static_cast<int32_t>(trail.OpacityAt(time, 0) * 255));
      for (int32_t i = 1; i < kTrailPoints; ++i) {
        const float f = i / 9.0f;
        const uint32_t alpha = static_cast<uint8_t>(static_cast<int32_t>(trail.OpacityAt(time, f) * 255));
        LGpPen pen;
        // Each piece starts with the alpha that the one before ended on, so no step shows at the
        // joins.
        pen.brush = LGpBrush::Linear(points[i - 1], points[i], previous << 24 | rgb, alpha << 24 | rgb);
        pen.width = trail.WidthAt(f);
        // The last piece has f = 1 and so no width, and is left out; the trail ends at the ninth
        // point.
        if (pen.width > 0) g->DrawLine(pen, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
        previous = alpha;
      }
    }
  }

  const LFireworksEffect& fireworks;
  std::vector<LParticleTrail> trails;
};

}  // namespace

std::unique_ptr<LParticleSystem> MakeFireworksSystem(const LFireworksEffect& e, const LImageFormat& f, int64_t ms) {
  auto system = std::make_unique<LFireworksSystem>(e, f, ms);
  // A soft white disc: alpha falls linearly from the centre to the rim.
  LImageBuffer disc;
  disc.Allocate(LImageFormat(kPixelBgra32, 256, 256));
  if (disc.IsValid() && disc.GetBits()) {
    for (int32_t y = 0; y < 256; ++y) {
      uint8_t* p = disc.GetBits() + y * disc.stride0;
      for (int32_t x = 0; x < 256; ++x, p += 4) {
        // Measured from the pixel's middle, so the disc is symmetric. The four central pixels get
        // alpha 254, and the corners lie beyond distance 1, where the max below makes them 0.
        const double d = std::hypot(x + 0.5 - 128.0, y + 0.5 - 128.0) / 128.0;
        p[0] = p[1] = p[2] = 255;
        p[3] = static_cast<uint8_t>(std::max(0.0, 1.0 - d) * 255.0 + 0.5);
      }
    }
    // Fitted relative to the frame width: 1920 gives 500 pixels.
    FitSprite(system->Sprite(0), disc, static_cast<int32_t>(f.width * 0.2604166666666667));
  }
  return system;
}

void DrawFireworks(LImageBuffer& frame, LParticleSystem& system, int64_t time) {
  // The cast is unchecked, so system must come from MakeFireworksSystem. Trails go first so that
  // the glowing discs lie on top of them.
  static_cast<LFireworksSystem&>(system).DrawTrails(frame, time);
  DrawParticleSprites(frame, system, time);
}
