// Headerless audio (".raw", ".snd", decoder output) and Dialogic VOX files
// carry no format: the user states it. LRawAudioOptions is that statement,
// kept in the settings per kind ("RawAudio", "VoxAudio"), and
// CreateRawAudioSource turns a path and the options into a stream.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

// Never written whole anywhere, so it keeps natural alignment.
struct LRawAudioOptions {
  int32_t sampleRate = 44100;
  uint8_t channels = 1;  // 0 is stored as 1
  int32_t codec = 3;     // index into the codec list (kRawAudioCodecCount entries)
  uint8_t matchSourceChannels = 0;
  uint8_t matchSourceSampleRate = 0;
};

inline constexpr const char16_t* kRawAudioSection = u"RawAudio";
inline constexpr const char16_t* kVoxAudioSection = u"VoxAudio";

// The "Format:" list, in stored-index order: 0 "Dialogic ADPCM", 1 "G711
// uLaw", 2 "G711 aLaw", 3 "16 bit PCM (Intel Endian)", 4 "8 bit unsigned",
// 5 "8 bit signed", 6 "16 bit PCM (Big Endian)", 7 "32 bit float (Intel
// Endian)", 8 "32 bit float (Big Endian)".
inline constexpr int32_t kRawAudioCodecCount = 9;
const char16_t* RawAudioCodecName(int32_t codec);

// The defaults of a section ("RawAudio": 44100 Hz, mono, codec 3;
// "VoxAudio": 8000 Hz, mono, codec 0; match flags clear).
LRawAudioOptions DefaultRawAudioOptions(const char16_t* section);
// The stored options of the section, defaults where a value is absent, a
// stored channel count of 0 read as 1.
LRawAudioOptions ReadRawAudioOptions(const char16_t* section);
// Writes the five values ("SampleRate", "Channels", "Codec" as integers,
// "MatchSourceChannels", "MatchSourceSampleRate" as "1" or "0").
void SaveRawAudioOptions(const LRawAudioOptions& options, const char16_t* section);

// The stream over path as the options say: codec 0 the VOX ADPCM reader at
// the options' rate; 1 to 8 the raw sample reader of that layout with an
// 8192-frame buffer; any other codec, or memory running out, the shared
// silent stream. The match flags are not the reader's business.
LAudioSourceRef CreateRawAudioSource(const char16_t* path, const LRawAudioOptions& options);
