// Balloons, Snow, Snowflakes, Petals, Stars and Pixie Dust.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "effects/particles/ParticleEffects.h"
#include "effects/particles/ParticleKinds.h"

namespace {

constexpr double kPi = std::numbers::pi;

// ---- Balloons ----

class LBalloon final : public LParticle {
 public:
  // Swings around zero and stays within wobbleAmplitude either way. Age is in milliseconds, so the
  // 0.001 makes wobbleFrequency full swings per second. The stored angle is used as a phase that
  // shifts where the swing starts, not as a rotation of its own.
  float GetAngle(int64_t time) const override {
    return wobbleAmplitude *
           std::sin(2.0f * static_cast<float>(kPi) * wobbleFrequency * static_cast<float>(Age(time)) * 0.001f + angle);
  }
  bool fromTop = false;
  float wobbleAmplitude = 0, wobbleFrequency = 0;

 protected:
  void Position(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const override {
    // One life covers the frame height plus one unscaled sprite. For a 1080 frame, a sprite 100
    // high and a life of 5000 ms, that is 0.236 pixels per ms: a rising balloon goes from 1130 to
    // -50.
    const double speed = static_cast<double>(spriteHeight + frame.bottom - frame.top) / static_cast<double>(life);
    const double moved = static_cast<double>(Age(time)) * speed;
    *x = x0;
    *y = static_cast<int32_t>(fromTop ? y0 + moved : y0 - moved);
  }
};

class LBalloonsSystem final : public LParticleSystem {
 public:
  LBalloonsSystem(const LBalloonsEffect& e, const LImageFormat& f, int64_t ms)
      : LParticleSystem(e, f, ms, 1), balloons(e) {}
  bool Simulate(int64_t time) override {
    const int64_t life = Life();
    return RunTimeline(time, 4, life, [&](int64_t birth, double o) {
      const int32_t x = static_cast<int32_t>(width * random.Unit());
      const LImageBuffer& sprite = Sprite(0);
      if (!SpriteUsable(sprite)) return 2;
      const int32_t h = sprite.height;
      // Starts half a sprite beyond the edge it enters from, which pairs with the distance used in
      // LBalloon::Position.
      const int32_t y = balloons.ftb ? -(h / 2) : h / 2 + height;
      const float wa = static_cast<float>(balloons.wa.ValueAt(o));
      // The sine folds an arbitrary integer into -1 to 1, so the phase lies between -wa and wa.
      const float phase = std::sin(static_cast<float>(random.Next())) * wa;
      const double sizeDraw = random.Unit();
      const uint32_t colour = ChooseColour(random.Next());
      // The expiry test follows the random draws on purpose: an expired balloon uses up as many
      // numbers as a live one, so later births keep the same values whatever time is asked for.
      // New draws belong above this line.
      if (time >= birth + life) return 0;
      auto p = std::make_unique<LBalloon>();
      p->spriteWidth = sprite.width;
      p->spriteHeight = h;
      p->x0 = x;
      p->y0 = y;
      p->angle = phase;
      p->colour = colour;
      p->scale = ChooseScale(sizeDraw, o);
      p->life = life;
      p->birth = birth;
      p->opacity = static_cast<float>(effect.opacity.ValueAt(o));
      // Settings read at o are stored in the particle, so it keeps them for its whole life.
      p->wobbleAmplitude = wa;
      p->wobbleFrequency = static_cast<float>(balloons.wf.ValueAt(o));
      p->fromTop = balloons.ftb != 0;
      Append(std::move(p));
      return 0;
    });
  }
  const LBalloonsEffect& balloons;
};

// ---- Snow ----

class LFlake final : public LParticle {
 protected:
  void Position(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const override {
    // Uses the scaled height, matching the start set in LSnowSystem. A sprite 50 high at scale 2
    // in a 1080 frame starts at -50 and ends at 1130.
    const int32_t h = static_cast<int32_t>(scale * spriteHeight);
    *x = x0;
    *y = static_cast<int32_t>(y0 + static_cast<double>(Age(time)) * (h + frame.bottom - frame.top) /
                                       static_cast<double>(life));
  }
};

class LSnowSystem final : public LParticleSystem {
 public:
  LSnowSystem(const LSnowEffect& e, const LImageFormat& f, int64_t ms) : LParticleSystem(e, f, ms, 1), snow(e) {}
  bool Simulate(int64_t time) override {
    const int64_t lt = Life();
    // Lives differ from flake to flake, so -1 is passed where systems with one common life pass
    // that life.
    return RunTimeline(time, 0, -1, [&](int64_t birth, double o) {
      const int32_t r1 = random.Next();
      // A single draw sets both the amount and the sign of the size variation. With dv 0.5, r1 =
      // 16384 gives about 0.25, and because it is even the result becomes -0.25.
      double v = snow.dv.ValueAt(o) * (r1 / 32767.0);
      if (r1 % 2 == 0) v = -v;
      const LImageBuffer& sprite = Sprite(0);
      if (!SpriteUsable(sprite)) return 2;
      double s = effect.scale.ValueAt(o) + v;
      if (s <= effect.scale.minimum) s = effect.scale.minimum;
      const int32_t x = static_cast<int32_t>(random.Unit() * width);
      // The value is dropped but the draw still advances the sequence; removing it would change
      // the flakes that follow.
      random.Next();
      if (s <= 0) return 0;  // a flake of no size is not made
      // Bigger flakes fall faster: with lt 6000, scale 2 lives 3000 ms and scale 0.5 lives 12000
      // ms, if the cap allows. The cap is applied before the cast, so a tiny s cannot overflow the
      // integer. When v is 0 the life is lt whatever the scale.
      const int64_t life = v != 0 ? static_cast<int64_t>(std::min<double>(lt / s, kMaxParticleLifeMs)) : lt;
      if (time >= birth + life) return 0;
      auto p = std::make_unique<LFlake>();
      p->spriteWidth = sprite.width;
      p->spriteHeight = sprite.height;
      p->scale = static_cast<float>(s);
      p->x0 = x;
      p->y0 = -(static_cast<int32_t>(sprite.height * s) / 2);
      p->life = life;
      p->birth = birth;
      p->opacity = static_cast<float>(effect.opacity.ValueAt(o));
      Append(std::move(p));
      return 0;
    });
  }
  const LSnowEffect& snow;
};

// ---- Snowflakes ----

class LSnowflake final : public LParticle {
 public:
  float GetAngle(int64_t time) const override {
    // At spinSpeed 1 the angle changes by 0.2 per ms, or 200 per second, added or subtracted by
    // clockwise.
    const float turn = static_cast<float>(Age(time)) * spinSpeed * 0.2f;
    return clockwise ? angle + turn : angle - turn;
  }
  float spinSpeed = 0, swayAmplitude = 0, swayFrequency = 0;
  bool clockwise = false;

