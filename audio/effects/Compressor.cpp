/*
 * Evens out loudness by measuring sound in blocks of about 20 ms and moving a gain smoothly from
 * block to block. LCompressorEffect holds the settings, loads and saves them, and creates an
 * LCompressorSource from them. That stream builds a table from level to gain once, then NextBlock
 * measures the block after the one being played, so the gain starts to move before a change
 * arrives. Read plays the current block through the ramp and calls NextBlock whenever the block is
 * used up. Seek drops both blocks, and the next Read starts afresh.
 */
#include "audio/effects/Compressor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/EffectParamInfo.h"
#include "audio/effects/GainRamp.h"
#include "base/containers/CheckedAlloc.h"
#include "base/media/Decibels.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"
#include "base/text/Strings.h"

namespace {

// The ratio is in the dialog's unit; ApplyPreset turns it into the held factor 10^(-ratio/20), so
// 1.0 becomes about 0.891.
struct LCompressorPresetRow {
  const char16_t* name;
  int8_t threshold;
  float ratio;
  int8_t limit;
  int64_t attack;
};
constexpr LCompressorPresetRow kCompressorPresets[] = {
    {u"General Voice Level", -10, 1.0f, 4, 100},
    {u"TV / Radio Advertisement", -6, 1.0f, 3, 100},
};

// The two fixed tags hold threshold and limit as scaled integers; they are read but never written
// by Save.
constexpr uint16_t kThresholdTag = 0x2004, kRatioTag = 0x2001, kAttackTag = 0x2002, kReleaseTag = 0x2006,
                   kLimitTag = 0x2005, kThresholdFixedTag = 0x2000, kLimitFixedTag = 0x2003;

}  // namespace

// Rounds to whole decibels, so 0.5 gives -6. Zero, negative values and NaN all give -127.
int8_t AmplitudeToDecibelByte(double amplitude) {
  if (!(amplitude > 0.0)) return -127;
  double d = std::round(20.0 * std::log10(amplitude));
  return static_cast<int8_t>(std::clamp(d, -127.0, 127.0));
}

// Entry level + 128 holds the gain for a block level in decibels, and x is the factor applied for
// each decibel above the threshold. With threshold -20, limit 0 and x 0.891, levels up to -20 get
// a gain of 10 (+20 dB), -10 gets about 3.16, and 0 gets 1.
void BuildCompressorTable(int8_t threshold, int8_t limit, double x, float table[256]) {
  int32_t d = std::clamp(limit - threshold, -127, 127);
  double e = std::pow(x, -static_cast<double>(d));
  int32_t j = 0;
  for (; j <= threshold + 127 && j < 256; ++j) table[j] = static_cast<float>(e);
  for (; j <= limit + 127 && j < 256; ++j) {
    table[j] = static_cast<float>(e);
    e *= x;
  }
  // Above the limit the gain falls by 1 dB (0.8913) for each decibel of level, which holds the
  // output at the limit.
  for (; j < 256; ++j) {
    table[j] = static_cast<float>(e);
    e *= 0.8913;
  }
}

