// Speaker-layout conversion judged against ffmpeg's own downmix, and the
// gap filling of decoded audio.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "render/AudioGapFilling.h"
#include "render/ChannelLayoutSource.h"

namespace {

// A file that cannot be opened gives an empty vector, so callers check the size before they
// compare anything. Bytes left over after the last whole float are dropped, and the values are
// taken in the machine's own byte order.
std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

std::string TestData(const char* name) {
  // Without the variable the data is looked up relative to the working directory.
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/render/" + name;
}

// Interleaved floats played from memory.
class MemoryAudio : public LAudioSource {
 public:
  MemoryAudio(std::vector<float> data, int32_t rate, uint8_t ch) : data_(std::move(data)) {
    sampleRate = rate;
    channels = ch;
  }
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames * channels; ++i) {
      // The unsigned cast turns a negative index into a huge one, so a single comparison covers
      // both ends and anything outside the data reads as silence.
      const uint64_t at = static_cast<uint64_t>(pos_ * channels + i);
      buffer[i] = at < data_.size() ? data_[at] : 0.0f;
    }
    pos_ += frames;
  }
  int64_t GetPosition() override { return pos_; }
  int64_t GetLength() override { return static_cast<int64_t>(data_.size()) / channels; }

 private:
  std::vector<float> data_;
  int64_t pos_ = 0;
};

TEST(ChannelLayout, FiveOneToStereoEqualsFfmpegsDownmix) {
  const std::vector<float> in = ReadFloats(TestData("surround51.f32"));
  const std::vector<float> judge = ReadFloats(TestData("stereo-from-51.f32"));
  ASSERT_EQ(in.size(), 24000u * 6);
  ASSERT_EQ(judge.size(), 24000u * 2);
  LAudioSourceRef source(new MemoryAudio(in, 48000, 6));
  // Converts from layout index 11, which is 5.1, to index 1, which gives two channels here.
  LChannelLayoutSource conv(source, 11, 1);
  ASSERT_TRUE(conv.IsActive());
  EXPECT_EQ(conv.InputChannels(), 6);
  EXPECT_EQ(conv.OutputChannels(), 2);
  EXPECT_EQ(conv.channels, 2);
  // One read larger than the work buffer: converted in chunks.
  std::vector<float> out(judge.size());
  conv.Read(out.data(), 24000);
  double worst = 0;
  for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, static_cast<double>(std::fabs(out[i] - judge[i])));
  // Leaves room only for float rounding; a wrong downmix coefficient would show up far above this.
  EXPECT_LE(worst, 1e-6);
}

TEST(ChannelLayout, UnknownLayoutsAndMismatchedStreamsStayInactiveAndSilent) {
  EXPECT_EQ(GetChannelLayoutMask(27), 0u);
  EXPECT_EQ(GetChannelLayoutMask(26), 0x60000000u);
  // 1551 is 0x60F, a mask with six bits set, one for each speaker of 5.1. A mask that is not in
  // the table gives -1, and an index outside it gives mask 0.
  EXPECT_EQ(GetChannelLayoutIndex(1551), 11);
  EXPECT_EQ(GetChannelLayoutIndex(12345), -1);
  LAudioSourceRef stereo(new MemoryAudio(std::vector<float>(200, 0.5f), 48000, 2));
  EXPECT_FALSE(LChannelLayoutSource(stereo, 27, 1).IsActive());
  LChannelLayoutSource wrongCount(stereo, 11, 1);  // a stereo stream called 5.1
  EXPECT_FALSE(wrongCount.IsActive());
  // The buffer starts at 9 and the stream plays 0.5, so zeros can appear only if the inactive
  // converter writes silence itself.
  std::vector<float> out(20, 9.0f);
  wrongCount.Read(out.data(), 10);
  for (float v : out) EXPECT_EQ(v, 0.0f);
}

// A stream whose positions jump where the script says.
class JumpyStream : public LDecodedAudioStream {
 public:
  int32_t Channels() override { return 1; }
  int64_t Position() override { return pos; }
  // Plays constant ones, so each zero in the output is silence that the gap filling inserted.
  int64_t Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i) buffer[i] = 1.0f;
    pos += frames;
    return frames;
  }
  int32_t SampleRate() override { return 48000; }
  int64_t pos = 0;
};

TEST(GapFilling, JumpsAboveSixtyOneMillisecondsBecomeSilence) {
  struct Case {
    int64_t jump;
    int64_t silence;
  };
  // At 48 kHz, 4800 frames are 100 ms and must be filled completely, while 2400 frames are 50 ms,
  // below the limit, and must add nothing.
  for (const Case& c : {Case{4800, 4800}, Case{2400, 0}}) {
    JumpyStream stream;
    LGapFillState state;
    std::vector<float> buf(8000);
    // The first read gives the state a position to expect next, without which the later jump could
    // not be noticed.
    ASSERT_EQ(ReadAudioFillingGaps(state, stream, buf.data(), 1000), 1000);
    stream.pos += c.jump;
    int64_t zeros = 0, total = 0;
    while (total < c.silence + 1000) {
      const int64_t n = ReadAudioFillingGaps(state, stream, buf.data(), 1000);
      // A read may return fewer frames than asked, so the loop adds them up. This check also keeps
      // it from running forever when nothing arrives.
      ASSERT_GT(n, 0);
      for (int64_t i = 0; i < n; ++i) zeros += buf[i] == 0.0f;
      total += n;
    }
    EXPECT_EQ(zeros, c.silence) << c.jump;
  }
}

TEST(GapFilling, CatchUpSkipsWhatLagsBehind) {
  JumpyStream stream;
  LGapFillState state;
  // The stream stands at 0 while 3000 is expected. The read therefore discards 3000 frames and
  // delivers the next 1000, which leaves both positions at 4000.
  state.expected = 3000;
  state.catchUpPending = true;
  std::vector<float> buf(1000);
  EXPECT_EQ(ReadAudioFillingGaps(state, stream, buf.data(), 1000), 1000);
  EXPECT_EQ(stream.pos, 4000);
  EXPECT_EQ(state.expected, 4000);
}

}  // namespace