 protected:
  void Position(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const override {
    // The horizontal sway stays within swayAmplitude of x0. x0 is also the sine's phase, so flakes
    // from different columns sway out of step. swayFrequency acts in radians per second.
    const double age = static_cast<double>(Age(time));
    *x = static_cast<int32_t>(x0 + swayAmplitude * std::sin(age * 0.001 * swayFrequency + x0));
    const int32_t h = static_cast<int32_t>(scale * spriteHeight);
    *y = static_cast<int32_t>(y0 + age * (h + frame.bottom - frame.top) / static_cast<double>(life));
  }
};

class LSnowflakesSystem final : public LParticleSystem {
 public:
  // The 33 sprites are the 33 names in kFlakeNames, eleven designs of three variants.
  LSnowflakesSystem(const LSnowflakesEffect& e, const LImageFormat& f, int64_t ms)
      : LParticleSystem(e, f, ms, 33), flakes(e) {
    // A fixed seed makes the flake sequence repeatable; the field and the generator are set
    // together so they agree.
    seed = 2424432;
    random.Seed(seed);
  }
  bool Simulate(int64_t time) override {
    const int64_t lt = Life();
    return RunTimeline(time, 0, -1, [&](int64_t birth, double o) {
      const double S = effect.scale.ValueAt(o), D = flakes.dv.ValueAt(o);
      const double hi = S + D;
      double lo = S - D;
      // The size is drawn evenly between lo and hi, with the lower end held at the allowed
      // minimum. Scale 1 with dv 0.5 gives 0.5 to 1.5.
      if (lo <= effect.scale.minimum) lo = effect.scale.minimum;
      const double s = lo + random.Unit() * (hi - lo);
      // Smaller flakes take a blurrier variant. With hi 1.8, a size of 1.8 gives 0, 0.9 gives 1
      // and 0.36 gives 2.
      double level = std::floor((1.0 - s / hi) * 3.0);
      // When s and hi are both 0 the ratio is NaN, which clamp would let through to the integer
      // cast. The clamp below handles s = 0 with a positive hi, where the level is 3 and would run
      // into the next design.
      if (std::isnan(level)) level = 0;
      const int32_t blur = static_cast<int32_t>(std::clamp(level, 0.0, 2.0));
      // Sprites are grouped by design in threes, so design 4 with blur 2 is index 14.
      const int32_t design = random.Next() % (SpriteCount() / 3);
      const int32_t index = design * 3 + blur;
      const LImageBuffer& sprite = Sprite(index);
      if (!SpriteUsable(sprite)) return 2;
      // Life shrinks as size grows, as for snow. A size of 0 gets life 0 instead of a division by
      // zero, and is dropped below once its draws are used up.
      const int64_t life =
          D != 0 ? (s > 0 ? static_cast<int64_t>(std::min<double>((1.0 / s) * lt, kMaxParticleLifeMs)) : 0) : lt;
      const int32_t y = -(static_cast<int32_t>(sprite.height * s) / 2);
      const int32_t x = static_cast<int32_t>(random.Unit() * width);
      const float angle = std::sin(static_cast<float>(random.Next()));
      const bool clockwise = random.Next() % 2 == 0;
      const double ss = flakes.ss.ValueAt(o), ssv = flakes.ssv.ValueAt(o);
      const double opacity = effect.opacity.ValueAt(o), sa = flakes.sa.ValueAt(o), sf = flakes.sf.ValueAt(o);
      const double r6 = random.Unit();
      const bool negate = random.Next() % 2 == 0;
      if (life <= 0 || time >= birth + life) return 0;
      auto p = std::make_unique<LSnowflake>();
      p->spriteWidth = sprite.width;
      p->spriteHeight = sprite.height;
      p->spriteIndex = index;
      p->x0 = x;
      p->y0 = y;
      p->angle = angle;
      p->clockwise = clockwise;
      // The variation goes either way: ss 1, ssv 0.5 and r6 0.4 give 1.2 or 0.8. It is separate
      // from clockwise, which chooses the turning direction in GetAngle.
      p->spinSpeed = static_cast<float>(ss + (negate ? -ssv : ssv) * r6);
      p->swayAmplitude = static_cast<float>(sa);
      p->swayFrequency = static_cast<float>(sf);
      p->opacity = static_cast<float>(opacity);
      p->colour = 0x00FAFAFF;
      p->scale = static_cast<float>(s);
      p->life = life;
      p->birth = birth;
      Append(std::move(p));
      return 0;
    });
  }
  const LSnowflakesEffect& flakes;
};

// ---- Petals ----

class LPetal final : public LParticle {
 public:
  // Rotation starts at 0 at birth and grows evenly, with spin as the change per millisecond.
  float GetAngle(int64_t time) const override { return static_cast<float>(Age(time)) * spin; }
  float spin = 0;

