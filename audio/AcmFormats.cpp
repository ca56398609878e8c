/*
 * Builds the export lists of codecs and formats and translates between wave format records and
 * index pairs. EnumerateAcmCodecs groups the registered lister's flat array into linked nodes, and
 * the other list functions count those nodes alike, passing over nodes without formats, so an
 * index from one fits the others while the list stays unchanged. PCM has no node: its entries are
 * computed from kPcmRates. MakeWaveFormatForCodec works without a list and fills a record from a
 * codec name.
 */
#include "audio/AcmFormats.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string_view>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"

namespace {

// Must stay in ascending order, since FindAcmFormat takes the first rate that is not below the
// wanted one. Each rate gives a mono and a stereo format, so kPcmFormats has to be twice the
// number of rates.
constexpr int32_t kPcmRates[9] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
constexpr int kPcmFormats = 18;
constexpr int kMaxListedFormats = 1000;
constexpr int kMaxSearchedFormats = 500;

std::atomic<LAcmFormatLister> gLister{nullptr};

// Codecs the lists leave out whatever the platform offers.
bool IsExcludedCodec(const char16_t* name) {
  for (const char16_t* excluded :
       {u"Windows Media Audio V1", u"Windows Media Audio V2", u"Microsoft G.723.1", u"ACELP.net"})
    if (std::u16string_view(name) == excluded) return true;
  return false;
}

// The node of the codec index shown (1 = the first listed codec).
const LAcmCodecNode* NodeAt(const LAcmCodecList& list, int codec) {
  // The counter advances only on nodes that have formats: with format counts 3, 0 and 2, codec 2
  // is the third node. Zero, negative and too large indexes give null.
  int i = 1;
  for (const LAcmCodecNode* node = list.first; node; node = node->next)
    if (node->formatCount > 0 && i++ == codec) return node;
  return nullptr;
}

// The index must be 0 to 17, which the callers ensure; even is mono, odd is stereo. Index 15 takes
// rate 15 / 2 = 7, so 44100 Hz stereo with a block align of 4 and 176400 bytes per second.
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
    // The successor has to be read before the node is deleted.
    LAcmCodecNode* next = first->next;
    CheckedFree(first->formats);
    delete first;
    first = next;
  }
}

void SetAcmFormatLister(LAcmFormatLister lister) { gLister.store(lister); }

void EnumerateAcmCodecs(LAcmCodecList* list) {
  LAcmFormatLister lister = gLister.load();
  if (!lister) return;
  auto* all = static_cast<LAcmFormatEntry*>(CheckedMalloc(sizeof(LAcmFormatEntry) * kMaxListedFormats));
  if (!all) return;
  // The block is raw memory; constructing the entries leaves names and descriptions empty where
  // the lister does not fill them.
  for (int i = 0; i < kMaxListedFormats; ++i) new (&all[i]) LAcmFormatEntry();
  // The lister's count bounds the loops below, so a negative or too large one is forced into the
  // array's range.
  int count = std::clamp(lister(all, kMaxListedFormats), 0, kMaxListedFormats);
  // New nodes go behind those already in the list, so a second call on the same list appends the
  // codecs again.
  LAcmCodecNode** tail = &list->first;
  while (*tail) tail = &(*tail)->next;
  // Only neighbouring entries are grouped: tags 2, 2, 85, 2 give three nodes with 2, 1 and 1
  // entries. A run holds at least its first entry, so the loop moves on each time.
  for (int i = 0; i < count;) {
    // One node per run of entries of one tag.
    int end = i;
    while (end < count && all[end].format.formatTag == all[i].format.formatTag) ++end;
    const LAcmFormatEntry& head = all[i];
    if (head.format.formatTag != kWaveFormatPcm && !IsExcludedCodec(head.codecName)) {
      auto* node = CheckedNew<LAcmCodecNode>();
      // When memory runs out, the nodes linked so far stay in the list and the temporary array is
      // still freed below.
      if (!node) break;
      node->formatTag = head.format.formatTag;
      std::memcpy(node->name, head.codecName, sizeof node->name);
      // The whole array was copied, so a name that fills all 48 characters is cut to 47 here.
      node->name[47] = 0;
      // Sized for the full run, although entries with "ABR" are left out. If the allocation fails,
      // the node is linked with no formats and therefore gets no index.
      node->formats = static_cast<LAcmFormatEntry*>(CheckedMalloc(sizeof(LAcmFormatEntry) * (end - i)));
      for (int k = i; k < end && node->formats; ++k)
        if (std::u16string_view(all[k].description).find(u"ABR") == std::u16string_view::npos)
          node->formats[node->formatCount++] = all[k];
      *tail = node;
      tail = &node->next;
    }
    i = end;
  }
  CheckedFree(all);
}

