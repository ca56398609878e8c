/*
 * Translates effect settings between records of doubles and chunks in a file, driven by constant
 * tables instead of code for each effect. An effect's name selects a layout, whose rules tie a
 * chunk to a field, a stored type and a conversion. Saving walks the tagged rules in table order,
 * reading looks a chunk up by its tag, and the older form matches chunks to rules by position
 * alone. Clamping is a separate step that loading does not perform, so the caller has to ask for
 * it. Plug-in effects bypass the tables and nest their base chunk and the holder's chunk in one
 * wrapping chunk.
 */
#include "audio/EffectSettingsChunks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "audio/AudioEffect.h"
#include "base/bytes/ByteOrder.h"
#include "base/text/NumberText.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"
#include "base/text/TextCompare.h"

namespace {

// How a stored value becomes a field.
enum LConversion : uint8_t {
  // The rule's stored type alone decides how the bits are read.
  kPlain,
  kLevelOfGain,     // a float gain ↔ a level byte
  kLevelOfFixed24,  // an int32 × 2^-24 gain → a level byte (read only)
  kLevelOfInteger,  // an int32 taken as a linear gain → a level byte (ordered Reverb)
  kGainOfFixed17,   // an int32 × 2^-17 → a gain (read only)
  kGainOfFixed24,   // an int32 × 2^-24 → a gain (read only)
  kLow32,           // the low 32 bits of a 64-bit field
  kLow16,           // a 16-bit field: the low 16 bits, saved zero-extended
};

// Several rules may name the same field. When a file holds more than one of their chunks, the one
// read last wins.
struct LChunkRule {
  uint16_t tag;
  uint16_t type;  // kSdfInt32, kSdfInt64 or kSdfFloat
  LEffectSetting field;
  LConversion conversion;
  bool saved;  // false: still read, no longer written
};

struct LRange {
  LEffectSetting field;
  double low, high;
};

// Two names may share a layout when the effects store the same fields. The ordered table is
// matched by position, so the sequence of its rows is part of the file format.
struct LEffectChunkLayout {
  const char16_t* names[2];
  const LChunkRule* chunks;
  int chunkCount;
  const LChunkRule* ordered;  // tags unused
  int orderedCount;
  const LRange* ranges;
  int rangeCount;
  bool shortIntegerIsZero;  // ordered form: "Flanger" stores 0 for a short integer
};

constexpr uint16_t I32 = kSdfInt32, I64 = kSdfInt64, F32 = kSdfFloat;

// The level is written as a float under 0x2002; 0x2001 is the fixed-point form, still accepted but
// not written.
constexpr LChunkRule kDistortion[] = {{0x2000, F32, kSettingDegree, kPlain, true},
                                      {0x2002, F32, kSettingLevelGain, kPlain, true},
                                      {0x2001, I32, kSettingLevelGain, kGainOfFixed17, false}};
constexpr LChunkRule kDistortionOrder[] = {{0, F32, kSettingDegree, kPlain, true},
                                           {0, F32, kSettingLevelGain, kPlain, true}};
// The lower gain limit is 10^(−32/20), that is −32 dB.
constexpr LRange kDistortionRange[] = {{kSettingDegree, 0, 1}, {kSettingLevelGain, 0.025118864315095794, 1}};

constexpr LChunkRule kFilter[] = {{0x2000, I32, kSettingFrequency, kPlain, true}};
constexpr LRange kFilterRange[] = {{kSettingFrequency, 1, 20000}};

constexpr LChunkRule kCompressor[] = {{0x2004, F32, kSettingThreshold, kLevelOfGain, true},
                                      {0x2001, F32, kSettingRatio, kPlain, true},
                                      {0x2002, I32, kSettingAttack, kPlain, true},
                                      {0x2006, I32, kSettingRelease, kPlain, true},
                                      {0x2005, F32, kSettingLimit, kLevelOfGain, true},
                                      {0x2000, I32, kSettingThreshold, kLevelOfFixed24, false},
                                      {0x2003, I32, kSettingLimit, kLevelOfFixed24, false}};
// Has no release time, so a file in this form leaves that field as the caller set it.
constexpr LChunkRule kCompressorOrder[] = {{0, F32, kSettingThreshold, kLevelOfGain, true},
                                           {0, F32, kSettingRatio, kPlain, true},
                                           {0, I32, kSettingAttack, kPlain, true},
                                           {0, F32, kSettingLimit, kLevelOfGain, true}};
// The ratio limits are 10^(−5/20) and 10^(−1/20). As the field holds 10^(−r/20), they stand for r
// from 5 down to 1, and the larger r is the smaller number.
constexpr LRange kCompressorRange[] = {{kSettingThreshold, -60, 0},
                                       {kSettingRatio, 0.56234132519034907, 0.89125093813374556},
                                       {kSettingAttack, 1, 1000},
                                       {kSettingRelease, 1, 1000},
                                       {kSettingLimit, -60, 0}};

constexpr LChunkRule kReverb[] = {{0x2001, I32, kSettingDecay, kPlain, true},
                                  {0x2002, I32, kSettingDiffusion, kPlain, true},
                                  {0x2005, F32, kSettingWet, kLevelOfGain, true},
                                  {0x2006, F32, kSettingDry, kLevelOfGain, true},
                                  {0x2003, I32, kSettingWet, kLevelOfFixed24, false},
                                  {0x2004, I32, kSettingDry, kLevelOfFixed24, false}};
// Wet and dry are whole-number gains here, not level bytes: 0 becomes −127, 1 becomes 0 and 100
// becomes 40.
constexpr LChunkRule kReverbOrder[] = {{0, I32, kSettingDecay, kPlain, true},
                                       {0, I32, kSettingDiffusion, kPlain, true},
                                       {0, I32, kSettingWet, kLevelOfInteger, true},
                                       {0, I32, kSettingDry, kLevelOfInteger, true}};
constexpr LRange kReverbRange[] = {
    {kSettingDecay, 1, 4000}, {kSettingDiffusion, 0, 100}, {kSettingWet, -127, 40}, {kSettingDry, -127, 40}};

// 0x2002 keeps the low 32 bits for older readers; 0x2003, read after it,
// carries the time whole.
constexpr LChunkRule kEcho[] = {{0x2001, I32, kSettingGain, kPlain, true},
                                {0x2002, I32, kSettingTime, kLow32, true},
                                {0x2003, I64, kSettingTime, kPlain, true}};
// Only four bytes are read per value in this form, so the time is a 32-bit integer here.
constexpr LChunkRule kEchoOrder[] = {{0, I32, kSettingGain, kPlain, true}, {0, I32, kSettingTime, kPlain, true}};
constexpr LRange kEchoRange[] = {{kSettingGain, 1, 99}, {kSettingTime, 1, 4000}};

constexpr LChunkRule kModulation[] = {{0x2000, I32, kSettingDelay, kPlain, true},
                                      {0x2001, F32, kSettingModFrequency, kPlain, true},
                                      {0x2002, I32, kSettingDepth, kPlain, true},
                                      {0x2003, I32, kSettingGain, kPlain, true}};
constexpr LChunkRule kModulationOrder[] = {{0, I32, kSettingDelay, kPlain, true},
                                           {0, F32, kSettingModFrequency, kPlain, true},
                                           {0, I32, kSettingDepth, kPlain, true},
                                           {0, I32, kSettingGain, kPlain, true}};
constexpr LRange kChorusRange[] = {
    {kSettingDelay, 10, 100}, {kSettingModFrequency, 0, 2}, {kSettingDepth, 0, 30}, {kSettingGain, 1, 100}};
// Same fields and chunks as "Chorus" but other limits, which is why the two have separate layouts.
constexpr LRange kFlangerRange[] = {
    {kSettingDelay, 0, 100}, {kSettingModFrequency, 0, 10}, {kSettingDepth, 0, 100}, {kSettingGain, 0, 100}};

constexpr LChunkRule kTremolo[] = {{0x2001, F32, kSettingModFrequency, kPlain, true},
                                   {0x2002, I32, kSettingDepth, kLow16, true}};
constexpr LChunkRule kTremoloOrder[] = {{0, F32, kSettingModFrequency, kPlain, true},
                                        {0, I32, kSettingDepth, kLow16, true}};
constexpr LRange kTremoloRange[] = {{kSettingModFrequency, 1, 15}, {kSettingDepth, 0, 100}};

constexpr LChunkRule kWah[] = {{0x2001, I32, kSettingResonance, kLow16, true},
                               {0x2002, I32, kSettingDepth, kLow16, true},
                               {0x2003, I32, kSettingCenter, kLow16, true},
                               {0x2004, F32, kSettingWahFrequency, kPlain, true}};
constexpr LChunkRule kWahOrder[] = {{0, I32, kSettingResonance, kLow16, true},
                                    {0, I32, kSettingDepth, kLow16, true},
                                    {0, I32, kSettingCenter, kLow16, true},
                                    {0, F32, kSettingWahFrequency, kPlain, true}};
constexpr LRange kWahRange[] = {{kSettingResonance, 1, 100},
                                {kSettingDepth, 1, 100},
                                {kSettingCenter, 1, 5000},
                                {kSettingWahFrequency, 0.001, 10}};

constexpr LChunkRule kAmplify[] = {{0x2001, F32, kSettingLevelGain, kPlain, true},
                                   {0x2000, I32, kSettingLevelGain, kGainOfFixed24, false}};
constexpr LChunkRule kAmplifyOrder[] = {{0, F32, kSettingLevelGain, kPlain, true}};
constexpr LRange kAmplifyRange[] = {{kSettingLevelGain, 0.01, 4}};

// Gives a table and its row count together, so a row added to a table is counted without further
// change.
#define ROWS(a) a, static_cast<int>(std::size(a))
// "Low Pass" and "High Pass" use one table for both forms, since the ordered reader ignores tags.
// "Telephone" and "AM Radio" have no rows: their names are found, but nothing is written, read or
// clamped.
constexpr LEffectChunkLayout kLayouts[] = {
    {{u"Distortion", nullptr}, ROWS(kDistortion), ROWS(kDistortionOrder), ROWS(kDistortionRange), false},
    {{u"Low Pass", u"High Pass"}, ROWS(kFilter), ROWS(kFilter), ROWS(kFilterRange), false},
    {{u"Telephone", u"AM Radio"}, nullptr, 0, nullptr, 0, nullptr, 0, false},
    {{u"Compressor", nullptr}, ROWS(kCompressor), ROWS(kCompressorOrder), ROWS(kCompressorRange), false},
    {{u"Reverb", nullptr}, ROWS(kReverb), ROWS(kReverbOrder), ROWS(kReverbRange), false},
    {{u"Echo", nullptr}, ROWS(kEcho), ROWS(kEchoOrder), ROWS(kEchoRange), false},
    {{u"Chorus", nullptr}, ROWS(kModulation), ROWS(kModulationOrder), ROWS(kChorusRange), false},
    {{u"Flanger", nullptr}, ROWS(kModulation), ROWS(kModulationOrder), ROWS(kFlangerRange), true},
    {{u"Tremolo", nullptr}, ROWS(kTremolo), ROWS(kTremoloOrder), ROWS(kTremoloRange), false},
    {{u"Wah-Wah", nullptr}, ROWS(kWah), ROWS(kWahOrder), ROWS(kWahRange), false},
    {{u"Amplify", nullptr}, ROWS(kAmplify), ROWS(kAmplifyOrder), ROWS(kAmplifyRange), false},
};
#undef ROWS

// Null for a missing or unlisted name; the callers then return without touching the settings or
// the file.
const LEffectChunkLayout* LayoutOf(const char16_t* effect) {
  if (!effect) return nullptr;
  for (const LEffectChunkLayout& layout : kLayouts)
    for (const char16_t* name : layout.names)
      if (name && TextEquals(effect, name)) return &layout;
  return nullptr;
}

// The field's value from a stored 4- or 8-byte value of the rule's type.
double FieldOf(const LChunkRule& rule, uint64_t bits) {
  // The low four bytes are viewed both as an integer and as a float; the conversion and the stored
  // type below choose which view counts.
  const int32_t integer = static_cast<int32_t>(static_cast<uint32_t>(bits));
  float single;
  uint32_t word = static_cast<uint32_t>(bits);
  std::memcpy(&single, &word, 4);
  switch (rule.conversion) {
    case kLevelOfGain: return GainToLevelByte(single);
    // The factor is 2^-24, so 16777216 is gain 1 and level 0, and 8388608 is gain 0.5 and level
    // −6.
    case kLevelOfFixed24: return GainToLevelByte(integer * 5.9604644775390625e-08);
    case kLevelOfInteger: return GainToLevelByte(static_cast<float>(integer));
    // The factor is 2^-17: a stored 131072 is a gain of 1.
    case kGainOfFixed17: return static_cast<float>(integer * 7.62939453125e-06);
    case kGainOfFixed24: return static_cast<float>(integer * 5.9604644775390625e-08);
    case kLow32: return integer;
    // Restores the sign that saving drops: 65535 comes back as −1.
    case kLow16: return static_cast<int16_t>(integer);
    case kPlain: break;
  }
  if (rule.type == kSdfFloat) return single;
  if (rule.type == kSdfInt64) return static_cast<double>(static_cast<int64_t>(bits));
  return integer;
}

}  // namespace

