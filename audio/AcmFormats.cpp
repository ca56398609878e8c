#include "audio/AcmFormats.h"

#include <cstring>

#include "base/Format.h"

namespace {

constexpr int32_t kPcmRates[9] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kPcmFormats = 18;

void PcmFormat(int index, LWaveFormat* out) {
  *out = LWaveFormat{};
  out->formatTag = kWaveFormatPcm;
  out->channels = static_cast<uint16_t>(index % 2 + 1);
  out->sampleRate = static_cast<uint32_t>(kPcmRates[index / 2]);
  out->bitsPerSample = 16;
  out->blockAlign = static_cast<uint16_t>(2 * out->channels);
  out->bytesPerSecond = out->sampleRate * out->blockAlign;
}

}  // namespace

LAcmCodecList::~LAcmCodecList() {
  while (first) {
    LAcmCodecNode* next = first->next;
    delete first;
    first = next;
  }
}

void EnumerateAcmCodecs(LAcmCodecList* list) {
  // No codec of this platform encodes into WAV files beyond PCM.
  (void)list;
}

void GetAcmCodecNames(const LAcmCodecList& list, LStrList* names) {
  names->Add(u"PCM Uncompressed");
  for (const LAcmCodecNode* node = list.first; node; node = node->next) names->Add(node->name);
}

void GetAcmFormatNames(const LAcmCodecList& list, int codec, LStrList* names) {
  if (codec != 0) return;
  for (int i = 0; i < kPcmFormats; ++i) {
    LWaveFormat f;
    PcmFormat(i, &f);
    char16_t text[64];
    LFixedStringW target(text, 64);
    FormatString(&target, u"%d Hz, %d Bits, %s",
                 FormatArgs(static_cast<int32_t>(f.sampleRate), 16, f.channels == 1 ? u"Mono" : u"Stereo").data());
    target.Terminate();
    names->Add(text);
  }
}

bool GetAcmFormat(const LAcmCodecList& list, int codec, int format, LWaveFormat* out) {
  if (codec != 0 || format < 0 || format >= kPcmFormats) return false;
  PcmFormat(format, out);
  return true;
}

bool FindAcmFormat(const LAcmCodecList& list, const LWaveFormat& format, int* codec, int* index) {
  if (format.formatTag != kWaveFormatPcm) return false;
  int k = 8;
  for (int i = 0; i < 9; ++i) {
    if (kPcmRates[i] >= static_cast<int32_t>(format.sampleRate)) {
      k = i;
      break;
    }
  }
  *codec = 0;
  *index = 2 * k + (format.channels >= 2 ? 1 : 0);
  return true;
}

void MakeWaveFormatForCodec(LWaveFormat* out, int32_t rate, uint16_t channels, const char* name) {
  *out = LWaveFormat{};
  uint16_t tag = kWaveFormatPcm;
  uint16_t bits = 16;
  if (std::strcmp(name, "PCM8") == 0) bits = 8;
  else if (std::strcmp(name, "ALAW") == 0) tag = 6, bits = 8;
  else if (std::strcmp(name, "ULAW") == 0 || std::strcmp(name, "MULAW") == 0) tag = 7, bits = 8;
  out->formatTag = tag;
  out->channels = channels;
  out->sampleRate = static_cast<uint32_t>(rate);
  out->bitsPerSample = bits;
  out->blockAlign = static_cast<uint16_t>(channels * bits / 8);
  out->bytesPerSecond = out->sampleRate * out->blockAlign;
}