void GetAcmCodecNames(const LAcmCodecList& list, LStrList* names) {
  names->Add(u"PCM Uncompressed");
  for (const LAcmCodecNode* node = list.first; node; node = node->next)
    if (node->formatCount > 0) names->Add(node->name);
}

void GetAcmFormatNames(const LAcmCodecList& list, int codec, LStrList* names) {
  if (codec != 0) {
    if (const LAcmCodecNode* node = NodeAt(list, codec))
      for (int i = 0; i < node->formatCount; ++i) names->Add(node->formats[i].description);
    return;
  }
  for (int i = 0; i < kPcmFormats; ++i) {
    LWaveFormat f;
    PcmFormat(i, &f);
    // The longest text, such as "44100 Hz, 16 Bits, Stereo", has 25 characters.
    char16_t text[64];
    LFixedStringW target(text, 64);
    FormatString(&target, u"%d Hz, %d Bits, %s",
                 FormatArgs(static_cast<int32_t>(f.sampleRate), 16, f.channels == 1 ? u"Mono" : u"Stereo").data());
    target.Terminate();
    names->Add(text);
  }
}

bool GetAcmFormat(const LAcmCodecList& list, int codec, int format, LWaveFormat* out) {
  if (codec != 0) {
    const LAcmCodecNode* node = NodeAt(list, codec);
    if (!node || format < 0 || format >= node->formatCount) return false;
    *out = node->formats[format].format;
    return true;
  }
  if (format < 0 || format >= kPcmFormats) return false;
  PcmFormat(format, out);
  return true;
}

bool FindAcmFormat(const LAcmCodecList& list, const LWaveFormat& format, int* codec, int* index) {
  if (format.formatTag != kWaveFormatPcm) {
    // Counts as NodeAt does, so the result can be passed straight to GetAcmFormat.
    int shown = 1;
    for (const LAcmCodecNode* node = list.first; node; node = node->next) {
      if (node->formatCount == 0) continue;
      if (node->formatTag == format.formatTag) {
        for (int i = 0; i < node->formatCount && i < kMaxSearchedFormats; ++i) {
          const LWaveFormat& f = node->formats[i].format;
          if (f.sampleRate == format.sampleRate && f.channels == format.channels &&
              f.bytesPerSecond == format.bytesPerSecond) {
            *codec = shown;
            *index = i;
            return true;
          }
        }
        // The first listed node with the tag decides; a later node of the same tag is not tried.
        return false;
      }
      ++shown;
    }
    return false;
  }
  // The default serves rates above the table. Examples: 37800 Hz stereo goes up to 44100, k = 7,
  // index 15; 96000 Hz mono stays at 48000, k = 8, index 16. The bit depth is not compared, so an
  // 8-bit PCM record also lands on a 16-bit entry.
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

// The name must not be null and is compared with case, so "pcm8" gives 16 bits. Stereo "PCM8" at
// 22050 Hz gets a block align of 2 * 8 / 8 = 2 and 44100 bytes per second.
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
