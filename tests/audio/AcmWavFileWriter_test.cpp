// The coded WAV writer over a stand-in codec stream: the header it writes
// (format record with odd extra bytes, "fact", padded data), the encoding
// stage's block handling, and that a refused format or a failure midway
// leaves the user's old file as it was and no new file behind.
#include "audio/files/AcmWavFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "audio/AudioTransfer.h"
#include "tests/base/RecordingSink.h"

namespace {

constexpr uint16_t kFakeTag = 0x7777;
constexpr int32_t kFakeBlockFrames = 100;

// A codec of blocks of 100 frames: one byte of block number, then the
// samples' high bytes. Fails at block failAt (when not negative).
int gFailAt = -1;
int gStreamsOpened = 0;

class LFakeStream final : public LAcmCodecStream {
 public:
  explicit LFakeStream(const LWaveFormat& target) {
    format_ = target;
    format_.blockAlign = static_cast<uint16_t>(1 + kFakeBlockFrames * target.channels);
    format_.bitsPerSample = 8;
    format_.extensionSize = 3;
  }
  const LWaveFormat& Format() const override { return format_; }
  const uint8_t* Extra() const override { return extra_; }
  bool Convert(const int16_t* samples, int32_t frames, LAcmPacketTarget* out) override {
    for (int32_t i = 0; i < frames * format_.channels; ++i) {
      held_.push_back(static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8));
      if (held_.size() == static_cast<size_t>(kFakeBlockFrames) * format_.channels && !Send(out)) return false;
    }
    return true;
  }
  bool Finish(LAcmPacketTarget* out) override {
    if (held_.empty()) return true;
    held_.resize(static_cast<size_t>(kFakeBlockFrames) * format_.channels, 0);
    return Send(out);
  }

 private:
  bool Send(LAcmPacketTarget* out) {
    if (blocks_ == gFailAt) return false;
    std::vector<uint8_t> packet{static_cast<uint8_t>(blocks_++)};
    packet.insert(packet.end(), held_.begin(), held_.end());
    held_.clear();
    return out->TakePacket(packet.data(), static_cast<uint32_t>(packet.size()));
  }
  LWaveFormat format_;
  uint8_t extra_[3] = {0xA1, 0xA2, 0xA3};
  std::vector<uint8_t> held_;
  int blocks_ = 0;
};

LAcmCodecStream* OpenFake(const LWaveFormat& target, char16_t* error) {
  if (target.formatTag != kFakeTag) {
    std::u16string text = u"refused by the stand-in";
    std::memcpy(error, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    return nullptr;
  }
  ++gStreamsOpened;
  return new LFakeStream(target);
}

LWaveFormat Target(uint16_t tag, uint32_t rate, uint16_t channels) {
  LWaveFormat f;
  f.formatTag = tag;
  f.sampleRate = rate;
  f.channels = channels;
  return f;
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

float Level(int64_t f, int c) { return c == 0 ? static_cast<float>(f % 100) / 100.0f : -0.5f; }

class AcmWavFileWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAcmStreamOpener(OpenFake);
    gFailAt = -1;
    gStreamsOpened = 0;
  }
  void TearDown() override { SetAcmStreamOpener(nullptr); }

  // Pumps frames of Level through TransferAudio into a fresh writer.
  int32_t Transfer(const std::string& name, uint16_t tag, int64_t frames) {
    LAudioTransferJob job;
    job.title = u"Encoding";
    job.source = LAudioSourceRef(new LFunctionSource(8000, 2, frames, Level));
    LAudioSinkRef sink;
    CreateAcmWavFileWriter(&sink, folder.Path(name).c_str(), Target(tag, 8000, 2));
    job.sink = sink;
    RecordingSink progress;
    int32_t result = TransferAudio(&progress, &job);
    ReleaseAudioTransferJob(&job);
    return result;
  }

  ScratchFolder folder;
};

