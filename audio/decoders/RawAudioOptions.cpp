/*
 * Keeps the options for audio files without a header and makes the source that reads such a file.
 * Options start from the section's defaults, are overlaid with stored settings and then choose a
 * row of the codec table, whose sample type and peak go to the reader. Codec 0 takes a separate
 * path to the ADPCM reader.
 */
#include "audio/decoders/RawAudioOptions.h"

#include <new>

#include "audio/RawSampleSource.h"
#include "audio/SampleFormats.h"
#include "audio/VoxAdpcmSource.h"
#include "base/containers/CheckedAlloc.h"
#include "base/system/SettingsAccess.h"
#include "base/text/TextCompare.h"
#include "platform/File.h"

namespace {

struct LRawCodec {
  const char16_t* name;
  LSampleType type;
  float peak;
};

// Integer layouts stop one step short of full scale; floats may go past it.
constexpr float kIntegerPeak = 0.99996948f;
// The position in this table is the codec number kept in the settings and used by callers, so
// reordering rows would change the meaning of stored options. Row 0 only lends its name; its type
// and peak are not used.
constexpr LRawCodec kCodecs[kRawAudioCodecCount] = {
    {u"Dialogic ADPCM", LSampleType::kInt16LE, 0.0f},
    {u"G711 uLaw", LSampleType::kMuLaw, 1.0f},
    {u"G711 aLaw", LSampleType::kALaw, 1.0f},
    {u"16 bit PCM (Intel Endian)", LSampleType::kInt16LE, kIntegerPeak},
    {u"8 bit unsigned", LSampleType::kUInt8, kIntegerPeak},
    {u"8 bit signed", LSampleType::kInt8, kIntegerPeak},
    {u"16 bit PCM (Big Endian)", LSampleType::kInt16BE, kIntegerPeak},
    {u"32 bit float (Intel Endian)", LSampleType::kFloat32LE, 16.0f},
    {u"32 bit float (Big Endian)", LSampleType::kFloat32BE, 16.0f},
};

}  // namespace

const char16_t* RawAudioCodecName(int32_t codec) {
  return codec >= 0 && codec < kRawAudioCodecCount ? kCodecs[codec].name : u"";
}

LRawAudioOptions DefaultRawAudioOptions(const char16_t* section) {
  LRawAudioOptions options;
  if (TextEquals(section, kVoxAudioSection)) {
    options.sampleRate = 8000;
    options.codec = 0;
  }
  return options;
}

LRawAudioOptions ReadRawAudioOptions(const char16_t* section) {
  LRawAudioOptions options = DefaultRawAudioOptions(section);
  options.sampleRate = ReadSettingInt(section, u"SampleRate", options.sampleRate);
  int32_t channels = ReadSettingInt(section, u"Channels", options.channels);
  // Anything outside 1 to 255 becomes 1. Without the check, a stored 256 would turn into 0 in the
  // 8-bit field.
  options.channels = static_cast<uint8_t>(channels <= 0 || channels > 255 ? 1 : channels);
  // Taken as stored; RawAudioCodecName and CreateRawAudioSource check the range when they use it.
  options.codec = ReadSettingInt(section, u"Codec", options.codec);
  options.matchSourceChannels = ReadSettingBool(section, u"MatchSourceChannels", false) ? 1 : 0;
  options.matchSourceSampleRate = ReadSettingBool(section, u"MatchSourceSampleRate", false) ? 1 : 0;
  return options;
}

void SaveRawAudioOptions(const LRawAudioOptions& options, const char16_t* section) {
  WriteSettingInt(section, u"SampleRate", options.sampleRate);
  WriteSettingInt(section, u"Channels", options.channels ? options.channels : 1);
  WriteSettingInt(section, u"Codec", options.codec);
  WriteSettingString(section, u"MatchSourceChannels", options.matchSourceChannels ? u"1" : u"0");
  WriteSettingString(section, u"MatchSourceSampleRate", options.matchSourceSampleRate ? u"1" : u"0");
}

LAudioSourceRef CreateRawAudioSource(const char16_t* path, const LRawAudioOptions& options) {
  if (options.codec == 0) {
    auto* vox = new (std::nothrow) LVoxAdpcmSource(path, options.sampleRate);
    if (!vox) ReportAllocationFailure();
    return LAudioSourceRef(vox);
  }
  // A number outside the table, such as 9, gives an empty reference, so callers must test the
  // result.
  if (options.codec < 1 || options.codec >= kRawAudioCodecCount) return LAudioSourceRef(static_cast<LAudioSource*>(nullptr));
  const LRawCodec& codec = kCodecs[options.codec];
  LFileHandle file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  uint64_t size = 0;
  if (file != kInvalidFileHandle && !PlatformGetFileSizeOf(file, &size)) size = 0;
  // An invalid handle reaches the reader, which reports it in its state.
  auto* raw = new (std::nothrow)
      LRawSampleSource(&file, options.sampleRate, options.channels ? options.channels : 1, codec.peak, codec.type, size);
  // The reader was given the handle's address; whatever valid handle is still in file after its
  // construction is closed here, also when memory ran short.
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
  if (!raw) ReportAllocationFailure();
  return LAudioSourceRef(raw);
}
