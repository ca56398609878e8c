// DS2 dictation files built block by block: which blocks are read, how the
// frames run on across blocks, the modes and their sample counts and rates,
// encrypted files, and the speech decoder core's frame assembly. The frame
// synthesis is a test double that records each frame it gets.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/decoders/Ds2Decoder.h"
#include "tests/base/RecordingSink.h"

namespace {

std::vector<std::string> gFrames;  // every frame the synthesis got
std::vector<int32_t> gModes;

bool SynthesisDouble(int32_t mode, const uint8_t* frame, uint32_t size, int16_t* samples) {
  gFrames.emplace_back(reinterpret_cast<const char*>(frame), size);
  gModes.push_back(mode);
  uint32_t count = mode == 0 ? 288 : 256;
  for (uint32_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>(gFrames.size());
  samples[0] = -32768;  // clipped to -32767 by the core
  return true;
}

// An audio block: header (count, mode) and data, then every pair swapped
// as the recorder stores it.
std::string Block(uint8_t frames, uint8_t mode, const std::string& data) {
  std::string b(512, '\0');
  b[3] = static_cast<char>(frames);
  b[5] = static_cast<char>(mode);
  b.replace(6, std::min<size_t>(data.size(), 506), data.substr(0, 506));
  for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
  return b;
}

std::string HeaderBlock(uint8_t headerBlocks, const char* tag) {
  std::string b(512, '\x7F');
  b[0] = static_cast<char>(headerBlocks);
  b.replace(1, 3, tag);
  return b;
}

std::string Bytes(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + seed) & 0xFF);
  return s;
}

class Ds2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    gFrames.clear();
    gModes.clear();
    SetDssSpeechSynthesisHook(SynthesisDouble);
  }
  void TearDown() override { SetDssSpeechSynthesisHook(nullptr); }
  // Decodes the file; the raw output's samples.
  int32_t Decode(const std::string& file, std::vector<int16_t>* samples, int32_t* rate) {
    WriteBytes(folder.Native("a.ds2"), file);
    char16_t output[260];
    int32_t code = DecodeDs2ToRaw(&sink, folder.Path("a.ds2").c_str(), output, rate);
    if (code == 0) {
      std::u16string path(output);
      std::string bytes = ReadWholeFile(std::string(path.begin(), path.end()));
      samples->resize(bytes.size() / 2);
      std::memcpy(samples->data(), bytes.data(), samples->size() * 2);
      EXPECT_EQ(path.substr(path.size() - 4), u".raw");
    }
    return code;
  }
  ScratchFolder folder;
  RecordingSink sink;
};

// Block 0 says two header blocks: block 1 is skipped whole (its bytes would
// read as an unknown mode), decoding starts at block 2.
TEST_F(Ds2Test, HeaderBlocksAreSkippedAndStandardPlayGives288SamplesAt12000) {
  std::string file = HeaderBlock(2, "ds2") + std::string(512, '\x09') + Block(2, 0, Bytes(82, 1));
  std::vector<int16_t> samples;
  int32_t rate = 0;
  ASSERT_EQ(Decode(file, &samples, &rate), 0);
  EXPECT_EQ(rate, 12000);
  ASSERT_EQ(gFrames.size(), 2u);
  EXPECT_EQ(gFrames[0], Bytes(82, 1).substr(0, 41));
  EXPECT_EQ(gFrames[1], Bytes(82, 1).substr(41, 41));
  ASSERT_EQ(samples.size(), 2u * 288);
  EXPECT_EQ(samples[0], -32767);
  EXPECT_EQ(samples[1], 1);
  EXPECT_EQ(samples[289], 2);
}

