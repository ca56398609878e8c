// The FFmpeg reader's delivery judged by Debian's ffmpeg: frames after
// seeks against the sequential framemd5, audio against ffmpeg's f32le after
// the start rules, the seek policy and the time line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "Utf.h"
#include "base/digests/Md5.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/VideoFrame.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/FfmpegBinding.h"
#include "media/ffmpeg/FfmpegMediaReader.h"
#include "MediaFixtures.h"
#include "media/containers/CodecKinds.h"
#include "media/ffmpeg/FfmpegApi.h"
#include "media/ffmpeg/FfmpegOpen.h"
#include "media/ffmpeg/FfmpegPacketQueue.h"
#include "media/ffmpeg/FfmpegPacketReader.h"
#include "media/ffmpeg/FfmpegSources.h"
#include "media/open/MediaOpen.h"

namespace {

// Files made once per build tree, into a private folder renamed into place.
std::string Fixtures() {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  std::string base = std::string(root ? root : "testdata");
  std::string folder = base + "/ffmpeg_delivery_3";
  if (access((folder + "/.made").c_str(), F_OK) == 0) return folder;
  std::string work = base + "/ffmpeg_delivery.tmp" + std::to_string(getpid());
  std::string ff = "ffmpeg -nostdin -v error -y ";
  std::string video = "-f lavfi -i testsrc=s=96x64:r=25:d=4 ";
  std::string x264 = "-c:v libx264 -preset veryfast -g 50 -bf 2 -pix_fmt yuv420p ";
  std::string script =
      "set -e; mkdir -p '" + base + "' '" + work + "' && cd '" + work + "'\n" +
      ff + "-f lavfi -i sine=f=440:r=48000:d=4 -ac 2 -c:a pcm_f32le tone.wav\n" +
      ff + "-f lavfi -i sine=f=300:r=44100:d=2 -c:a libmp3lame speech.mp3\n" +
      ff + video + "-i tone.wav " + x264 + "-c:a pcm_s16le gop.mkv\n" +
      ff + video + "-itsoffset 0.5 -i tone.wav -map 0:v -map 1:a " + x264 + "-c:a pcm_s16le late.mkv\n" +
      ff + "-f lavfi -i testsrc=s=64x48:r=25:d=1 -c:v mpeg2video -output_ts_offset 10800 -f mpegts late3h.ts\n" +
      // A transport stream whose clock starts again half-way.
      ff + "-f lavfi -i testsrc=s=64x48:r=25:d=1 -c:v mpeg2video -f mpegts part.ts\n" +
      "cat part.ts part.ts > jump.ts\n" +
      // Audio whose stamps jump ahead by 100 ms and by 50 ms at one second.
      ff + "-i tone.wav -af 'asetpts=PTS+gte(T\\,1)*0.1/TB' -c:a pcm_s16le gap100.mkv\n" +
      ff + "-i tone.wav -af 'asetpts=PTS+gte(T\\,1)*0.05/TB' -c:a pcm_s16le gap50.mkv\n" +
      ff + "-f lavfi -i testsrc=s=96x64:r=25:d=1 -flags +ilme+ildct -top 1 -c:v mpeg2video interlaced.mkv\n" +
      ff + "-i interlaced.mkv -vf yadif=mode=send_frame:parity=auto:deint=all -fps_mode passthrough "
           "-f framemd5 interlaced.framemd5\n" +
      ff + "-i gop.mkv -map 0:v -fps_mode passthrough -f framemd5 gop.framemd5\n" +
      ff + "-i gop.mkv -map 0:a -f f32le gop.f32\n" +
      ff + "-i tone.wav -f f32le -c:a pcm_f32le tone.f32\n" +
      ff + "-i speech.mp3 -f f32le speech.f32\n" +
      "touch .made; cd ..; mv -T '" + work + "' '" + folder + "' 2>/dev/null || rm -rf '" + work + "'\n";
  std::string scriptFile = base + "/ffmpeg_delivery" + std::to_string(getpid()) + ".sh";
  std::system(("mkdir -p '" + base + "'").c_str());
  std::ofstream(scriptFile) << script;
  EXPECT_EQ(std::system(("bash '" + scriptFile + "'").c_str()), 0);
  std::remove(scriptFile.c_str());
  return folder;
}

struct Reference {
  int64_t ms;
  std::string hash;
};

// The frames of a framemd5 file: time (ms, from the stream's base) and hash.
std::vector<Reference> ReadFramemd5(const std::string& path) {
  std::vector<Reference> frames;
  std::ifstream in(path);
  std::string line;
  int64_t num = 1, den = 1000;
  while (std::getline(in, line)) {
    if (line.rfind("#tb 0:", 0) == 0) std::sscanf(line.c_str(), "#tb 0: %ld/%ld", &num, &den);
    if (line.empty() || line[0] == '#') continue;
    long stream, dts, pts;
    std::sscanf(line.c_str(), "%ld, %ld, %ld", &stream, &dts, &pts);
    frames.push_back({pts * num * 1000 / den, line.substr(line.rfind(',') + 2)});
  }
  return frames;
}

std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}