 protected:
  // Travel counts the unscaled sprite height, in line with a start half an unscaled sprite above
  // the frame.
  void Position(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const override {
    *x = x0;
    *y = static_cast<int32_t>(y0 + static_cast<double>(Age(time)) * (frame.bottom - frame.top + spriteHeight) /
                                       static_cast<double>(life));
  }
};

class LPetalsSystem final : public LParticleSystem {
 public:
  // The 5 must match the number of names loaded in MakePetalsSystem, since Simulate picks among
  // SpriteCount() sprites.
  LPetalsSystem(const LPetalsEffect& e, const LImageFormat& f, int64_t ms) : LParticleSystem(e, f, ms, 5) {}
  bool Simulate(int64_t time) override {
    const int64_t life = Life();
    return RunTimeline(time, 6, life, [&](int64_t birth, double o) {
      const float angle = std::sin(static_cast<float>(random.Next()));
      // Spin falls between -0.25 and 0.25, so petals turn in either direction.
      const float spin = static_cast<float>((random.Unit() - 0.5) * 0.5);
      const int32_t index = random.Next() % SpriteCount();
      const LImageBuffer& sprite = Sprite(index);
      if (!SpriteUsable(sprite)) return 2;
      const int32_t x = static_cast<int32_t>(random.Unit() * width);
      const double sizeDraw = random.Unit();
      const uint32_t colour = ChooseColour(random.Next());
      // Placed after the draws so that expired petals leave the random sequence unchanged for
      // later ones.
      if (time >= birth + life) return 0;
      auto p = std::make_unique<LPetal>();
      p->spriteWidth = sprite.width;
      p->spriteHeight = sprite.height;
      p->spriteIndex = index;
      p->angle = angle;
      p->spin = spin;
      p->x0 = x;
      p->y0 = -(sprite.height / 2);
      p->colour = colour;
      p->life = life;
      p->birth = birth;
      p->scale = ChooseScale(sizeDraw, o);
      p->opacity = static_cast<float>(effect.opacity.ValueAt(o));
      Append(std::move(p));
      return 0;
    });
  }
};

// ---- Stars ----

class LStar final : public LParticle {
 public:
  // A half sine over the life: 0 at birth, 1 halfway, 0 again at the end. With a life of 2000 ms,
  // age 500 gives about 0.71.
  float GetOpacity(int64_t time) const override {
    return static_cast<float>(std::sin(kPi * static_cast<double>(Age(time)) / static_cast<double>(life)));
  }
  float GetAngle(int64_t time) const override { return static_cast<float>(Age(time)) * spin; }
  float spin = 0;
};

class LStarsSystem final : public LParticleSystem {
 public:
  LStarsSystem(const LStarsEffect& e, const LImageFormat& f, int64_t ms) : LParticleSystem(e, f, ms, 1), stars(e) {}
  bool Simulate(int64_t time) override {
    const int64_t life = Life();
    return RunTimeline(time, 6, life, [&](int64_t birth, double o) {
      // Both raw numbers are taken now and reduced to the box only for live stars, so the draw
      // order does not depend on the box size.
      const int32_t r1 = random.Next(), r2 = random.Next();
      const double sizeDraw = random.Unit();
      const float angle = std::sin(static_cast<float>(random.Next()));
      const float spin = static_cast<float>((random.Unit() - 0.5) * 0.2 * stars.spin.ValueAt(o));
      const LImageBuffer& sprite = Sprite(0);
      if (!SpriteUsable(sprite)) return 2;
      const uint32_t colour = ChooseColour(random.Next());
      if (time >= birth + life) return 0;
      // A size of 50 spans the full frame width; 10 in a frame 1000 wide gives 200 pixels. The
      // minimum of 1 keeps the modulo below from dividing by zero.
      const int32_t boxW = std::max(1, static_cast<int32_t>(stars.sizex.ValueAt(o) * 0.02 * width));
      const int32_t boxH = std::max(1, static_cast<int32_t>(stars.sizey.ValueAt(o) * 0.02 * height));
      // Position 0 is the middle of the frame, -100 the left or top edge and 100 the right or
      // bottom edge.
      const int32_t cx = static_cast<int32_t>((stars.posx.ValueAt(o) * 0.005 + 0.5) * width);
      const int32_t cy = static_cast<int32_t>((stars.posy.ValueAt(o) * 0.005 + 0.5) * height);
      auto p = std::make_unique<LStar>();
      p->spriteWidth = sprite.width;
      p->spriteHeight = sprite.height;
      // The remainder runs from 0 to boxW - 1, and subtracting half centres it: a box of 200 gives
      // offsets from -100 to 99.
      p->x0 = cx + (r1 % boxW) - boxW / 2;
      p->y0 = cy + (r2 % boxH) - boxH / 2;
      p->angle = angle;
      p->spin = spin;
      p->colour = colour;
      p->life = life;
      p->birth = birth;
      p->scale = ChooseScale(sizeDraw, o);
      p->opacity = static_cast<float>(effect.opacity.ValueAt(o));
      Append(std::move(p));
      return 0;
    });
  }
  const LStarsEffect& stars;
};

// ---- Pixie Dust ----

class LSparkle final : public LParticle {
 public:
  float GetScale(int64_t time) const override {
    // A linear fade, e, is combined with a cosine that pulses pulseCount times over the life. With
    // intensity 1 and one pulse the scale is full at birth and 0 at half life; with intensity 0 it
    // just fades from half the scale to 0.
    const double p = static_cast<double>(Age(time)) / static_cast<double>(life), e = 1.0 - p;
    return static_cast<float>((std::cos(2 * kPi * p * pulseCount) * e * pulseIntensity + e) * 0.5 * scale);
  }
  float GetAngle(int64_t time) const override {
    // spin is in turns per second: 0.5 adds 180 degrees in 1000 ms. The direction of travel sets
    // the starting angle, so sparkles do not begin aligned.
    return static_cast<float>(static_cast<double>(Age(time)) * 0.001 * spin * 360.0 + (vx + vy) * 180.0);
  }
  double vx = 0, vy = 0;
  float speed = 0, spin = 0, pulseIntensity = 0, pulseCount = 0;

