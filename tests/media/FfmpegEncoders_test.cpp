// The media readers' own encoders over libavcodec, judged by ffprobe and
// ffmpeg's decode of what they write: AC-3 at a constant bit rate with its
// padded last frame, MPEG-4 part 2 at a fixed quantiser, and the MPEG-2
// set-up of DVD-Video against `ffmpeg -target pal-dvd` / `ntsc-dvd`.
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "media/components/ComponentStore.h"
#include "media/containers/MediaPacket.h"
#include "media/ffmpeg/Ac3Encoder.h"
#include "media/ffmpeg/FfmpegVideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// The encoders are the FFmpeg component's, found through the store.
class EncoderTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallComponentStore(); }
};
using Ac3Encoder = EncoderTest;
using FfmpegVideoEncoder = EncoderTest;

// Samples are interleaved, and channel c sounds at 440 + 220 * c Hz at half of full scale, so a
// stereo tone carries 440 Hz on the left and 660 Hz on the right.
std::vector<float> Tone(int64_t frames, int channels, int rate) {
  std::vector<float> samples(size_t(frames * channels));
  for (int64_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      samples[size_t(i * channels + c)] = 0.5f * float(std::sin(2 * M_PI * (440.0 + 220 * c) * double(i) / rate));
  return samples;
}

// A moving gradient, frame n.
struct Picture {
  Picture(int w, int h, int n) {
    Fill(w, h, n);
  }
  void Fill(int w, int h, int n);
  // Lets a temporary Picture be passed straight to WriteFrame. The reference points into the
  // Picture, so it is good only while that object lives.
  operator const LImageBuffer&() const { return image; }
  LImageBuffer image;
};

void Picture::Fill(int w, int h, int n) {
  image.Allocate(LImageFormat(kPixelI420, w, h));
  // Rows are addressed by stride, which need not equal the width. Luma wraps at 256: x = 100 in
  // row 0 of frame 0 gives 300 & 0xFF = 44.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.GetBits()[y * image.stride0 + x] = uint8_t((x * 3 + y + n * 4) & 0xFF);
  // 4:2:0 chroma has half the luma size, rounded up so that an odd last row or column is covered
  // too. The first plane stays within 128..159 and the second within 97..128.
  for (int y = 0; y < (h + 1) / 2; ++y)
    for (int x = 0; x < (w + 1) / 2; ++x) {
      image.GetPlane1Bits()[y * image.stride1 + x] = uint8_t(128 + ((x + n) & 31));
      image.GetPlane2Bits()[y * image.stride2 + x] = uint8_t(128 - ((y + n) & 31));
    }
}

void Append(std::ofstream& out, const LMediaPacket& p) { out.write(reinterpret_cast<const char*>(p.data), p.size); }

TEST_F(Ac3Encoder, SamplesWaitForAWholeFrameAndTheLastIsPadded) {
  LAc3Encoder encoder;
  // An AC-3 frame of 1536 samples lasts 32 ms at 48000 Hz. At 192 kbit/s that is 6144 bits, the
  // 768 bytes expected of the packet below.
  ASSERT_TRUE(encoder.Init(48000, 2, 192));
  EXPECT_EQ(encoder.FrameSize(), 1536);
  std::vector<float> tone = Tone(1000, 2, 48000);
  ASSERT_TRUE(encoder.Write(tone.data(), 1000));
  LMediaPacket packet;
  EXPECT_FALSE(encoder.ReadPacket(packet)) << "no packet before a whole frame";
  ASSERT_TRUE(encoder.EndInput());
  ASSERT_TRUE(encoder.ReadPacket(packet));
  EXPECT_EQ(packet.size, 768);
  EXPECT_EQ(packet.pts, 0);
  EXPECT_FALSE(encoder.ReadPacket(packet));
  EXPECT_FALSE(encoder.Write(tone.data(), 10)) << "after the end of input";
}

TEST_F(Ac3Encoder, PacketsAreStampedFromTheBytesAndDecodeInFfmpeg) {
  ScratchFolder folder;
  const std::string file = folder.Native("tone.ac3");
  LAc3Encoder encoder;
  ASSERT_TRUE(encoder.Init(48000, 2, 192));
  std::vector<float> tone = Tone(48000, 2, 48000);
  std::vector<int64_t> stamps;
  std::ofstream out(file, std::ios::binary);
  LMediaPacket packet;
  // Pieces of 4000 do not line up with frames of 1536: the first completes two frames and leaves
  // 928 samples waiting. The offset is doubled because each frame of the tone holds two floats.
  for (int64_t at = 0; at < 48000; at += 4000) {
    ASSERT_TRUE(encoder.Write(tone.data() + at * 2, 4000));
    while (encoder.ReadPacket(packet)) {
      Append(out, packet);
      stamps.push_back(packet.pts);
      EXPECT_EQ(packet.timeBaseDen, 48000);
    }
  }
  encoder.EndInput();
  while (encoder.ReadPacket(packet)) {
    Append(out, packet);
    stamps.push_back(packet.pts);
  }
  // The file must be closed before ffprobe opens it, or bytes still in the stream's buffer would
  // be missing from the count.
  out.close();
  // 48000 / 1536 is 31.25, so the last of 32 frames holds 384 real samples and starts at sample
  // 47616.
  ASSERT_EQ(stamps.size(), 32u) << "48000 samples in frames of 1536, the last padded";
  EXPECT_EQ(stamps[1], 1536);
  EXPECT_EQ(stamps.back(), 31 * 1536);
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name,sample_rate,channels,bit_rate -of csv=p=0", file),
            "ac3,48000,2,192000\n");
  EXPECT_EQ(RunFfprobe("-count_frames -show_entries stream=nb_read_frames -of csv=p=0", file), "32\n");
}

