// Cross Fade judged by FFmpeg's xfade filter: at 10 frames per second with
// a one-second fade from the first frame, output frame k is the mix at
// progress k / 10.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "TransitionTestSupport.h"
#include "transitions/TransitionTypes.h"

namespace {

// These must agree with the 64x48 sizes in the ffmpeg command, because raw video carries no
// dimensions of its own.
constexpr int32_t kW = 64, kH = 48;

void LoadRawFrame(LImageBuffer& image, const std::string& bytes, int32_t k) {
  // Frames lie back to back without padding, 64 * 48 * 4 = 12288 bytes each, so frame k starts at
  // k * 12288. Rows are copied one by one because the image's stride may be wider than a row. A
  // failed assertion leaves only this helper, not the calling test.
  MakeImage(image, kPixelBgra32, kW, kH);
  const size_t n = static_cast<size_t>(kW) * kH * 4;
  ASSERT_GE(bytes.size(), (k + 1) * n);
  for (int32_t y = 0; y < kH; ++y) {
    std::memcpy(image.GetBits() + y * image.stride0, bytes.data() + k * n + y * kW * 4, kW * 4);
  }
}

}  // namespace

TEST(CrossFadeJudge, MatchesFfmpegXfade) {
  ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0) << "ffmpeg judges this test (scripts/packages.txt)";
  ScratchFolder folder;
  const std::string a = folder.Native("a.raw"), b = folder.Native("b.raw"), x = folder.Native("x.raw");
  // Both sources are turned into planar RGB before xfade, so FFmpeg mixes RGB values and not YUV.
  // The inputs are also written out unmixed, and those are the frames our renderer gets. Two
  // seconds at 10 frames per second give 20 frames, enough for k up to 10.
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y"
      " -f lavfi -i testsrc2=size=64x48:rate=10:duration=2,format=rgb24"
      " -f lavfi -i testsrc=size=64x48:rate=10:duration=2,hflip,format=rgb24"
      " -filter_complex '[0]format=gbrp[a];[1]format=gbrp[b];"
      "[a][b]xfade=transition=fade:duration=1:offset=0,format=bgra[x];[0]format=bgra[ra];[1]format=bgra[rb]'"
      " -map '[x]' -f rawvideo '" + x + "' -map '[ra]' -f rawvideo '" + a + "' -map '[rb]' -f rawvideo '" + b + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string ra = ReadBytes(a), rb = ReadBytes(b), rx = ReadBytes(x);
  LTransitionRendererPtr fade = CreateTransitionRenderer(2, nullptr);
  for (int32_t k = 0; k <= 10; ++k) {
    LImageBuffer fa, fb, fx, out;
    LoadRawFrame(fa, ra, k);
    LoadRawFrame(fb, rb, k);
    LoadRawFrame(fx, rx, k);
    MakeImage(out, kPixelBgra32, kW, kH);
    ASSERT_TRUE(RenderTransition(fade.get(), out, fa, fb, k / 10.0));
    int worst = 0;
    for (int32_t y = 0; y < kH; ++y) {
      for (int32_t i = 0; i < kW * 4; ++i) {
        // The index i runs over the bytes of the whole row, alpha included; a difference of one
        // step is allowed for rounding.
        worst = std::max(worst, std::abs(PixelAt(out, 0, y, 4)[i] - PixelAt(fx, 0, y, 4)[i]));
      }
    }
    EXPECT_LE(worst, 1) << "frame " << k;
  }
}