// Doubles the mean square so that a full-scale sine, whose mean is 0.5, measures 0 dB. The result
// is cut towards zero, so -3.7 becomes -3. Empty and all-zero blocks give -127, which avoids a
// logarithm of zero.
int32_t CompressorBlockLevel(const float* samples, int64_t frames, int32_t channels) {
  int64_t n = frames * channels;
  if (n <= 0) return -127;
  double sum = 0.0;
  for (int64_t i = 0; i < n; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  double m = sum / static_cast<double>(n);
  if (m == 0.0) return -127;
  double v = std::trunc(10.0 * std::log10(2.0 * m));
  return static_cast<int32_t>(std::clamp(v, -127.0, 127.0));
}

// Attack and release are raised to at least 1 because NextBlock divides by them. At 44100 Hz a
// block is 882 frames.
LCompressorSource::LCompressorSource(const LAudioSourceRef& input, int8_t threshold, int8_t limit, double ratioFactor,
                                     int32_t attackMs, int32_t releaseMs)
    : LAudioFilterSource(input), attackMs(std::max(attackMs, 1)), releaseMs(std::max(releaseMs, 1)) {
  peakBound = 31.999992f;
  BuildCompressorTable(threshold, limit, ratioFactor, table);
  // Below 50 Hz the 20 ms block would be empty: at least one frame.
  blockFrames = std::clamp<int64_t>(static_cast<int64_t>(sampleRate) * 20 / 1000, 1, 4096);
  // State 9 marks missing buffers: Read then writes silence, and CreateProcessor checks for it to
  // hand out the source instead.
  if (!current.Allocate(static_cast<uint64_t>(blockFrames * channels)) ||
      !ahead.Allocate(static_cast<uint64_t>(blockFrames * channels)))
    state = 9;
  // Marks the current block as used up, so the first Read calls NextBlock.
  consumed = blockFrames;
}

int32_t LCompressorSource::TableDecibels(int32_t level) const {
  return AmplitudeToDecibelByte(table[std::clamp(level, -128, 127) + 128]);
}

// Leaves the block to play in current and the following one in ahead. The first call reads two
// blocks; later calls swap the buffers, so the measured block becomes the playing one and its gain
// becomes currentGain.
void LCompressorSource::NextBlock() {
  const int64_t B = blockFrames;
  if (firstBlock) {
    firstBlock = false;
    ReadEffectInput(source, current.data(), B, channels);
    int32_t v = CompressorBlockLevel(current.data(), B, channels);
    int32_t g = TableDecibels(v);
    lastLevel = v;
    lastGain = g;
    // The first block starts at its table gain alone: adding the block's own
    // level to it would start every stream far too quiet (or loud).
    runningGain = currentGain = GetDecibelTables()->amplitude[g];
  } else {
    current.Swap(ahead);
    currentGain = nextGain;
  }
  // Taken before the read, which moves the source's position.
  int64_t remaining = source->GetLength() - source->GetPosition();
  ReadEffectInput(source, ahead.data(), B, channels);
  // A short last block is not measured, as its level would not stand for a whole block; the target
  // gain and step stay as they were.
  if (remaining >= B) {
    int32_t v = CompressorBlockLevel(ahead.data(), B, channels);
    // The table's gain is only a target: it may rise by at most 200 / releaseMs dB per block and
    // fall by 200 / attackMs. Release 500 allows 0.4 dB and attack 20 allows 10 dB, so each time
    // is what a 10 dB change takes.
    double g = TableDecibels(v);
    // A rising gain is held to the release and a falling one to the attack.
    // (Choosing by the level's direction alone let a steady quiet level
    // jump straight to its table gain one block after it fell.)
    if (g > lastGain) g = std::min(g, lastGain + 200.0 / releaseMs);
    else g = std::max(g, lastGain - 200.0 / attackMs);
    g = std::clamp(g, -127.0, 127.0);
    lastLevel = v;
    lastGain = g;
    float k = g <= -127.0 ? 0.0f : static_cast<float>(std::pow(10.0, g / 20.0));
    nextGain = k;
    // A rising gain heads for the midpoint of the current and next gains over two blocks, a
    // falling one for the new gain over one and a quarter. With 882 frames, going from 1.0 to 0.5
    // gives a step of -0.5 / 1102, or about 0.6 after one block.
    if (k >= runningGain) step = ((k + currentGain) / 2.0f - runningGain) / static_cast<float>(2 * B);
    else step = (k - runningGain) / static_cast<float>(B + B / 4);
  }
  consumed = 0;
}

// Serves requests of any size by splitting them at block borders. A new block is fetched only when
// more frames are wanted, not as soon as the old one ends.
void LCompressorSource::Read(float* buffer, int64_t frames) {
  if (state != 0 || !current || !ahead) {
    std::memset(buffer, 0, static_cast<size_t>(frames * channels) * sizeof(float));
    return;
  }
  while (frames > 0) {
    if (consumed >= blockFrames) NextBlock();
    int64_t n = std::min(frames, blockFrames - consumed);
    const float* from = current.data() + consumed * channels;
    ApplyGainRamp(from, buffer, n, channels, runningGain, step);
    buffer += n * channels;
    consumed += n;
    frames -= n;
  }
}

// The source runs ahead by the two buffered blocks, so they are taken off and the played part is
// added. With 882-frame blocks, a source at 1764 and 100 frames played give 100. Before the first
// block nothing is buffered.
int64_t LCompressorSource::GetPosition() {
  int64_t p = source->GetPosition();
  if (firstBlock) return p;
  return p - 2 * blockFrames + consumed;
}

int64_t LCompressorSource::GetLength() {
  int64_t length = source->GetLength();
  return source->IsLive() ? length - 2 * blockFrames : length;
}

// The buffers hold sound from the old place, so firstBlock makes the next Read load both again and
// start at the new block's own gain, with no ramp carried over.
void LCompressorSource::Seek(int64_t frame) {
  source->Seek(frame);
  firstBlock = true;
  consumed = blockFrames;
  step = 0.0f;
}

// Passes the source on unprocessed when headerFlag is set, or when threshold and limit are both at
// or above 0 and the factor is 1.0.
void LCompressorEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  if (headerFlag || !(threshold < 0 || limit < 0 || ratioFactor != 1.0)) {
    *out = source ? source : LAudioSourceRef(nullptr);
    return;
  }
  auto* p = CheckedNew<LCompressorSource>(source, threshold, limit, ratioFactor, static_cast<int32_t>(attack),
                                          static_cast<int32_t>(release));
  LAudioSourceRef made(p);
  // Without its block buffers the processor would only write silence: the
  // sound passes as it is instead.
  *out = p && p->state == 9 ? (source ? source : LAudioSourceRef(nullptr)) : made;
}