class FfmpegDelivery : public testing::Test {
 protected:
  static void SetUpTestSuite() { InstallComponentStore(); }
};

// A reader opened on a fixture with its video, released at the end.
struct OpenedReader {
  explicit OpenedReader(const std::string& file, bool video = true) {
    reader = new LFFmpegMediaReader();
    opened = reader->Open(U16(file).c_str()) && (!video || reader->OpenVideo());
  }
  ~OpenedReader() { reader->Release(); }
  LFFmpegMediaReader* operator->() { return reader; }
  LFFmpegMediaReader* reader;
  bool opened = false;
};

// The index of the frame showing at ms: the last at or before it.
size_t FrameAt(const std::vector<Reference>& frames, int64_t ms) {
  size_t at = 0;
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].ms <= ms) at = i;
  return at;
}

// Every frame from the reader's position to the end, against the reference.
void ExpectFrames(LFFmpegMediaReader* reader, const std::vector<Reference>& frames) {
  LVideoFrame frame;
  for (size_t i = 0; i < frames.size(); ++i) {
    ASSERT_TRUE(reader->ReadVideoFrame(frame)) << i;
    EXPECT_EQ(frame.time, frames[i].ms) << i;
    EXPECT_EQ(HashI420(frame), frames[i].hash) << i;
  }
  EXPECT_FALSE(reader->ReadVideoFrame(frame));
}

TEST_F(FfmpegDelivery, FramesInOrderAndAfterSeeksEqualTheSequentialDecode) {
  ASSERT_TRUE(EnsureFfmpegLoaded());
  std::string dir = Fixtures();
  std::vector<Reference> frames = ReadFramemd5(dir + "/gop.framemd5");
  ASSERT_EQ(frames.size(), 100u);
  OpenedReader reader(dir + "/gop.mkv");
  ASSERT_TRUE(reader.opened);
  ExpectFrames(reader.reader, frames);
  LVideoFrame frame;
  // Between frames, on a frame, backwards across key frames, into the
  // second key-frame interval, before the start and past the end.
  for (int64_t ms : {50, 3000, 1240, 2010, 3999, 0, 1999, 2000, 330, -20}) {
    ASSERT_TRUE(reader->Seek(ms)) << ms;
    size_t at = FrameAt(frames, ms);
    for (size_t i = at; i < std::min(at + 3, frames.size()); ++i) {
      ASSERT_TRUE(reader->ReadVideoFrame(frame)) << ms;
      EXPECT_EQ(frame.time, frames[i].ms) << "seek " << ms;
      EXPECT_EQ(HashI420(frame), frames[i].hash) << "seek " << ms << " frame " << i;
    }
  }
}

