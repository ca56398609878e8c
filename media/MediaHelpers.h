// Small operations other subsystems call on media records: the packet move,
// the rotate-and-crop parameters, the audio values of a media type, and
// the path and text values of a filter module's parameter map.
#pragma once

#include <cstdint>

#include "base/formats/ParamMap.h"

struct LMediaPacket;
struct LMediaType;
struct LRotateCrop;

// The destination takes the source's stamps, time base, flags, data, size
// and owned buffer (freeing the one it owned); the source keeps its stamps
// but no longer owns or shows data.
void MoveMediaPacket(LMediaPacket& destination, LMediaPacket& source);

// Angle normalised into 0..359, the rectangle reordered so that left <= right
// and top <= bottom, the fills 16, 128, 128.
void InitRotateCropParams(LRotateCrop* params, int32_t angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// An audio type with a wave format block of at least 18 bytes answers its
// values; anything else 44100 Hz, 1 channel, 16 bits.
int32_t GetAudioSampleRate(const LMediaType& type);
int32_t GetAudioNumChannels(const LMediaType& type);
int32_t GetAudioBitsPerSample(const LMediaType& type);

// A copy of the text under the name (nothing for a null name).
void SetParamString(LParamMap* map, const char* name, const char* text);
// The path as UTF-8 under "path".
void SetParamPath(LParamMap* map, const char16_t* path);
// "path" as wide text into an array of 260 (at most 259 characters); empty
// when the map has none.
void GetParamPath(const LParamMap& map, char16_t* path);
