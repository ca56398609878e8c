/*
 * Each stream is driven through Seek and a block read, and the samples are compared with values
 * worked out independently from the bytes written to a scratch folder. The raw source tests go
 * from file handle to constructor to ReadFrames, covering silence outside the data, odd lengths,
 * bad formats and the file pointer. A pass-through filter and small counting sources check how
 * state and control requests travel between chained sources. The last test compares the ADPCM
 * decoder with a second decoder written here.
 */
#include "audio/AudioStream.h"

#include <gtest/gtest.h>

#include <vector>

#include "AudioTestSupport.h"
#include "audio/RawSampleSource.h"
#include "audio/VoxAdpcmSource.h"
#include "base/media/AudioFilterSource.h"

namespace {

// Opens a scratch file with the bytes for a raw sample stream, positioned
// after `skip` header bytes.
LFileHandle OpenAt(const ScratchFolder& folder, const std::string& bytes, int64_t skip = 0) {
  // The scratch name is fixed, so every call within one folder writes to the same path.
  WriteBytes(folder.Native("raw.bin"), bytes);
  LFileHandle file = PlatformCreateFile(folder.Path("raw.bin").c_str(), kFileAccessRead,
                                        kFileShareRead | kFileShareWrite, kFileOpenExisting);
  EXPECT_NE(file, kInvalidFileHandle);
  PlatformSeekFile(file, skip, kSeekBegin, nullptr);
  return file;
}

// Samples count up from 1 in interleaved order, so frame f of channel c holds f * channels + c +
// 1. No sample is 0 at the sizes used here, which lets a 0 in the output stand for silence alone.
// The largest ramp, 20000, still fits in int16_t.
std::vector<int16_t> Ramp(int frames, int channels) {
  std::vector<int16_t> v(static_cast<size_t>(frames) * channels);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(i + 1);
  return v;
}

TEST(LRawSampleSource, AReadAcrossStartAndEndGivesZerosAudioZerosAndTheRightPosition) {
  ScratchFolder folder;
  // 500 stereo frames of 4 bytes make the 2000 data bytes given to the constructor. The 4 skipped
  // bytes are "HEAD", so data starts wherever the handle's pointer stands when the source takes it
  // over.
  LFileHandle file = OpenAt(folder, "HEAD" + Int16Bytes(Ramp(500, 2)), 4);
  LAudioSourceRef stream(new LRawSampleSource(&file, 44100, 2, 1.0f, LSampleType::kInt16LE, 2000));
  EXPECT_EQ(file, kInvalidFileHandle);  // taken over
  EXPECT_EQ(stream->state, kAudioStateUsable);
  EXPECT_EQ(stream->GetLength(), 500);
  // Frames before 0 are silent but still count: 300 zeros, 500 frames of audio and 200 zeros fill
  // the 1000 requested, and the position ends at -300 + 1000 = 700.
  stream->Seek(-300);
  std::vector<float> out = ReadFrames(stream.get(), 1000);
  EXPECT_EQ(stream->GetPosition(), 700);
  for (int f = 0; f < 1000; ++f) {
    for (int c = 0; c < 2; ++c) {
      // Output frame 300 is data frame 0, so its left sample is 1; frame 799 on the right is 499 *
      // 2 + 1 + 1 = 1000, the last sample of the ramp.
      float want = f >= 300 && f < 800 ? static_cast<float>((f - 300) * 2 + c + 1) * kInt16Factor : 0.0f;
      // Exact comparison works because the factor is a power of two and every int16_t fits in a
      // float without rounding.
      ASSERT_EQ(out[2 * f + c], want) << f << " " << c;
    }
  }
}

TEST(LRawSampleSource, LargeReadsAreServedInPassesAndShortFilesEndInZeros) {
  ScratchFolder folder;
  LFileHandle file = OpenAt(folder, Int16Bytes(Ramp(20000, 1)));
  LAudioSourceRef stream(new LRawSampleSource(&file, 8000, 1, 1.0f, LSampleType::kInt16LE, 40000));
  // The request is 5000 frames longer than the data, so one call has to cover both the audio and
  // the silent tail.
  std::vector<float> out = ReadFrames(stream.get(), 25000);
  EXPECT_EQ(out[19999], static_cast<float>(static_cast<int16_t>(20000)) * kInt16Factor);
  // A sample from the middle of the read: a pass that repeated or dropped frames would shift this
  // value away from index + 1.
  EXPECT_EQ(out[8192], static_cast<float>(8193) * kInt16Factor);
  EXPECT_EQ(out[20000], 0.0f);
  EXPECT_EQ(out[24999], 0.0f);
  EXPECT_EQ(stream->GetPosition(), 25000);

  // 100 frames read 150 at once: 100 frames and 50 zeros.
  file = OpenAt(folder, Int16Bytes(Ramp(100, 1)));
  LAudioSourceRef hundred(new LRawSampleSource(&file, 8000, 1, 1.0f, LSampleType::kInt16LE, 200));
  out = ReadFrames(hundred.get(), 150);
  EXPECT_EQ(out[99], 100 * kInt16Factor);
  EXPECT_EQ(out[100], 0.0f);
  EXPECT_EQ(hundred->GetPosition(), 150);
}

TEST(LRawSampleSource, AnOpenLengthFollowsTheFileAndAPartialLastFrameReadsZerosForItsMissingBytes) {
  ScratchFolder folder;
  // 1000 data bytes of 16-bit stereo after 44 header bytes, plus one odd byte pair.
  std::string bytes(44, 'h');
  // This gives 1002 data bytes. At 4 bytes a frame that is 250 whole frames and 2 bytes over,
  // enough for the left sample of frame 250 and nothing for its right.
  bytes += Int16Bytes(Ramp(250, 2)) + Int16Bytes({77});
  LFileHandle file = OpenAt(folder, bytes, 44);
  // With 0xFFFFFFFF as the data size, the length comes from the file's own end, and the source
  // still does not count as live.
  LAudioSourceRef stream(new LRawSampleSource(&file, 44100, 2, 1.0f, LSampleType::kInt16LE, 0xFFFFFFFF));
  EXPECT_EQ(stream->GetLength(), 250);
  EXPECT_FALSE(stream->IsLive());
  // Frame 250 lies just past the reported length, yet its two existing bytes are still delivered:
  // left is 77, right is 0, and the next frame is silent.
  stream->Seek(250);
  std::vector<float> out = ReadFrames(stream.get(), 2);
  EXPECT_EQ(out[0], 77 * kInt16Factor);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  // A seek past the end reads zeros and keeps the position.
  stream->Seek(9000);
  out = ReadFrames(stream.get(), 3);
  EXPECT_EQ(out, std::vector<float>(6, 0.0f));
  EXPECT_EQ(stream->GetPosition(), 9003);
}

TEST(LRawSampleSource, BadFormatsAndFilesGiveTheirStatesAndSilence) {
  ScratchFolder folder;
  // A zero rate becomes 44100 and zero channels become 1, while the other, valid field keeps its
  // value. A missing file leaves the format as given.
  struct Case {
    bool validFile;
    int32_t rate;
    uint8_t channels;
    int32_t wantRate;
    uint8_t wantChannels, wantState;
  } cases[] = {
      {true, 0, 2, 44100, 2, kAudioStateFormatDefaulted},
      {true, 22050, 0, 22050, 1, kAudioStateFormatDefaulted},
      {false, 22050, 2, 22050, 2, kAudioStateFileNotOpened},
  };
  for (const Case& c : cases) {
    LFileHandle file = c.validFile ? OpenAt(folder, Int16Bytes(Ramp(10, 2))) : kInvalidFileHandle;
    LAudioSourceRef stream(new LRawSampleSource(&file, c.rate, c.channels, 1.0f, LSampleType::kInt16LE, 40));
    EXPECT_EQ(stream->sampleRate, c.wantRate);
    EXPECT_EQ(stream->channels, c.wantChannels);
    EXPECT_EQ(stream->state, c.wantState);
    EXPECT_FALSE(stream->IsLive());
    // ReadFrames fills its buffer with 12345 before the call, so the zeros must be written by Read
    // itself. The ramp has no zero samples, so decoded data would show up as well.
    std::vector<float> out = ReadFrames(stream.get(), 4);
    EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));
  }
}