int32_t GainToLevelByte(double gain) {
  if (!(gain > 0.0)) return -127;  // also NaN
  // A gain of 0.5 is −6.02 dB and gives −6. The limits are tested on the rounded value, so −126.4
  // stays −126 while −126.6 becomes silence.
  double level = RoundDouble(20.0 * std::log10(gain));
  if (level < -126) return -127;
  if (level > 127) return 127;
  return static_cast<int32_t>(level);
}

float LevelByteToGain(int32_t level) {
  // Silence needs its own case, since the power would give a tiny gain above zero.
  if (level <= -127) return 0.0f;
  return static_cast<float>(std::pow(10.0, level / 20.0));
}

void SaveEffectSettings(const char16_t* effect, const LEffectSettings& settings, LSdfWriter* writer) {
  const LEffectChunkLayout* layout = LayoutOf(effect);
  if (!layout) return;
  // Table order becomes file order. "Echo" depends on it: the whole 64-bit time has to follow its
  // low 32 bits, so that a reader storing both ends with the whole one.
  for (int i = 0; i < layout->chunkCount; ++i) {
    const LChunkRule& rule = layout->chunks[i];
    if (!rule.saved) continue;
    const double v = settings.value[rule.field];
    if (rule.type == kSdfFloat) {
      writer->WriteFloat(rule.tag, rule.conversion == kLevelOfGain ? LevelByteToGain(static_cast<int32_t>(v))
                                                                   : static_cast<float>(v));
    } else if (rule.type == kSdfInt64) {
      writer->WriteInt64(rule.tag, static_cast<int64_t>(v));
    } else {
      // Converting a double outside the 64-bit range to an integer is undefined in C++, so NaN and
      // infinities become 0 and the rest is held just inside ±2^63.
      int64_t whole = std::isfinite(v) ? static_cast<int64_t>(std::clamp(v, -9.2e18, 9.2e18)) : 0;
      // Narrowing keeps the low bits: a time of 5000000000 is stored as 705032704 under the 32-bit
      // tag, and a 16-bit −1 as 65535.
      uint32_t stored = rule.conversion == kLow16 ? static_cast<uint16_t>(whole) : static_cast<uint32_t>(whole);
      SdfWriteInt(writer, rule.tag, static_cast<int32_t>(stored));
    }
  }
}

