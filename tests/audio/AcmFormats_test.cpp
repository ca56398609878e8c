/*
 * Checks the audio codec lists, first with the built-in PCM formats and then with a fake platform
 * lister that adds coded ones. A test fills one LAcmCodecList with EnumerateAcmCodecs; the name
 * and format calls then address it by codec index and format index. FindAcmFormat goes the other
 * way, from a wave format to that index pair. The lister is shared state outside the list, so it
 * is set before enumeration and removed afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/AcmFormats.h"

namespace {

TEST(AcmFormats, PcmListsLookUpsAndNamedCodecs) {
  LAcmCodecList list;
  EnumerateAcmCodecs(&list);
  LStrList codecs;
  GetAcmCodecNames(list, &codecs);
  // A platform may add codecs of its own, so just the first entry, PCM, is fixed.
  ASSERT_GE(codecs.count, 1u);
  EXPECT_EQ(std::u16string(codecs.items[0]), u"PCM Uncompressed");
  LStrList formats;
  GetAcmFormatNames(list, 0, &formats);
  ASSERT_EQ(formats.count, 18u);
  EXPECT_EQ(std::u16string(formats.items[0]), u"8000 Hz, 16 Bits, Mono");
  EXPECT_EQ(std::u16string(formats.items[17]), u"48000 Hz, 16 Bits, Stereo");

  LWaveFormat f;
  // Mono and stereo alternate within a rate: 44100 Hz has mono at 14 and stereo at 15. The 18
  // formats end at index 17, so 18 is refused below.
  ASSERT_TRUE(GetAcmFormat(list, 0, 15, &f));
  EXPECT_EQ(f.sampleRate, 44100u);
  EXPECT_EQ(f.channels, 2);
  EXPECT_FALSE(GetAcmFormat(list, 0, 18, &f));
  struct {
    uint32_t rate;
    uint16_t channels;
    // PCM look-ups need no exact rate: 4000 lands on 8000, 44000 on 44100, and 96000 on 48000, the
    // highest listed.
    int index;
  } finds[] = {{44100, 2, 15}, {8000, 1, 0}, {4000, 1, 0}, {44000, 1, 14}, {96000, 2, 17}};
  for (auto& c : finds) {
    LWaveFormat pcm;
    MakeWaveFormatForCodec(&pcm, static_cast<int32_t>(c.rate), c.channels, "PCM16");
    int codec = -1, index = -1;
    ASSERT_TRUE(FindAcmFormat(list, pcm, &codec, &index));
    EXPECT_EQ(codec, 0);
    EXPECT_EQ(index, c.index) << c.rate;
  }

  struct {
    const char* name;
    uint16_t tag, bits;
  } named[] = {{"PCM8", 1, 8}, {"ALAW", 6, 8}, {"ULAW", 7, 8}, {"MULAW", 7, 8}, {"other", 1, 16}};
  // An unknown name falls back to 16-bit PCM. For one channel the block is bits / 8 bytes, so
  // "other" gives 2 bytes and 16000 bytes a second, ALAW 1 and 8000.
  for (auto& c : named) {
    MakeWaveFormatForCodec(&f, 8000, 1, c.name);
    EXPECT_EQ(f.formatTag, c.tag) << c.name;
    EXPECT_EQ(f.bitsPerSample, c.bits) << c.name;
    EXPECT_EQ(f.blockAlign, c.bits / 8);
    EXPECT_EQ(f.bytesPerSecond, 8000u * c.bits / 8);
  }
}

// A platform with an excluded codec, an "ABR" format and a PCM entry.
int FakeLister(LAcmFormatEntry* out, int max) {
  struct Row {
    const char16_t* codec;
    uint16_t tag;
    uint32_t rate;
    uint32_t bytesPerSecond;
    const char16_t* description;
  };
  const Row rows[] = {
      {u"Coded A", 0x0011, 8000, 4055, u"8000 Hz, 4 Bit, Mono"},
      {u"Coded A", 0x0011, 22050, 11100, u"22050 Hz, 4 Bit, Mono"},
      {u"PCM", 1, 8000, 16000, u"8000 Hz, 16 Bit, Mono"},
      {u"Windows Media Audio V2", 0x0161, 44100, 16000, u"128 kBit/s"},
      {u"Coded B", 0x0055, 44100, 16000, u"128 kBit/s ABR"},
      {u"Coded B", 0x0055, 44100, 24000, u"192 kBit/s"},
  };
  int n = 0;
  for (const Row& r : rows) {
    if (n == max) break;
    LAcmFormatEntry& e = out[n++];
    // copy adds no terminator, so the entry has to arrive zeroed for the text to end; 47 and 63
    // cap the lengths.
    std::u16string(r.codec).copy(e.codecName, 47);
    std::u16string(r.description).copy(e.description, 63);
    e.format.formatTag = r.tag;
    e.format.channels = 1;
    e.format.sampleRate = r.rate;
    e.format.bytesPerSecond = r.bytesPerSecond;
  }
  return n;
}

TEST(AcmFormats, PlatformCodecsAreGroupedFilteredAndFound) {
  SetAcmFormatLister(FakeLister);
  LAcmCodecList list;
  EnumerateAcmCodecs(&list);
  SetAcmFormatLister(nullptr);
  LStrList codecs;
  GetAcmCodecNames(list, &codecs);
  // Six rows become two codecs after the built-in PCM: rows of one name are grouped, and the
  // platform's own PCM and the Windows Media row are dropped.
  ASSERT_EQ(codecs.count, 3u);
  EXPECT_EQ(std::u16string(codecs.items[1]), u"Coded A");
  EXPECT_EQ(std::u16string(codecs.items[2]), u"Coded B");
  LStrList b;
  GetAcmFormatNames(list, 2, &b);
  // The ABR row is left out, so "192 kBit/s" moves up to index 0.
  ASSERT_EQ(b.count, 1u);
  EXPECT_EQ(std::u16string(b.items[0]), u"192 kBit/s");
  LWaveFormat f;
  ASSERT_TRUE(GetAcmFormat(list, 1, 1, &f));
  EXPECT_EQ(f.sampleRate, 22050u);
  EXPECT_FALSE(GetAcmFormat(list, 1, 2, &f));
  EXPECT_FALSE(GetAcmFormat(list, 3, 0, &f));
  int codec = -1, index = -1;
  // A format taken from the list must lead back to its own indices, 1 and 1.
  ASSERT_TRUE(FindAcmFormat(list, f, &codec, &index));
  EXPECT_EQ(codec, 1);
  EXPECT_EQ(index, 1);
  f.formatTag = 0x0055;
  f.sampleRate = 44100;
  f.bytesPerSecond = 16000;  // only its "ABR" format had this rate
  EXPECT_FALSE(FindAcmFormat(list, f, &codec, &index));
  f.bytesPerSecond = 24000;
  ASSERT_TRUE(FindAcmFormat(list, f, &codec, &index));
  EXPECT_EQ(codec, 2);
  EXPECT_EQ(index, 0);
  f.formatTag = 0x0161;
  EXPECT_FALSE(FindAcmFormat(list, f, &codec, &index));
}

}  // namespace
