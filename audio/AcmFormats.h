// The codec and format lists the export dialogs offer for coded WAV files,
// and the named codec formats: index 0 of every list is uncompressed PCM
// with its 18 fixed formats; the codecs of the platform follow.
#pragma once

#include <cstdint>

#include "audio/WaveFormat.h"
#include "base/Strings.h"

// One codec the platform offers for WAV files.
struct LAcmCodecNode {
  LAcmCodecNode* next = nullptr;
  uint32_t driver = 0;
  uint16_t formatTag = 0;
  uint16_t manufacturer = 0;
  uint16_t product = 0;
  char16_t name[48] = {};
};

struct LAcmCodecList {
  LAcmCodecNode* first = nullptr;
  ~LAcmCodecList();
};

// Fills the list with the codecs the platform can encode into WAV files
// (none besides PCM here: the list then holds only the PCM pseudo-codec).
void EnumerateAcmCodecs(LAcmCodecList* list);
// "PCM Uncompressed", then the name of every listed codec with a format.
void GetAcmCodecNames(const LAcmCodecList& list, LStrList* names);
// Codec 0: the 18 PCM formats "%d Hz, %d Bits, %s" ("Mono" or "Stereo").
void GetAcmFormatNames(const LAcmCodecList& list, int codec, LStrList* names);
// The format record of a codec's format; false when there is none.
bool GetAcmFormat(const LAcmCodecList& list, int codec, int format, LWaveFormat* out);
// The reverse: a PCM record gives codec 0 and 2k (+1 for stereo), k the
// first listed rate not below the record's. False for a codec not listed.
bool FindAcmFormat(const LAcmCodecList& list, const LWaveFormat& format, int* codec, int* index);
// "PCM8" (tag 1, 8 bits), "ALAW" (6, 8), "ULAW" and "MULAW" (7, 8), any
// other name 16-bit PCM; block align and bytes per second follow.
void MakeWaveFormatForCodec(LWaveFormat* out, int32_t rate, uint16_t channels, const char* name);