bool ReadEffectSettingItem(const char16_t* effect, LEffectSettings* settings, LSdfChildIterator* item) {
  const LEffectChunkLayout* layout = LayoutOf(effect);
  if (!layout) return false;
  for (int i = 0; i < layout->chunkCount; ++i) {
    const LChunkRule& rule = layout->chunks[i];
    // Tags are unique within a layout, so the first match settles the item. If none matches, the
    // item has not been touched and the caller can still handle it.
    if (rule.tag != item->child.tag) continue;
    const uint64_t size = rule.type == kSdfInt64 ? 8 : 4;
    uint8_t bytes[8];
    // The type is compared first, because an integer and a float are both four bytes and size
    // alone could not tell them apart. The field changes only after a complete read.
    if (item->child.type == rule.type && SdfReadPayload(item, bytes, size)) {
      uint64_t bits = size == 8 ? LoadLE64(bytes) : LoadLE32(bytes);
      settings->value[rule.field] = FieldOf(rule, bits);
    } else if (item->child.type != rule.type) {
      SdfSkipItem(item);
    }
    return true;
  }
  return false;
}

void LoadEffectSettingsOrdered(const char16_t* effect, LEffectSettings* settings, LSdfChildIterator* items) {
  const LEffectChunkLayout* layout = LayoutOf(effect);
  if (!layout) return;
  // Stops at the end of the rules or of the chunks, whichever comes first; fields not reached keep
  // their values.
  for (int i = 0; i < layout->orderedCount && SdfChildValid(items); ++i) {
    const LChunkRule& rule = layout->ordered[i];
    uint8_t bytes[4];
    // Neither tag nor type is checked here, only that four bytes can be read.
    if (SdfReadPayload(items, bytes, 4)) {
      settings->value[rule.field] = FieldOf(rule, LoadLE32(bytes));
    } else if (layout->shortIntegerIsZero && rule.type == kSdfInt32) {
      settings->value[rule.field] = 0;
    }
    // Advances after a failed read too; otherwise every later value would land in the wrong field.
    items->reader->NextChild(items);
  }
}

