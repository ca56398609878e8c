// Malformed input to the parsers that take outside data: codec records and
// packets from files, and project lines. Under the sanitizers every call
// must stay inside its buffers; the results must keep their invariants.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "SettingsFixture.h"
#include "base/text/Strings.h"
#include "export/jobs/AdtsHeader.h"
#include "export/jobs/NalConversion.h"
#include "export/settings/ExportSettings.h"

namespace {

// The length runs from 0 to maxLength inclusive, so empty input is part of the test too.
std::vector<uint8_t> RandomBytes(std::mt19937& rng, size_t maxLength) {
  std::vector<uint8_t> bytes(rng() % (maxLength + 1));
  // Mostly small values, so that lengths and counts often look plausible.
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng() % 4 == 0 ? rng() : rng() % 8);
  return bytes;
}

TEST(HostileInput, CodecRecordsAndPackets) {
  // The fixed seed makes every run use the same inputs, so a failure can be repeated.
  std::mt19937 rng(1234);
  LPacketBuffer out, buffer;
  for (int i = 0; i < 4000; ++i) {
    std::vector<uint8_t> data = RandomBytes(rng, 64);
    // Both H.264 and H.265 decoder records begin with a version byte of 1. Forcing it in every
    // other round gets the input past that first check and into the length and count fields.
    if (!data.empty() && i % 2 == 0) data[0] = 1;
    int32_t nal = -1;
    for (int32_t codec : {kNalCodecH264, kNalCodecH265}) {
      if (DecoderConfigToAnnexB(codec, data.data(), data.size(), &out, &nal)) {
        EXPECT_LE(out.length, data.size() + 1000);
        EXPECT_TRUE(nal >= 0 && nal <= 4);
      } else {
        // A refused record must leave the output empty, even though the same buffer may hold the
        // result of an earlier round.
        EXPECT_EQ(out.length, 0u);
      }
    }
    LStreamPacket in, result;
    in.data = data.data();
    in.size = static_cast<int64_t>(data.size());
    in.flags = i & 1;
    // The prefix size runs through 1 to 4 bytes. Output may outgrow input, since a one-byte length
    // gives way to a longer start code; the limit is six times the input.
    if (LengthPrefixedToAnnexB(1 + i % 4, in, data.data(), data.size(), &buffer, &result))
      EXPECT_LE(result.size, 2 * in.size + 4 * in.size);
    int64_t size = AnnexBLengthPrefixedSize(data.data(), data.size());
    EXPECT_GE(size, 0);
    // A three-byte start code turns into a four-byte length, so the result may be larger than the
    // input, but not beyond this bound: 28 for 12 bytes.
    EXPECT_LE(size, 2 * static_cast<int64_t>(data.size()) + 4);
    AddAdtsHeader(data.data(), data.size(), in, &buffer, &result);
  }
}

using HostileLines = ExportSettingsStore;

TEST_F(HostileLines, ProjectLinesStayInRange) {
  const char* keys[] = {"EditOutput_Settings", "EditOutput_Width", "EditOutput_Framerate", "AUDIO_CHANNEL_NUM",
                        "VIDEO_QUALITY_SCALE", "M2TS_Path",         "VOB_VOBMask",           "VIDEO_VFRMIN",
                        "AVI_DirectShow_EncoderMoniker"};
  const char* values[] = {"", "-", "1e308", "-1e308", "nan", "inf", "99999999999999999999", "%", "%zz", "%00",
                          "0x10", "3", "13", "20", "-1", "25.5"};
  std::mt19937 rng(99);
  for (int i = 0; i < 1500; ++i) {
    std::string line;
    for (int k = 0; k < 6; ++k) {
      if (!line.empty()) line += '&';
      line += keys[rng() % std::size(keys)];
      line += '=';
      line += values[rng() % std::size(values)];
      // 300 characters exceed the 260-element path field, so the reader has to cut the value and
      // still leave room for the terminator.
      if (rng() % 5 == 0) line += std::string(300, 'x');
    }
    LExportSettings s(kOutputNone, nullptr);
    CopySettingsText(s.sectionName, u"Hostile");
    s.ReadParamString(line.c_str());
    ASSERT_GE(s.width, 16) << line;
    ASSERT_LE(s.width, 16384) << line;
    ASSERT_GT(s.frameRate, 0.0) << line;
    ASSERT_LE(s.frameRate, 1000.0) << line;
    if (s.outputType == kOutputMp4) {
      ASSERT_GE(s.audioChannels, 1) << line;
      ASSERT_LE(s.audioChannels, 8) << line;
      ASSERT_LE(static_cast<uint32_t>(s.video.quality), 4u) << line;
    }
    ASSERT_LT(std::u16string(s.m2tsPath).size(), 260u);
    LStringA again;
    s.ToParamString(&again);
    LExportSettings back(kOutputNone, nullptr);
    CopySettingsText(back.sectionName, u"Hostile");
    back.ReadParamString(again.c_str());
    LStringA third;
    back.ToParamString(&third);
    // The first text is not compared with the random line, because reading brings values into
    // range. Once written, though, the text must be stable: reading it and writing it again
    // changes nothing.
    ASSERT_STREQ(third.c_str(), again.c_str()) << line;
  }
}

}  // namespace