char16_t* LCompressorEffect::GetName(char16_t* buffer) {
  CopyMaxPathW(buffer, u"Compressor");
  return buffer;
}

// Settings are copied one by one, so a new one must be added here too.
LAudioEffect* LCompressorEffect::Clone() {
  auto* copy = CheckedNew<LCompressorEffect>();
  if (copy) {
    copy->threshold = threshold;
    copy->ratioFactor = ratioFactor;
    copy->attack = attack;
    copy->release = release;
    copy->limit = limit;
  }
  return copy;
}

void LCompressorEffect::SetParam(int32_t index, const void* value) {
  if (!value) return;
  switch (index) {
    case 0: threshold = *static_cast<const int8_t*>(value); break;
    case 1: {
      double r;
      std::memcpy(&r, value, sizeof(r));
      // A ratio of 2 is held as 10^-0.1, about 0.794: the gain factor for each decibel above the
      // threshold.
      ratioFactor = std::pow(10.0, -r * 0.05);
      break;
    }
    case 2: attack = *static_cast<const int32_t*>(value); break;
    case 3: limit = *static_cast<const int8_t*>(value); break;
    case 4: release = *static_cast<const int32_t*>(value); break;
    default: break;
  }
}

void LCompressorEffect::DescribeParam(int32_t index, LEffectParamInfo* info) {
  if (!info) return;
  switch (index) {
    case 0: info->DescribeDecibels(kEffectParamDecibels, -60, 0, u"Threshold"); break;
    case 1: info->DescribeDouble(1.0, 5.0, u"Ratio", u""); break;
    case 2: info->DescribeMilliseconds(kEffectParamMilliseconds, 1, 1000, u"Attack Time"); break;
    case 3: info->DescribeDecibels(kEffectParamDecibels, -60, 0, u"Limit"); break;
    case 4: info->DescribeMilliseconds(kEffectParamMilliseconds, 1, 1000, u"Release Time"); break;
    default: return;
  }
  if (!info->value) return;
  switch (index) {
    case 0: *static_cast<int8_t*>(info->value) = threshold; break;
    case 1: {
      // Reverses SetParam's formula, so 0.794 shows as 2.0. A factor of zero or less has no
      // logarithm and shows as 5.
      double shown = ratioFactor > 0.0 ? std::clamp(-20.0 * std::log10(ratioFactor), 1.0, 5.0) : 5.0;
      std::memcpy(info->value, &shown, sizeof(shown));
      break;
    }
    case 2: std::memcpy(info->value, &attack, sizeof(attack)); break;
    case 3: *static_cast<int8_t*>(info->value) = limit; break;
    case 4: std::memcpy(info->value, &release, sizeof(release)); break;
  }
}

// Threshold and limit are written as linear amplitudes, so -20 dB goes out as 0.1; ReadParamItem
// rounds them back to whole decibels.
void LCompressorEffect::Save(LSdfWriter* writer) {
  LAudioEffect::Save(writer);
  writer->WriteFloat(kThresholdTag, GetDecibelTables()->amplitude[threshold]);
  writer->WriteFloat(kRatioTag, static_cast<float>(ratioFactor));
  SdfWriteInt(writer, kAttackTag, static_cast<int32_t>(attack));
  SdfWriteInt(writer, kReleaseTag, static_cast<int32_t>(release));
  writer->WriteFloat(kLimitTag, GetDecibelTables()->amplitude[limit]);
}

