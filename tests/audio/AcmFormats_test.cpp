#include <gtest/gtest.h>

#include <string>

#include "audio/AcmFormats.h"

namespace {

TEST(AcmFormats, PcmListsLookUpsAndNamedCodecs) {
  LAcmCodecList list;
  EnumerateAcmCodecs(&list);
  LStrList codecs;
  GetAcmCodecNames(list, &codecs);
  ASSERT_GE(codecs.count, 1u);
  EXPECT_EQ(std::u16string(codecs.items[0]), u"PCM Uncompressed");
  LStrList formats;
  GetAcmFormatNames(list, 0, &formats);
  ASSERT_EQ(formats.count, 18u);
  EXPECT_EQ(std::u16string(formats.items[0]), u"8000 Hz, 16 Bits, Mono");
  EXPECT_EQ(std::u16string(formats.items[17]), u"48000 Hz, 16 Bits, Stereo");

  LWaveFormat f;
  ASSERT_TRUE(GetAcmFormat(list, 0, 15, &f));
  EXPECT_EQ(f.sampleRate, 44100u);
  EXPECT_EQ(f.channels, 2);
  EXPECT_FALSE(GetAcmFormat(list, 0, 18, &f));
  struct {
    uint32_t rate;
    uint16_t channels;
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
  for (auto& c : named) {
    MakeWaveFormatForCodec(&f, 8000, 1, c.name);
    EXPECT_EQ(f.formatTag, c.tag) << c.name;
    EXPECT_EQ(f.bitsPerSample, c.bits) << c.name;
    EXPECT_EQ(f.blockAlign, c.bits / 8);
    EXPECT_EQ(f.bytesPerSecond, 8000u * c.bits / 8);
  }
}

}  // namespace
