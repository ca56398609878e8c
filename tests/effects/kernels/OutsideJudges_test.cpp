// The kernels against outside references: Python's colorsys for the colour
// models, OpenCV for the corner-pin matrix and the Sobel edges.
#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "KernelTestSupport.h"
#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "frame/ColourModels.h"
#include "effects/kernels/CornerPin.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "effects/kernels/View360.h"

using namespace kernel_test;

namespace {

// Colours over every hue sector, greys and near-greys.
std::vector<std::array<int, 3>> JudgedColours() {
  // 6 reds, 5 greens and 7 blues make 210 colours, and the two added below bring the list to 212.
  std::vector<std::array<int, 3>> colours;
  for (int r = 0; r < 256; r += 51)
    for (int g = 3; g < 256; g += 63)
      for (int b = 7; b < 256; b += 41) colours.push_back({r, g, b});
  colours.push_back({128, 128, 128});
  // Red and blue tie for the maximum and the spread is a single level, so hue and saturation come
  // from dividing by 1/255. colorsys puts this hue at 5/6, in the range where our HSL hue may be
  // negative.
  colours.push_back({255, 254, 255});
  return colours;
}

}  // namespace

TEST(OutsideJudges, ColourModelsMatchColorsys) {
  const std::vector<std::array<int, 3>> colours = JudgedColours();
  std::string list;
  // The whole list travels as one argument, "r,g,b;r,g,b;". The script strips the last semicolon,
  // as an empty item would fail to split into three numbers.
  for (const auto& c : colours) list += std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ";";
  // rgb_to_hls returns lightness before saturation, but the script prints h, s, l to match the
  // order read below. Twelve decimals keep the printing error far under the 1e-6 tolerance.
  const std::string script =
      "import colorsys,sys\n"
      "for t in sys.argv[1].strip(';').split(';'):\n"
      "  r,g,b=[int(v)/255.0 for v in t.split(',')]\n"
      "  h,l,s=colorsys.rgb_to_hls(r,g,b); H,S,V=colorsys.rgb_to_hsv(r,g,b)\n"
      "  print('%.12f %.12f %.12f %.12f %.12f %.12f'%(h,s,l,H,S,V))\n";
  // One Python process answers for all colours, so line n of its output belongs to colour n and
  // the loop must read six numbers for each.
  std::istringstream out(ProgramOutput({"/usr/bin/python3", "-c", script, list}));
  for (const auto& c : colours) {
    double h, s, l, hv, sv, v;
    ASSERT_TRUE(out >> h >> s >> l >> hv >> sv >> v) << "python3 gave no answer";
    const uint8_t rgb[3] = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])};
    const LHsl hsl = RgbToHsl(rgb);
    // Our hue is not wrapped: -1/6 .. 0 is colorsys' 5/6 .. 1.
    EXPECT_NEAR(hsl.h < 0 ? hsl.h + 1 : hsl.h, h, 1e-6) << c[0] << "," << c[1] << "," << c[2];
    EXPECT_NEAR(hsl.s, s, 1e-6);
    EXPECT_NEAR(hsl.l, l, 1e-6);
    const LHsv hsv = RgbToHsv(rgb);
    EXPECT_NEAR(hsv.h, hv, 1e-6) << c[0] << "," << c[1] << "," << c[2];
    EXPECT_NEAR(hsv.s, sv, 1e-6);
    // Value stays on the 0..255 scale here, unlike the other five numbers, which run over the same
    // range as in colorsys.
    EXPECT_NEAR(hsv.v / 255.0, v, 1e-6);
  }
}

