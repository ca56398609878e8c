// The encode-and-multiplex step and the encoder choice around it: the first
// frame pinned to time 0, the 60 s wait on an asynchronous encoder (with its
// diagnostic entry), audio packets written on after a failed one, the
// spherical-video text, the missing H.264 encoder's failure text, write
// errors and cancels that never end as a finished export, and AVI H.264.
#include <atomic>
#include <cstring>
#include <deque>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "app/Settings.h"
#include "base/system/SettingsAccess.h"
#include "export/mux/EncodedFileWriter.h"
#include "export/settings/OutputType.h"
#include "frame/FrameSource.h"
#include "frame/WriterErrorText.h"

namespace {

// Tests the encode-and-multiplex step at two levels. The first tests join fake encoders and this
// recording writer through an LEncodeMuxState, so that each packet, wait and failure can be
// scripted and counted. The later ones run LEncodedFileWriter with the encoder programs, opening
// video, then audio where there is any, then writing and finishing. They check that Finish answers
// 0 when done, 1 when cancelled and 2 when failed, and that the files made read back in ffmpeg.
// Output to a real file also needs Commit after Finish, or Discard.
class LRecordingWriter : public LMuxWriter {
 public:
  std::vector<std::pair<int32_t, int64_t>> written;  // stream, pts
  // With 2 the second, fourth and sixth writes fail; 1 fails each write and 0 none.
  int32_t failEvery = 0;                            // fail the n-th, 2n-th, ... write
  bool Begin() override { return true; }
  bool WritePacket(const LStreamPacket& packet, int32_t stream) override {
    // Noted before the outcome is decided, so failed writes are counted too.
    written.emplace_back(stream, packet.pts);
    return failEvery == 0 || written.size() % failEvery != 0;
  }
  void SetVideoCodecPrivate(const uint8_t*, uint32_t) override {}
  void SetAudioCodecPrivate(const uint8_t*, uint32_t) override {}
  bool Finish() override { return true; }
};

// Encodes each frame into one packet at once, or (async) through events.
class LFakeVideoEncoder : public LVideoEncoder, public LEncoderEventWaiter {
 public:
  bool async = false;
  std::deque<int32_t> events;  // empty: the wait times out
  std::vector<uint32_t> waits;
  // Times of packets not yet collected; a test may put one in beforehand, as if left from an
  // earlier frame.
  std::deque<int64_t> pending;
  std::vector<int64_t> encoded;