TEST_F(Ac3Encoder, RefusesFormatsItCannotEncode) {
  // Each row spoils one value: a zero rate, no channels, a zero bit rate, a negative rate. Reading
  // from the encoder after the refused Init must simply yield no packet.
  const int32_t table[][3] = {{0, 2, 192}, {48000, 0, 192}, {48000, 2, 0}, {-1, 1, 96}};
  for (const auto& c : table) {
    LAc3Encoder encoder;
    EXPECT_FALSE(encoder.Init(c[0], c[1], c[2])) << c[0] << " " << c[1] << " " << c[2];
    LMediaPacket packet;
    EXPECT_FALSE(encoder.ReadPacket(packet));
  }
}

TEST_F(FfmpegVideoEncoder, Mpeg4EncodesEachTimeOnceAndDrains) {
  ScratchFolder folder;
  const std::string file = folder.Native("moving.m4v");
  LVideoFormat format;
  format.image = LImageFormat(kPixelI420, 64, 48);
  format.frameRate = 25.0;
  LFfmpegVideoEncoder encoder;
  ASSERT_TRUE(encoder.OpenMpeg4(format));
  // libavcodec keeps global_quality in lambda units, so a quantiser of 4 appears multiplied by
  // FF_QP2LAMBDA.
  EXPECT_EQ(encoder.Context()->global_quality, 4 * FF_QP2LAMBDA);
  std::ofstream out(file, std::ios::binary);
  LMediaPacket packet;
  int packets = 0;
  // Times are in milliseconds, 40 apart at 25 frames per second. Each is written twice, so twenty
  // accepted writes must end as ten packets.
  for (int n = 0; n < 10; ++n) {
    Picture image(64, 48, n);
    ASSERT_TRUE(encoder.WriteFrame(image, n * 40));
    ASSERT_TRUE(encoder.WriteFrame(image, n * 40)) << "a repeated time is taken, not encoded";
    while (encoder.ReadPacket(packet)) {
      Append(out, packet);
      EXPECT_EQ(packet.timeBaseNum, 1);
      EXPECT_EQ(packet.timeBaseDen, 25);
      ++packets;
    }
  }
  // The refused picture must not disturb the open encoder: the drain below still has to bring the
  // total to ten.
  EXPECT_FALSE(encoder.WriteFrame(Picture(72, 48, 0), 1000)) << "another size";
  encoder.EndInput();
  EXPECT_FALSE(encoder.WriteFrame(Picture(64, 48, 0), 2000)) << "after the end of input";
  while (encoder.ReadPacket(packet)) {
    Append(out, packet);
    ++packets;
  }
  out.close();
  EXPECT_EQ(packets, 10);
  EXPECT_EQ(RunFfprobe("-count_frames -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0", file),
            "mpeg4,64,48,10\n");
}

