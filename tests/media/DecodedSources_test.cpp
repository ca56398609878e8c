// The decoded video and audio sources against scripted readers and decoders
// (short seeks decode forward, a time between frames gives the earlier
// frame, backward times are corrected, a refused packet breaks the source,
// silence before the start and after the end, lengths across rates) and
// against a real file: every frame reached by a seek equals ffmpeg's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FrameChecksums.h"
#include "MediaFixtures.h"
#include "media/components/ComponentStore.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "media/ffmpeg/FfmpegVideoDecoder.h"
#include "media/matroska/MatroskaReader.h"
#include "media/sources/DecodedAudioSource.h"
#include "media/sources/DecodedVideoSource.h"
#include "media/sources/MatroskaSources.h"

namespace {

// Packets at the given times (ms), a key every keyEvery packets; it counts
// its seeks.
class ScriptedReader : public LContainerReader {
 public:
  ScriptedReader(std::vector<int64_t> times, int keyEvery) : times_(std::move(times)), keyEvery_(keyEvery) {}
  bool ReadPacket(LMediaPacket& packet) override {
    if (next_ >= times_.size()) return false;
    packet.pts = times_[next_++];
    packet.timeBaseNum = 1;
    packet.timeBaseDen = 1000;
    packet.data = reinterpret_cast<const uint8_t*>("x");
    packet.size = 1;
    return true;
  }
  bool Seek(int64_t ms) override {
    ++*seeks;
    size_t key = 0;
    for (size_t i = 0; i < times_.size(); i += keyEvery_)
      if (times_[i] <= ms) key = i;
    next_ = key;
    current_ = key;
    return true;
  }
  bool SeekAudioSample(int64_t sample) override { return Seek(sample * 1000 / 44100); }
  int64_t GetNextKeyFrameMs() override {
    size_t n = current_ + keyEvery_;
    return n < times_.size() ? times_[n] : kNoNextKeyFrame;
  }
  void GetPictureSize(int32_t* w, int32_t* h, int32_t* n, int32_t* d) override { *w = 4, *h = 2, *n = 2, *d = 4; }
  double GetFrameRate() override { return 25.0; }
  int64_t GetDurationMs() override { return 4000; }
  int64_t GetAudioLength() override { return 22050; }
  int32_t GetSampleRate() override { return rate; }

  int* seeks = &ownSeeks_;
  int32_t rate = 22050;

 private:
  std::vector<int64_t> times_;
  int keyEvery_;
  size_t next_ = 0;
  size_t current_ = 0;
  int ownSeeks_ = 0;
};

// Gives one 4x2 frame per packet at the packet's time; refuses packets at
// refuseAt.
class ScriptedVideoDecoder : public LVideoDecoder {
 public:
  bool SendPacket(LMediaPacket* packet) override {
    if (packet->pts == refuseAt) return false;
    queue_.push_back(packet->pts);
    return true;
  }
  void Drain() override {}
  void Flush() override { queue_.clear(); }
  bool ReceiveFrame(LProgressSink*, LVideoFrame* frame) override {
    if (queue_.empty()) return false;
    frame->Prepare(LImageFormat(kPixelI420, 4, 2), queue_.front(), true);
    queue_.pop_front();
    return true;
  }
  int64_t refuseAt = -100;

 private:
  std::deque<int64_t> queue_;
};

std::vector<int64_t> Times(int n, int64_t step) {
  std::vector<int64_t> t;
  for (int i = 0; i < n; ++i) t.push_back(i * step);
  return t;
}

TEST(DecodedVideoSource, SeeksStepToTheCoveringFrame) {
  LSilentProgressSink sink;
  int seeks = 0;
  auto* reader = new ScriptedReader(Times(250, 40), 200);  // keys at 0 and 8000 ms
  reader->seeks = &seeks;
  LDecodedVideoSource source(reader, new ScriptedVideoDecoder, kPixelI420);
  EXPECT_EQ(source.format.image.width, 4);
  EXPECT_EQ(source.format.image.aspectNum, 1);
  EXPECT_EQ(source.format.image.aspectDen, 2);
  EXPECT_EQ(source.length, 4000);
  LVideoFrame frame;
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 0);
  // A time the delivered frame covers repositions to give it again.
  ASSERT_TRUE(source.Seek(20));
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 0);
  EXPECT_EQ(seeks, 1);
  seeks = 0;
  // 5 s ahead in the same group: decoded forward, the reader not moved.
  ASSERT_TRUE(source.Seek(5000));
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 5000);
  EXPECT_EQ(seeks, 0);
  // Between two frames: the earlier one, then the later one.
  ASSERT_TRUE(source.Seek(5110));
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 5080);
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 5120);
  // Backwards and far: the reader seeks.
  ASSERT_TRUE(source.Seek(200));
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 200);
  EXPECT_EQ(seeks, 1);
  // Beyond the next key: the reader seeks too.
  ASSERT_TRUE(source.Seek(8040));
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 8040);
  EXPECT_EQ(seeks, 2);
}

