// The media readers' encoders driven as the export's encoders: AC-3 and
// MPEG-4 part 2 packets come through with their stamps and key flags.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "export/encoders/PacketEncoderAdapters.h"
#include "frame/VideoFrame.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/Ac3Encoder.h"
#include "media/ffmpeg/FfmpegVideoEncoder.h"

namespace {

// Drives the AC-3 and MPEG-4 encoders through the export's packet adapters and checks what comes
// out. Each adapter takes ownership of its encoder, accepts input, and is then read with
// ReceivePacket until it has nothing more to give. Sound stamps count samples: 3072 samples make
// two AC-3 frames of 1536, stamped 0 and 1536. Picture stamps count frames, so at 25 fps the frame
// at 80 ms comes back as 2.
TEST(PacketEncoderAdapters, Ac3AndMpeg4PacketsReachTheExportsInterfaces) {
  InstallComponentStore();
  auto ac3 = std::make_unique<LAc3Encoder>();
  ASSERT_TRUE(ac3->Init(48000, 1, 96));
  LPacketAudioEncoderAdapter audio(std::move(ac3));
  std::vector<float> tone(3072);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.25f * float(std::sin(0.05 * double(i)));
  ASSERT_TRUE(audio.EncodeSamples(tone.data(), 3072));
  std::vector<int64_t> stamps;
  LStreamPacket packet;
  while (audio.ReceivePacket(&packet)) {
    EXPECT_TRUE(packet.IsKeyFrame());
    EXPECT_GT(packet.size, 0);
    stamps.push_back(packet.pts);
  }
  EXPECT_EQ(stamps, (std::vector<int64_t>{0, 1536}));

  LVideoFormat format;
  format.image = LImageFormat(kPixelI420, 32, 32);
  format.frameRate = 25.0;
  auto mpeg4 = std::make_unique<LFfmpegVideoEncoder>();
  ASSERT_TRUE(mpeg4->OpenMpeg4(format));
  LPacketVideoEncoderAdapter video(std::move(mpeg4));
  EXPECT_FALSE(video.IsAsync());
  int packets = 0, keys = 0;
  for (int n = 0; n < 3; ++n) {
    LVideoFrame frame;
    frame.Prepare(format.image, n * 40, true);
    ASSERT_TRUE(video.EncodeFrame(frame));
    for (; video.ReceivePacket(&packet); ++packets) {
      keys += packet.IsKeyFrame();
      EXPECT_EQ(packet.pts, n);
    }
  }
  // Packets the encoder still held back appear only after the drain and count toward the three
  // expected.
  video.Drain();
  while (video.ReceivePacket(&packet)) ++packets;
  EXPECT_EQ(packets, 3);
  EXPECT_EQ(keys, 1);
}

}  // namespace
