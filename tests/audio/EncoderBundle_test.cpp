/*
 * Checks how settings turn into a writer, audio parameters and a thread count, then runs whole
 * bundles against fake encoders and a fake writer. The fakes append what happens to them to one
 * global log, which a Backend object clears before it registers them, so a bundle test creates
 * that object first. Packets go from the fake audio encoder through the bundle to the fake writer,
 * which puts their bytes into the bundle's output stream. The tests can therefore compare both the
 * order of events and the content of the finished file.
 */
#include "audio/EncoderBundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "base/bytes/ByteStream.h"

namespace {

// Marks the settings usable, since the table below shows that unusable ones get no writer. Fields
// not set here keep the defaults of LBundleSettings, and a test adds just the flags it is about.
LBundleSettings Settings(int32_t type, int32_t video, int32_t audio) {
  LBundleSettings s;
  s.usable = true;
  s.outputType = type;
  s.videoCodec = video;
  s.audioCodec = audio;
  return s;
}

// Neighbouring rows differ in as little as one flag, so a changed order of the conditions shows up
// as a wrong kind. The disc flag, for instance, turns H.264 with Blu-ray PCM into a type 13 writer
// but leaves MPEG-2 with AC-3 without one.
TEST(ChooseBundleWriter, KindsAreTestedInTheirOrder) {
  struct Case {
    const char* what;
    LBundleSettings settings;
    int32_t kind;
    LBundleWriterType writer;
  } cases[] = {
      {"plain type 0", [] { auto s = Settings(0, kVideoCodecH264, kAudioCodecAac); s.plainWriter = true; return s; }(),
       0, LBundleWriterType::kType0},
      {"type 0 without the plain writer is H.264 for FFmpeg", Settings(0, kVideoCodecH264, kAudioCodecAac), 1,
       LBundleWriterType::kFFmpegMux},
      {"Blu-ray", [] { auto s = Settings(13, kVideoCodecH264, kAudioCodecBluRayPcm); s.discFlag = true; return s; }(),
       3, LBundleWriterType::kType13},
      {"DVD", Settings(13, kVideoCodecMpeg2, kAudioCodecAc3), 3, LBundleWriterType::kType13},
      {"DVD streams with the disc flag", [] { auto s = Settings(13, kVideoCodecMpeg2, kAudioCodecAc3); s.discFlag = true; return s; }(),
       -1, LBundleWriterType::kNone},
      {"type 15 AV1", Settings(15, kVideoCodecAv1, kAudioCodecAac), 1, LBundleWriterType::kOwnMp4Type15},
      {"type 17 VP8 Vorbis", Settings(17, kVideoCodecVp8, kAudioCodecVorbis), 1, LBundleWriterType::kOwnMp4Type15},
      {"type 4 H.265 AAC", Settings(4, kVideoCodecH265, kAudioCodecAac), 1, LBundleWriterType::kOwnMp4Type4},
      {"type 4 MPEG-4 falls through", Settings(4, kVideoCodecMpeg4, kAudioCodecAac), -1, LBundleWriterType::kNone},
      {"type 5 MPEG-4 MP3", Settings(5, kVideoCodecMpeg4, kAudioCodecMp3), 1, LBundleWriterType::kOwnMp4Type5},
      {"type 1", Settings(1, 0, kAudioCodecWma2), 1, LBundleWriterType::kFFmpegMux},
      {"H.265 elsewhere", Settings(9, kVideoCodecH265, kAudioCodecAc3), 1, LBundleWriterType::kFFmpegMux},
      {"VOB", Settings(7, kVideoCodecMpeg2, kAudioCodecAc3), 2, LBundleWriterType::kProgramStream},
      {"nothing", Settings(7, kVideoCodecMpeg4, kAudioCodecAc3), -1, LBundleWriterType::kNone},
      {"unusable settings", [] { auto s = Settings(1, 0, 0); s.usable = false; return s; }(), -1,
       LBundleWriterType::kNone},
  };
  // Kind and writer are compared separately because several writers share kind 1; the kind alone
  // would not tell them apart.
  for (const Case& c : cases) {
    LBundleWriterChoice choice = ChooseBundleWriter(c.settings);
    EXPECT_EQ(choice.kind, c.kind) << c.what;
    EXPECT_EQ(choice.writer, c.writer) << c.what;
  }
  // Left at its default, writerValue gives parameter 0. Set to 5 it gives 36 × 5 + 2000 = 2180, so
  // the offset of 2000 must not appear for an unset value.
  LBundleSettings s = Settings(4, kVideoCodecH264, kAudioCodecMp3);
  EXPECT_EQ(ChooseBundleWriter(s).parameter, 0);
  s.writerValue = 5;
  EXPECT_EQ(ChooseBundleWriter(s).parameter, 36 * 5 + 2000);
}

TEST(ChooseBundleAudioParams, RatesChannelsAndBitRates) {
  // AAC: 7 channels at 47000 Hz become 6 channels at 48000 Hz.
  LBundleSettings aac = Settings(4, kVideoCodecH265, kAudioCodecAac);
  // With this flag the bit rate comes from qualityIndex and grows with the channel count; without
  // it the index has no say and the fixed rate further down applies.
  aac.qualityBitrate = true;
  aac.qualityIndex = 3;
  LBundleAudioParams p = ChooseBundleAudioParams(aac, 47000, 7);
  EXPECT_EQ(p.channels, 6);
  EXPECT_EQ(p.sampleRate, 48000);
  // The cap is 4.5 bits per sample and channel: 6 × 4.5 × 48000 / 1000 = 1296.
  EXPECT_EQ(p.bitrate, 576);  // 192 / 2 × 6, below the cap of 1296
  // Equally near rates take the first of the list; the cap binds at low rates.
  p = ChooseBundleAudioParams(aac, 46050, 2);
  // 46050 lies 1950 from both 44100 and 48000, so the result depends on 48000 standing before
  // 44100 in the list. Reordering the list would change it.
  EXPECT_EQ(p.sampleRate, 48000);
  aac.qualityIndex = 4;
  p = ChooseBundleAudioParams(aac, 8000, 2);
  EXPECT_EQ(p.sampleRate, 8000);
  EXPECT_EQ(p.bitrate, 72);  // 2 × 4.5 × 8000 / 1000
  // These counts pass through unchanged, 0 included. Of the counts tried, 7 and 12 are the ones
  // replaced, both by 6.
  for (int32_t channels : {0, 1, 2, 3, 4, 5, 6, 8}) EXPECT_EQ(ChooseBundleAudioParams(aac, 44100, channels).channels, channels);
  EXPECT_EQ(ChooseBundleAudioParams(aac, 44100, 12).channels, 6);

  // Quality types without quality bit rates use the fixed rate, 192 by default.
  LBundleSettings mp3 = Settings(15, kVideoCodecH264, kAudioCodecMp3);
  EXPECT_EQ(ChooseBundleAudioParams(mp3, 44100, 2).bitrate, 192);
  mp3.audioBitrate = 256;
  EXPECT_EQ(ChooseBundleAudioParams(mp3, 44100, 2).bitrate, 256);
  // Other types take the encoder parameters as they are.
  LBundleSettings ac3 = Settings(7, kVideoCodecMpeg2, kAudioCodecAc3);
  // Here the sample rate in the settings wins over the 44100 Hz argument, and maxChannels lowers
  // the 8 channels to 6. The 448 is meant for a pair of channels, so six of them get 448 / 2 × 6 =
  // 1344.
  ac3.audioBitrate = 448;
  ac3.sampleRate = 48000;
  ac3.maxChannels = 6;
  p = ChooseBundleAudioParams(ac3, 44100, 8);
  EXPECT_EQ(p.sampleRate, 48000);
  EXPECT_EQ(p.channels, 6);
  EXPECT_EQ(p.bitrate, 448 / 2 * 6);
  // An explicit channel count goes before the limit: 2 is used although maxChannels would still
  // allow 6.
  ac3.channels = 2;
  EXPECT_EQ(ChooseBundleAudioParams(ac3, 44100, 8).channels, 2);
}

// The limit is on the product of width and height: 3840 × 2160 = 8294400 is just above it, while
// one row less gives 8290560 and keeps all 16 threads.
TEST(BundleEncoderThreads, AllProcessorsOrHalfForFramesAbove4K) {
  EXPECT_EQ(BundleEncoderThreads(true, 16, 7680, 4320), 8);
  EXPECT_EQ(BundleEncoderThreads(true, 16, 1920, 1080), 16);
  EXPECT_EQ(BundleEncoderThreads(true, 16, 3840, 2160), 8);  // above 8294399 pixels
  EXPECT_EQ(BundleEncoderThreads(true, 16, 3840, 2159), 16);
  // Half of one processor would round down to 0 threads; the result must stay at 1.
  EXPECT_EQ(BundleEncoderThreads(true, 1, 7680, 4320), 1);
  // With the first argument false the processor count is ignored.
  EXPECT_EQ(BundleEncoderThreads(false, 16, 1920, 1080), 1);
}

// The export pipeline's part, played by doubles that log what happens.
struct Log {
  std::vector<std::string> events;
  // Borrowed from the bundle when the writer is created. The fakes write through it but do not
  // delete it.
  LByteStream* output = nullptr;
  LBundleWriterChoice choice;
  // An input, unlike the fields that record: FakeVideo::Setup answers with it. 0 leads to a
  // working sink, while -2 and -1 lead to two different null sinks.
  int32_t videoSetup = 0;
  int32_t audioSetupRate = 0, audioSetupChannels = 0, audioSetupBitrate = 0;
  int32_t threads = 0;
  LBundleAudioEncoderType audioType = LBundleAudioEncoderType::kOwn;
  // Also an input, the answer of FakeVideo::Finish. With true, the expected log has a "video wait"
  // right after "video finish".
  bool videoWait = true;
};
// Global because the bundle creates and deletes the fakes through the backend; a test has no
// pointer to them, and their destructors must log after they are out of reach.
Log gLog;

class FakeWriter : public LBundleWriter {
 public:
  ~FakeWriter() override { gLog.events.push_back("writer deleted"); }
  // Besides logging, it writes the packet's bytes to the output, so the finished file shows which
  // packets arrived.
  bool WritePacket(int32_t stream, const LEncodedPacket& packet) override {
    gLog.events.push_back("packet " + std::to_string(stream) + " " + std::to_string(packet.size));
    uint64_t done = 0;
    gLog.output->Write(packet.data, packet.size, &done);
    return true;
  }
  void SetCodecData(const uint8_t*, uint64_t size) override { gLog.events.push_back("codec data " + std::to_string(size)); }
  void SetRotation(int32_t degrees) override { gLog.events.push_back("rotation " + std::to_string(degrees)); }
};

class FakeVideo : public LBundleVideoEncoder {
 public:
  ~FakeVideo() override { gLog.events.push_back("video deleted"); }
  int32_t Setup(LBundleWriter*, const LVideoFormat&, int32_t threads) override {
    gLog.threads = threads;
    return gLog.videoSetup;
  }
  bool Encode(const LVideoFrame&) override {
    gLog.events.push_back("frame");
    return true;
  }
  bool Finish() override {
    gLog.events.push_back("video finish");
    return gLog.videoWait;
  }
  void WaitUntilFinished() override { gLog.events.push_back("video wait"); }
};

class FakeAudio : public LBundleAudioEncoder {
 public:
  ~FakeAudio() override { gLog.events.push_back("audio deleted"); }
  // Keeps the values the bundle worked out, not the ones the caller asked for, so the test can
  // compare the bit rate with the 576 derived above.
  int32_t Setup(LBundleWriter*, int32_t rate, int32_t channels, int32_t bitrate) override {
    gLog.audioSetupRate = rate;
    gLog.audioSetupChannels = channels;
    gLog.audioSetupBitrate = bitrate;
    return 1;
  }
  void Encode(const float*, int64_t frames) override { gLog.events.push_back("audio " + std::to_string(frames)); }
  void Finish() override { gLog.events.push_back("audio finish"); }
  // Delivers two packets and then false, which ends the draining after Finish. The data is a
  // string literal, so the pointer stays valid after the call and even after the encoder is gone.
  bool NextPacket(LEncodedPacket* packet) override {
    if (left == 0) return false;
    --left;
    packet->data = reinterpret_cast<const uint8_t*>("PKT");
    packet->size = 3;
    return true;
  }
  int left = 2;
};

// Hands out plain new objects and keeps none. The "deleted" entries in the log show that the
// receiver frees them.
class FakeBackend : public LBundleBackend {
 public:
  LBundleWriter* CreateWriter(const LBundleWriterChoice& choice, const LBundleSettings&, LByteStream* output) override {
    gLog.choice = choice;
    gLog.output = output;
    return new FakeWriter;
  }
  LBundleVideoEncoder* CreateVideoEncoder(int32_t, LBundleVideoEncoderType, const LBundleSettings&) override {
    return new FakeVideo;
  }
  LBundleAudioEncoder* CreateAudioEncoder(int32_t, LBundleAudioEncoderType type, const LBundleSettings&) override {
    gLog.audioType = type;
    return new FakeAudio;
  }
};

// Clears the log first, so a test must plant its inputs after constructing this. The destructor
// body unregisters the backend before the member is destroyed, and an object declared before the
// bundle outlives it.
struct Backend {
  Backend() {
    gLog = Log();
    SetEncoderBundleBackend(&backend);
  }
  ~Backend() { SetEncoderBundleBackend(nullptr); }
  FakeBackend backend;
};

TEST(LEncoderBundle, TheFileIsFinishedWhenTheLastSinkAndTheBundleAreGone) {
  Backend registered;
  ScratchFolder folder;
  std::string path = folder.Native("out.mp4");
  WriteBytes(path, "the user's old file");
  // The count is global to the process, so the test compares differences and not absolute values.
  int32_t active = GetActiveEncoderCount();
  LFrameSinkRef video;
  LAudioSinkRef audio;
  {
    LEncoderBundleRef bundle;
    LBundleSettings settings = Settings(4, kVideoCodecH265, kAudioCodecAac);
    settings.qualityBitrate = true;
    settings.qualityIndex = 3;
    CreateEncoderBundle(&bundle, settings, true, U16(path).c_str());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->WriterKind(), 1);
    EXPECT_EQ(gLog.choice.writer, LBundleWriterType::kOwnMp4Type4);
    bundle->SetCodecData(reinterpret_cast<const uint8_t*>("sps"), 3);
    bundle->SetRotation(90);
    // The large frame takes the path that halves the threads. The number of processors is the
    // machine's own, so the test can only ask for at least one thread.
    LVideoFormat format;
    format.image.width = 7680;
    format.image.height = 4320;
    CreateVideoSink(&video, bundle, format);
    EXPECT_FALSE(video->IsNull());
    // The request repeats the 47000 Hz and 7 channel case. The sink reports 48000 and 6, and this
    // is the format the samples must have when they are written.
    CreateAudioSink(&audio, bundle, 47000, 7);
    EXPECT_EQ(gLog.audioType, LBundleAudioEncoderType::kAacProgram);
    EXPECT_EQ(audio->sampleRate, 48000);
    EXPECT_EQ(audio->channels, 6);
    EXPECT_EQ(gLog.audioSetupBitrate, 576);
    EXPECT_GE(gLog.threads, 1);
    // Each of the two sinks counts as one active encoder until it is released.
    EXPECT_EQ(GetActiveEncoderCount(), active + 2);
  }
  LVideoFrame frame;
  EXPECT_TRUE(video->PutFrame(frame));
  // Two frames of 6 channels make the 12 floats.
  float samples[12] = {};
  audio->Write(samples, 2);
  EXPECT_EQ(audio->framesWritten, 2);
  video.ResetToNull();
  // The audio sink still holds the bundle: nothing is finished, the old file stands.
  EXPECT_EQ(ReadBytes(path), "the user's old file");
  // Releasing the last holder finishes the audio encoder, drains its packets and closes the file.
  audio.Clear();
  EXPECT_EQ(GetActiveEncoderCount(), active);
  // An encoder is finished before it is deleted, its remaining packets are taken between these two
  // steps, and the writer goes last because the packets still need it.
  EXPECT_EQ(gLog.events, (std::vector<std::string>{"codec data 3", "rotation 90", "frame", "audio 2", "video finish",
                                                   "video wait", "video deleted", "audio finish", "packet 1 3",
                                                   "packet 1 3", "audio deleted", "writer deleted"}));
  EXPECT_EQ(ReadBytes(path), "PKTPKT");
}