TEST(DecodedVideoSource, BackwardTimesAndRefusedPackets) {
  LSilentProgressSink sink;
  LDecodedVideoSource source(new ScriptedReader({0, 40, 20, 120}, 10), new ScriptedVideoDecoder, kPixelI420);
  LVideoFrame frame;
  std::vector<int64_t> times;
  while (source.ReadFrame(sink, frame, 0)) times.push_back(frame.time);
  EXPECT_EQ(times, (std::vector<int64_t>{0, 40, 80, 120}));

  auto* decoder = new ScriptedVideoDecoder;
  decoder->refuseAt = 0;
  LDecodedVideoSource broken(new ScriptedReader(Times(5, 40), 5), decoder, kPixelI420);
  EXPECT_FALSE(broken.ReadFrame(sink, frame, 0));
  EXPECT_TRUE(broken.IsNull());
  EXPECT_EQ(broken.format.image.format, -1);
}

// One sample value per packet frame: packet at t ms holds 441 frames whose
// values count on from t × 44.1, at 44100 Hz in mono.
class ScriptedAudioDecoder : public LAudioDecoder {
 public:
  bool NeedsInput() override { return queue_.empty(); }
  bool SendPacket(LMediaPacket* packet) override {
    int64_t start = packet->pts * 441 / 10;
    if (queue_.empty()) position_ = start;
    for (int i = 0; i < 441; ++i) queue_.push_back(static_cast<float>(start + i));
    return true;
  }
  int64_t GetPosition() override { return queue_.empty() ? kNoAudioPosition : position_; }
  int64_t ReadSamples(float* out, int64_t count) override {
    int64_t n = std::min<int64_t>(count, queue_.size());
    for (int64_t i = 0; i < n; ++i) out[i] = queue_[i];
    queue_.erase(queue_.begin(), queue_.begin() + n);
    position_ += n;
    return n;
  }
  void Drain() override {}
  void Flush() override { queue_.clear(); }
  int32_t GetSampleRate() override { return 44100; }
  int32_t GetChannels() override { return 1; }

 private:
  std::deque<float> queue_;
  int64_t position_ = 0;
};

TEST(DecodedAudioSource, SeeksAreExactAndEdgesAreSilent) {
  auto* reader = new ScriptedReader(Times(10, 10), 1);  // 100 ms in 10 packets
  LDecodedAudioSource source(reader, new ScriptedAudioDecoder);
  EXPECT_EQ(source.sampleRate, 44100);
  EXPECT_EQ(source.GetLength(), 44100);  // the reader's 22050 at its 22050 Hz
  std::vector<float> out(3000, -1.0f);
  source.Seek(-1000);
  source.Read(out.data(), 3000);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[i], 0.0f) << i;
  for (int i = 1000; i < 3000; ++i) ASSERT_EQ(out[i], static_cast<float>(i - 1000)) << i;
  EXPECT_EQ(source.GetPosition(), 2000);
  // Within a packet: the samples before the target are skipped.
  source.Seek(1000);
  source.Read(out.data(), 10);
  EXPECT_EQ(out[0], 1000.0f);
  EXPECT_EQ(out[9], 1009.0f);
  // Past the end: silence, every frame delivered.
  source.Seek(4000);
  source.Read(out.data(), 3000);
  EXPECT_EQ(out[409], 4409.0f);
  EXPECT_EQ(out[410], 0.0f);
  EXPECT_EQ(out[2999], 0.0f);
  EXPECT_EQ(source.GetPosition(), 7000);

  LDecodedAudioSource none(nullptr, nullptr);
  EXPECT_EQ(none.state, LDecodedAudioSource::kStateNoStream);
  LDecodedAudioSource empty(new ScriptedReader({}, 1), new ScriptedAudioDecoder);
  EXPECT_EQ(empty.state, LDecodedAudioSource::kStateNoPacket);
}

