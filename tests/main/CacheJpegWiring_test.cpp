// The running program's video cache codes its pictures through the
// component store's TurboJPEG binding.
#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "frame/ImageBuffer.h"
#include "frame/VideoFrame.h"
#include "image/cache/TurboJpegApi.h"
#include "render/JpegFrameCodecs.h"

// Encodes a small cleared BGRA frame to JPEG and decodes the packet again, after checking that
// start-up in World() left the shared TurboJPEG binding loaded.
TEST(CacheJpegWiring, TheCacheCodecsUseTheStoresTurboJpegBinding) {
  program_test::World();
  ASSERT_EQ(SharedTurboJpegApi().loaded, 1) << "\"turbojpegx64\" is Debian's libturbojpeg.so.0";
  LVideoFrame frame;
  frame.buffer.Allocate(LImageFormat(kPixelBgra32, 48, 32));
  ASSERT_TRUE(frame.buffer.IsValid());
  frame.buffer.Clear();
  LJpegFrameEncoder encoder(85);
  LCodecPacket packet;
  ASSERT_TRUE(encoder.PutFrame(frame) && encoder.GetPacket(packet));
  // The size check comes first so the two reads stay in bounds; FF D8 is JPEG's start-of-image
  // marker.
  ASSERT_GT(packet.size, 4u);
  EXPECT_EQ(packet.data[0], 0xFF);
  EXPECT_EQ(packet.data[1], 0xD8);
  LJpegFrameDecoder decoder(kPixelBgra32);
  EXPECT_TRUE(decoder.PutPacket(packet));
}