TEST(LEncoderBundle, WithoutAWriterBothSinksArePlaceholdersAndNoFileIsMade) {
  Backend registered;
  ScratchFolder folder;
  LEncoderBundleRef bundle;
  // The same settings as the table's "nothing" row. The bundle is still created, and its kind of
  // -1 tells that it cannot write.
  CreateEncoderBundle(&bundle, Settings(7, kVideoCodecMpeg4, kAudioCodecAc3), false, folder.Path("none.avi").c_str());
  EXPECT_EQ(bundle->WriterKind(), -1);
  LFrameSinkRef video;
  CreateVideoSink(&video, bundle, LVideoFormat());
  EXPECT_EQ(video->GetNullKind(), kFrameNullUnusable);
  LAudioSinkRef audio;
  CreateAudioSink(&audio, bundle, 44100, 2);
  EXPECT_TRUE(audio->flags & kAudioSinkFailed);
  bundle.Clear();
  EXPECT_TRUE(FolderNames(folder.Native()).empty());
}

TEST(LEncoderBundle, AMissingEncoderProgramGivesNullKind9AndOtherFailuresKind2) {
  Backend registered;
  ScratchFolder folder;
  for (int32_t setup : {-2, -1}) {
    // Set anew in each round; the audio part below does not depend on it.
    gLog.videoSetup = setup;
    int32_t active = GetActiveEncoderCount();
    LEncoderBundleRef bundle;
    CreateEncoderBundle(&bundle, Settings(1, kVideoCodecH264, kAudioCodecWma2), true, folder.Path("o.wmv").c_str());
    LFrameSinkRef video;
    CreateVideoSink(&video, bundle, LVideoFormat());
    EXPECT_EQ(video->GetNullKind(), setup == -2 ? kFrameNullEncoder : kFrameNullUnusable);
    // A video encoder whose setup failed must not stay in the count of active ones.
    EXPECT_EQ(GetActiveEncoderCount(), active);
    // The failed video side does not stop the audio side: its encoder is still requested, with the
    // type that the WMA 2 codec calls for.
    LAudioSinkRef audio;
    CreateAudioSink(&audio, bundle, 44100, 2);
    EXPECT_EQ(gLog.audioType, LBundleAudioEncoderType::kWindowsMediaAudio2);
  }
}

}  // namespace