void ClampEffectSettings(const char16_t* effect, LEffectSettings* settings) {
  const LEffectChunkLayout* layout = LayoutOf(effect);
  if (!layout) return;
  for (int i = 0; i < layout->rangeCount; ++i) {
    const LRange& range = layout->ranges[i];
    double& v = settings->value[range.field];
    // NaN is tested first because it compares false with both limits and would pass through clamp
    // unchanged. A "Tremolo" depth of 250 becomes 100, and infinities go to the nearer limit.
    v = std::isnan(v) ? range.low : std::clamp(v, range.low, range.high);
  }
}

void SavePluginEffectWrapping(LAudioEffect* effect, LPluginSettingsHolder* holder, LSdfWriter* writer) {
  writer->BeginChunk(kEffectHeaderChunkTag, kSdfContainer, -1);
  // The qualified name calls the base class version directly, so an override in the plug-in effect
  // is not entered from here.
  effect->LAudioEffect::Save(writer);
  writer->BeginChunk(kPluginHolderChunkTag, kSdfContainer, -1);
  // Without a holder the chunk is still opened and closed, so the file keeps the same nesting.
  if (holder) holder->SaveSettings(writer);
  writer->EndChunk();
  writer->EndChunk();
}

bool LoadPluginEffectWrapping(LAudioEffect* effect, LPluginSettingsHolder* holder, LSdfChildIterator* item) {
  // Anything but the wrapping is refused before the iterator or the effect is touched, leaving the
  // item to the caller.
  if (item->child.tag != kEffectHeaderChunkTag || item->child.type != kSdfContainer) return false;
  LSdfReader* reader = item->reader;
  // A copy, used twice: the base class loads from it, then a fresh iterator goes through the same
  // children to find the holder's chunk.
  const LSdfChunk wrapping = item->child;
  // The base chunk inside, read as the base class reads its own.
  effect->LAudioEffect::Load(reader, wrapping);
  for (LSdfChildIterator inner(reader, wrapping); SdfChildValid(&inner); reader->NextChild(&inner)) {
    if (inner.child.tag == kPluginHolderChunkTag && inner.child.type == kSdfContainer && holder)
      holder->LoadSettings(reader, inner.child);
    // Runs for each inner child, whether or not the holder has loaded from it. With no holder, its
    // chunk is simply passed over.
    SdfSkipItem(&inner);
  }
  // Moves the outer iterator past the whole wrapping once both passes are done.
  SdfSkipItem(item);
  return true;
}
