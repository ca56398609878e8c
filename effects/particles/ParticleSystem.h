// LParticleSystem: what a particle node keeps: the effect copy's settings,
// the output size, the sprites, the generator and the list of particles
// alive at one frame time. Every frame the list is rebuilt from time 0 with
// a fixed seed, so a frame depends only on its time: seeking, preview and
// export agree.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/ParticleEffectBase.h"
#include "frame/ImageBuffer.h"

// The C run-time's rand() recurrence, kept private to each system so no
// other code's draws disturb the sequence.
class LParticleRandom {
 public:
  explicit LParticleRandom(int32_t seed = 0) : state_(static_cast<uint32_t>(seed)) {}
  void Seed(int32_t seed) { state_ = static_cast<uint32_t>(seed); }
  // 0..32767.
  int32_t Next() {
    state_ = (state_ * 214013u + 2531011u) & 0x7FFFFFFFu;
    return static_cast<int32_t>(state_ >> 16);
  }
  // Next() / 32767, 0..1 inclusive.
  double Unit() { return Next() / 32767.0; }
  // As if Next() had been called count times, in log(count) steps.
  void Skip(uint64_t count);
  uint32_t State() const { return state_; }

 private:
  uint32_t state_;
};

struct LFrameRect {
  int32_t left, top, right, bottom;
};

// The fields every particle has; kinds add theirs and their motion.
class LParticle {
 public:
  virtual ~LParticle() = default;
  // The position at the time; false when the particle's scaled sprite box
  // does not meet the rectangle (or its life is 0).
  virtual bool Place(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const;
  virtual uint32_t GetColor(int64_t) const { return colour; }
  virtual float GetOpacity(int64_t) const { return opacity; }
  virtual float GetScale(int64_t) const { return scale; }
  virtual float GetAngle(int64_t) const { return angle; }

  int64_t Age(int64_t time) const { return time - birth; }
  // The common rule: the scaled sprite box centred on (x, y) meets the rectangle.
  bool BoxVisible(int64_t time, const LFrameRect& frame, int32_t x, int32_t y) const;

  int32_t spriteWidth = 0;
  int32_t spriteHeight = 0;
  uint32_t colour = 0x00FFFFFF;  // 0x00BBGGRR; white draws the sprite as it is
  int32_t x0 = 0;
  int32_t y0 = 0;
  float angle = 0;
  float scale = 1;
  float opacity = 1;
  int64_t birth = 0;
  int64_t life = 0;
  int32_t spriteIndex = 0;

 protected:
  // The kind's motion; the base Place tests the box there.
  virtual void Position(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const {
    *x = x0;
    *y = y0;
  }
};

// Bounds that keep one frame's work finite whatever a project says.
inline constexpr int32_t kMaxParticleRate = 1000;           // per second
inline constexpr int64_t kMaxParticleLifeMs = 10 * 60000;   // ten minutes
inline constexpr int64_t kMaxBirthsPerFrame = 1000000;
inline constexpr size_t kMaxLiveParticles = 100000;

inline constexpr int32_t kDefaultParticleSeed = 0x154AA098;

class LParticleSystem {
 public:
  LParticleSystem(const LParticleEffect& effect, const LImageFormat& format, int64_t durationMs,
                  int32_t spriteCount);
  virtual ~LParticleSystem() = default;

  // Rebuilds the list for the time (ms); false when the kind could not
  // finish (no rate, an invalid sprite), keeping what it made.
  virtual bool Simulate(int64_t time) = 0;

  int32_t SpriteCount() const { return spriteCount_; }
  LImageBuffer& Sprite(int32_t index) { return sprites_[index]; }
  const LImageBuffer& SpriteFor(const LParticle& particle) const {
    return sprites_[particle.spriteIndex >= 0 && particle.spriteIndex < spriteCount_ ? particle.spriteIndex : 0];
  }
  // Pixels, a pixel format and a size of at least 1.
  static bool SpriteUsable(const LImageBuffer& sprite);

  const LParticleEffect& effect;
  const int32_t width;
  const int32_t height;
  const int64_t duration;
  int32_t seed = kDefaultParticleSeed;
  LParticleRandom random;
  std::vector<std::unique_ptr<LParticle>> particles;

 protected:
  // The shared timeline: particle c is born at 1000 / pf x c ms while that
  // is not after the time and before the duration. step(birth, o) makes
  // the kind's draws and returns 0 to go on, 1 when the list is full or
  // the timeline is done, 2 to stop with false. When every particle takes
  // drawsEach draws and lives at most maxLifeMs, the particles that died
  // before the time are skipped with the generator jumped past their draws.
  template <typename Step>
  bool RunTimeline(int64_t time, int32_t drawsEach, int64_t maxLifeMs, Step step);
  int32_t Rate() const;
  int64_t Life() const;
  // The colour choice: the current r, g, b with usedefaultcolor, else
  // palette[draw mod 6].
  uint32_t ChooseColour(int32_t draw) const;
  // The size choice: the size range with randsize, else scale at o.
  float ChooseScale(double unit, double o) const;
  void Append(std::unique_ptr<LParticle> particle);
  // A new, empty sprite array of count buffers (at least one).
  void ReplaceSprites(int32_t count);

 private:
  int32_t spriteCount_;
  std::unique_ptr<LImageBuffer[]> sprites_;
};

template <typename Step>
bool LParticleSystem::RunTimeline(int64_t time, int32_t drawsEach, int64_t maxLifeMs, Step step) {
  if (duration == 0) return true;
  particles.clear();
  random.Seed(seed);
  const int32_t pf = Rate();
  if (pf <= 0) return false;
  const double spacing = 1000.0 / pf;
  int64_t c = 0;
  if (drawsEach > 0 && maxLifeMs >= 0 && time - maxLifeMs > 0) {
    // Particles born at or before time - maxLife are gone by now.
    c = static_cast<int64_t>((time - maxLifeMs) / spacing) - 1;
    if (c < 0) c = 0;
    while (static_cast<int64_t>(spacing * c) + maxLifeMs <= time) ++c;
    random.Skip(static_cast<uint64_t>(c) * static_cast<uint64_t>(drawsEach));
  }
  for (int64_t made = 0; made < kMaxBirthsPerFrame; ++c, ++made) {
    const int64_t birth = static_cast<int64_t>(spacing * static_cast<double>(c));
    if (birth > time || birth >= duration) return true;
    const double o = static_cast<double>(birth) / static_cast<double>(duration);
    const int result = step(birth, o);
    if (result == 1) return true;
    if (result == 2) return false;
  }
  return true;
}

// Sprite files of the particle kinds, read from the "ParticleSprites"
// folder of the user data folder (made when missing). A missing file gives
// an opaque white 512 x 512 square; every sprite is fitted, keeping its
// aspect, into a square.
// One name into sprite 0 at a square of (int)(width x 0.2604166666666667).
void LoadSprite(LParticleSystem& system, const char16_t* name);
// Comma-separated names into sprites 0, 1, ... (at most the sprite count)
// at squares of (int)(width / divisor).
void LoadSpriteList(LParticleSystem& system, const char16_t* names, double divisor);
// A picture fitted into a side x side square as a BGRA32 sprite.
void FitSprite(LImageBuffer& sprite, const LImageBuffer& picture, int32_t side);
