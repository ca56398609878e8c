// The encoder programs as packet encoders: one frame per packet, stamped by
// the samples before it, and what they make decodes in ffmpeg; the FFmpeg
// writer takes AAC from the program and falls back to libavcodec's encoder
// when the program is missing.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "export/encoders/AudioEncoderStreams.h"
#include "export/mux/FfmpegWriter.h"
#include "export/settings/CodecNames.h"
#include "media/containers/MediaPacket.h"

namespace {

// Feeds synthetic sine tones to the MP3 and AAC program streams and judges both the packets and
// the sound decoded from them. Encode gathers the stamps, bytes and time base of one whole run
// here; ExpectSteps then checks the spacing of the stamps, while the bytes go to a scratch file
// for ffprobe and a signal-to-noise comparison. Input must be ended before the last read, or the
// tail of the tone would be lost. Two more tests cover streams whose program cannot start, and the
// FFmpeg writer with and without the programs.
struct LReadBack {
  std::vector<int64_t> stamps;
  std::string bytes;
  int32_t timeBaseDen = 0;
};

// Writes the samples in pieces of 1000 frames, reading after each, then
// ends the input and reads the rest.
LReadBack Encode(LEncoderProgramStream& stream, const std::vector<float>& samples, int32_t channels) {
  LReadBack out;
  LMediaPacket packet;
  auto take = [&] {
    // False means that no packet is ready now, not that the stream is over, so one loop serves
    // both between writes and after the end.
    while (stream.ReadPacket(packet)) {
      out.stamps.push_back(packet.pts);
      // The bytes are copied out before the next ReadPacket fills the same packet object again.
      out.bytes.append(reinterpret_cast<const char*>(packet.data), static_cast<size_t>(packet.size));
      // Stays 0 if no packet came, so the callers' comparison with the sample rate fails as well.
      out.timeBaseDen = packet.timeBaseDen;
      EXPECT_EQ(packet.keyFrame, 1);
      EXPECT_GE(packet.capacity, 65536);
    }
  };
  const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
  for (int64_t at = 0; at < frames; at += 1000) {
    // 1000 is no multiple of 576, 1024 or 1152, so the stream must gather frames across calls. The
    // last piece is the remainder: 22050 frames make 22 pieces of 1000 and one of 50.
    EXPECT_TRUE(stream.Write(samples.data() + at * channels, std::min<int64_t>(1000, frames - at)));
    take();
  }
  EXPECT_TRUE(stream.EndInput());
  take();
  return out;
}

// Stamp i must be first + i * step, so -1024 and 1024 ask for -1024, 0, 1024 and so on. A failed
// ASSERT leaves this helper but not the test that called it.
void ExpectSteps(const std::vector<int64_t>& stamps, int64_t first, int64_t step) {
  // Without this an empty list would pass the loop below unchecked.
  ASSERT_FALSE(stamps.empty());
  for (size_t i = 0; i < stamps.size(); ++i) ASSERT_EQ(stamps[i], first + int64_t(i) * step) << i;
}

class AudioEncoderStreams : public ::testing::Test {
 protected:
  EncoderProgramsHere programs_;
  ScratchFolder folder_;
};

TEST_F(AudioEncoderStreams, Mp3FramesHold576SamplesAt22050HzAndDecode) {
  struct Case {
    int32_t rate, channels, kbps, samplesPerFrame;
  } cases[] = {{22050, 1, 32, 576}, {44100, 2, 128, 1152}};
  for (const Case& c : cases) {
    LMp3EncoderStream stream(c.rate, c.channels, c.kbps);
    ASSERT_FALSE(stream.Failed());
    EXPECT_EQ(stream.SamplesPerFrame(), c.samplesPerFrame);
    // As many frames as the rate, so one second of sound.
    const std::vector<float> tone = MakeSine(c.rate, c.channels, c.rate);
    LReadBack back = Encode(stream, tone, c.channels);
    EXPECT_EQ(back.timeBaseDen, c.rate);
    ExpectSteps(back.stamps, 0, c.samplesPerFrame);
    // At 44100 Hz this needs 39 frames, since 38 * 1152 = 43776 falls short of the second; at
    // 22050 Hz it is 39 frames of 576.
    EXPECT_GE(int64_t(back.stamps.size()) * c.samplesPerFrame, c.rate) << "every sample is in a frame";
    const std::string file = folder_.Native("tone" + std::to_string(c.rate) + ".mp3");
    WriteBytes(file, back.bytes);
    EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name,sample_rate,channels -of csv=p=0", file),
              "mp3," + std::to_string(c.rate) + "," + std::to_string(c.channels) + "\n");
    std::vector<float> mono(static_cast<size_t>(c.rate));
    // Takes the first channel of each interleaved frame as the reference for the decoded sound.
    for (int32_t i = 0; i < c.rate; ++i) mono[size_t(i)] = tone[size_t(i) * c.channels];
    EXPECT_GT(BestSnr(DecodeAudio(file, c.rate), mono), 15.0) << c.rate;
  }
}

