/*
 * Supplies what the particle kinds share: jumping the random generator ahead, testing visibility,
 * bounding the settings, choosing colour and size, and loading sprites. A system starts with empty
 * sprites, which LoadSprite or LoadSpriteList fill through ReadSpriteFile and FitSprite at sizes
 * taken from the system's width. RunTimeline then calls Skip to pass over dead particles, so Skip
 * must land on exactly the state that repeated Next calls would reach.
 */
#include "effects/particles/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "base/files/DataFolders.h"
#include "base/text/Strings.h"
#include "effects/PictureFileLoad.h"
#include "platform/FileSystem.h"

void LParticleRandom::Skip(uint64_t count) {
  // x -> a x + c composed with itself, modulo 2^31.
  uint32_t a = 214013u, c = 2531011u;
  // The accumulated map starts as the identity, and a and c hold the map for 1, 2, 4, ... steps. A
  // count of 5 (binary 101) therefore combines the 1-step and 4-step maps. Unsigned wrap-around at
  // 2^32 does no harm, because 2^31 divides it.
  uint32_t accA = 1, accC = 0;
  while (count) {
    if (count & 1) {
      accA = (accA * a) & 0x7FFFFFFFu;
      accC = (accC * a + c) & 0x7FFFFFFFu;
    }
    // c must be doubled before a, since it needs the multiplier from before the squaring.
    c = (c * a + c) & 0x7FFFFFFFu;
    a = (a * a) & 0x7FFFFFFFu;
    count >>= 1;
  }
  state_ = (state_ * accA + accC) & 0x7FFFFFFFu;
}

bool LParticle::BoxVisible(int64_t time, const LFrameRect& frame, int32_t x, int32_t y) const {
  if (life == 0) return false;
  const float s = GetScale(time);
  const int32_t w = static_cast<int32_t>(s * spriteWidth);
  const int32_t h = static_cast<int32_t>(s * spriteHeight);
  const int32_t left = x - w / 2, top = y - h / 2;
  const int32_t right = left + w, bottom = top + h;
  return std::max(left, frame.left) < std::min(right, frame.right) &&
         std::max(top, frame.top) < std::min(bottom, frame.bottom);
}

// x and y are written even when the result is false.
bool LParticle::Place(int64_t time, const LFrameRect& frame, int32_t* x, int32_t* y) const {
  Position(time, frame, x, y);
  return BoxVisible(time, frame, *x, *y);
}

LParticleSystem::LParticleSystem(const LParticleEffect& effect, const LImageFormat& format, int64_t durationMs,
                                 int32_t spriteCount)
    : effect(effect),
      width(format.width),
      height(format.height),
      duration(durationMs),
      random(kDefaultParticleSeed),
      spriteCount_(std::max(1, spriteCount)),
      sprites_(new LImageBuffer[static_cast<size_t>(std::max(1, spriteCount))]) {}

bool LParticleSystem::SpriteUsable(const LImageBuffer& sprite) {
  return sprite.IsValid() && sprite.format != kPixelNone && sprite.width >= 1 && sprite.height >= 1;
}

// Only the upper end is bounded; zero or a negative rate passes through and makes RunTimeline
// return false.
int32_t LParticleSystem::Rate() const { return std::min(effect.pf, kMaxParticleRate); }

int64_t LParticleSystem::Life() const { return std::clamp<int64_t>(effect.lt, 0, kMaxParticleLifeMs); }

// draw must not be negative, as the remainder would then index before the palette. Red goes in the
// low byte: 255, 128, 0 gives 0x000080FF.
uint32_t LParticleSystem::ChooseColour(int32_t draw) const {
  if (effect.useDefaultColor) {
    auto byte = [](double v) { return static_cast<uint32_t>(static_cast<uint8_t>(static_cast<int32_t>(v))); };
    return byte(effect.red.value) | byte(effect.green.value) << 8 | byte(effect.blue.value) << 16;
  }
  return effect.colors[draw % LParticleEffect::kColorCount];
}

