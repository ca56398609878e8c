// Thumbnails as the strip scales them, next to ffmpeg's own scale of the
// same testsrc2 frame (both in BGR, so chroma subsampling plays no part).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "FfmpegFrameFixtures.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "ui/control/ClipThumbnailStrip.h"

namespace {

// The mean difference per colour byte has to stay within 3 levels. At 160x90 there are 43200
// bytes, so the summed difference may reach 129600.
TEST(ThumbnailJudge, StripThumbnailsAgainstFfmpegScale) {
  if (!frame_fixtures::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::vector<uint8_t> raw = frame_fixtures::TestSource2Frame(640, 360, "bgr24");
  ASSERT_EQ(raw.size(), size_t(640) * 360 * 3);
  LImageBuffer source;
  source.Allocate(LImageFormat(kPixelBgr24, 640, 360));
  // Rows are copied one at a time because the buffer has its own stride, while the raw frame is
  // packed at 640 * 3 = 1920 bytes a row.
  for (int y = 0; y < 360; ++y) std::memcpy(source.GetBits() + source.stride0 * y, raw.data() + size_t(y) * 1920, 1920);
  for (auto [w, h] : {std::pair{160, 90}, std::pair{80, 45}}) {
    const std::string name = frame_fixtures::Folder() + "/thumb_" + std::to_string(w) + ".raw";
    // ffmpeg writes to a .part name and mv runs only if it succeeds, so a failed run never leaves
    // a partial file under the final name.
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=s=640x360:d=1 -frames:v 1 -vf format=bgr24,scale=" +
                            std::to_string(w) + ":" + std::to_string(h) + " -f rawvideo '" + name + ".part' && mv '" +
                            name + ".part' '" + name + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(name, std::ios::binary);
    const std::vector<uint8_t> reference((std::istreambuf_iterator<char>(in)), {});
    // Guards the indexing below, which assumes a packed reference of w * 3 bytes a row.
    ASSERT_EQ(reference.size(), size_t(w) * h * 3);
    LImageBuffer work;
    ASSERT_TRUE(ScaleThumbnail(work, source, w, h));
    double total = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * 3; ++x)
        total += std::abs(int(work.GetBits()[work.stride0 * y + x]) - int(reference[size_t(y) * w * 3 + x]));
    EXPECT_LE(total / (w * h * 3), 3.0) << w << "x" << h << " mean absolute error";
  }
}

}  // namespace
