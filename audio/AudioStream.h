// What travels with audio streams beyond the base types: the state values
// readers and decoders set, the Control request codes with their records,
// and the rule a stream that mixes several inputs follows to pass a request.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

// States besides those of base/media/AudioSource.h. Consumers treat every non-zero
// state alike: no usable audio.
enum : uint8_t {
  kAudioStateFileNotOpened = 4,
  kAudioStateNoDecoder = 5,         // the encoding has no decoder here; the opener tries others
  kAudioStateUnsupportedEncoding = 7,  // a known container holding an encoding left to other decoders
  kAudioStateDecodeFailed = 8,      // decoding failed while reading; the rest is silence
  kAudioStateOutOfMemory = 9,
  kAudioStateNoChannels = 10,       // the input of a channel converter has no channels
};

// The sample rates the converters accept. Anything outside (a damaged
// header) is refused, so it can neither size a huge filter or transform nor
// make a resampler crawl.
inline constexpr int32_t kMinSampleRate = 1000;
inline constexpr int32_t kMaxSampleRate = 768000;
inline bool IsSupportedSampleRate(int32_t rate) { return rate >= kMinSampleRate && rate <= kMaxSampleRate; }

// Request codes of LAudioSource::Control.
enum : int32_t {
  kAudioControlCorrectPosition = 1,  // int64 frame, in/out: corrected by the delay of delaying stages
  kAudioControlGetDelay = 4,         // int64, out: the look-ahead limiter's current delay
  kAudioControlWrapPosition = 5,     // int64 frame, in/out: moved into a loop when before its start
  kAudioControlMapOffset = 6,        // int64 offset, in/out: mapped as MapPosition does
  kAudioControlClipped = 7,          // uint8, out: 1 when the limiter reduced the level since asked
  kAudioControlIsCapture = 8,        // no data: capture streams answer true (left out of live lengths)
  kAudioControlTrackLevels = 0x1001, // LTrackLevelsRequest
  kAudioControlTrackGains = 0x1002,  // LGainRequest with a track handle
  kAudioControlClipGains = 0x1003,   // LGainRequest with a clip handle
  kAudioControlClipMute = 0x1004,    // LClipMuteRequest
};

#pragma pack(push, 1)
// The level bytes of one track at a play position (whole decibels, -127 silence).
struct LTrackLevelsRequest {
  int64_t track;
  int64_t position;
  uint8_t count;
  int8_t levels[256];
};
// Linear gains, 10^(dB/20), for a track or a clip while playing.
struct LGainRequest {
  int64_t handle;
  float left;
  float right;
};
struct LClipMuteRequest {
  int64_t clip;
  uint8_t mute;
};
#pragma pack(pop)

// The request passed to each input in turn: true at the first input that
// handles it (the rest are not asked), false when none does. Empty handles
// are skipped.
bool ControlInputs(const LAudioSourceRef* inputs, int32_t count, int32_t code, void* data, int64_t extra);
