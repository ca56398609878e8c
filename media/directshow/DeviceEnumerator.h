// LDeviceEnumerator: the filters of one category of this platform's device
// list, each known by its display name (the text settings store) and shown
// by its friendly name. Video compressors are libavcodec's video encoders
// under stable display names; the capture categories list nothing until
// capture devices are read. And the compressor choice of the AVI encoder
// settings, filtered and decorated as the dialog shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class LDeviceCategory : uint8_t { kVideoCompressor, kVideoCapture, kAudioCapture };

// The display-name prefix of the video compressor category.
inline constexpr const char16_t* kVideoCompressorPrefix = u"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\";

class LDeviceEnumerator {
 public:
  explicit LDeviceEnumerator(LDeviceCategory category);

  // Back to the first filter of the category.
  void Reset();
  // The next filter's names (either may be null; each an array of 260,
  // cut at 259 characters); filters whose asked names are empty are
  // skipped. False at the end.
  bool Next(char16_t* displayName, char16_t* friendlyName);
  // The filter whose display name matches exactly (case counts); its place
  // in the category. The refused audio capture device is never found.
  bool FindByDisplayName(const char16_t* displayName, int32_t* index);
  // The friendly name of the filter with that display name (260).
  bool GetFriendlyName(const char16_t* displayName, char16_t* friendlyName);

 private:
  struct LEntry {
    std::u16string display, friendly;
  };
  std::vector<LEntry> entries_;
  size_t at_ = 0;
};

// The libavcodec encoder name behind a video compressor's display name;
// empty when it is none of them.
std::string CompressorEncoderName(const char16_t* displayName);

struct LCompressorChoice {
  std::u16string shown;
  std::u16string displayName;
};

// The compressors the AVI encoder settings offer: the system's own and
// unusable ones left out, "i420" and "iyuv" decorated, names ending in
// " DMO" (any case) left out.
std::vector<LCompressorChoice> ListVideoCompressors();
// The same rules over a given list of (display name, friendly name).
std::vector<LCompressorChoice> FilterVideoCompressors(const std::vector<std::pair<std::u16string, std::u16string>>& all);

// Visits every video compressor (moniker, friendly name) until visit
// returns false: the export settings' compressor search.
void EnumerateVideoCompressors(bool (*visit)(void* context, const char16_t* moniker, const char16_t* friendlyName),
                               void* context);
