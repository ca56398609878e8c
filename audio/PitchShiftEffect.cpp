/*
 * Changes pitch by resampling to another rate and playing the result as if it still had the
 * source's rate. CreatePitchStage builds that stage inside an LPassThroughSource; CreateProcessor
 * returns it directly for type 13 or feeds it to an LSpeedChange for type 14. The other methods
 * mostly carry the factor to and from parameters, clones and saved data.
 */
#include "audio/PitchShiftEffect.h"

#include <algorithm>
#include <cstring>

#include "audio/EffectParamInfo.h"
#include "audio/ResampleSource.h"
#include "audio/SpeedChange.h"
#include "base/containers/CheckedAlloc.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"
#include "base/text/Strings.h"

namespace {
constexpr double kLowestFactor = 0.1;
}

LPassThroughSource::LPassThroughSource(const LAudioSourceRef& input) : LAudioFilterSource(input), held(input) {}

void CreatePitchStage(LAudioSourceRef* out, const LAudioSourceRef& source, double factor, bool approximateRatio) {
  int32_t rate = source ? source->sampleRate : 44100;
  if (rate <= 0) rate = 44100;
  double q = std::max(factor, kLowestFactor);  // NaN becomes the lowest too
  // std::max returns its first argument when the comparison is false, so a NaN factor is still NaN
  // here and this negated test is what catches it.
  if (!(q >= kLowestFactor)) q = kLowestFactor;
  // At 44100 and factor 2 the target is 22050: half as many samples, played at 44100, last half as
  // long and sound an octave higher.
  double target = static_cast<double>(rate) / q;
  // A target below 1 or too large for int32_t becomes 44100.
  int32_t t = target >= 1.0 && target < 2147483647.0 ? static_cast<int32_t>(target) : 44100;
  // Built over the unresampled source so that its header keeps the original rate; held is replaced
  // by the resampler's output below.
  auto* pass = CheckedNew<LPassThroughSource>(source);
  if (!pass) {
    *out = LAudioSourceRef(nullptr);
    return;
  }
  LResampleEffect resample;
  resample.targetRate = t;
  resample.approximateRatio = approximateRatio ? 1 : 0;
  resample.CreateProcessor(&pass->held, source);
  *out = LAudioSourceRef(pass);
}

void LPitchShiftEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  if (typeId == kPitchEffectTypeId) {
    CreatePitchStage(out, source, factor, mode == 0);
    return;
  }
  // Overwrites the member, so later saves and clones carry the raised factor. Type 13 returns
  // before this and keeps its own.
  if (!(factor > kLowestFactor)) factor = kLowestFactor;
  LAudioSourceRef pitched;
  CreatePitchStage(&pitched, source, factor, mode != 0);
  int32_t rate = source ? source->sampleRate : 44100;
  if (rate <= 0) rate = 44100;
  LSpeedChange stretch;
  // Repeats the pitch stage's truncation so that the durations match: 44100 / 1.3 becomes 33923,
  // and a speed of 33923 / 44100 undoes the speed-up.
  stretch.speed = static_cast<double>(static_cast<int64_t>(static_cast<double>(rate) / factor)) / rate;
  stretch.timeline = mode;
  stretch.CreateProcessor(out, pitched);
}

char16_t* LPitchShiftEffect::GetName(char16_t* buffer) {
  CopyMaxPathW(buffer, u"Pitch Shifter");
  return buffer;
}

LAudioEffect* LPitchShiftEffect::Clone() {
  auto* copy = CheckedNew<LPitchShiftEffect>(typeId);
  if (copy) {
    copy->factor = factor;
    copy->mode = mode;
  }
  return copy;
}

void LPitchShiftEffect::SetParam(int32_t index, const void* value) {
  if (index == 0 && value) std::memcpy(&factor, value, sizeof(double));
}

void LPitchShiftEffect::DescribeParam(int32_t index, LEffectParamInfo* info) {
  if (index != 0 || !info) return;
  if (typeId == kPitchEffectTypeId) {
    info->DescribeDouble(static_cast<double>(0.1f), 2.0, u"Pitch", u"");
  } else {
    info->DescribeDouble(0.6, 2.0, u"Pitch Shift", u"");
  }
  if (info->value) std::memcpy(info->value, &factor, sizeof(double));
}

void LPitchShiftEffect::Save(LSdfWriter* writer) {
  LAudioEffect::Save(writer);
  // Stored in single precision, so 1.1 comes back as about 1.10000002; mode is not written here.
  writer->WriteFloat(kPitchFactorTag, static_cast<float>(factor));
}

bool LPitchShiftEffect::ReadParamItem(LSdfChildIterator* item) {
  if (item->child.tag != kPitchFactorTag) return false;
  ReadDoubleItem(item, &factor);
  return true;
}

void LPitchShiftEffect::LoadLegacy(LSdfChildIterator* items) {
  uint32_t word = 0;
  if (!ReadLegacyWord(items, &word)) return;
  float value;
  // The word holds the bits of a float: 0x40000000 is 2.0. When no word can be read the factor
  // stays as it was.
  std::memcpy(&value, &word, sizeof(value));
  factor = value;
}

void LPitchShiftEffect::SetDefaults() {
  factor = 1.0;
  mode = 0;
}