// Every frame of an H.264 file with B-frames, read in order and then
// reached by a seek to its time, in a shuffled order.
TEST(DecodedVideoSource, SeeksReachEveryFrameOfAFile) {
  InstallComponentStore();  // the FFmpeg binding loads Debian's libraries through it
  LSilentProgressSink sink;
  std::string path = MediaFixture("h264_aac.mkv");
  auto* reader = new LMatroskaReader(U16(path).c_str(), true);
  ASSERT_FALSE(reader->IsFailed());
  int32_t w = 0, h = 0, n = 0, d = 0;
  reader->GetPictureSize(&w, &h, &n, &d);
  auto* decoder = new LFfmpegVideoDecoder(MapVideoCodecToFfmpeg(reader->GetVideoCodec()), w, h,
                                          reader->GetCodecPrivateData(), reader->GetCodecPrivateDataSize(), -1);
  ASSERT_FALSE(decoder->IsFailed());
  LDecodedVideoSource source(reader, decoder, decoder->OutputPixelFormat());
  std::vector<int64_t> times;
  std::vector<std::string> sums;
  LVideoFrame frame;
  while (source.ReadFrame(sink, frame, 0)) {
    times.push_back(frame.time);
    sums.push_back(FrameSum(frame));
  }
  ASSERT_EQ(sums, FrameSums(path + ".framemd5"));
  for (size_t k = 0; k < times.size(); ++k) {
    size_t i = (k * 7) % times.size();
    ASSERT_TRUE(source.Seek(times[i]));
    ASSERT_TRUE(source.ReadFrame(sink, frame, 0)) << i;
    EXPECT_EQ(frame.time, times[i]) << i;
    EXPECT_EQ(FrameSum(frame), sums[i]) << i;
    if (i + 1 < times.size()) {
      ASSERT_TRUE(source.Seek(times[i] + 1));
      ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
      EXPECT_EQ(frame.time, times[i]) << i;
    }
  }
}

// Every codec of the Matroska fixtures finds its decoder: the frames equal
// ffmpeg's; the audio stream reads its whole length and then silence.
TEST(MatroskaSources, EachCodecFindsItsDecoder) {
  InstallComponentStore();
  LSilentProgressSink sink;
  for (const char* file : {"h264_aac.mkv", "hevc.mkv", "av1.mkv", "vp9_opus.webm", "vp8.webm"}) {
    std::string path = MediaFixture(file);
    LFrameSourcePtr source(OpenMatroskaVideoSource(U16(path).c_str()));
    ASSERT_FALSE(source->IsNull()) << file;
    EXPECT_EQ(source->format.image.format, 11) << file;
    std::vector<std::string> sums;
    LVideoFrame frame;
    while (source->ReadFrame(sink, frame, 0)) sums.push_back(FrameSum(frame));
    EXPECT_EQ(sums, FrameSums(path + ".framemd5")) << file;
  }
  EXPECT_EQ(OpenMatroskaVideoSource(U16(MediaFixture("vorbis.weba")).c_str()), nullptr);

  LAudioSourceRef audio(OpenMatroskaAudioSource(U16(MediaFixture("vorbis.weba")).c_str()));
  ASSERT_EQ(audio->sampleRate, 44100);
  int64_t length = audio->GetLength();
  EXPECT_NEAR(static_cast<double>(length), 22050.0, 1100.0);
  std::vector<float> samples(static_cast<size_t>(length + 1000));
  audio->Read(samples.data(), length + 1000);
  float peak = 0;
  for (int64_t i = 0; i < length - 2000; ++i) peak = std::max(peak, std::fabs(samples[i]));
  EXPECT_GT(peak, 0.1f);
  for (int64_t i = length + 500; i < length + 1000; ++i) ASSERT_EQ(samples[i], 0.0f) << i;
  EXPECT_EQ(audio->GetPosition(), length + 1000);
}

}  // namespace
