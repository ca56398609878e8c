// The window display: the back buffer follows the client size, pictures are
// stretched bilinearly from a source rectangle, and the 360 view looks into
// an equirectangular picture as ffmpeg's v360 filter does.
#include "ui/preview/WindowDisplay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "platform/MessageQueue.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "tests/gpu/GpuImageSupport.h"
#include "ui/control/LpcWindowClass.h"

namespace {

// Drains the queue: the true argument takes each message out as it is read, so the loop ends once
// none is waiting. Creating, resizing and destroying a window can leave messages behind, and the
// fixtures call this so that those don't spill into the next step.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// Gives each test a visible popup of 80 x 40 and a display bound to it. WS_POPUP without caption
// or border makes the client area as large as the window, which is why the tests can expect a
// buffer of exactly 80 x 40. If SetUp fails its assertion, the test body is skipped but TearDown
// still runs.
class WindowDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLpcWindowClass();
    window = PlatformCreateWindow(0, kLpcClassName, u"", WS_POPUP | WS_VISIBLE, 10, 10, 80, 40, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    display.window = window;
    Pump();
  }
  void TearDown() override {
    PlatformDestroyWindow(window);
    Pump();
  }
  // Reads one pixel as 0xAARRGGBB from rows that follow each other without padding. Call it only
  // after a successful BeginDraw: Pixels() is null for an empty window, and x and y are not
  // checked against the size.
  uint32_t At(int32_t x, int32_t y) { return display.Pixels()[y * display.width + x]; }
  PlatformWindow window = 0;
  LGpuWindowDisplay display;
};