TEST(LRawSampleSource, SeeksMoveTheFilePointerWithinTheData) {
  ScratchFolder folder;
  // Frames 0 and below put the pointer at the data start, frames past the
  // end at the data's end.
  LFileHandle file = OpenAt(folder, "HEAD" + Int16Bytes(Ramp(100, 2)), 4);
  // The constructor resets `file`, so the handle value is copied first. Both copies refer to the
  // same open file and therefore share one file pointer.
  LFileHandle watched = file;
  LAudioSourceRef stream(new LRawSampleSource(&file, 44100, 2, 1.0f, LSampleType::kInt16LE, 400));
  struct Case {
    int64_t frame;
    uint64_t offset;
  } cases[] = {{10, 4 + 40}, {-5, 4}, {0, 4}, {1000, 4 + 400}};
  for (const Case& c : cases) {
    stream->Seek(c.frame);
    uint64_t at = 0;
    // Moving by 0 from the current place reports the pointer without changing it.
    ASSERT_TRUE(PlatformSeekFile(watched, 0, kSeekCurrent, &at));
    EXPECT_EQ(at, c.offset) << c.frame;
    // The logical position is not clamped with the file pointer: after Seek(1000) it is 1000
    // although the data has 100 frames.
    EXPECT_EQ(stream->GetPosition(), c.frame);
  }
}

