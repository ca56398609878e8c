/*
 * Draws a lens flare over each frame and stores its settings as text. The effect holds twelve
 * numbers, four switches and three colour parts; the arrays are addressed by index, and that order
 * ties together the key tables, the constructor, GetParam and the render node. The node copies the
 * effect, seeds its flare elements once, and for each frame evaluates the numbers and switches at
 * the clip position, updates the sprites and composes them into the buffer. The colour is read
 * from its constant values, so it does not vary over the clip.
 */
#include "effects/LensFlareEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/formats/ParamMap.h"
#include "base/text/Format.h"
#include "effects/EffectFilter.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "effects/kernels/FlareElements.h"
#include "frame/FrameSource.h"

namespace {

struct LFlareNumber {
  const char* key;
  double value, minimum, maximum;
};

// Entry i names numbers[i] in the parameter text. Reordering entries here would attach saved
// values to other parameters.
constexpr LFlareNumber kNumbers[12] = {
    {"x", 0.75, 0, 1},   {"y", 0.3, 0, 1},   {"ss", 0.6, 0, 2},   {"so", 70, 0, 100},
    {"sfs", 2, 0, 2},    {"sfc", 100, 0, 100}, {"sfo", 5, 0, 100}, {"hfs", 0.2, 0, 1},
    {"hfc", 3, 0, 20},   {"hfo", 20, 0, 100}, {"halofs", 1, 0, 2}, {"fspr", 1, 0, 2},
};
constexpr const char* kSwitches[4] = {"bstar", "bstfl", "bhexa", "bhalo"};

// The -1 also covers the terminating zero, which is what ends the digit loop in ReadParams.
int32_t HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Non-finite values become 0, and the clamp keeps the rest inside float range, where the narrowing
// cast is defined.
float Float(double v) { return static_cast<float>(std::clamp(std::isfinite(v) ? v : 0.0, -1e30, 1e30)); }

// The flare drawn over each frame; its seeds come from where the flare
// starts, so every node of the same effect scatters the same pattern.
class LLensFlareFilter final : public LEffectFilter {
 public:
  LLensFlareFilter(const LFrameSourcePtr& upstream, const LLensFlareEffect& effect)
      : LEffectFilter(upstream), effect_(effect) {
    const double x0 = effect_.numbers[0].ValueAt(0), y0 = effect_.numbers[1].ValueAt(0);
    auto word = [](double v) { return static_cast<uint32_t>(static_cast<int32_t>(std::clamp(v, -1e9, 1e9))); };
    // Positions are scaled and truncated to whole seeds: a starting x of 0.75 gives 175 and 875.
    // Only the values at position 0 count, so a moving flare keeps its pattern.
    const uint32_t seeds[4] = {word((x0 + 1) * 100), word((y0 + 1) * 100), word((x0 + 1) * 500),
                               word((y0 + 1) * 500)};
    flare_.Init(seeds, std::min(format.image.width, format.image.height));
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    if (!ReadUpstreamFrame(sink, frame, waitMs) || !frame.buffer.EnsureCpuMemory()) return false;
    const double p = GetProgress(frame.time);
    auto at = [&](int i) { return Float(effect_.numbers[i].ValueAt(p)); };
    LFlareInputs in;
    // Opacities are held as percentages and handed on as fractions, so 70 becomes 0.7.
    in.lightX = at(0), in.lightY = at(1), in.starSize = at(2), in.starOpacity = at(3) * 0.01f;
    in.discSize = at(4), in.discCount = at(5), in.discOpacity = at(6) * 0.01f;
    in.hexagonSize = at(7), in.hexagonCount = at(8), in.hexagonOpacity = at(9) * 0.01f;
    in.ringSize = at(10), in.spread = at(11);
    in.star = effect_.switches[0].ValueAt(p) != 0, in.discs = effect_.switches[1].ValueAt(p) != 0;
    in.hexagons = effect_.switches[2].ValueAt(p) != 0, in.rings = effect_.switches[3].ValueAt(p) != 0;
    auto low = [](double v) {
      // Truncates, then keeps the low eight bits, so a value past 255 wraps instead of saturating:
      // 256 gives 0.
      return static_cast<uint32_t>(static_cast<int64_t>(std::clamp(std::isfinite(v) ? v : 0.0, -1e9, 1e9)) & 0xFF);
    };
    // Red sits in the lowest byte here, the reverse of PackedColour: 255, 241, 196 gives 0xC4F1FF.
    in.colour = low(effect_.red.value) | low(effect_.green.value) << 8 | low(effect_.blue.value) << 16;
    // The sprites must match this frame's inputs before composing, because flare_ is kept from one
    // frame to the next.
    UpdateFlareSprites(flare_, in);
    LQuietProgressSink quiet(&sink);
    // A failed or cancelled composition fails the read rather than passing
    // a half-drawn frame as done.
    return ComposeLensFlare(flare_, quiet, frame.buffer) == 0;
  }