// Fills a new BGRA picture by asking pixel for each position. The callback is a plain function
// pointer, so the lambdas passed here cannot capture; that is why the size is handed to them as w
// and h.
void MakeBgra(LImageBuffer& image, int32_t w, int32_t h, uint32_t (*pixel)(int32_t x, int32_t y, int32_t w, int32_t h)) {
  image.Allocate(LImageFormat(kPixelBgra32, w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = pixel(x, y, w, h);
      // Rows are found through stride0 because it may be larger than 4 * w. The value 0xAARRGGBB
      // lands in memory as B, G, R, A on a little-endian machine.
      std::memcpy(image.GetBits() + y * image.stride0 + 4 * x, &p, 4);
    }
}

TEST_F(WindowDisplay, TheBufferFollowsTheClientSizeAndAnEmptyWindowDrawsNothing) {
  // One side of zero is enough to make the client area empty; the height stays 40.
  PlatformSetWindowPos(window, 0, 0, 0, 0, 40, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_FALSE(display.BeginDraw());
  EXPECT_EQ(display.Pixels(), nullptr);
  EXPECT_EQ(display.width, 0);
  EXPECT_FALSE(display.drawing);

  PlatformSetWindowPos(window, 0, 0, 0, 80, 40, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(display.BeginDraw());
  EXPECT_EQ(display.width, 80);
  EXPECT_EQ(display.height, 40);
  // The first three entries are red, green and blue, and the last is the opacity: this one reads
  // back as 0xFF00FF00.
  const uint8_t green[5] = {0, 255, 0, 0, 255};
  ASSERT_TRUE(display.Clear(green));
  display.EndDraw();
  EXPECT_EQ(display.PutCount(), 1u);
  std::vector<uint8_t> shown(80 * 40 * 4);
  ASSERT_TRUE(PlatformCaptureWindow(window, shown.data(), 80, 40));
  // The middle pixel (40, 20) starts at byte 4 * 1640 = 6560 of the capture. In BGRA order, offset
  // 1 is green and offset 2 is red, so this tells the cleared green from white or red.
  EXPECT_EQ(shown[4 * (20 * 80 + 40) + 1], 255);
  EXPECT_EQ(shown[4 * (20 * 80 + 40) + 2], 0);

  // Resized between two repaints: the next one draws at the new size.
  PlatformSetWindowPos(window, 0, 0, 0, 50, 20, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(display.BeginDraw());
  EXPECT_EQ(display.width, 50);
  EXPECT_EQ(display.height, 20);
  EXPECT_TRUE(display.Clear(green));
  // The last pixel of the new buffer: index 19 * 50 + 49 = 999 of 1000. It would be misplaced if
  // the old width of 80 were still in use.
  EXPECT_EQ(At(49, 19), 0xFF00FF00u);
  display.EndDraw();
  // No drawing is open any more, so this call must not put the picture on the window again; the
  // count stays at 2.
  display.EndDraw();  // only once
  EXPECT_EQ(display.PutCount(), 2u);
}

TEST_F(WindowDisplay, HalfTheSourceStretchesOverTheWholeDestination) {
  LImageBuffer image;
  // Columns 0 to 3 are red and 4 to 7 blue, so a wrong source column shows up as a wrong colour.
  MakeBgra(image, 8, 4, [](int32_t x, int32_t, int32_t, int32_t) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
  ASSERT_TRUE(display.BeginDraw());
  const uint8_t black[5] = {0, 0, 0, 0, 255};
  display.Clear(black);
  // Sampling has to stop at the edge of the source rectangle, not of the picture. Destination
  // column 79 maps to 79.5 * 4 / 80 - 0.5 = 3.475, which would mix in almost half of blue column 4
  // if the rectangle did not limit it.
  ASSERT_TRUE(display.DrawImage(image, {0, 0, 4, 4}, {0, 0, 80, 40}));
  for (int32_t x : {0, 39, 79})
    for (int32_t y : {0, 39}) EXPECT_EQ(At(x, y), 0xFFFF0000u) << x << "," << y;
  // The whole picture into the right half: red, blue, with a blend between.
  ASSERT_TRUE(display.DrawImage(image, {0, 0, 8, 4}, {40, 0, 80, 40}));
  // Column 39 lies just left of the new destination and keeps the red of the first draw. Inside it
  // a source column covers five pixels: 41 maps to -0.2 and is held at column 0, 79 maps to 7.4
  // and is held at column 7.
  EXPECT_EQ(At(39, 10), 0xFFFF0000u);
  EXPECT_EQ(At(41, 10), 0xFFFF0000u);
  EXPECT_EQ(At(79, 10), 0xFF0000FFu);
  // Column 60 maps to 20.5 * 8 / 40 - 0.5 = 3.6, between the last red and the first blue column,
  // so both channels must be present.
  const uint32_t middle = At(60, 10);
  EXPECT_GT(middle >> 16 & 0xFF, 0u);
  EXPECT_GT(middle & 0xFF, 0u);
  display.EndDraw();

  LImageBuffer empty;
  EXPECT_FALSE(display.DrawImage(empty, {0, 0, 4, 4}, {0, 0, 80, 40}));
}

TEST_F(WindowDisplay, TranslucentPixelsBlendOverTheBackground) {
  LImageBuffer image;
  // Half-opaque blue with straight alpha: the blue is 255, not already multiplied by its alpha of
  // 128. Over red this gives blue 255 * 128 / 255 = 128 and red 255 * 127 / 255 = 127, with 2
  // levels left for rounding. The result itself must stay opaque.
  MakeBgra(image, 2, 2, [](int32_t, int32_t, int32_t, int32_t) { return 0x800000FFu; });
  ASSERT_TRUE(display.BeginDraw());
  const uint8_t red[5] = {255, 0, 0, 0, 255};
  display.Clear(red);
  ASSERT_TRUE(display.DrawImage(image, {0, 0, 2, 2}, {0, 0, 80, 40}));
  const uint32_t p = At(10, 10);
  EXPECT_EQ(p >> 24, 255u);
  EXPECT_NEAR(static_cast<int>(p >> 16 & 0xFF), 127, 2);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 128, 2);
  display.EndDraw();
}

// The 360 view needs the compute device.
class WindowDisplay360 : public GpuImageTest {
 protected:
  void SetUp() override {
    // The base fixture goes first here and last in TearDown, so the window and its pending
    // messages are gone before the base cleans up.
    GpuImageTest::SetUp();
    RegisterLpcWindowClass();
    window = PlatformCreateWindow(0, kLpcClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 96, 64, 0, 0, nullptr);
    display.window = window;
  }
  void TearDown() override {
    PlatformDestroyWindow(window);
    Pump();
    GpuImageTest::TearDown();
  }
  PlatformWindow window = 0;
  LGpuWindowDisplay display;
};

TEST_F(WindowDisplay360, TheCentreLooksAtTheMiddleAndYawTurnsAQuarter) {
  LImageBuffer panorama;  // blue: the column as a fraction of 256
  // With 256 columns for 360 degrees, blue is the column number itself and still fits one byte.
  // The centre of the view should therefore read 128, and a yaw of 90 degrees adds 256 / 4 = 64
  // columns, giving 192.
  MakeBgra(panorama, 256, 128, [](int32_t x, int32_t, int32_t, int32_t) { return 0xFF000000u | static_cast<uint32_t>(x); });
  const LRect all{0, 0, 96, 64};
  EXPECT_FALSE(display.Draw360View(panorama, all, 0, 0, 90));  // not drawing
  ASSERT_TRUE(display.BeginDraw());
  // Left equals right, so the target has no width and is refused even while drawing.
  EXPECT_FALSE(display.Draw360View(panorama, {10, 10, 10, 40}, 0, 0, 90));
  ASSERT_TRUE(display.Draw360View(panorama, all, 0, 0, 90));
  // Pixel (48, 32) is the one just right of and below the exact centre of 96 x 64, hence the
  // tolerance of 1.
  EXPECT_NEAR(static_cast<int>(display.Pixels()[32 * 96 + 48] & 0xFF), 128, 1);
  ASSERT_TRUE(display.Draw360View(panorama, all, 90, 0, 90));
  EXPECT_NEAR(static_cast<int>(display.Pixels()[32 * 96 + 48] & 0xFF), 192, 1);
  display.EndDraw();
}

TEST_F(WindowDisplay360, TheViewMatchesFfmpegsFlatProjection) {
  const int32_t ws = 1024, hs = 512, w = 96, h = 64;
  LImageBuffer panorama;
  MakeBgra(panorama, ws, hs, [](int32_t x, int32_t y, int32_t W, int32_t H) {
    const double u = (x + 0.5) / W, v = (y + 0.5) / H;
    // Sine and cosine together identify the longitude and run on smoothly where the right edge of
    // the panorama meets the left. Both stay within 28 to 228, and red rises from 20 at the top to
    // below 235, so nothing overflows its byte.
    const auto b = static_cast<uint32_t>(128 + 100 * std::sin(2 * M_PI * u));
    const auto g = static_cast<uint32_t>(128 + 100 * std::cos(2 * M_PI * u));
    const auto r = static_cast<uint32_t>(20 + 215 * v);
    return 0xFF000000u | r << 16 | g << 8 | b;
  });
  ScratchFolder folder;
  const std::string in = folder.Native("panorama.bgra"), out = folder.Native("view.bgra");
  {
    FILE* f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Raw video has no header and no row padding, so only the 4 * ws pixel bytes of each row are
    // written, whatever stride0 is.
    for (int32_t y = 0; y < hs; ++y) std::fwrite(panorama.GetBits() + y * panorama.stride0, 1, size_t(ws) * 4, f);
    std::fclose(f);
  }
  struct Case {
    int32_t yaw, pitch, fov;
  } cases[] = {{0, 0, 90}, {60, 0, 70}, {-120, 20, 100}, {30, -35, 60}};
  for (const Case& c : cases) {
    // The fov of a case is the vertical angle; ffmpeg also wants the horizontal one, which widens
    // with the tangent and not with the angle. For 90 degrees at 96 x 64: tan(45) * 1.5 = 1.5,
    // whose arc tangent is 56.31 degrees, doubled to about 112.6.
    const double hfov = 2 * std::atan(std::tan(c.fov * M_PI / 360) * w / h) * 180 / M_PI;
    const std::string filter = "v360=e:flat:w=" + std::to_string(w) + ":h=" + std::to_string(h) +
                               ":yaw=" + std::to_string(c.yaw) + ":pitch=" + std::to_string(c.pitch) +
                               ":h_fov=" + std::to_string(hfov) + ":v_fov=" + std::to_string(c.fov);
    // Without this, a failed ffmpeg run would leave the view of the previous case to be compared.
    std::remove(out.c_str());
    ProgramOutput({"/usr/bin/ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
                   std::to_string(ws) + "x" + std::to_string(hs), "-i", in, "-vf", filter, "-f", "rawvideo",
                   "-pix_fmt", "bgra", out});
    std::vector<uint8_t> reference(size_t(w) * h * 4);
    FILE* f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr) << "ffmpeg made no view";
    ASSERT_EQ(std::fread(reference.data(), 1, reference.size(), f), reference.size());
    std::fclose(f);
    ASSERT_TRUE(display.BeginDraw());
    ASSERT_TRUE(display.Draw360View(panorama, {0, 0, w, h}, c.yaw, c.pitch, c.fov));
    double sum = 0;
    // Adds up the differences of blue, green and red; shifting by 8 * k picks the channel that
    // byte k of the BGRA reference holds. Alpha is left out. The limit below is on the mean over
    // 96 * 64 * 3 = 18432 values, so single pixels may differ by more than 2.
    for (int32_t i = 0; i < w * h; ++i)
      for (int k = 0; k < 3; ++k)
        sum += std::abs(static_cast<int>(display.Pixels()[i] >> (8 * k) & 0xFF) - reference[4 * size_t(i) + k]);
    display.EndDraw();
    EXPECT_LT(sum / (w * h * 3), 2.0) << "yaw " << c.yaw << " pitch " << c.pitch << " fov " << c.fov;
  }
}

}  // namespace

namespace {

// The stretch against a plain floating-point bilinear resampling of the
// same cell centres, over shrinking, growing and partial source rectangles.
TEST(StretchBgraBilinear, AgreesWithPlainBilinearSampling) {
  const int32_t ws = 37, hs = 23;
  std::vector<uint8_t> source(size_t(ws) * hs * 4);
  uint32_t seed = 7;
  for (size_t i = 0; i < source.size(); ++i) {
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same noise on each run.
    // The top byte is the one used; the alpha bytes stay at 255.
    seed = seed * 1664525u + 1013904223u;
    source[i] = (i % 4 == 3) ? 255 : static_cast<uint8_t>(seed >> 24);
  }
  // In order: shrinking, growing, the same size, and a 25 x 17 part that grows across to 61 but
  // shrinks down to 9.
  struct Case {
    LRect from;
    int32_t w, h;
  } cases[] = {{{0, 0, 37, 23}, 20, 11}, {{0, 0, 37, 23}, 80, 50}, {{0, 0, 37, 23}, 37, 23}, {{5, 3, 30, 20}, 61, 9}};
  for (const Case& c : cases) {
    std::vector<uint32_t> out(size_t(c.w) * c.h, 0);
    StretchBgraBilinear(source.data(), ws * 4, ws, hs, c.from, out.data(), c.w * 4, c.w, c.h, {0, 0, c.w, c.h});
    // Splits a source position into its first sample and the weight of the next one, held inside
    // start..end. For 5..30, position 4.6 gives sample 5 with weight 0, 7.25 gives 7 with 0.25,
    // and 29.7 gives 29 with 0, so nothing outside the rectangle contributes.
    auto at = [&](double position, int32_t start, int32_t end, int32_t* first, double* weight) {
      position = std::max<double>(position, start);
      *first = std::min(static_cast<int32_t>(position), end - 1);
      *weight = *first == end - 1 ? 0 : position - *first;
    };
    int worst = 0;
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x) {
        int32_t x0, y0;
        double fx, fy;
        // Maps the centre of an output pixel to the source: shrinking 37 columns to 20 puts column
        // 0 at 0.5 * 37 / 20 - 0.5 = 0.425. At equal sizes the position is x itself, and the
        // expected value is the source pixel.
        at(c.from.left + (x + 0.5) * c.from.Width() / c.w - 0.5, c.from.left, c.from.right, &x0, &fx);
        at(c.from.top + (y + 0.5) * c.from.Height() / c.h - 0.5, c.from.top, c.from.bottom, &y0, &fy);
        const int32_t x1 = std::min(x0 + 1, c.from.right - 1), y1 = std::min(y0 + 1, c.from.bottom - 1);
        for (int k = 0; k < 4; ++k) {
          auto p = [&](int32_t px, int32_t py) { return source[4 * (size_t(py) * ws + px) + k]; };
          const double v = (p(x0, y0) * (1 - fx) + p(x1, y0) * fx) * (1 - fy) + (p(x0, y1) * (1 - fx) + p(x1, y1) * fx) * fy;
          worst = std::max(worst, std::abs(static_cast<int>(out[size_t(y) * c.w + x] >> (8 * k) & 0xFF) - static_cast<int>(std::lround(v))));
        }
      }
    // The largest difference of a single channel counts here, not the mean: up to 4 of 255 levels
    // are accepted, so the stretch need not match double arithmetic exactly.
    EXPECT_LE(worst, 4) << c.w << "x" << c.h;
  }
}

}  // namespace