TEST_F(FfmpegDelivery, InterlacedPicturesComeOutOfYadif) {
  std::string dir = Fixtures();
  std::vector<Reference> frames = ReadFramemd5(dir + "/interlaced.framemd5");
  ASSERT_EQ(frames.size(), 25u);
  OpenedReader reader(dir + "/interlaced.mkv");
  ASSERT_TRUE(reader.opened);
  ExpectFrames(reader.reader, frames);
  LVideoFrame frame;
  // After a seek the picture has its neighbours again, as in the sequential run.
  ASSERT_TRUE(reader->Seek(530));
  ASSERT_TRUE(reader->ReadVideoFrame(frame));
  EXPECT_EQ(frame.time, 520);
  EXPECT_EQ(HashI420(frame), frames[13].hash);
}

TEST_F(FfmpegDelivery, HandedOutFramesKeepTheirPictureWhileDecodingGoesOn) {
  std::string dir = Fixtures();
  std::vector<Reference> frames = ReadFramemd5(dir + "/gop.framemd5");
  OpenedReader reader(dir + "/gop.mkv");
  ASSERT_TRUE(reader.opened);
  LVideoFrame kept[4];
  for (LVideoFrame& f : kept) ASSERT_TRUE(reader->ReadVideoFrame(f));
  LVideoFrame later;
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(reader->ReadVideoFrame(later));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(HashI420(kept[i]), frames[i].hash) << i;
}

TEST_F(FfmpegDelivery, ForwardSeekInsideTheKeyFrameIntervalDecodesOn) {
  std::string dir = Fixtures();
  std::vector<Reference> frames = ReadFramemd5(dir + "/gop.framemd5");
  OpenedReader reader(dir + "/gop.mkv");
  ASSERT_TRUE(reader.opened);
  // Matroska's key-frame index comes with the first seek.
  ASSERT_TRUE(reader->Seek(0));
  LVideoFrame frame;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(reader->ReadVideoFrame(frame));
  int64_t seeks = reader->FileSeekCount();
  // Key frames at 0, 1 and 2 seconds.
  ASSERT_TRUE(reader->Seek(610));
  EXPECT_EQ(reader->FileSeekCount(), seeks);
  for (size_t i = FrameAt(frames, 610); i < FrameAt(frames, 610) + 2; ++i) {
    ASSERT_TRUE(reader->ReadVideoFrame(frame));
    EXPECT_EQ(frame.time, frames[i].ms);
    EXPECT_EQ(HashI420(frame), frames[i].hash);
  }
  // Into the next interval and back: file seeks.
  ASSERT_TRUE(reader->Seek(2500));
  EXPECT_EQ(reader->FileSeekCount(), seeks + 1);
  ASSERT_TRUE(reader->Seek(100));
  EXPECT_EQ(reader->FileSeekCount(), seeks + 2);
}

TEST_F(FfmpegDelivery, AfterABreakDecodingResumesAtTheNextKeyFrame) {
  OpenedReader reader(Fixtures() + "/gop.mkv");
  ASSERT_TRUE(reader.opened);
  LVideoFrame frame;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(reader->ReadVideoFrame(frame));
  reader->SetSkipToKeyFrame();
  // What the decoder already holds comes out, then the key frame at 1 s.
  int before = 0;
  while (reader->ReadVideoFrame(frame) && frame.time < 1000) ++before;
  EXPECT_EQ(frame.time, 1000);
  EXPECT_LE(before, 12);  // the decoder's threads hold a few pictures
  EXPECT_GE(reader->SkippedPackets(), 8);
  ASSERT_TRUE(reader->ReadVideoFrame(frame));
  EXPECT_EQ(frame.time, 1040);
}

TEST_F(FfmpegDelivery, AFirstTimeStampOfThreeHoursStartsAtZero) {
  OpenedReader reader(Fixtures() + "/late3h.ts");
  ASSERT_TRUE(reader.opened);
  LVideoFrame frame;
  ASSERT_TRUE(reader->ReadVideoFrame(frame));
  EXPECT_EQ(frame.time, 0);
  ASSERT_TRUE(reader->ReadVideoFrame(frame));
  EXPECT_EQ(frame.time, 40);
}