  bool EncodeFrame(const LVideoFrame& frame) override {
    encoded.push_back(frame.time);
    pending.push_back(frame.time);
    return true;
  }
  bool Drain() override { return true; }
  bool ReceivePacket(LStreamPacket* packet) override {
    if (pending.empty()) return false;
    *packet = LStreamPacket();
    // Frames come out in the order they went in, so both stamps are the same.
    packet->pts = packet->dts = pending.front();
    pending.pop_front();
    packet->size = 1;
    return true;
  }
  bool IsAsync() const override { return async; }
  const uint8_t* CodecPrivate(uint32_t* length) const override {
    *length = 0;
    return nullptr;
  }
  LEncoderEventWaiter* EventWaiter() override { return async ? this : nullptr; }
  bool BeginGetEvent() override { return true; }
  // Notes the time asked for and answers at once, so a wait of 60 s costs the test nothing.
  bool WaitEvent(uint32_t ms, int32_t* type) override {
    waits.push_back(ms);
    if (events.empty()) return false;
    *type = events.front();
    events.pop_front();
    return true;
  }
};

class LFakeAudioEncoder : public LAudioEncoder {
 public:
  // One call makes several packets, so a test can see whether the caller goes on after the first
  // fails.
  int32_t packetsPerCall = 3;
  int32_t ready = 0;
  bool EncodeSamples(const float*, int64_t) override {
    ready += packetsPerCall;
    return true;
  }
  bool Drain() override { return true; }
  bool ReceivePacket(LStreamPacket* packet) override {
    if (ready == 0) return false;
    --ready;
    *packet = LStreamPacket();
    packet->size = 1;
    return true;
  }
};

TEST(EncodeAndMux, TheFirstFrameAlsoStartsAtZero) {
  LFakeVideoEncoder encoder;
  LRecordingWriter writer;
  LEncodeMuxState state;
  state.video = &encoder;
  state.writer = &writer;
  state.videoStream = 0;
  LVideoFrame frame;
  MakeTestFrame(&frame, 16, 16, 40, 0);
  ASSERT_TRUE(EncodeAndWriteFrame(&state, frame));
  // The copy at time 0 must not change the caller's frame.
  EXPECT_EQ(frame.time, 40);
  frame.time = 80;
  ASSERT_TRUE(EncodeAndWriteFrame(&state, frame));
  // The first frame, at 40, is encoded twice, as 0 and as 40; the one at 80 goes in once.
  EXPECT_EQ(encoder.encoded, (std::vector<int64_t>{0, 40, 80}));
  EXPECT_EQ(writer.written.size(), 3u);
  state.video = nullptr;
  EXPECT_FALSE(EncodeAndWriteFrame(&state, frame));
}

class EncodeAndMuxSettings : public ::testing::Test {
 protected:
  ScopedKeyStore keys_;
};

TEST_F(EncodeAndMuxSettings, AnAsyncEncoderIsWaitedForSixtySecondsThenRecorded) {
  LFakeVideoEncoder encoder;
  encoder.async = true;
  // The first event hands over the packet already pending, the second asks for the frame; a packet
  // must thus be written before the new frame is taken.
  encoder.events = {kEncoderEventOutputReady, kEncoderEventNeedInput};
  encoder.pending = {-5};
  LRecordingWriter writer;
  LEncodeMuxState state;
  state.video = &encoder;
  state.writer = &writer;
  // Set by hand to leave out the extra copy at time 0, so one call gives one encoded frame.
  state.firstFrameDone = true;
  LVideoFrame frame;
  MakeTestFrame(&frame, 16, 16, 0, 0);
  ASSERT_TRUE(EncodeAndWriteFrame(&state, frame));
  // Stream -1 is what the state holds when videoStream is not set, and the negative stamp passes
  // through unchanged.
  EXPECT_EQ(writer.written, (std::vector<std::pair<int32_t, int64_t>>{{-1, -5}}));
  EXPECT_EQ(encoder.encoded.size(), 1u);
  // Silence: the 60 s wait passes (the double answers at once).
  EXPECT_FALSE(EncodeAndWriteFrame(&state, frame));
  EXPECT_EQ(encoder.waits.back(), 60000u);
  char16_t id[64];
  ASSERT_TRUE(ReadSettingString(u"RDF", u"ID", u"", id));
  EXPECT_EQ(U8(id), "WMFEncTO");
  // The packet of the first frame is still pending; the output event collects it and the drain
  // event ends the loop.
  encoder.events = {kEncoderEventOutputReady, kEncoderEventDrainComplete};
  EXPECT_TRUE(DrainVideoEncoder(&state));
}

TEST(EncodeAndMux, AFailedAudioWriteStillWritesTheRest) {
  LFakeAudioEncoder encoder;
  LRecordingWriter writer;
  writer.failEvery = 1;
  LEncodeMuxState state;
  state.audio = &encoder;
  state.writer = &writer;
  state.audioStream = 1;
  float samples[4] = {};
  EXPECT_FALSE(EncodeAndWriteSamples(&state, samples, 2));
  // All three packets were offered to the writer although the first had already failed.
  EXPECT_EQ(writer.written.size(), 3u);
  writer.failEvery = 0;
  EXPECT_TRUE(EncodeAndWriteSamples(&state, samples, 2));
}

TEST(EncoderChoice, SphericalVideoTextSizes) {
  LStringA plain, stereo;
  BuildSphericalVideoText(0, &plain);
  BuildSphericalVideoText(1, &stereo);
  EXPECT_EQ(plain.length, 460u + 22u);
  // Stereo adds exactly one element: an opening tag of 23 characters, the 10 of top-bottom and a
  // closing tag of 24, together 57.
  EXPECT_EQ(stereo.length, 460u + 57u + 22u);
  EXPECT_EQ(std::string(plain.c_str()).rfind("<?xml version=\"1.0\"?><rdf:SphericalVideo\n", 0), 0u);
  EXPECT_NE(std::string(stereo.c_str()).find("<GSpherical:StereoMode>top-bottom</GSpherical:StereoMode>"),
            std::string::npos);
}

// The output type is set before SetDefaults, and the codecs and rate after it, so that the
// defaults cannot replace them.
LExportSettings Mp4Settings() {
  LExportSettings s;
  s.outputType = kOutputMp4;
  s.SetDefaults();
  s.videoCodec = kCodecH264;
  s.audioCodec = kCodecAac;
  s.frameRate = 25;
  return s;
}

TEST(EncoderChoice, ContainerPredicates) {
  LExportSettings s = Mp4Settings();
  EXPECT_TRUE(UsesMp4Writer(s));
  // Changing the sound alone is enough to take an MP4 away from the MP4 writer.
  s.audioCodec = kCodecAc3;
  EXPECT_FALSE(UsesMp4Writer(s));
  s.outputType = kOutputMov;
  s.SetDefaults();
  s.videoCodec = kCodecMpeg4;
  s.audioCodec = kCodecMp3;
  EXPECT_TRUE(UsesMovWriter(s));
  EXPECT_FALSE(UsesMp4Writer(s));
}

TEST_F(EncodeAndMuxSettings, WithoutTheH264EncoderTheOpeningGivesTheComponentFailure) {
  // One empty folder serves twice: no encoder program is found in it, and any file left by the
  // output shows up in it.
  ScratchFolder empty;
  EncoderProgramsHere programs(empty.Native());
  LFileOutput output;
  ASSERT_TRUE(output.Open(empty.Path("out.mp4").c_str()));
  LEncodedFileWriter writer(Mp4Settings(), &output);
  LImageFormat picture(kPixelI420, 320, 240);
  int32_t result = writer.OpenVideo(&picture);
  // The open result is first turned into a failure kind and that into the text, so the three
  // checks follow one error from the writer to the user.
  EXPECT_EQ(result, -2);
  EXPECT_EQ(OpenFailureKind(result), kFrameNullEncoder);
  char16_t text[260];
  GetWriterErrorText(OpenFailureKind(result), text);
  EXPECT_EQ(U8(text).rfind("Codec component is corrupted, missing or inaccessible.", 0), 0u) << U8(text);
  // Finishing after a failed opening must still report failure.
  EXPECT_EQ(writer.Finish(), 2);
  output.Discard();
  EXPECT_TRUE(FolderNames(empty.Native()).empty());  // neither the file nor its new copy
}

// Fails every write past the limit, as a full disk does.
class LFullDisk : public LOutputFile {
 public:
  uint64_t room = 0;
 protected:
  // With room for 500 bytes, 100 at position 400 fit and 100 at 401 do not. Rewriting an earlier
  // part still works on a full disk.
  bool WriteAt(uint64_t position, const void*, uint64_t n) override { return position + n <= room; }
};

TEST(EncodedFileWriter, AFullDiskNeverGivesAFinishedExport) {
  EncoderProgramsHere programs;
  // Three limits let the failure fall at different points: with 0 the first byte already fails,
  // with the others some bytes get through.
  for (uint64_t room : {uint64_t{0}, uint64_t{500}, uint64_t{5000}}) {
    LFullDisk disk;
    disk.room = room;
    LEncodedFileWriter writer(Mp4Settings(), &disk);
    LImageFormat picture(kPixelI420, 160, 96);
    ASSERT_EQ(writer.OpenVideo(&picture), 0);
    ASSERT_GE(writer.OpenAudio(48000, 2, 128), 0);
    // 1920 samples are 40 ms at 48000 Hz, the length of one picture at 25 per second.
    std::vector<float> tone = MakeSine(48000, 2, 1920);
    bool allWritten = true;
    for (int32_t i = 0; i < 25; ++i) {
      LVideoFrame frame;
      MakeTestFrame(&frame, 160, 96, i * 40, i);
      allWritten = writer.WriteFrame(frame) && writer.WriteSamples(tone.data(), 1920) && allWritten;
    }
    // The loop above goes on past failed writes, so Finish has to remember a failure from any
    // earlier point.
    EXPECT_EQ(writer.Finish(), 2) << room;
    EXPECT_TRUE(disk.Failed());
  }
}

TEST(EncodedFileWriter, ACancelEndsTheEncodersAndTheExport) {
  EncoderProgramsHere programs;
  ScratchFolder folder;
  // The writer gets a pointer to this flag, so it is declared first and outlives it.
  std::atomic<bool> cancel{false};
  LFileOutput output;
  ASSERT_TRUE(output.Open(folder.Path("out.mp4").c_str()));
  LEncodedFileWriter writer(Mp4Settings(), &output, &cancel);
  LImageFormat picture(kPixelI420, 160, 96);
  ASSERT_EQ(writer.OpenVideo(&picture), 0);
  LVideoFrame frame;
  MakeTestFrame(&frame, 160, 96, 0, 0);
  ASSERT_TRUE(writer.WriteFrame(frame));
  // Raised between two frames: the next write is refused, and Finish answers 1, which keeps a
  // cancel apart from an error.
  cancel = true;
  frame.time = 40;
  EXPECT_FALSE(writer.WriteFrame(frame));
  EXPECT_EQ(writer.Finish(), 1);
}

TEST(EncodedFileWriter, AviWithH264AndMp3ThroughTheBaseWriter) {
  EncoderProgramsHere programs;
  ScratchFolder folder;
  LExportSettings s;
  s.outputType = kOutputAvi;
  s.SetDefaults();
  s.aviType = 0;
  s.aviFfmpegType = 2;
  s.frameRate = 25;
  std::string file = folder.Native("out.avi");
  LFileOutput output;
  ASSERT_TRUE(output.Open(U16(file).c_str()));
  {
    // The inner block destroys the writer before the output is committed and the file read.
    LEncodedFileWriter writer(s, &output);
    ASSERT_EQ(writer.Kind(), kContainerAvi);
    LImageFormat picture(kPixelI420, 321, 240);
    ASSERT_EQ(writer.OpenVideo(&picture), 0);
    // The odd width is rounded up to an even one in the caller's format, so the frames below are
    // made 322 wide.
    EXPECT_EQ(picture.width, 322);
    ASSERT_EQ(writer.OpenAudio(44100, 2, 128), 1);
    std::vector<float> tone = MakeSine(44100, 2, 44100);
    for (int32_t i = 0; i < 25; ++i) {
      LVideoFrame frame;
      MakeTestFrame(&frame, 322, 240, i * 40, i);
      ASSERT_TRUE(writer.WriteFrame(frame));
      // 1764 samples are one picture's share of 44100, and 25 of them make up the whole second.
      ASSERT_TRUE(writer.WriteSamples(tone.data() + i * 1764 * 2, 1764));
    }
    ASSERT_EQ(writer.Finish(), 0);
  }
  ASSERT_TRUE(output.Commit());
  std::string probe = RunFfprobe(
      "-select_streams v:0 -count_frames -show_entries stream=codec_name,width,height,nb_read_frames "
      "-of default=nw=1",
      file);
  EXPECT_EQ(probe, "codec_name=h264\nwidth=322\nheight=240\nnb_read_frames=25\n");
  std::string audio = RunFfprobe(
      "-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels,bit_rate -of default=nw=1", file);
  EXPECT_EQ(audio, "codec_name=mp3\nsample_rate=44100\nchannels=2\nbit_rate=128000\n");
  // Compared with a one-channel sine of the same rate and length as the stereo tone that was
  // written.
  EXPECT_GE(BestSnr(DecodeAudio(file, 44100), MakeSine(44100, 1, 44100)), 20.0);
  // At this log level ffmpeg prints errors alone, so empty output means that the whole file
  // decoded without one.
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null -"), "");
}

TEST(EncodedFileWriter, SphericalMp4CarriesTheUuidBox) {
  EncoderProgramsHere programs;
  ScratchFolder folder;
  LExportSettings s = Mp4Settings();
  s.sphericalVideo = true;
  std::string file = folder.Native("vr.mp4");
  LFileOutput output;
  ASSERT_TRUE(output.Open(U16(file).c_str()));
  {
    LEncodedFileWriter writer(s, &output);
    LImageFormat picture(kPixelI420, 160, 80);
    ASSERT_EQ(writer.OpenVideo(&picture), 0);
    LVideoFrame frame;
    MakeTestFrame(&frame, 160, 80, 0, 0);
    ASSERT_TRUE(writer.WriteFrame(frame));
    ASSERT_EQ(writer.Finish(), 0);
  }
  ASSERT_TRUE(output.Commit());
  std::string bytes = ReadBytes(file);
  // Looks for the box type followed by the first four bytes of its identifier, since the word uuid
  // alone could turn up elsewhere.
  size_t uuid = bytes.find("uuid\xff\xcc\x82\x63");
  ASSERT_NE(uuid, std::string::npos);
  // The search starts at the box, so the same text placed before it would not count.
  EXPECT_NE(bytes.find("<GSpherical:Spherical>true</GSpherical:Spherical>", uuid), std::string::npos);
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null -"), "");
}

}  // namespace

namespace {

TEST_F(EncodeAndMuxSettings, TheOpenedEncoderProgramIsNamedInTheSettings) {
  EncoderProgramsHere programs;
  // An old value is put in first, so that the check proves the opening replaced it.
  WriteSettingString(u"Software", u"RunningEncoder", u"stale");
  LFullDisk disk;
  // Room without a practical limit makes this a disk that does not fail, and no file is needed.
  disk.room = UINT64_MAX;
  LEncodedFileWriter writer(Mp4Settings(), &disk);
  LImageFormat picture(kPixelI420, 160, 96);
  ASSERT_EQ(writer.OpenVideo(&picture), 0);
  char16_t value[64];
  ASSERT_TRUE(ReadSettingString(u"Software", u"RunningEncoder", u"", value));
  EXPECT_EQ(U8(value), "X264");
}

}  // namespace