TEST_F(AudioEncoderStreams, AacFramesAreTimedFromThePrimingAndDecode) {
  // Raw frames: the configuration is the container's; the first frame
  // starts 1024 samples before the first sample written.
  LAacEncoderStream raw(48000, 2, 128, true);
  ASSERT_FALSE(raw.Failed());
  uint16_t length = 0;
  const uint8_t* config = raw.CodecPrivate(&length);
  // Must stop the test on failure, because the two bytes are read next.
  ASSERT_EQ(length, 2);
  // The bits of 0x11 0x90 group as 00010, 0011, 0010, 000: object type 2, rate index 3, two
  // channels.
  EXPECT_EQ(config[0], 0x11);  // AAC LC, 48000 Hz
  EXPECT_EQ(config[1], 0x90);  // stereo
  const std::vector<float> tone = MakeSine(48000, 2, 48000);
  LReadBack rawBack = Encode(raw, tone, 2);
  EXPECT_EQ(rawBack.timeBaseDen, 48000);
  // The second packet is therefore stamped 0, where the written samples begin.
  ExpectSteps(rawBack.stamps, -1024, 1024);

  // ADTS frames stand alone, so ffmpeg reads their concatenation.
  LAacEncoderStream adts(48000, 2, 128, false);
  ASSERT_FALSE(adts.Failed());
  LReadBack back = Encode(adts, tone, 2);
  const std::string file = folder_.Native("tone.aac");
  WriteBytes(file, back.bytes);
  // No container states the format here, so ffprobe has to find the rate and channels in the
  // frames' own headers.
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name,sample_rate,channels -of csv=p=0", file), "aac,48000,2\n");
  std::vector<float> mono(48000);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = tone[i * 2];
  EXPECT_GT(BestSnr(DecodeAudio(file, 48000), mono), 15.0);
}

TEST(AudioEncoderStreamsMissing, AStreamWhoseProgramDidNotStartAnswersFalse) {
  // Must stand before the streams, which look for their programs when they are constructed.
  EncoderProgramsHere nowhere("/nonexistent-encoder-programs");
  LMp3EncoderStream mp3(44100, 2, 128);
  LAacEncoderStream aac(44100, 2, 128, true);
  LAmrEncoderStream amr(12200);
  // The casts give the list one element type; three different pointer types would not deduce.
  for (LEncoderProgramStream* stream : {static_cast<LEncoderProgramStream*>(&mp3),
                                         static_cast<LEncoderProgramStream*>(&aac),
                                         static_cast<LEncoderProgramStream*>(&amr)}) {
    EXPECT_TRUE(stream->Failed());
    float silence[64] = {};
    EXPECT_FALSE(stream->Write(silence, 32));
    EXPECT_FALSE(stream->EndInput());
    LMediaPacket packet;
    EXPECT_FALSE(stream->ReadPacket(packet));
  }
  // The 7 shows that the length is set to 0 even when no configuration is returned.
  uint16_t length = 7;
  EXPECT_EQ(aac.CodecPrivate(&length), nullptr);
  EXPECT_EQ(length, 0);
}

// An MKV of MPEG-4 video and AAC sound written by the FFmpeg writer: with
// the encoder program, and without it through libavcodec's own AAC.
TEST_F(AudioEncoderStreams, TheFfmpegWritersAacComesFromTheProgramOrElseFromLibavcodec) {
  for (bool withProgram : {true, false}) {
    // Takes the place of the fixture's programs for this pass.
    EncoderProgramsHere where(withProgram ? std::string(RODUVIDO_ENCODER_PROGRAMS) : "/nonexistent-programs");
    LExportSettings s(kOutputMkv, nullptr);
    s.SetDefaults();
    s.videoCodec = kCodecMpeg4;
    s.audioCodec = kCodecAac;
    const std::string file = folder_.Native(withProgram ? "program.mkv" : "library.mkv");
    LFfmpegWriter writer(s);
    ASSERT_TRUE(writer.SetOutputFile(U16(file).c_str()));
    LVideoFormat format;
    format.image.Set(kPixelI420, 160, 120);
    format.frameRate = 25.0;
    LVideoFormat accepted;
    ASSERT_TRUE(writer.OpenVideo(format, &accepted));
    // The writer answers with the rate and channels it will take, and the tone is made from those.
    int32_t rate = 0, channels = 0;
    ASSERT_TRUE(writer.OpenAudio(44100, 2, &rate, &channels));
    EXPECT_EQ(writer.AudioByProgram(), withProgram);
    EXPECT_EQ(writer.AudioFrameSize(), 1024);
    ASSERT_TRUE(writer.WriteHeader());
    const std::vector<float> tone = MakeSine(rate, channels, rate);
    // Each turn gives 40 ms of picture and of sound; at 44100 Hz that is 1764 samples, and 25
    // turns use up the tone exactly.
    for (int32_t n = 0; n < 25; ++n) {
      LVideoFrame frame;
      MakeTestFrame(&frame, accepted.image.width, accepted.image.height, n * 40, n);
      ASSERT_TRUE(writer.WriteVideoFrame(frame));
      ASSERT_TRUE(writer.WriteAudio(tone.data() + size_t(n) * (rate / 25) * channels, rate / 25));
    }
    ASSERT_EQ(writer.Finish(false), 0);
    EXPECT_EQ(RunFfprobe("-select_streams a -show_entries stream=codec_name,sample_rate,channels -of csv=p=0", file),
              "aac," + std::to_string(rate) + ",2\n");
    std::vector<float> mono(static_cast<size_t>(rate));
    for (size_t i = 0; i < mono.size(); ++i) mono[i] = tone[i * 2];
    EXPECT_GT(BestSnr(DecodeAudio(file, rate), mono), 15.0) << withProgram;
  }
}

}  // namespace
