/*
 * Checks the conversion between stored sample bytes and floats, and the building and parsing of
 * wave format headers. Decoders and encoders are looked up by sample type and then called with a
 * source, a destination and a sample count. Fixed byte patterns pin down scaling, rounding and
 * saturation. Round trips and paired byte orders then cover many more values. The header tests
 * follow the format tag from the raw chunk to the effective tag, including chunks too short for
 * their claimed extension.
 */
#include "audio/SampleFormats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "audio/WaveFormat.h"

namespace {

// Decodes a single sample, so bytes must hold at least one whole sample of the type.
float DecodeOne(LSampleType type, std::vector<uint8_t> bytes) {
  float out = 0;
  GetSampleDecoder(type)(bytes.data(), &out, 1);
  return out;
}

// The buffer is sized from the type, so a vector comparison also checks the stored width. The type
// must have an encoder, because the looked-up pointer is called without a null check.
std::vector<uint8_t> EncodeOne(LSampleType type, float x) {
  std::vector<uint8_t> out(SampleTypeBytes(type));
  GetSampleEncoder(type)(&x, out.data(), 1);
  return out;
}

TEST(SampleFormats, StoredValuesConvertAsTheFormatsDefine) {
  struct Case {
    LSampleType type;
    std::vector<uint8_t> bytes;
    float want;
  } cases[] = {
      // ffmpeg's scaling: by 2^-7, 2^-15 and 2^-31.
      {LSampleType::kUInt8, {0}, -1.0f},
      {LSampleType::kUInt8, {128}, 0.0f},
      {LSampleType::kUInt8, {255}, 127.0f / 128.0f},
      {LSampleType::kInt8, {0x81}, -127.0f / 128.0f},
      {LSampleType::kInt16LE, {0x00, 0x80}, -1.0f},
      {LSampleType::kInt16LE, {0xFF, 0x7F}, 32767.0f / 32768.0f},
      {LSampleType::kInt16BE, {0x7F, 0xFF}, 32767.0f / 32768.0f},
      {LSampleType::kInt24LE, {0x00, 0x00, 0x80}, -1.0f},
      {LSampleType::kInt24BE, {0x40, 0x00, 0x00}, 0.5f},
      {LSampleType::kInt32LE, {0x00, 0x00, 0x00, 0xC0}, -0.5f},
      {LSampleType::kInt32BE, {0x7F, 0xFF, 0xFF, 0xFF}, 1.0f},
      {LSampleType::kFloat32BE, {0x3F, 0xC0, 0x00, 0x00}, 1.5f},
      {LSampleType::kFloat64LE, {0, 0, 0, 0, 0, 0, 0xE0, 0xBF}, -0.5f},
      {LSampleType::kFloat64BE, {0x3F, 0xD0, 0, 0, 0, 0, 0, 0}, 0.25f},
      {LSampleType::kALaw, {0xAA}, 32256.0f / 32768.0f},
      {LSampleType::kALaw, {0x2A}, -32256.0f / 32768.0f},
      {LSampleType::kMuLaw, {0x00}, -32124.0f / 32768.0f},
      {LSampleType::kMuLaw, {0x80}, 32124.0f / 32768.0f},
  };
  for (const Case& c : cases) {
    // Exact equality works because the scales are powers of two: unsigned 8-bit 255 gives (255 -
    // 128) / 128. The 32-bit maximum, 2147483647 / 2^31, is too fine for a float and rounds to
    // 1.0.
    EXPECT_EQ(DecodeOne(c.type, c.bytes), c.want) << static_cast<int>(c.type);
  }
  // Mu-law has a code for exact zero, while A-law's quietest codes are 8 away from it on either
  // side.
  EXPECT_EQ(MuLawToFloat(0xFF), 0.0f);
  EXPECT_EQ(ALawToFloat(0x55), -8.0f / 32768.0f);  // the smallest A-law step
}

TEST(SampleFormats, TheLargestG711CodesBoundEveryOther) {
  for (int code = 0; code < 256; ++code) {
    EXPECT_LE(std::fabs(ALawToFloat(static_cast<uint8_t>(code))), 1.0f);
    // The mu-law bound is its own loudest code, 32124 / 32768 or about 0.98, so a single wrong
    // entry above it fails.
    EXPECT_LE(std::fabs(MuLawToFloat(static_cast<uint8_t>(code))), MuLawToFloat(0x80));
  }
}

TEST(SampleFormats, EncodersRoundSaturateAndStoreNaNAsSilence) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    LSampleType type;
    float x;
    // The scales differ by width. 16-bit multiplies by 32768 and clamps, so 1.0 becomes 32767 and
    // -1.0 becomes -32768. 32-bit multiplies by 2147483647, so -1.0 becomes -2147483647 and the
    // lowest value appears just when saturating, as with -5.0. That product needs more than a
    // float's 24 significant bits. 8-bit adds 128 and truncates, and its silence for NaN is
    // therefore 128, not 0.
    std::vector<uint8_t> want;
  } cases[] = {
      {LSampleType::kUInt8, 1.0f, {255}},
      {LSampleType::kUInt8, -1.0f, {0}},
      {LSampleType::kUInt8, 0.0f, {128}},
      {LSampleType::kUInt8, 0.9f / 128.0f, {128}},  // 128.9 truncated
      {LSampleType::kUInt8, 3.0f, {255}},
      {LSampleType::kUInt8, -3.0f, {0}},
      {LSampleType::kUInt8, nan, {128}},
      {LSampleType::kInt16LE, 1.0f, {0xFF, 0x7F}},
      {LSampleType::kInt16LE, -1.0f, {0x00, 0x80}},
      {LSampleType::kInt16LE, 2.0f, {0xFF, 0x7F}},
      {LSampleType::kInt16LE, -inf, {0x00, 0x80}},
      {LSampleType::kInt16LE, nan, {0x00, 0x00}},
      {LSampleType::kInt16BE, -1.0f, {0x80, 0x00}},
      {LSampleType::kInt16LE, 0.5f / 32768.0f, {0x01, 0x00}},  // halves round away from zero
      {LSampleType::kInt24LE, 1.0f, {0xFF, 0xFF, 0x7F}},
      {LSampleType::kInt24LE, -2.0f, {0x00, 0x00, 0x80}},
      {LSampleType::kInt24BE, 0.5f, {0x40, 0x00, 0x00}},
      {LSampleType::kInt32LE, 1.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
      {LSampleType::kInt32LE, -1.0f, {0x01, 0x00, 0x00, 0x80}},
      {LSampleType::kInt32LE, 5.0f, {0xFF, 0xFF, 0xFF, 0x7F}},
      {LSampleType::kInt32LE, -5.0f, {0x00, 0x00, 0x00, 0x80}},
      {LSampleType::kInt32LE, nan, {0, 0, 0, 0}},
      // 0.5 × 2147483647 is 1073741823.5: halves round away from zero.
      {LSampleType::kInt32LE, 0.5f, {0x00, 0x00, 0x00, 0x40}},
      {LSampleType::kInt32LE, -0.5f, {0x00, 0x00, 0x00, 0xC0}},
      {LSampleType::kUInt8, 0.5f - 0.5f / 128.0f, {191}},  // 191.5 truncated
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeOne(c.type, c.x), c.want) << static_cast<int>(c.type) << " " << c.x;
  }
  // These types can be decoded but not encoded. The lookup answers with null, which a caller must
  // test before calling.
  EXPECT_EQ(GetSampleEncoder(LSampleType::kALaw), nullptr);
  EXPECT_EQ(GetSampleEncoder(LSampleType::kFloat64LE), nullptr);
}