// Returns true for each known tag, even when its value cannot be read and the old setting stays.
bool LCompressorEffect::ReadParamItem(LSdfChildIterator* item) {
  float f = 0.0f;
  int32_t i = 0;
  switch (item->child.tag) {
    case kThresholdTag:
      if (ReadFloatItem(item, &f)) threshold = AmplitudeToDecibelByte(f);
      return true;
    case kLimitTag:
      if (ReadFloatItem(item, &f)) limit = AmplitudeToDecibelByte(f);
      return true;
    case kThresholdFixedTag:
      // 16777216 stands for 1.0, so 8388608 is 0.5 and loads as -6 dB.
      if (ReadInt32Item(item, &i)) threshold = AmplitudeToDecibelByte(i / 16777216.0);
      return true;
    case kLimitFixedTag:
      if (ReadInt32Item(item, &i)) limit = AmplitudeToDecibelByte(i / 16777216.0);
      return true;
    case kRatioTag:
      // Only the ratio needs the finite test, because AmplitudeToDecibelByte already turns NaN and
      // infinity into values in range.
      if (ReadFloatItem(item, &f) && std::isfinite(f)) ratioFactor = f;
      return true;
    case kAttackTag:
      if (ReadInt32Item(item, &i)) attack = i;
      return true;
    case kReleaseTag:
      if (ReadInt32Item(item, &i)) release = i;
      return true;
    default:
      return false;
  }
}

// Reads untagged words in fixed order: threshold, ratio, attack, limit. Release is not among them
// and keeps its value, as does any setting after the words run out, except attack, which becomes
// 0.
void LCompressorEffect::LoadLegacy(LSdfChildIterator* items) {
  uint32_t word = 0;
  float f;
  if (!ReadLegacyWord(items, &word)) return;
  std::memcpy(&f, &word, sizeof(f));
  threshold = AmplitudeToDecibelByte(f);
  if (!ReadLegacyWord(items, &word)) return;
  std::memcpy(&f, &word, sizeof(f));
  if (std::isfinite(f)) ratioFactor = f;
  attack = ReadLegacyWord(items, &word) ? static_cast<int32_t>(word) : 0;
  if (!ReadLegacyWord(items, &word)) return;
  std::memcpy(&f, &word, sizeof(f));
  limit = AmplitudeToDecibelByte(f);
}

int32_t LCompressorEffect::GetPresetName(int32_t index, char16_t* buffer) {
  if (index < 0 || index >= GetPresetCount()) return LAudioEffect::GetPresetName(index, buffer);
  CopyMaxPathW(buffer, kCompressorPresets[index].name);
  return static_cast<int32_t>(StrLenW(buffer));
}

void LCompressorEffect::ApplyPreset(int32_t index) {
  if (index < 0 || index >= GetPresetCount()) return;
  const LCompressorPresetRow& row = kCompressorPresets[index];
  threshold = row.threshold;
  ratioFactor = std::pow(10.0, -row.ratio / 20.0);
  limit = row.limit;
  attack = row.attack;
  // Release is not part of a preset row; FindPreset expects the same 500, so the two must change
  // together.
  release = 500;
}

// Everything must be equal except the ratio factor, which may differ by 0.01 because it is saved
// as a float.
int32_t LCompressorEffect::FindPreset() {
  for (int32_t i = 0; i < GetPresetCount(); ++i) {
    const LCompressorPresetRow& row = kCompressorPresets[i];
    if (row.threshold == threshold && row.attack == attack && release == 500 && row.limit == limit &&
        std::fabs(std::pow(10.0, -row.ratio / 20.0) - ratioFactor) <= 0.01)
      return i;
  }
  return -1;
}

// The factor 10^-0.05 is a ratio of 1, so blocks between -60 and 0 dB are all lifted towards 0 dB:
// one at -30 gets +30 dB.
void LCompressorEffect::SetDefaults() {
  threshold = -60;
  ratioFactor = std::pow(10.0, -0.05);
  attack = 20;
  release = 500;
  limit = 0;
}