// With a range of 0.5..1.5, a unit of 0.25 gives 0.75. Otherwise unit is ignored and the scale is
// read at o, the birth time as a fraction of the duration.
float LParticleSystem::ChooseScale(double unit, double o) const {
  if (effect.randSize) return static_cast<float>(effect.sizeMin + unit * (effect.sizeMax - effect.sizeMin));
  return static_cast<float>(effect.scale.ValueAt(o));
}

// Once the list is full the particle is destroyed without notice to the caller.
void LParticleSystem::Append(std::unique_ptr<LParticle> particle) {
  if (particles.size() < kMaxLiveParticles) particles.push_back(std::move(particle));
}

// Drops sprites already loaded, so it has to come before loading, and references from Sprite() do
// not survive it.
void LParticleSystem::ReplaceSprites(int32_t count) {
  spriteCount_ = std::max(1, count);
  sprites_.reset(new LImageBuffer[static_cast<size_t>(spriteCount_)]);
}

// ---- sprite files ----

namespace {

bool SpriteFolder(LStringW* out) {
  char16_t folder[kMaxPath];
  if (!GetUserDataFolder(folder)) return false;
  out->Clear();
  out->Append(folder);
  out->Append(u"/ParticleSprites");
  PlatformCreateFolder(out->c_str(), true);
  return true;
}

// A sprite file's picture, or the white placeholder when it does not exist.
bool ReadSpriteFile(const char16_t* name, size_t length, LImageBuffer& picture) {
  LStringW path;
  if (!SpriteFolder(&path)) return false;
  path.Append(u"/");
  // The length is needed because a name inside a comma-separated list has no terminator of its
  // own.
  path.Append(name, length);
  LFileInfo info;
  // Only a missing file gets the placeholder. One that exists but cannot be loaded returns false,
  // and the sprite stays as it was.
  if (!PlatformGetFileInfoFollow(path.c_str(), &info)) {
    const uint8_t white[4] = {255, 255, 255, 255};
    picture.Allocate(LImageFormat(kPixelBgra32, 512, 512));
    if (!picture.IsValid()) return false;
    picture.FillColor(white);
    return true;
  }
  return LoadEffectPicture(path.c_str(), picture);
}

}  // namespace

void FitSprite(LImageBuffer& sprite, const LImageBuffer& picture, int32_t side) {
  // Clearing first means that a failure further down leaves an empty sprite, which SpriteUsable
  // rejects, not an outdated one.
  sprite.Reset();
  if (side < 1 || !picture.IsValid()) return;
  LImageBuffer bgra;
  const LImageBuffer* source = &picture;
  if (picture.format != kPixelBgra32) {
    bgra.Allocate(LImageFormat(kPixelBgra32, picture.width, picture.height));
    if (!bgra.IsValid() || !bgra.ConvertFrom(picture)) return;
    source = &bgra;
  }
  source->ScaleTo(sprite, side, side, true, 1);
}

void LoadSprite(LParticleSystem& system, const char16_t* name) {
  if (!name || !name[0]) return;
  LImageBuffer picture;
  size_t length = 0;
  while (name[length]) ++length;
  if (!ReadSpriteFile(name, length, picture)) return;
  // A width of 1000 gives a side of 260. Very small widths give 0, for which FitSprite leaves the
  // sprite empty.
  FitSprite(system.Sprite(0), picture, static_cast<int32_t>(system.width * 0.2604166666666667));
}

void LoadSpriteList(LParticleSystem& system, const char16_t* names, double divisor) {
  if (!names || divisor <= 0) return;
  const int32_t side = static_cast<int32_t>(system.width / divisor);
  int32_t index = 0;
  const char16_t* start = names;
  while (index < system.SpriteCount() && *start) {
    const char16_t* end = start;
    while (*end && *end != u',') ++end;
    LImageBuffer picture;
    if (end > start && ReadSpriteFile(start, static_cast<size_t>(end - start), picture))
      FitSprite(system.Sprite(index), picture, side);
    // Advances even for an empty or unreadable name, so sprite numbers keep matching list
    // positions: "a,,b" fills sprites 0 and 2.
    ++index;
    // At the terminator start stays on it, which ends the loop; after a comma it moves to the next
    // name.
    start = *end ? end + 1 : end;
  }
}