// Reads the whole audio of a source in blocks of an odd size.
std::vector<float> ReadAllAudio(LAudioSource* source, int64_t frames) {
  std::vector<float> all(size_t(frames) * source->channels);
  for (int64_t done = 0; done < frames;) {
    int64_t n = std::min<int64_t>(1000, frames - done);
    source->Read(all.data() + done * source->channels, n);
    done += n;
  }
  return all;
}

// The largest difference of two runs of samples; 16-bit stores are
// compared to their float decode exactly.
float MaxDifference(const float* a, const float* b, size_t n) {
  float worst = 0;
  for (size_t i = 0; i < n; ++i) worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

TEST_F(FfmpegDelivery, AudioEqualsFfmpegsFloatDecodeAlsoAfterSeeks) {
  std::string dir = Fixtures();
  std::vector<float> reference = ReadFloats(dir + "/gop.f32");
  OpenedReader reader(dir + "/gop.mkv");
  ASSERT_TRUE(reader.opened);
  LAudioSourceRef audio(reader->OpenAudio(-1, false));
  ASSERT_EQ(audio->state, kAudioStateUsable);
  ASSERT_EQ(audio->sampleRate, 48000);
  ASSERT_EQ(audio->channels, 2);
  const int64_t frames = 48000 * 3;
  std::vector<float> got = ReadAllAudio(audio.get(), frames);
  ASSERT_GE(reference.size(), got.size());
  EXPECT_EQ(MaxDifference(got.data(), reference.data(), got.size()), 0.0f);
  for (int64_t at : {int64_t{96000}, int64_t{12345}, int64_t{150001}}) {
    audio->Seek(at);
    std::vector<float> after = ReadAllAudio(audio.get(), 9600);
    // The seek lands on the frame itself, not on its millisecond.
    EXPECT_EQ(audio->GetPosition(), at + 9600);
    EXPECT_EQ(MaxDifference(after.data(), reference.data() + at * 2, after.size()), 0.0f) << at;
  }
}

TEST_F(FfmpegDelivery, AacInMp4EqualsFfmpegsDecodeWithItsPrimingDropped) {
  std::vector<float> reference = ReadFloats(MediaFixture("aac_stereo.f32"));
  OpenedReader reader(MediaFixture("aac_stereo.mp4"), false);
  ASSERT_TRUE(reader.opened);
  LAudioSourceRef audio(reader->OpenAudio(-1, false));
  ASSERT_EQ(audio->state, kAudioStateUsable);
  reader->SetAudioStartPadding();  // nothing for AAC
  ASSERT_GE(reference.size(), 2u * 20000);
  std::vector<float> got = ReadAllAudio(audio.get(), 20000);
  EXPECT_EQ(MaxDifference(got.data(), reference.data(), got.size()), 0.0f);
}

TEST_F(FfmpegDelivery, LateAudioStartsWithSilenceAndMp3LosesItsDecoderDelay) {
  std::string dir = Fixtures();
  {
    std::vector<float> tone = ReadFloats(dir + "/tone.f32");
    OpenedReader reader(dir + "/late.mkv");
    ASSERT_TRUE(reader.opened);
    LAudioSourceRef audio(reader->OpenAudio(-1, false));
    ASSERT_EQ(audio->state, kAudioStateUsable);
    std::vector<float> got = ReadAllAudio(audio.get(), 48000);
    const size_t silence = 24000 * 2;
    EXPECT_EQ(MaxDifference(got.data(), std::vector<float>(silence).data(), silence), 0.0f);
    // 16-bit in the file: within one step of the float tone.
    EXPECT_LT(MaxDifference(got.data() + silence, tone.data(), got.size() - silence), 1.0f / 32767 * 1.01f);
  }
  {
    std::vector<float> reference = ReadFloats(dir + "/speech.f32");
    OpenedReader reader(dir + "/speech.mp3", false);
    ASSERT_TRUE(reader.opened);
    LAudioSourceRef audio(reader->OpenAudio(-1, false));
    ASSERT_EQ(audio->state, kAudioStateUsable);
    // A sound file: libavcodec drops the delay its LAME header marks, as in
    // ffmpeg's decode, and nothing more is dropped.
    reader->SetAudioStartPadding();
    std::vector<float> got = ReadAllAudio(audio.get(), 44100);
    ASSERT_GE(reference.size(), got.size());
    EXPECT_EQ(MaxDifference(got.data(), reference.data(), got.size()), 0.0f);
  }
}

// A demultiplexer slot that counts its calls and declines.
int gContainerCalls = 0;
LFrameSource* DecliningContainer(const char16_t*, bool) {
  ++gContainerCalls;
  return nullptr;
}

TEST_F(FfmpegDelivery, TheOpenChainRefusesWithoutOpeningAndGivesTheNullKinds) {
  std::string dir = Fixtures();
  LMediaOpenReaders readers;
  readers.containerVideo = DecliningContainer;
  SetMediaOpenReaders(&readers);
  gContainerCalls = 0;
  LSilentProgressSink sink;
  // Media files under refused names, and an empty ".mp4".
  std::string exe = dir + "/copy.EXE", txt = dir + "/copy.txt", empty = dir + "/empty.mp4";
  std::system(("cp '" + dir + "/gop.mkv' '" + exe + "' && cp '" + dir + "/gop.mkv' '" + txt + "' && : > '" + empty +
               "'").c_str());
  for (const std::string& file : {exe, txt, empty}) {
    EXPECT_TRUE(OpenMediaVideoSource(sink, U16(file).c_str(), false)->IsNull()) << file;
    EXPECT_EQ(OpenMediaAudioSource(sink, U16(file).c_str(), -1).get(), GetSilentAudioSource()) << file;
    LFrameSourcePtr video;
    LAudioSourceRef audio;
    OpenMediaVideoAndAudio(sink, U16(file).c_str(), &video, &audio);
    EXPECT_TRUE(video->IsNull()) << file;
  }
  EXPECT_EQ(gContainerCalls, 0);

  // Audio only: no video, usable audio; the demultiplexer slot was asked.
  std::u16string mp3 = U16(dir + "/speech.mp3");
  EXPECT_TRUE(OpenMediaVideoSource(sink, mp3.c_str(), false)->IsNull());
  EXPECT_EQ(gContainerCalls, 1);
  EXPECT_EQ(OpenMediaAudioSource(sink, mp3.c_str(), -1)->state, kAudioStateUsable);

  // Video without audio keeps the "no audio stream" kind.
  LFrameSourcePtr video;
  LAudioSourceRef audio;
  OpenMediaVideoAndAudio(sink, U16(dir + "/late3h.ts").c_str(), &video, &audio);
  ASSERT_FALSE(video->IsNull());
  EXPECT_EQ(audio->state, kAudioStateNoAudioStream);
  LVideoFrame frame;
  EXPECT_TRUE(video->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 0);

  // Both from one reader.
  OpenMediaVideoAndAudio(sink, U16(dir + "/gop.mkv").c_str(), &video, &audio);
  EXPECT_FALSE(video->IsNull());
  EXPECT_EQ(audio->state, kAudioStateUsable);
  EXPECT_EQ(audio->sampleRate, 48000);
  SetMediaOpenReaders(nullptr);
}

TEST_F(FfmpegDelivery, PacketReaderGivesTheVideoPacketsFfprobeLists) {
  std::string dir = Fixtures();
  for (const char* name : {"gop.mkv", "late3h.ts"}) {
    std::string file = dir + "/" + name;
    LFfmpegPacketReader reader(U16(file).c_str());
    ASSERT_FALSE(reader.IsFailed()) << name;
    std::vector<PacketFacts> ours = ReadPackets(reader);
    ExpectSamePackets(ours, ProbePackets(file, "v:0"), name);
    // The file's clock starts at zero, whatever it read.
    ASSERT_FALSE(ours.empty());
    LMediaPacket first;
    ASSERT_TRUE(reader.Seek(0));
    ASSERT_TRUE(reader.ReadPacket(first));
    EXPECT_LT(std::llabs(first.dts == kNoTimestamp ? first.pts : first.dts) * first.timeBaseNum * 1000 /
                  first.timeBaseDen, 1000) << name;
  }
  LFfmpegPacketReader h264(U16(dir + "/gop.mkv").c_str());
  EXPECT_EQ(h264.GetVideoCodec(), kVideoCodecH264);
  EXPECT_EQ(h264.GetAudioStreamId(), 1);
  // A seek lands on the key frame at or before the time.
  ASSERT_TRUE(h264.Seek(1500));
  LMediaPacket packet;
  ASSERT_TRUE(h264.ReadPacket(packet));
  EXPECT_EQ(packet.keyFrame, 1);
  EXPECT_EQ(packet.pts * packet.timeBaseNum * 1000 / packet.timeBaseDen, 1000);
  LFfmpegPacketReader prores(U16(MediaFixture("prores.mov")).c_str());
  ASSERT_FALSE(prores.IsFailed());
  EXPECT_EQ(prores.GetVideoCodec(), AV_CODEC_ID_PRORES);
  std::ofstream(dir + "/note.dat") << "no media here\n";
  LFfmpegPacketReader text(U16(dir + "/note.dat").c_str());
  EXPECT_TRUE(text.IsFailed());
}

TEST_F(FfmpegDelivery, ATransportStreamClockStartingAgainStaysSmooth) {
  OpenedReader reader(Fixtures() + "/jump.ts");
  ASSERT_TRUE(reader.opened);
  LVideoFrame frame;
  int64_t previous = -40;
  int count = 0;
  while (reader->ReadVideoFrame(frame)) {
    EXPECT_EQ(frame.time - previous, 40) << "frame " << count;
    previous = frame.time;
    ++count;
  }
  EXPECT_EQ(count, 50);
}

// The longest run of frames whose samples are all zero.
int64_t LongestSilence(const std::vector<float>& samples, int channels) {
  int64_t longest = 0, run = 0;
  for (size_t i = 0; i + channels <= samples.size(); i += channels) {
    bool zero = true;
    for (int c = 0; c < channels; ++c) zero = zero && samples[i + c] == 0.0f;
    run = zero ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST_F(FfmpegDelivery, AGapOf100MsIsFilledWithSilenceAndOneOf50MsIsNot) {
  std::string dir = Fixtures();
  struct Case {
    const char* file;
    int64_t silenceMin, silenceMax;
  } cases[] = {{"gap100.mkv", 4700, 4900}, {"gap50.mkv", 0, 10}};
  for (const Case& c : cases) {
    OpenedReader reader(dir + "/" + c.file, false);
    ASSERT_TRUE(reader.opened) << c.file;
    LAudioSourceRef audio(reader->OpenAudio(-1, false));
    ASSERT_EQ(audio->state, kAudioStateUsable) << c.file;
    std::vector<float> got = ReadAllAudio(audio.get(), 48000 * 3);
    int64_t silence = LongestSilence(got, 2);
    EXPECT_GE(silence, c.silenceMin) << c.file;
    EXPECT_LE(silence, c.silenceMax) << c.file;
  }
}

TEST_F(FfmpegDelivery, PacketQueuesDropTheOldestPastTheirByteCap) {
  ASSERT_TRUE(EnsureFfmpegLoaded());
  const LFfmpegApi* api = GetFfmpegApi();
  LFfmpegPacketQueue queue;
  const int64_t megabyte = 1 << 20;
  for (int i = 0; i < 70; ++i) {
    AVPacket* packet = api->packetAlloc();
    ASSERT_NE(packet, nullptr);
    packet->size = int(megabyte);  // only the count matters to the queue
    packet->pts = i;
    ASSERT_TRUE(queue.Push(packet));
  }
  EXPECT_LE(queue.Bytes(), LFfmpegPacketQueue::kMaxBytes);
  EXPECT_EQ(queue.Dropped(), 70 - LFfmpegPacketQueue::kMaxBytes / megabyte);
  AVPacket* oldest = queue.Pop();
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->pts, queue.Dropped());
  oldest->size = 0;
  api->packetFree(&oldest);
  queue.Clear();
  EXPECT_EQ(queue.Bytes(), 0);
}

}  // namespace
