// The saved settings of the built-in audio effects in "lsdf" chunk files:
// one table, keyed by the effect's name, of which chunks each effect writes
// after its base chunk, which tags (older forms included) it reads back,
// and how the stored values convert to its fields. The effect classes move
// their fields through an LEffectSettings record and call these from their
// Save, LoadLegacy (the older positional form) and ReadParamItem.
#pragma once

#include <cstdint>

class LAudioEffect;
class LSdfReader;
class LSdfWriter;
struct LSdfChildIterator;
struct LSdfChunk;

enum LEffectSetting : int32_t {
  kSettingDegree,         // "Distortion": 0..1
  kSettingLevelGain,      // "Distortion" level, "Amplify" gain: linear gains
  kSettingFrequency,      // "Low Pass", "High Pass": Hz
  kSettingThreshold,      // "Compressor": level byte
  kSettingRatio,          // "Compressor": the held 10^(−r/20)
  kSettingAttack,         // "Compressor": ms
  kSettingRelease,        // "Compressor": ms
  kSettingLimit,          // "Compressor": level byte
  kSettingDecay,          // "Reverb": ms
  kSettingDiffusion,      // "Reverb": %
  kSettingWet,            // "Reverb": level byte
  kSettingDry,            // "Reverb": level byte
  kSettingGain,           // "Echo" %, "Chorus" and "Flanger" gain %
  kSettingTime,           // "Echo": ms (64-bit)
  kSettingDelay,          // "Chorus", "Flanger": ms
  kSettingModFrequency,   // "Chorus", "Flanger": Hz; "Tremolo" frequency
  kSettingDepth,          // "Chorus", "Flanger" modulation depth; "Tremolo", "Wah-Wah" depth: %
  kSettingResonance,      // "Wah-Wah": %
  kSettingCenter,         // "Wah-Wah": Hz
  kSettingWahFrequency,   // "Wah-Wah": Hz
  kSettingCount
};

// The fields of one effect, each held as a double (every stored integer,
// 64-bit times included, is exact in it).
struct LEffectSettings {
  double value[kSettingCount] = {};
};

// Level bytes: −127 is silence; a gain of 0 or less (or NaN) gives −127,
// otherwise 20·log10(gain) rounded half away from zero, below −126 giving
// −127 and above 127 giving 127.
int32_t GainToLevelByte(double gain);
// 10^(level/20); −127 gives 0.
float LevelByteToGain(int32_t level);

// Writes the effect's own chunks (after its base chunk); an effect outside
// the table writes nothing.
void SaveEffectSettings(const char16_t* effect, const LEffectSettings& settings, LSdfWriter* writer);
// Offered one child chunk of the effect's settings: true when its tag is
// one the effect reads (then read, converted and stored; a value of
// another type or length leaves the field alone and the chunk skipped).
bool ReadEffectSettingItem(const char16_t* effect, LEffectSettings* settings, LSdfChildIterator* item);
// The older positional form: 4-byte values in the effect's fixed order from
// the chunk the iterator stands on, one chunk per value.
void LoadEffectSettingsOrdered(const char16_t* effect, LEffectSettings* settings, LSdfChildIterator* items);
// Brings every field of the effect into the range its dialog shows (NaN to
// the bottom of it): settings from a project file can hold anything.
void ClampEffectSettings(const char16_t* effect, LEffectSettings* settings);

// The plug-in effect's settings: its base chunk and the plug-in holder's own
// chunk 0x4000 (type 0) wrapped in a further chunk 0x1000; the effect adds
// its own chunks after the wrapping.
inline constexpr uint16_t kPluginHolderChunkTag = 0x4000;

// What the plug-in host keeps of one plug-in: it writes its settings into
// the open chunk 0x4000 and reads them back from it.
class LPluginSettingsHolder {
 public:
  virtual ~LPluginSettingsHolder() = default;
  virtual void SaveSettings(LSdfWriter* writer) = 0;
  virtual void LoadSettings(LSdfReader* reader, const LSdfChunk& chunk) = 0;
};

void SavePluginEffectWrapping(LAudioEffect* effect, LPluginSettingsHolder* holder, LSdfWriter* writer);
// Offered a child chunk of the plug-in effect's settings by its Load (the
// base class would take the wrapping for the base chunk): true when it was
// the wrapping (its base chunk then goes to the effect's base fields, its
// chunk 0x4000 to the holder).
bool LoadPluginEffectWrapping(LAudioEffect* effect, LPluginSettingsHolder* holder, LSdfChildIterator* item);
