// A TGA still imported through the program's registrations: the media open
// chain hands the picture of the TGA reader to the renderer, pixel for
// pixel as ffmpeg decodes the same file.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ProgramWorld.h"
#include "base/threads/SilentProgressSink.h"
#include "export/front/StillSources.h"
#include "frame/VideoFormat.h"
#include "render/RenderHooks.h"

namespace {

using namespace program_test;

TEST(RasterStillImport, TgaStillRendersItsPixels) {
  const std::string tga = World().folder.Native("picture.tga");
  const std::string raw = World().folder.Native("picture.rgba");
  ASSERT_TRUE(RunFfmpeg("-f lavfi -i testsrc=size=40x30:rate=1 -frames:v 1 -pix_fmt bgra '" + tga + "'"));
  ASSERT_TRUE(RunFfmpeg("-i '" + tga + "' -pix_fmt bgra -f rawvideo '" + raw + "'"));
  std::ifstream in(raw, std::ios::binary);
  const std::vector<uint8_t> expected((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(expected.size(), 40u * 30 * 4);

  // Asked as it is, the source shows it came from the still codecs.
  LFrameSourcePtr own = OpenMediaVideo(U16(tga).c_str(), LVideoFormat());
  EXPECT_NE(dynamic_cast<LStillFrameSource*>(own.get()), nullptr);
  LVideoFormat wanted;
  wanted.image.Set(kPixelBgra32, 40, 30);
  wanted.frameRate = 25.0;
  LFrameSourcePtr source = OpenMediaVideo(U16(tga).c_str(), wanted);
  ASSERT_FALSE(source->IsNull());
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source->ReadFrame(sink, frame, 5000));
  ASSERT_EQ(frame.buffer.format, kPixelBgra32);
  ASSERT_EQ(frame.buffer.width, 40);
  ASSERT_EQ(frame.buffer.height, 30);
  const uint8_t* bits = frame.buffer.GetBits();
  int worst = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40 * 4; ++x)
      worst = std::max(worst, std::abs(bits[frame.buffer.stride0 * y + x] - expected[size_t(y) * 160 + x]));
  EXPECT_EQ(worst, 0);
}

}  // namespace
