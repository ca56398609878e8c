// PCM decoders: the factory's choice by bit depth and byte order, reads
// bounded by whole samples, the start position from the time stamp, the
// buffer exchange with the caller, and the G.711 codes.
#include "media/decoders/PcmAudioDecoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "main/MediaServices.h"
#include "media/decoders/AudioDecoder.h"
#include "media/decoders/PcmSampleConverters.h"

namespace {

class PcmAudioDecoder : public ::testing::Test {
 protected:
  void SetUp() override { SetPcmConverterProvider(AudioLibraryConverter); }
  void TearDown() override { SetPcmConverterProvider(nullptr); }
};

void Send(LAudioDecoder* decoder, const std::vector<uint8_t>& bytes, int64_t pts, int32_t num, int32_t den) {
  LMediaPacket packet;
  uint8_t* buffer = packet.ReserveBuffer(static_cast<int64_t>(bytes.size()));
  std::memcpy(buffer, bytes.data(), bytes.size());
  packet.data = buffer;
  packet.size = static_cast<int64_t>(bytes.size());
  packet.pts = pts;
  packet.timeBaseNum = num;
  packet.timeBaseDen = den;
  ASSERT_TRUE(decoder->SendPacket(&packet));
}

TEST_F(PcmAudioDecoder, BitDepthChoosesTheSampleSize) {
  struct Case {
    int32_t bits;
    bool bigEndian;
    std::vector<uint8_t> bytes;  // one sample
    float value;
  };
  const Case cases[] = {
      {8, false, {0xFF}, 127.0f / 128.0f},
      {12, false, {0xFF, 0x7F}, 32767.0f / 32768.0f},  // 9-16 bits: signed 16-bit
      {16, true, {0x7F, 0xFF}, 32767.0f / 32768.0f},
      {24, false, {0x00, 0x00, 0x80}, -1.0f},
      {20, true, {0x80, 0x00, 0x00}, -1.0f},
      {32, false, {0x00, 0x00, 0x00, 0xC0}, -0.5f},
  };
  for (const Case& c : cases) {
    std::unique_ptr<LAudioDecoder> decoder(CreatePcmAudioDecoder(8000, 1, c.bits, c.bigEndian));
    ASSERT_TRUE(decoder) << c.bits;
    Send(decoder.get(), c.bytes, 0, 1, 8000);
    float out[4] = {};
    EXPECT_EQ(decoder->ReadSamples(out, 4), 1) << c.bits;
    EXPECT_NEAR(out[0], c.value, 1e-6) << c.bits;
  }
  EXPECT_EQ(CreatePcmAudioDecoder(8000, 1, 0, false), nullptr);
  EXPECT_EQ(CreatePcmAudioDecoder(8000, 1, 40, false), nullptr);
  EXPECT_EQ(CreateFloatPcmAudioDecoder(8000, 1, 65, false), nullptr);
  std::unique_ptr<LAudioDecoder> doubles(CreateFloatPcmAudioDecoder(8000, 1, 64, true));
  ASSERT_TRUE(doubles);
  Send(doubles.get(), {0x3F, 0xE0, 0, 0, 0, 0, 0, 0}, 0, 1, 8000);  // 0.5 big-endian
  float out = 0;
  EXPECT_EQ(doubles->ReadSamples(&out, 1), 1);
  EXPECT_EQ(out, 0.5f);
}

TEST_F(PcmAudioDecoder, ReadsWholeSamplesAndPlacesThePacket) {
  std::unique_ptr<LAudioDecoder> decoder(CreatePcmAudioDecoder(48000, 2, 16, false));
  ASSERT_TRUE(decoder);
  EXPECT_FALSE(decoder->NeedsInput());
  // 10 bytes: five 16-bit samples; an 11th byte is never converted.
  Send(decoder.get(), {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 9}, 44100, 1, 44100);
  EXPECT_EQ(decoder->GetPosition(), 48000);
  float out[16] = {};
  EXPECT_EQ(decoder->ReadSamples(out, 16), 5);
  EXPECT_EQ(decoder->ReadSamples(out, 16), 0);
  EXPECT_EQ(decoder->GetPosition(), 48002);  // two whole stereo frames consumed
  EXPECT_EQ(out[4], 5.0f / 32768.0f);

  // A packet without a time goes on from the previous packet's end.
  Send(decoder.get(), {0, 0, 0, 0}, kNoTimestamp, 1, 44100);
  EXPECT_EQ(decoder->GetPosition(), 48002);
  // A time base with denominator 0 counts as 1; a huge stamp does not overflow.
  Send(decoder.get(), {0, 0, 0, 0}, 2, 1, 0);
  EXPECT_EQ(decoder->GetPosition(), 96000);
  Send(decoder.get(), {0, 0, 0, 0}, INT64_MAX / 2, 1, 1);
  EXPECT_EQ(decoder->GetPosition(), INT64_MAX);

  decoder->Flush();
  EXPECT_EQ(decoder->GetPosition(), 0);
  EXPECT_EQ(decoder->ReadSamples(out, 16), 0);
}

TEST_F(PcmAudioDecoder, ExchangesBuffersWithTheCaller) {
  std::unique_ptr<LAudioDecoder> decoder(CreateMuLawAudioDecoder(8000, 1));
  ASSERT_TRUE(decoder);
  LMediaPacket packet;
  uint8_t* first = packet.ReserveBuffer(2);
  first[0] = 0x00;  // mu-law: the largest negative code
  first[1] = 0xFF;  // mu-law: zero
  packet.data = first;
  packet.size = 2;
  packet.pts = 0;
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 8000;
  ASSERT_TRUE(decoder->SendPacket(&packet));
  EXPECT_EQ(packet.buffer, nullptr);  // the decoder's empty record came back
  EXPECT_EQ(packet.size, 0);
  float out[2];
  ASSERT_EQ(decoder->ReadSamples(out, 2), 2);
  EXPECT_EQ(out[0], -32124.0f / 32768.0f);
  EXPECT_EQ(out[1], 0.0f);

  std::unique_ptr<LAudioDecoder> alaw(CreateALawAudioDecoder(8000, 1));
  ASSERT_TRUE(alaw);
  Send(alaw.get(), {0xAA}, 0, 1, 8000);  // A-law: the largest positive code
  ASSERT_EQ(alaw->ReadSamples(out, 1), 1);
  EXPECT_EQ(out[0], 32256.0f / 32768.0f);
  EXPECT_EQ(alaw->GetSampleRate(), 8000);
  EXPECT_EQ(alaw->GetChannels(), 1);
}

}  // namespace
