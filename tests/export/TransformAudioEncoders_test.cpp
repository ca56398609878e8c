// The audio encoder transforms over libavcodec: whole encoder frames are
// submitted and the rest waits, the set-up values of their tables, and
// their packets decode in ffmpeg.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "export/encoders/TransformAudioEncoders.h"
#include "export/jobs/AdtsHeader.h"

namespace {

// Checks the MP3 and AAC encoders at three levels: the numbers worked out for their set-up, the
// count of frames submitted and waiting, and the finished packets as ffmpeg reads them. Samples go
// in as interleaved floats counted in frames, packets are collected between calls, and a drain
// pushes out the rest before the last packets are fetched. The decoded sound is compared with the
// source by its signal-to-noise ratio, since both codecs are lossy.
TEST(TransformAudioEncoders, RatesAndBlockSizes) {
  struct Case {
    int32_t kbps, bytes;
  } rates[] = {{64, 12000}, {96, 12000}, {128, 16000}, {130, 20000}, {160, 20000}, {256, 24000}};
  // A rate between two steps goes up to the next: 130 kbps gives 20000 bytes, which is 160 kbps.
  // Here 64 is lifted to 12000 and 256 is held at 24000.
  for (const Case& c : rates) EXPECT_EQ(AacTransformBytesPerSecond(c.kbps), c.bytes) << c.kbps;
  // 144 * 128000 / 44100 is 417.96, cut to 417. A sample rate of 0 must give 0 instead of a
  // division by zero.
  EXPECT_EQ(Mp3BlockSize(128, 44100), 417);
  EXPECT_EQ(Mp3BlockSize(128, 48000), 384);
  EXPECT_EQ(Mp3BlockSize(128, 0), 0);
}

TEST(TransformAudioEncoders, Mp3SubmitsWholeFramesAndKeepsTheRestWaiting) {
  LMFMp3Encoder mp3(44100, 2, 128);
  ASSERT_FALSE(mp3.Failed());
  EXPECT_EQ(mp3.FrameSize(), 1152);
  const std::vector<float> tone = MakeSine(44100, 2, 2000);
  ASSERT_TRUE(mp3.EncodeSamples(tone.data(), 1000));
  EXPECT_EQ(mp3.FramesSubmitted(), 0);
  EXPECT_EQ(mp3.FramesWaiting(), 1000);
  // The offset counts floats: 1000 frames of two channels are 2000. With 2000 frames in, one block
  // of 1152 goes out and 848 wait.
  ASSERT_TRUE(mp3.EncodeSamples(tone.data() + 2000, 1000));
  EXPECT_EQ(mp3.FramesSubmitted(), 1152);
  EXPECT_EQ(mp3.FramesWaiting(), 848);
  ASSERT_TRUE(mp3.Drain());
  // The drain submits the short tail too, and the count holds real frames: 2000, not two full
  // blocks of 2304.
  EXPECT_EQ(mp3.FramesSubmitted(), 2000);
  EXPECT_EQ(mp3.FramesWaiting(), 0);
  EXPECT_FALSE(mp3.EncodeSamples(tone.data(), 10)) << "after the drain";
}

class TransformAudioDecode : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

TEST_F(TransformAudioDecode, Mp3AndAacPacketsDecodeInFfmpeg) {
  const std::vector<float> tone = MakeSine(48000, 2, 48000);
  std::vector<float> mono(48000);
  // Takes the left channel only, as the mono reference for both decoded files.
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = tone[i * 2];

  LMFMp3Encoder mp3(48000, 2, 192);
  ASSERT_FALSE(mp3.Failed());
  std::string mp3Bytes;
  LStreamPacket packet;
  // Pieces of 700 frames never line up with the 1152 of a block, so samples must carry over
  // between calls. The last piece has 400.
  for (int64_t at = 0; at < 48000; at += 700) {
    ASSERT_TRUE(mp3.EncodeSamples(tone.data() + at * 2, std::min<int64_t>(700, 48000 - at)));
    while (mp3.ReceivePacket(&packet)) mp3Bytes.append(reinterpret_cast<const char*>(packet.data), size_t(packet.size));
  }
  ASSERT_TRUE(mp3.Drain());
  while (mp3.ReceivePacket(&packet)) {
    EXPECT_EQ(packet.timeBaseDen, 48000);
    mp3Bytes.append(reinterpret_cast<const char*>(packet.data), size_t(packet.size));
  }
  const std::string mp3File = folder_.Native("t.mp3");
  WriteBytes(mp3File, mp3Bytes);
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name,sample_rate,channels -of csv=p=0", mp3File), "mp3,48000,2\n");
  EXPECT_GT(BestSnr(DecodeAudio(mp3File, 48000), mono), 15.0);

  // Raw AAC frames with their configuration, given ADTS headers to stand alone.
  LMFAacEncoder aac(48000, 2, 128);
  ASSERT_FALSE(aac.Failed());
  uint32_t length = 0;
  const uint8_t* config = aac.CodecPrivate(&length);
  ASSERT_EQ(length, 2u);
  // The two bytes pack AAC-LC (2) in five bits, the index of 48000 Hz (3) in four and two channels
  // in four: 0x11 0x90.
  EXPECT_EQ(config[0], 0x11);
  EXPECT_EQ(config[1], 0x90);
  ASSERT_TRUE(aac.EncodeSamples(tone.data(), 48000));
  ASSERT_TRUE(aac.Drain());
  std::string aacBytes;
  std::vector<int64_t> stamps;
  LPacketBuffer buffer;
  while (aac.ReceivePacket(&packet)) {
    stamps.push_back(packet.pts);
    LStreamPacket framed;
    ASSERT_TRUE(AddAdtsHeader(config, length, packet, &buffer, &framed));
    // The framed bytes are copied out at once, because the next round uses the same buffer again.
    aacBytes.append(reinterpret_cast<const char*>(framed.data), size_t(framed.size));
  }
  // 48000 samples in frames of 1024 need 46.9 frames, so at least 47 packets.
  ASSERT_GE(stamps.size(), 47u);
  EXPECT_EQ(stamps[0], -1024) << "the priming lies before 0";
  EXPECT_EQ(stamps[1] - stamps[0], 1024);
  const std::string aacFile = folder_.Native("t.aac");
  WriteBytes(aacFile, aacBytes);
  EXPECT_EQ(RunFfprobe("-show_entries stream=codec_name,sample_rate,channels -of csv=p=0", aacFile), "aac,48000,2\n");
  EXPECT_GT(BestSnr(DecodeAudio(aacFile, 48000), mono), 15.0);
}

}  // namespace