TEST(SampleFormats, EverySixteenBitValueSurvivesDecodeAndEncode) {
  std::vector<int16_t> all(65536);
  // Covers the whole range in order: i = 0 gives -32768 and i = 65535 gives 32767.
  for (int i = 0; i < 65536; ++i) all[i] = static_cast<int16_t>(i - 32768);
  std::vector<float> floats(all.size());
  GetSampleDecoder(LSampleType::kInt16LE)(reinterpret_cast<const uint8_t*>(all.data()), floats.data(), all.size());
  std::vector<int16_t> back(all.size());
  GetSampleEncoder(LSampleType::kInt16LE)(floats.data(), reinterpret_cast<uint8_t*>(back.data()), all.size());
  // A float's 24-bit significand holds any 16-bit value divided by 32768 exactly, so nothing may
  // be lost on the way back.
  EXPECT_EQ(back, all);
}

TEST(SampleFormats, FloatsRoundTripBitForBitAndByteOrdersAgree) {
  // The fixed seed makes the random bits the same on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::vector<uint32_t> bits(1000);
  for (uint32_t& b : bits) b = random();
  bits[0] = 0x00000001;  // a denormal
  bits[1] = 0x7FC00001;  // a NaN with payload
  std::vector<float> in(bits.size());
  // The bits are copied rather than converted, which keeps denormals and NaN payloads intact.
  std::memcpy(in.data(), bits.data(), bits.size() * 4);
  std::vector<uint8_t> stored(bits.size() * 4);
  GetSampleEncoder(LSampleType::kFloat32LE)(in.data(), stored.data(), in.size());
  std::vector<float> out(in.size());
  GetSampleDecoder(LSampleType::kFloat32LE)(stored.data(), out.data(), out.size());
  // Compared as bytes because a NaN is not equal to itself, and because 0.0 and -0.0 would compare
  // equal as floats.
  EXPECT_EQ(std::memcmp(in.data(), out.data(), in.size() * 4), 0);

  // The same samples in the other byte order read alike, for every pair.
  std::vector<int32_t> ints(1000);
  for (int32_t& v : ints) v = static_cast<int32_t>(random());
  std::vector<uint8_t> le(ints.size() * 4), be(ints.size() * 4), le24(ints.size() * 3), be24(ints.size() * 3);
  for (size_t i = 0; i < ints.size(); ++i) {
    auto u = static_cast<uint32_t>(ints[i]);
    // For u = 0x11223344 this stores 44 33 22 11 in le and 11 22 33 44 in be.
    for (int k = 0; k < 4; ++k) {
      le[4 * i + k] = static_cast<uint8_t>(u >> (8 * k));
      be[4 * i + 3 - k] = static_cast<uint8_t>(u >> (8 * k));
    }
    // The 24-bit copies keep the low three bytes and drop the top one: 0x11223344 becomes 44 33 22
    // and 22 33 44.
    for (int k = 0; k < 3; ++k) {
      le24[3 * i + k] = static_cast<uint8_t>(u >> (8 * k));
      be24[3 * i + 2 - k] = static_cast<uint8_t>(u >> (8 * k));
    }
  }
  auto decode = [&](LSampleType t, const std::vector<uint8_t>& b, size_t n) {
    std::vector<float> f(n);
    GetSampleDecoder(t)(b.data(), f.data(), n);
    return f;
  };
  size_t n = ints.size();
  EXPECT_EQ(decode(LSampleType::kInt32LE, le, n), decode(LSampleType::kInt32BE, be, n));
  EXPECT_EQ(decode(LSampleType::kInt24LE, le24, n), decode(LSampleType::kInt24BE, be24, n));
  EXPECT_EQ(decode(LSampleType::kInt16LE, le, 2 * n), decode(LSampleType::kInt16BE,
                                                              [&] {
                                                                // The same bytes are read as twice as many 16-bit
                                                                // samples. Swapping the two bytes of each pair gives
                                                                // the big-endian form of the le buffer.
                                                                std::vector<uint8_t> s(le);
                                                                for (size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
                                                                return s;
                                                              }(),
                                                              2 * n));
  std::vector<float> fle = decode(LSampleType::kFloat32LE, le, n), fbe = decode(LSampleType::kFloat32BE, be, n);
  EXPECT_EQ(std::memcmp(fle.data(), fbe.data(), n * 4), 0);  // bitwise: random bits include NaNs
}

TEST(WaveFormat, FloatDeviceFormatsByChannelCount) {
  LWaveFormat f;
  MakeFloatWaveFormat(&f, 48000, 2);
  EXPECT_EQ(f.formatTag, kWaveFormatIeeeFloat);
  EXPECT_EQ(f.extensionSize, 0);
  EXPECT_EQ(f.blockAlign, 8);
  // Two channels of 4 bytes make an 8-byte frame, and 48000 × 8 is 384000.
  EXPECT_EQ(f.bytesPerSecond, 384000u);
  EXPECT_EQ(f.bitsPerSample, 32);

  // Indexed by channels - 3. From 3 to 8 channels a mask has one bit per channel, for example six
  // in 0x60F. Nine and ten channels share a single-bit value.
  const uint32_t masks[] = {0x103, 0x107, 0x10F, 0x60F, 0x70F, 0x63F, 0x80000000u, 0x80000000u};
  for (uint16_t channels = 3; channels <= 10; ++channels) {
    MakeFloatWaveFormat(&f, 44100, channels);
    EXPECT_EQ(f.formatTag, kWaveFormatExtensible);
    EXPECT_EQ(f.extensionSize, 22);
    EXPECT_EQ(f.validBits, 32);
    EXPECT_EQ(f.channelMask, masks[channels - 3]) << channels;
    EXPECT_EQ(f.blockAlign, channels * 4);
    EXPECT_EQ(EffectiveFormatTag(f), kWaveFormatIeeeFloat);
  }
}

TEST(WaveFormat, TheExtensibleTailIsReadOnlyWhenTheChunkHoldsIt) {
  // The first 16 bytes are the base format, little-endian, followed by the extension size at 16.
  // The extension has the valid bits at 18, the channel mask at 20 and the sub-format GUID at 24,
  // ending at byte 40.
  uint8_t chunk[40] = {0xFE, 0xFF, 2, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 22, 0};
  chunk[18] = 16;
  chunk[24] = 1;  // PCM sub-format
  // The GUID counts as a plain format tag only if its last 12 bytes match this tail, so both parts
  // must be filled in.
  std::memcpy(chunk + 28, kWaveSubFormatTail, 12);
  LWaveFormat f;
  ASSERT_TRUE(ParseWaveFormat(chunk, 40, &f));
  EXPECT_EQ(f.sampleRate, 44100u);
  EXPECT_EQ(EffectiveFormatTag(f), kWaveFormatPcm);
  // The same claim of 22 extension bytes in an 18-byte chunk: no GUID read.
  ASSERT_TRUE(ParseWaveFormat(chunk, 18, &f));
  // The claimed size is kept as read, so it does not prove that the extension was present.
  EXPECT_EQ(f.extensionSize, 22);
  EXPECT_EQ(EffectiveFormatTag(f), kWaveFormatExtensible);
  // An unknown first field keeps the extensible tag.
  chunk[24] = 0x55;
  ASSERT_TRUE(ParseWaveFormat(chunk, 40, &f));
  EXPECT_EQ(EffectiveFormatTag(f), kWaveFormatExtensible);
  // One byte short of the 16-byte base format, so the chunk is refused.
  EXPECT_FALSE(ParseWaveFormat(chunk, 15, &f));
}

}  // namespace