TEST_F(FfmpegVideoEncoder, DvdSetUpIsFfmpegsDvdTarget) {
  struct Case {
    int width, height;
    double rate;
    int32_t maxKbps;
    bool opens;
    int gop;
  };
  // Height and rate must belong together: 576 lines with 25, or 480 with 30000/1001, for which
  // 29.97 is also taken but 30.0 is not. The width must be 720, and 9801 kbit/s is one over the
  // highest maximum accepted here.
  const Case table[] = {
      {720, 576, 25.0, 9800, true, 15},          {720, 480, 30000.0 / 1001, 9800, true, 18},
      {720, 480, 29.97, 9000, true, 18},         {720, 480, 30.0, 9800, false, 0},
      {720, 576, 30000.0 / 1001, 9800, false, 0}, {704, 576, 25.0, 9800, false, 0},
      {720, 576, 25.0, 9801, false, 0},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(std::to_string(c.height) + " lines at " + std::to_string(c.rate) + ", max " + std::to_string(c.maxKbps));
    LVideoFormat format;
    format.image = LImageFormat(kPixelI420, c.width, c.height);
    format.frameRate = c.rate;
    LFfmpegVideoEncoder encoder;
    ASSERT_EQ(encoder.OpenMpeg2(format, 6000, c.maxKbps, true, 2), c.opens);
    if (!c.opens) continue;
    // What ffmpeg's pal-dvd and ntsc-dvd targets set.
    EXPECT_EQ(encoder.GopSize(), c.gop);
    EXPECT_EQ(encoder.BufferSize(), 1835008);
    // The buffer starts three quarters full: 1376256 of 1835008 bits.
    EXPECT_EQ(encoder.Context()->rc_initial_buffer_occupancy, 1835008 * 3 / 4);
    EXPECT_EQ(encoder.Context()->max_b_frames, 2);
  }
}

TEST_F(FfmpegVideoEncoder, Mpeg2OutsideDvdAndItsStream) {
  LVideoFormat format;
  format.image = LImageFormat(kPixelI420, 352, 288);
  format.frameRate = 25.0;
  LFfmpegVideoEncoder encoder;
  ASSERT_TRUE(encoder.OpenMpeg2(format, 1000, 2000, false, 2));
  // Without the DVD rules other picture sizes open, and buffer and GOP size differ. The initial
  // filling keeps the same ratio, 525000 being three quarters of 700000.
  EXPECT_EQ(encoder.BufferSize(), 700000);
  EXPECT_EQ(encoder.Context()->rc_initial_buffer_occupancy, 525000);
  EXPECT_EQ(encoder.GopSize(), 12);

  ScratchFolder folder;
  const std::string file = folder.Native("pal.m2v");
  LVideoFormat pal;
  pal.image = LImageFormat(kPixelI420, 720, 576);
  pal.frameRate = 25.0;
  LFfmpegVideoEncoder dvd;
  ASSERT_TRUE(dvd.OpenMpeg2(pal, 6000, 9000, true, 2));
  std::ofstream out(file, std::ios::binary);
  LMediaPacket packet;
  int packets = 0;
  for (int n = 0; n < 8; ++n) {
    ASSERT_TRUE(dvd.WriteFrame(Picture(720, 576, n), n * 40));
    // The counter advances only after a packet has been appended, so the final false from
    // ReadPacket is not counted.
    for (; dvd.ReadPacket(packet); ++packets) Append(out, packet);
  }
  dvd.EndInput();
  for (; dvd.ReadPacket(packet); ++packets) Append(out, packet);
  out.close();
  EXPECT_EQ(packets, 8) << "the frames B-frames held back come out on draining";
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // tolerates whatever ffprobe prints after the frame count.
  EXPECT_EQ(RunFfprobe("-count_frames -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0", file)
                .rfind("mpeg2video,720,576,8", 0),
            0u);
}

}  // namespace