 private:
  LLensFlareEffect effect_;
  LFlareElements flare_;
};

}  // namespace

// The entries follow the order of kNumbers and repeat its start values and limits, so a change to
// one belongs in the other too.
LLensFlareEffect::LLensFlareEffect()
    : LParamSetEffect(kEffectTypeLensFlare),
      numbers{{0, 0, 0.75, 0, 1},  {0, 0, 0.3, 0, 1},  {0, 0, 0.6, 0, 2},   {0, 0, 70, 0, 100},
              {0, 0, 2, 0, 2},     {0, 0, 100, 0, 100}, {0, 0, 5, 0, 100},  {0, 0, 0.2, 0, 1},
              {0, 0, 3, 0, 20},    {0, 0, 20, 0, 100}, {0, 0, 1, 0, 2},     {0, 0, 1, 0, 2}},
      red(0, 0, 255, 0, 255),
      green(0, 0, 241, 0, 255),
      blue(0, 0, 196, 0, 255),
      switches{LEffectSwitchParam(0), LEffectSwitchParam(0), LEffectSwitchParam(0), LEffectSwitchParam(0)} {}

LFrameSourcePtr& LLensFlareEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                    const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LLensFlareEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LLensFlareEffect*>(&other);
  if (!o || o->typeId != typeId) return false;
  for (int i = 0; i < 12; ++i)
    if (!numbers[i].Equals(o->numbers[i])) return false;
  for (int i = 0; i < 4; ++i)
    if (!switches[i].Equals(o->switches[i])) return false;
  return red.Equals(o->red) && green.Equals(o->green) && blue.Equals(o->blue);
}

// Puts red highest: 255, 241, 196 gives 0xFFF1C4. Fractions are cut off and non-finite parts count
// as 0. Parts are added without masking, so each must lie in 0 to 255 to stay within its own byte.
uint32_t LLensFlareEffect::PackedColour() const {
  auto whole = [](double v) { return static_cast<uint32_t>(static_cast<int64_t>(std::isfinite(v) ? v : 0)); };
  return (whole(red.value) * 256 + whole(green.value)) * 256 + whole(blue.value);
}

void LLensFlareEffect::WriteParams(LStringA* out) const {
  out->Clear();
  for (int i = 0; i < 12; ++i) AppendParamEntry(out, kNumbers[i].key, numbers[i]);
  char colour[16];
  // There is no zero padding, so a colour without red is written shorter, as in F1C4. ReadParams
  // still restores it because it fills the value from the right.
  std::snprintf(colour, sizeof colour, "&col=%X", PackedColour());
  AppendFormatStringA(out, "%s", FormatArgs(colour).data());
  for (int i = 0; i < 4; ++i) AppendParamEntry(out, kSwitches[i], switches[i]);
  out->Terminate();
}

void LLensFlareEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  for (int i = 0; i < 12; ++i) ReadParamEntry(map, kNumbers[i].key, &numbers[i]);
  for (int i = 0; i < 4; ++i) ReadParamEntry(map, kSwitches[i], &switches[i]);
  // Text without a colour entry yields black, not the constructor's colour.
  const char* col = map.Has("col") ? map.Get("col", "") : "0";
  uint32_t v = 0;
  // Stops at the first character that is not a hex digit. Beyond eight digits the earliest ones
  // are shifted out of the 32-bit value.
  for (const char* c = col; HexDigit(*c) >= 0; ++c) v = v * 16 + static_cast<uint32_t>(HexDigit(*c));
  red.value = (v >> 16) & 255;
  green.value = (v >> 8) & 255;
  blue.value = v & 255;
}

// Indices 0 to 11 are the numbers and 12 to 15 the switches. The colour parts cannot be reached by
// index.
const LEffect* LLensFlareEffect::GetParam(int32_t index) const {
  if (index >= 0 && index < 12) return &numbers[index];
  if (index >= 12 && index < 16) return &switches[index - 12];
  return nullptr;
}

LEffect* LLensFlareEffect::GetParam(int32_t index) {
  // The cast to const selects the other overload; without it this method would call itself
  // endlessly.
  return const_cast<LEffect*>(static_cast<const LLensFlareEffect*>(this)->GetParam(index));
}

bool BuildLensFlareNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  const auto* flare = dynamic_cast<const LLensFlareEffect*>(&effect);
  // For another kind of effect, out is left untouched and the caller gets false.
  if (!flare) return false;
  out = LFrameSourcePtr(CheckedNew<LLensFlareFilter>(upstream, *flare));
  return true;
}