TEST(OutsideJudges, CornerPinEqualsOpenCvPerspective) {
  // Each row holds four target corners as x, y pairs in the order of "from" below: row by row, not
  // around the outline. The first row is the source square itself and so asks for the identity.
  const double points[][8] = {{-0.5, -0.5, 0.5, -0.5, -0.5, 0.5, 0.5, 0.5},
                              {-0.3, -0.6, 0.7, -0.4, -0.5, 0.5, 0.8, 0.9},
                              {-1.2, -0.2, 0.4, -0.9, -0.1, 0.6, 1.3, 0.4}};
  for (const auto& p : points) {
    const LCornerPinMatrix m = BuildCornerPinMatrix(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
    const cv::Point2f from[4] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
    const cv::Point2f to[4] = {{float(p[0]), float(p[1])}, {float(p[2]), float(p[3])},
                               {float(p[4]), float(p[5])}, {float(p[6]), float(p[7])}};
    const cv::Mat reference = cv::getPerspectiveTransform(from, to);
    // C laid out in the 4 x 4: (C00, C10, 0, C20), (C01, C11, 0, C21), ...
    const double c[9] = {m.m[0], m.m[4], m.m[12], m.m[1], m.m[5], m.m[13], m.m[3], m.m[7], m.m[15]};
    // A perspective matrix is fixed only up to a common factor. OpenCV scales its last entry to 1,
    // so ours is divided by c[8] before the entries are compared.
    for (int k = 0; k < 9; ++k)
      EXPECT_NEAR(c[k] / c[8], reference.at<double>(k / 3, k % 3), 1e-5) << k;
  }
}

TEST(OutsideJudges, InteriorEdgesEqualOpenCvSobel) {
  LImageBuffer source, edges;
  // A fixed seed gives the same noise on each run with the same C library, so a failure can be
  // repeated.
  std::srand(7);
  // Each colour channel tests something else: noise, a ramp that wraps past 255, and a hard-edged
  // checkerboard of 5 x 4 cells.
  MakeImage(source, kPixelBgra32, 37, 23, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(std::rand()), p[1] = uint8_t(x * 7 + y * 3), p[2] = uint8_t((x / 5 + y / 4) % 2 ? 200 : 30);
    p[3] = 255;
  });
  DetectEdges(edges, source);
  ASSERT_TRUE(edges.IsValid());
  // The Mat borrows the image's memory and stride without copying, so source must stay allocated
  // while it is in use.
  cv::Mat bgra(source.height, source.width, CV_8UC4, source.GetBits(), source.stride0), dx, dy;
  // The derivatives are signed and reach 4 * 255 = 1020, which 8 bits would cut off, hence the
  // 16-bit output.
  cv::Sobel(bgra, dx, CV_16S, 1, 0, 3);
  cv::Sobel(bgra, dy, CV_16S, 0, 1, 3);
  // The outermost pixels are left out: a 3 x 3 kernel needs neighbours beyond the picture there,
  // and the result would depend on the border rule.
  for (int32_t y = 1; y < source.height - 1; ++y)
    for (int32_t x = 1; x < source.width - 1; ++x)
      for (int32_t k = 0; k < 3; ++k) {
        // The strength is |dx| + |dy| limited to 255, not the root of the squares: -200 and 100
        // give 255, where the root would give 224.
        const int32_t expected =
            std::min(255, std::abs(dx.at<cv::Vec4s>(y, x)[k]) + std::abs(dy.at<cv::Vec4s>(y, x)[k]));
        ASSERT_EQ(PixelOf(edges, x, y)[k], expected) << x << "," << y << " channel " << k;
      }
}

namespace {

// PSNR of the colour bytes of two BGRA pictures of one size.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double squares = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = double(a[i]) - b[i];
    squares += d * d;
    ++n;
  }
  // Equal pictures have no finite PSNR and get 99, which also avoids dividing by zero when nothing
  // was compared. A mean squared error of 65 gives 10 * log10(65025 / 65), about 30 dB.
  return squares == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (squares / double(n)));
}

}  // namespace

TEST(OutsideJudges, View360AgreesWithFfmpegV360) {
  const int32_t ws = 512, hs = 256, w = 160, h = 90;
  LImageBuffer source;
  // The waves change by at most about 8 levels from one pixel to the next, so a sample taken one
  // pixel off costs little there.
  MakeImage(source, kPixelBgra32, ws, hs, [](int32_t x, int32_t y, uint8_t* p) {
    p[0] = uint8_t(128 + 120 * std::sin(x * 0.05)), p[1] = uint8_t(128 + 120 * std::cos(y * 0.07));
    p[2] = uint8_t((x + 2 * y) / 3), p[3] = 255;
  });
  ScratchFolder folder;
  const std::string in = folder.Native("equirect.raw"), out = folder.Native("view.raw");
  {
    FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Rows are written one at a time because the raw file must be packed, while the image may pad
    // its rows up to the stride.
    for (int32_t y = 0; y < hs; ++y) std::fwrite(PixelOf(source, 0, y), 4, ws, f);
    std::fclose(f);
  }
  // The CPU view: 90 degrees down, the horizontal scale of the 2:1 source,
  // so 2 atan(2) across.
  const double hfov = 2 * std::atan(2.0) * 180 / M_PI;
  const std::string filter = "v360=e:flat:interp=near:w=" + std::to_string(w) + ":h=" + std::to_string(h) +
                             ":h_fov=" + std::to_string(hfov) + ":v_fov=90";
  ProgramOutput({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                 std::to_string(ws) + "x" + std::to_string(hs), "-i", in, "-vf", filter, "-f", "rawvideo",
                 "-pix_fmt", "bgra", out});
  std::vector<uint8_t> reference;
  {
    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "ffmpeg made no view";
    reference.resize(size_t(w) * h * 4);
    // A short file would leave zeros in the reference, so the full 160 * 90 * 4 = 57600 bytes are
    // required.
    ASSERT_EQ(std::fread(reference.data(), 1, reference.size(), f), reference.size());
    std::fclose(f);
  }
  LImageBuffer view;
  view.Allocate(LImageFormat(kPixelBgra32, w, h));
  L360ViewRenderer renderer;
  ASSERT_TRUE(Render360ViewCpu(renderer, view, source));
  std::vector<uint8_t> ours;
  for (int32_t y = 0; y < h; ++y) ours.insert(ours.end(), PixelOf(view, 0, y), PixelOf(view, 0, y) + 4 * w);
  // 30 dB allows a mean squared error of about 65, which leaves room for samples that the two
  // programs round to different pixels.
  EXPECT_GE(Psnr(ours, reference), 30.0);
}