TEST(LAudioFilterSource, OverAFileThatCannotBeOpenedReportsState2AndReadsSilence) {
  class Pass : public LAudioFilterSource {
   public:
    using LAudioFilterSource::LAudioFilterSource;
    void Read(float* buffer, int64_t frames) override { source->Read(buffer, frames); }
  };
  LFileHandle none = kInvalidFileHandle;
  LAudioSourceRef failed(new LRawSampleSource(&none, 32000, 2, 1.0f, LSampleType::kInt16LE, 40));
  ASSERT_EQ(failed->state, kAudioStateFileNotOpened);
  Pass wrapper(failed);
  // The wrapper reports its own state for an unusable source instead of copying the source's, but
  // takes over rate and channels.
  EXPECT_EQ(wrapper.state, kAudioStateSourceMissing);
  EXPECT_EQ(wrapper.sampleRate, 32000);
  EXPECT_EQ(wrapper.channels, 2);
  // Starting from ones shows that the read wrote its zeros; out[3] is the last sample of the two
  // stereo frames.
  float out[4] = {1, 1, 1, 1};
  wrapper.Read(out, 2);
  EXPECT_EQ(out[3], 0.0f);
}

// Answers one code and counts what it was asked.
class Answering : public LAudioSource {
 public:
  explicit Answering(int32_t handled) : handled(handled) {}
  void Read(float* buffer, int64_t frames) override {}
  int64_t GetPosition() override { return 0; }
  int64_t GetLength() override { return 0; }
  bool Control(int32_t code, void* data, int64_t extra) override {
    // Counted before the comparison, so refused requests are included.
    ++asked;
    return code == handled;
  }
  int32_t handled;
  int asked = 0;
};

