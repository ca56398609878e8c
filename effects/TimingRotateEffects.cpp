/*
 * Carries three effects between their parameter text and their render nodes: ReadParams fills the
 * fields, Equals and WriteParams compare and store them, and CreateRenderNode turns them into a
 * node behind upstream. Freeze Frame and Rotate pass themselves to BuildEffectRenderNode, while
 * Frame Interpolation calls a maker held in one process-wide atomic pointer. That pointer is the
 * only state shared between effects, and a change to it affects only nodes created afterwards.
 */
#include "effects/TimingRotateEffects.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "base/formats/ParamMap.h"
#include "base/text/Format.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTypes.h"
#include "effects/ParamText.h"
#include "frame/FrameSource.h"
#include "project/EffectFactory.h"

namespace {

// Null means that no maker is registered and frames pass through. It is atomic because registering
// and node creation may happen on different threads.
std::atomic<LFrameInterpolationMaker> gInterpolationMaker{nullptr};

// An unsigned decimal; null, empty, signed or not a number: fallback.
uint64_t ReadUnsigned(const char* text, uint64_t fallback) {
  // strtoull alone would accept a sign and wrap "-1" to the largest 64-bit value, so the first
  // character must be a digit. Text after the digits is ignored: "5x" reads 5.
  if (!text || *text < '0' || *text > '9') return fallback;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 10);
  return end == text ? fallback : static_cast<uint64_t>(v);
}

}  // namespace

LFreezeFrameEffect::LFreezeFrameEffect() : LEffect(kEffectTypeFreezeFrame) {}

LFrameSourcePtr& LFreezeFrameEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                      const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LFreezeFrameEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LFreezeFrameEffect*>(&other);
  return o && o->typeId == typeId && o->enabled == enabled && o->timeMs == timeMs;
}

void LFreezeFrameEffect::WriteParams(LStringA* out) const {
  out->Clear();
  AppendFormatStringA(out, "enabled=%i&time=%I64i", FormatArgs(enabled ? 1 : 0, timeMs).data());
  out->Terminate();
}

void LFreezeFrameEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  // A missing key gives the empty fallback, whose first character is the terminator, so the effect
  // reads as off.
  enabled = map.Get("enabled", "")[0] == '1' ? 1 : 0;
  const char* t = map.Get("time", "");
  char* end = nullptr;
  const long long v = std::strtoll(t, &end, 10);
  // strtoll leaves end at the start when it finds no digits. Negative times are kept, and values
  // beyond 64 bits stop at the limit.
  timeMs = end == t ? 0 : static_cast<int64_t>(v);
}

LFrameInterpolationEffect::LFrameInterpolationEffect() : LEffect(kEffectTypeFrameInterpolation) {}

LFrameSourcePtr& LFrameInterpolationEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                             const LImageFormat& target) const {
  LFrameInterpolationMaker maker = gInterpolationMaker.load(std::memory_order_acquire);
  // The order matters: the maker is called only when the count is not zero and the pointer is set.
  // A maker that returns false also ends in pass-through, so out is assigned on every path.
  if (frameCount == 0 || !maker || !maker(out, upstream, *this, target)) out = upstream;
  return out;
}

bool LFrameInterpolationEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LFrameInterpolationEffect*>(&other);
  return o && o->typeId == typeId && o->frameCount == frameCount;
}

void LFrameInterpolationEffect::WriteParams(LStringA* out) const {
  out->Clear();
  AppendFormatStringA(out, "frmc=%I64u", FormatArgs(frameCount).data());
  out->Terminate();
}

void LFrameInterpolationEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  const uint64_t v = ReadUnsigned(map.Get("frmc", ""), 1);
  // "frmc=25" becomes 10, while "frmc=0" stays 0 and leaves the effect inactive.
  frameCount = v > 10 ? 10 : v;
}

void SetFrameInterpolationFactory(LFrameInterpolationMaker maker) {
  // The release store pairs with the acquire load in CreateRenderNode, so whatever the maker
  // relies on is visible there if it was set up before this call.
  gInterpolationMaker.store(maker, std::memory_order_release);
}

LRotateEffect::LRotateEffect()
    : LParamSetEffect(kEffectTypeRotate), horizontalFlip(kEffectTypeRotate), verticalFlip(kEffectTypeRotate) {
  horizontalFlip.value = 0;
  verticalFlip.value = 0;
}

LFrameSourcePtr& LRotateEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                 const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LRotateEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LRotateEffect*>(&other);
  // Compares the stored rotation, not the reduced turn: 0 and 360 count as different.
  return o && o->typeId == typeId && o->rotation == rotation && horizontalFlip.Equals(o->horizontalFlip) &&
         verticalFlip.Equals(o->verticalFlip);
}

bool LRotateEffect::HasKeyframes() const { return horizontalFlip.HasKeyframes() && verticalFlip.HasKeyframes(); }

void LRotateEffect::WriteParams(LStringA* out) const {
  out->Clear();
  AppendParamEntry(out, "horzflip", horizontalFlip);
  AppendParamEntry(out, "vertflip", verticalFlip);
  // Written as stored, without reducing it to 0..359; the leading "&" separates it from the switch
  // entries before it.
  AppendFormatStringA(out, "&rotation=%i", FormatArgs(rotation).data());
  out->Terminate();
}

void LRotateEffect::ReadParams(const char* text) {
  LParamMap map;
  map.Parse(text ? text : "");
  ReadParamEntry(map, "horzflip", &horizontalFlip);
  ReadParamEntry(map, "vertflip", &verticalFlip);
  rotation = ReadParamInt32(map.Get("rotation", ""), 0);
}

int32_t LRotateEffect::TurnDegrees() const {
  // The remainder keeps the sign of the rotation in C++, so negative turns need the extra 360: -90
  // gives 270, and 450 gives 90.
  const int32_t r = rotation % 360;
  return r < 0 ? r + 360 : r;
}

void LRotateEffect::AdjustOutputSize(int32_t* width, int32_t* height) const {
  const int32_t r = TurnDegrees();
  if ((r == 90 || r == 270) && width && height) std::swap(*width, *height);
}

void LRotateEffect::CopySettingsTo(LEffect* other) const {
  // Copies the rotation alone; the flips are parameters reached through GetParam and are left as
  // they are in the other effect. An effect of another type is ignored.
  if (auto* o = dynamic_cast<LRotateEffect*>(other); o && o->typeId == typeId) o->rotation = rotation;
}

const LEffect* LRotateEffect::GetParam(int32_t index) const {
  // The pointers refer to members, so the effect keeps ownership. Both overloads must keep the
  // same order and agree with GetParamCount.
  return index == 0 ? &horizontalFlip : index == 1 ? &verticalFlip : nullptr;
}

LEffect* LRotateEffect::GetParam(int32_t index) {
  return index == 0 ? &horizontalFlip : index == 1 ? &verticalFlip : nullptr;
}