// Frames run on across blocks: the data of consecutive blocks is one stream
// of 41-byte frames. Each block shifts the frames by 14 bytes, so in the
// eighth audio block a frame begins 30 bytes before the end of the data and
// is completed with the first 11 data bytes of the ninth.
TEST_F(Ds2Test, FramesRunOnAcrossBlocks) {
  const size_t blocks = 9;
  std::string stream = Bytes(blocks * 506, 3);
  std::string file = HeaderBlock(1, "ds2");
  for (size_t b = 0; b < blocks; ++b) {
    size_t first = (b * 506 + 40) / 41 * 41;  // the first frame beginning in this block
    uint8_t count = 0;
    for (size_t at = first; at < (b + 1) * 506; at += 41) ++count;
    file += Block(count, 0, stream.substr(b * 506, 506));
  }
  std::vector<int16_t> samples;
  int32_t rate = 0;
  ASSERT_EQ(Decode(file, &samples, &rate), 0);
  const size_t whole = blocks * 506 / 41;
  ASSERT_EQ(gFrames.size(), whole);
  for (size_t f = 0; f < whole; ++f) EXPECT_EQ(gFrames[f], stream.substr(f * 41, 41)) << f;
  const size_t spanning = (7 * 506 + 476) / 41;  // begins at 476 of the eighth block
  ASSERT_EQ(spanning * 41, 7 * 506 + 476);
  EXPECT_EQ(gFrames[spanning], stream.substr(7 * 506 + 476, 30) + stream.substr(8 * 506, 11));
  EXPECT_EQ(samples.size(), whole * 288);
}

TEST_F(Ds2Test, QualityPlayGives256SamplesAt16000AndEncryptedFilesAreRefused) {
  std::string file = HeaderBlock(1, "ds2") + Block(9, 6, Bytes(506, 2));
  std::vector<int16_t> samples;
  int32_t rate = 0;
  ASSERT_EQ(Decode(file, &samples, &rate), 0);
  EXPECT_EQ(rate, 16000);
  EXPECT_EQ(samples.size(), 9u * 256);
  EXPECT_EQ(gModes.back(), 6);

  gFrames.clear();
  EXPECT_EQ(Decode(HeaderBlock(1, "enc") + Block(9, 6, Bytes(506, 2)), &samples, &rate), 2);
  EXPECT_TRUE(gFrames.empty());
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0], u"This file is encrypted");
  // Any other mode stops decoding; no frames, no output.
  EXPECT_EQ(Decode(HeaderBlock(1, "ds2") + Block(3, 2, Bytes(506, 2)), &samples, &rate), 2);
  // Without the codec's synthesis nothing decodes.
  SetDssSpeechSynthesisHook(nullptr);
  EXPECT_EQ(Decode(HeaderBlock(1, "ds2") + Block(9, 6, Bytes(506, 2)), &samples, &rate), 2);
}

TEST_F(Ds2Test, SpeechDecoderCoreAssemblesFrames) {
  LDssSpeechDecoder core;
  core.Reset();
  EXPECT_EQ(core.Mode(), -1);
  ASSERT_TRUE(core.SetMode(6));
  std::string frame = Bytes(56, 9);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(frame.data());
  EXPECT_TRUE(core.DecodeFrame(bytes, 28));
  EXPECT_EQ(core.samplesReady, 0u);
  EXPECT_FALSE(core.DecodeFrame(bytes + 28, 27));  // does not complete it exactly
  EXPECT_TRUE(core.DecodeFrame(bytes + 28, 28));
  EXPECT_EQ(core.samplesReady, 256u);
  ASSERT_EQ(gFrames.size(), 1u);
  EXPECT_EQ(gFrames[0], frame);
  // A change of mode drops a half-received frame.
  EXPECT_TRUE(core.DecodeFrame(bytes, 20));
  EXPECT_TRUE(core.SetMode(0));
  EXPECT_EQ(core.PartialBytes(), 0u);
  EXPECT_TRUE(core.DecodeFrame(bytes, 41));
  EXPECT_EQ(core.samplesReady, 288u);
  EXPECT_FALSE(core.SetMode(3));
  EXPECT_EQ(core.Mode(), 3);
  EXPECT_FALSE(core.DecodeFrame(bytes, 56));
}

}  // namespace