TEST(ControlInputs, StopsAtTheFirstInputThatHandlesTheRequest) {
  auto* a = new Answering(kAudioControlClipMute);
  auto* b = new Answering(kAudioControlTrackGains);
  auto* c = new Answering(kAudioControlTrackGains);
  // The empty second slot checks that a missing input is passed over and does not end the search.
  LAudioSourceRef inputs[4] = {LAudioSourceRef(a), LAudioSourceRef(), LAudioSourceRef(b), LAudioSourceRef(c)};
  LGainRequest gains{7, 0.5f, 0.25f};
  // The first input refuses, the empty one is skipped and the third accepts, so the fourth, which
  // would also accept, is not asked.
  EXPECT_TRUE(ControlInputs(inputs, 4, kAudioControlTrackGains, &gains, 0));
  EXPECT_EQ(a->asked, 1);
  EXPECT_EQ(b->asked, 1);
  EXPECT_EQ(c->asked, 0);
  // No input handles 999, so the search runs to the end and the last one gets its first question.
  EXPECT_FALSE(ControlInputs(inputs, 4, 999, nullptr, 0));
  EXPECT_EQ(c->asked, 1);
  // 8 + 8 + 1 + 256 = 273 bytes, which holds only while the structure has no padding at its end.
  EXPECT_EQ(sizeof(LTrackLevelsRequest), 8u + 8u + 1u + 256u);
}

// The decoder's own recurrence, stated apart from the code under test.
std::vector<float> VoxReference(const std::vector<uint8_t>& bytes) {
  static const int steps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,   73,
                                80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337,
                                371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
  static const int adjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
  int index = 0, predictor = 0;
  std::vector<float> out;
  for (uint8_t b : bytes) {
    // The high half of each byte is the earlier sample.
    for (int v : {b >> 4, b & 15}) {
      // The index is clamped before use and not after the adjustment, so between samples it may
      // stand at -1 or above 48.
      index = index < 0 ? 0 : index > 48 ? 48 : index;
      int m = (2 * (v & 7) + 1) * 16;
      // The predictor loses a 64th of itself at each step, with the division rounding toward zero.
      // Two nibbles of 0 from rest give 256, then 256 + 256 - 4 = 508. Nibble 7 from rest gives 16
      // * 240 = 3840 and moves the index to 8, where the step is 34.
      predictor = steps[index] * (v & 8 ? -m : m) + predictor - predictor / 64;
      index += adjust[v & 7];
      out.push_back(static_cast<float>(predictor) / 131072.0f);
    }
  }
  return out;
}

TEST(LVoxAdpcmSource, DecodesTwoSamplesPerByteAndKeepsAHalfUsedByteForTheNextRead) {
  ScratchFolder folder;
  std::vector<uint8_t> bytes;
  // The i >> 3 term shifts the pattern every eight bytes, so the nibbles vary in sign and size.
  // 300 bytes give 600 samples.
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<uint8_t>((i * 37 + (i >> 3)) & 0xFF));
  WriteBytes(folder.Native("a.vox"), std::string(bytes.begin(), bytes.end()));
  std::vector<float> want = VoxReference(bytes);
  EXPECT_EQ(want[0], 1.0f / 512.0f);  // nibble 0 from rest: step 16 × 16 = 256, × 2^-17
  LAudioSourceRef stream(new LVoxAdpcmSource(folder.Path("a.vox").c_str(), 8000));
  EXPECT_EQ(stream->state, kAudioStateUsable);
  EXPECT_EQ(stream->peakBound, 2097152.0f);
  EXPECT_EQ(stream->GetLength(), 600);
  std::vector<float> got;
  // The reads end at samples 3, 4, 254, 259 and 600. Those ending at 3 and 259 stop inside a byte,
  // so the next read must begin with its low nibble and with the predictor and index unchanged.
  for (int n : {3, 1, 250, 5, 341}) {  // odd ends leave a nibble pending
    std::vector<float> part = ReadFrames(stream.get(), n);
    got.insert(got.end(), part.begin(), part.end());
  }
  ASSERT_EQ(got.size(), 600u);
  EXPECT_EQ(got, want);
  EXPECT_EQ(stream->GetPosition(), 600);
  std::vector<float> after = ReadFrames(stream.get(), 4);
  EXPECT_EQ(after, std::vector<float>(4, 0.0f));

  // A rate of 0 still falls back to 44100, but the state names the missing file, not the defaulted
  // format.
  LAudioSourceRef missing(new LVoxAdpcmSource(folder.Path("none.vox").c_str(), 0));
  EXPECT_EQ(missing->state, kAudioStateFileNotOpened);
  EXPECT_EQ(missing->sampleRate, 44100);
}

}  // namespace