 protected:
  void Position(int64_t time, const LFrameRect&, int32_t* x, int32_t* y) const override {
    // Moves in a straight line and ignores the frame, so a sparkle may leave it. Speed 2 with vx
    // 0.5 travels 100 pixels sideways in 1000 ms.
    const double d = static_cast<double>(Age(time)) * speed * 0.1;
    *x = static_cast<int32_t>(x0 + d * vx);
    *y = static_cast<int32_t>(y0 + d * vy);
  }
};

class LPixieDustSystem final : public LParticleSystem {
 public:
  LPixieDustSystem(const LPixieDustEffect& e, const LImageFormat& f, int64_t ms)
      : LParticleSystem(e, f, ms, 1), dust(e) {}
  bool Simulate(int64_t time) override {
    const int64_t life = Life();
    return RunTimeline(time, 6, life, [&](int64_t birth, double o) {
      const LImageBuffer& sprite = Sprite(0);
      if (!SpriteUsable(sprite)) return 2;
      const float angle = static_cast<float>(random.Next() % 360);
      const double sizeDraw = random.Unit();
      const uint32_t colour = ChooseColour(random.Next());
      // The components are drawn separately from -1 to 1 and not normalised, so sparkles differ in
      // pace as well as direction.
      const double vx = random.Unit() * 2 - 1;
      const double vy = random.Unit() * 2 - 1;
      // Spin ranges from -0.5 to 2 turns per second, so about four in five sparkles turn the
      // positive way.
      const float spin = static_cast<float>(random.Unit() * 2.5 - 0.5);
      if (time >= birth + life) return 0;
      auto p = std::make_unique<LSparkle>();
      p->spriteWidth = sprite.width;
      p->spriteHeight = sprite.height;
      // The source point is read at o and kept, so a keyed source leaves earlier sparkles
      // travelling from where they were born.
      p->x0 = static_cast<int32_t>(width * dust.x.ValueAt(o));
      p->y0 = static_cast<int32_t>(height * dust.y.ValueAt(o));
      p->angle = angle;
      p->colour = colour;
      p->vx = vx;
      p->vy = vy;
      p->spin = spin;
      p->life = life;
      p->birth = birth;
      p->speed = static_cast<float>(dust.speed.ValueAt(o));
      // Beyond 1 the cosine's low point would outweigh the fade and make GetScale negative.
      p->pulseIntensity = static_cast<float>(std::clamp(dust.pulseIntensity.ValueAt(o), 0.0, 1.0));
      p->pulseCount = static_cast<float>(dust.pulseCount.ValueAt(o));
      p->scale = ChooseScale(sizeDraw, o);
      p->opacity = static_cast<float>(effect.opacity.ValueAt(o));
      Append(std::move(p));
      return 0;
    });
  }
  const LPixieDustEffect& dust;
};

// The order matters: LSnowflakesSystem computes design * 3 + blur, so each design needs its plain
// image followed by its two dof variants.
constexpr char16_t kFlakeNames[] =
    u"flake01.png,flake01-dof1.png,flake01-dof2.png,flake02.png,flake02-dof1.png,flake02-dof2.png,flake03.png,"
    u"flake03-dof1.png,flake03-dof2.png,flake04.png,flake04-dof1.png,flake04-dof2.png,flake05.png,"
    u"flake05-dof1.png,flake05-dof2.png,flake06.png,flake06-dof1.png,flake06-dof2.png,flake07.png,"
    u"flake07-dof1.png,flake07-dof2.png,flake08.png,flake08-dof1.png,flake08-dof2.png,flake09.png,"
    u"flake09-dof1.png,flake09-dof2.png,flake10.png,flake10-dof1.png,flake10-dof2.png,flake11.png,"
    u"flake11-dof1.png,flake11-dof2.png";

}  // namespace

void MakeSnowSprite(LImageBuffer& sprite, int32_t frameWidth, double softness) {
  // b is the flake's radius in pixels and scales with the frame: a width of 1920 gives 28 and a 56
  // x 56 sprite. The minimum of 1 keeps the sprite from being empty on tiny frames.
  const int32_t b = std::max(1, static_cast<int32_t>(frameWidth * 0.014705882));
  sprite.Reset();
  sprite.Allocate(LImageFormat(kPixelBgra32, 2 * b, 2 * b));
  if (!sprite.IsValid() || !sprite.GetBits()) return;
  const double m = std::clamp(softness, 0.0, 1.0);
  const double b2 = static_cast<double>(b) * b;
  uint8_t* bits = sprite.GetBits();
  for (int32_t row = 0; row < 2 * b; ++row) {
    // Offsets run from b - 1 down to -b, so the centre is at row and column b - 1, and the last
    // row and column are fully transparent.
    const int32_t j = b - 1 - row;
    uint8_t* p = bits + row * sprite.stride0;
    for (int32_t col = 0; col < 2 * b; ++col, p += 4) {
      const int32_t i = b - 1 - col;
      const double d2 = static_cast<double>(i) * i + static_cast<double>(j) * j;
      p[0] = p[1] = p[2] = 255;
      // Colour is constant white and only alpha shapes the flake. At half the radius, softness 0
      // gives 1 - 0.25, or 191, and softness 0.5 gives 1 - 0.5, or 127. The inner min holds
      // corners beyond the radius at 0. At softness 1 the exponent is 0, so alpha is 0 throughout.
      p[3] = static_cast<uint8_t>(static_cast<int32_t>((1.0 - std::min(1.0, std::pow(d2 / b2, 1.0 - m))) * 255.0));
    }
  }
}

std::unique_ptr<LParticleSystem> MakeBalloonsSystem(const LBalloonsEffect& e, const LImageFormat& f, int64_t ms) {
  auto system = std::make_unique<LBalloonsSystem>(e, f, ms);
  // The sprite is loaded before the system is handed out, as Simulate returns 2 without creating a
  // balloon while sprite 0 is unusable.
  LoadSprite(*system, u"balloon.png");
  return system;
}

std::unique_ptr<LParticleSystem> MakeSnowSystem(const LSnowEffect& e, const LImageFormat& f, int64_t ms) {
  auto system = std::make_unique<LSnowSystem>(e, f, ms);
  // Snow draws its sprite instead of loading one. The softness is the plain value, read once here,
  // so it stays the same for the life of the system.
  MakeSnowSprite(system->Sprite(0), f.width, e.f.value);
  return system;
}

std::unique_ptr<LParticleSystem> MakeSnowflakesSystem(const LSnowflakesEffect& e, const LImageFormat& f,
                                                      int64_t ms) {
  auto system = std::make_unique<LSnowflakesSystem>(e, f, ms);
  LoadSpriteList(*system, kFlakeNames, 7.68);
  return system;
}

std::unique_ptr<LParticleSystem> MakePetalsSystem(const LPetalsEffect& e, const LImageFormat& f, int64_t ms) {
  auto system = std::make_unique<LPetalsSystem>(e, f, ms);
  // Five names for the five sprites declared in the LPetalsSystem constructor; change both
  // together.
  LoadSpriteList(*system, u"petalsprite1.png,petalsprite2.png,petalsprite3.png,petalsprite4.png,petalsprite5.png",
                 7.68);
  return system;
}

std::unique_ptr<LParticleSystem> MakeStarsSystem(const LStarsEffect& e, const LImageFormat& f, int64_t ms) {
  auto system = std::make_unique<LStarsSystem>(e, f, ms);
  LoadSprite(*system, u"sparkle.png");
  return system;
}

std::unique_ptr<LParticleSystem> MakePixieDustSystem(const LPixieDustEffect& e, const LImageFormat& f, int64_t ms) {
  auto system = std::make_unique<LPixieDustSystem>(e, f, ms);
  LoadSprite(*system, u"sparkle.png");
  return system;
}
