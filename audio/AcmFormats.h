// The codec and format lists the export dialogs offer for coded WAV files,
// and the named codec formats: index 0 of every list is uncompressed PCM
// with its 18 fixed formats; the codecs of the platform follow.
#pragma once

#include <cstdint>

#include "audio/WaveFormat.h"
#include "base/text/Strings.h"

// One format a codec offers: its name, the record its files carry (the
// extra bytes are the encoder's business) and the description shown.
struct LAcmFormatEntry {
  char16_t codecName[48] = {};
  LWaveFormat format;
  char16_t description[64] = {};
};

// The formats the platform's encoders offer, codec after codec, into out
// (at most max); their count. Registered by the codec layer at start-up.
using LAcmFormatLister = int (*)(LAcmFormatEntry* out, int max);
void SetAcmFormatLister(LAcmFormatLister lister);

// One codec the platform offers for WAV files.
struct LAcmCodecNode {
  LAcmCodecNode* next = nullptr;
  uint32_t driver = 0;
  uint16_t formatTag = 0;
  uint16_t manufacturer = 0;
  uint16_t product = 0;
  char16_t name[48] = {};
  // Its formats, in the platform's order.
  LAcmFormatEntry* formats = nullptr;
  int formatCount = 0;
};

struct LAcmCodecList {
  LAcmCodecNode* first = nullptr;
  ~LAcmCodecList();
};

// Appends to the list a node per codec of the registered lister's formats
// (PCM, formats described with "ABR" and the codecs "Windows Media Audio
// V1", "Windows Media Audio V2", "Microsoft G.723.1" and "ACELP.net" are
// never listed). Without a lister the list holds only the PCM pseudo-codec.
void EnumerateAcmCodecs(LAcmCodecList* list);
// "PCM Uncompressed", then the name of every listed codec with a format;
// codec index i (from 1) is the i-th of those.
void GetAcmCodecNames(const LAcmCodecList& list, LStrList* names);
// Codec 0: the 18 PCM formats "%d Hz, %d Bits, %s" ("Mono" or "Stereo");
// others: the descriptions of the codec's formats.
void GetAcmFormatNames(const LAcmCodecList& list, int codec, LStrList* names);
// The format record of a codec's format; false when there is none.
bool GetAcmFormat(const LAcmCodecList& list, int codec, int format, LWaveFormat* out);
// The reverse: a PCM record gives codec 0 and 2k (+1 for stereo), k the
// first listed rate not below the record's. Another tag: the codec of that
// tag, and its first format (of the first 500) with the same rate, channel
// count and bytes per second. False when there is none.
bool FindAcmFormat(const LAcmCodecList& list, const LWaveFormat& format, int* codec, int* index);
// "PCM8" (tag 1, 8 bits), "ALAW" (6, 8), "ULAW" and "MULAW" (7, 8), any
// other name 16-bit PCM; block align and bytes per second follow.
void MakeWaveFormatForCodec(LWaveFormat* out, int32_t rate, uint16_t channels, const char* name);