TEST_F(AcmWavFileWriter, WritesRecordExtraFactAndPaddedData) {
  // 250 stereo frames: three blocks of 201 bytes, the last one padded with
  // silence; 603 data bytes are odd and get a pad byte.
  ASSERT_EQ(Transfer("coded.wav", kFakeTag, 250), 0);
  std::string bytes = ReadBytes(folder.Native("coded.wav"));
  const size_t header = WavHeaderSizeForExtra(3);
  ASSERT_EQ(header, 12u + 8 + 18 + 3 + 1 + 12 + 8);
  ASSERT_EQ(bytes.size(), header + 603 + 1);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(U32At(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(U32At(bytes, 16), 21u);
  LWaveFormat read;
  ASSERT_TRUE(ParseWaveFormat(reinterpret_cast<const uint8_t*>(bytes.data()) + 20, 21, &read));
  EXPECT_EQ(read.formatTag, kFakeTag);
  EXPECT_EQ(read.channels, 2);
  EXPECT_EQ(read.sampleRate, 8000u);
  EXPECT_EQ(read.blockAlign, 201);
  EXPECT_EQ(read.extensionSize, 3);
  EXPECT_EQ(bytes.substr(38, 3), "\xA1\xA2\xA3");
  EXPECT_EQ(bytes[41], '\0');  // the pad byte of the odd "fmt " chunk
  EXPECT_EQ(bytes.substr(42, 4), "fact");
  EXPECT_EQ(U32At(bytes, 46), 4u);
  EXPECT_EQ(U32At(bytes, 50), 250u);
  EXPECT_EQ(bytes.substr(54, 4), "data");
  EXPECT_EQ(U32At(bytes, 58), 603u);
  // Block numbers, and frame 150's left sample (0.5 → 16384, rounded half
  // away from zero → high byte 64) and right sample (-0.5 → -16384 → 0xC0).
  EXPECT_EQ(bytes[header], 0);
  EXPECT_EQ(bytes[header + 201], 1);
  EXPECT_EQ(bytes[header + 402], 2);
  EXPECT_EQ(static_cast<uint8_t>(bytes[header + 201 + 1 + 50 * 2]), 64);
  EXPECT_EQ(static_cast<uint8_t>(bytes[header + 201 + 1 + 50 * 2 + 1]), 0xC0);
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"coded.wav"});
}

TEST_F(AcmWavFileWriter, RefusedFormatsGiveTheReasonAndTouchNothing) {
  WriteBytes(folder.Native("old.wav"), "the user's file");
  struct Case {
    LAcmStreamOpener opener;
    LWaveFormat format;
    std::u16string error;
  };
  const Case cases[] = {
      {nullptr, Target(0x1234, 8000, 1), u"No encoder is available for wave format 0x1234."},
      {OpenFake, Target(0x1234, 8000, 1), u"refused by the stand-in"},
      {OpenFake, Target(kFakeTag, 8000, 0), u"A coded WAV file needs 1 to 255 channels."},
  };
  for (const Case& c : cases) {
    SetAcmStreamOpener(c.opener);
    LAcmWavFileWriter writer(folder.Path("old.wav").c_str(), c.format);
    EXPECT_TRUE(writer.flags & kAudioSinkFailed);
    EXPECT_EQ(std::u16string(writer.ErrorText()), c.error);
    float frame[2] = {0.5f, 0.5f};
    writer.Write(frame, 1);
    EXPECT_EQ(writer.framesWritten, 1);
    EXPECT_FALSE(writer.Finish());
  }
  EXPECT_EQ(ReadBytes(folder.Native("old.wav")), "the user's file");
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"old.wav"});
  // A missing folder: the file cannot be made.
  SetAcmStreamOpener(OpenFake);
  LAcmWavFileWriter writer(folder.Path("no/such/x.wav").c_str(), Target(kFakeTag, 8000, 1));
  EXPECT_TRUE(writer.flags & kAudioSinkFailed);
  EXPECT_EQ(std::u16string(writer.ErrorText()), u"The file cannot be created.");
}

TEST_F(AcmWavFileWriter, FailureMidwayKeepsTheOldFileAndLeavesNoNewOne) {
  WriteBytes(folder.Native("song.wav"), "the user's file");
  gFailAt = 300;  // a later pass of the transfer
  EXPECT_EQ(Transfer("song.wav", kFakeTag, 100000), 2);
  EXPECT_EQ(ReadBytes(folder.Native("song.wav")), "the user's file");
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"song.wav"});
}

TEST_F(AcmWavFileWriter, TheOldFileStaysUntilTheNewOneIsComplete) {
  WriteBytes(folder.Native("song.wav"), "the user's file");
  LAcmWavFileWriter writer(folder.Path("song.wav").c_str(), Target(kFakeTag, 8000, 1));
  ASSERT_FALSE(writer.flags & kAudioSinkFailed);
  std::vector<float> ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = Level(static_cast<int64_t>(i), 0);
  writer.Write(ramp.data(), 1000);
  EXPECT_EQ(ReadBytes(folder.Native("song.wav")), "the user's file");
  EXPECT_TRUE(writer.Finish());
  EXPECT_TRUE(writer.Finish());  // once only
  std::string bytes = ReadBytes(folder.Native("song.wav"));
  EXPECT_EQ(bytes.size(), WavHeaderSizeForExtra(3) + 10 * 101 + 0);
  EXPECT_EQ(U32At(bytes, 50), 1000u);
  EXPECT_EQ(FolderNames(folder.Native()), std::vector<std::string>{"song.wav"});
  EXPECT_EQ(gStreamsOpened, 1);
}

}  // namespace
