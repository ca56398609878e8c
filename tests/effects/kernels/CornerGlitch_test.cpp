/*
 * Checks the corner-pin matrices and the glitch effect on the CPU. The pin tests go from the 3x3
 * adjugate up to whole matrices, sending points of a unit square centred on the origin through
 * them. The glitch tests first study the row shifts alone, then run the effect in place on small
 * images whose pixels encode their own column, so a byte read back tells which column it came
 * from.
 */
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "KernelTestSupport.h"
#include "effects/kernels/CornerPin.h"
#include "effects/kernels/GlitchBands.h"

using namespace kernel_test;

TEST(CornerPin, AdjugateTimesMatrixIsTheDeterminant) {
  const double m[9] = {2, 1, 3, 0, -1, 4, 5, 2, 1};
  double adj[9], product[9];
  AdjugateMatrix3(m, adj);
  std::memcpy(product, m, sizeof product);
  MultiplyMatrix3(product, adj);
  // Expansion along the first row: -18 + 20 + 15 = 17. Entries 0, 4 and 8 of the product, where i
  // % 4 is 0, must equal it and the rest must vanish.
  const double det = 2 * (-1 - 8) - 1 * (0 - 20) + 3 * (0 + 5);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(product[i], i % 4 == 0 ? det : 0, 1e-12);
}

TEST(CornerPin, SquareIdentityScaleAndPerspective) {
  // Corners go in row by row, not around the outline: (-,-), (+,-), (-,+), (+,+). Swapping the
  // last two would fold the square.
  const LCornerPinMatrix same = BuildCornerPinMatrix(-0.5, -0.5, 0.5, -0.5, -0.5, 0.5, 0.5, 0.5);
  for (double p : {-0.4, 0.1, 0.3}) {
    double x, y;
    ASSERT_TRUE(MapCornerPinPoint(same, p, -p * 0.5, &x, &y));
    EXPECT_NEAR(x, p, 1e-12);
    EXPECT_NEAR(y, -p * 0.5, 1e-12);
  }
  const LCornerPinMatrix doubled = BuildCornerPinMatrix(-1, -1, 1, -1, -1, 1, 1, 1);
  double x, y;
  ASSERT_TRUE(MapCornerPinPoint(doubled, 0.25, 0.25, &x, &y));
  EXPECT_NEAR(x, 0.5, 1e-12);
  EXPECT_NEAR(y, 0.5, 1e-12);
  const LCornerPinMatrix moved = BuildCornerPinMatrix(-0.4, -0.5, 0.6, -0.5, -0.4, 0.5, 0.6, 0.5);
  EXPECT_NEAR(moved.m[3], 0, 1e-12);
  EXPECT_NEAR(moved.m[7], 0, 1e-12);
  // Only the fourth corner moves, so the shape is no longer a parallelogram and at least one of
  // the two terms that were zero above must appear.
  const LCornerPinMatrix pinned = BuildCornerPinMatrix(-0.5, -0.5, 0.5, -0.5, -0.5, 0.5, 0.8, 0.7);
  EXPECT_TRUE(pinned.m[3] != 0 || pinned.m[7] != 0);
  ASSERT_TRUE(MapCornerPinPoint(pinned, 0.5, 0.5, &x, &y));
  EXPECT_NEAR(x, 0.8, 1e-12);
  EXPECT_NEAR(y, 0.7, 1e-12);
}

namespace {
std::vector<int32_t> Shifts(const LGlitchBands& bands, int32_t rows) {
  std::vector<int32_t> out;
  for (int32_t y = 0; y < rows; ++y) out.push_back(bands.RowShift(y));
  return out;
}
}  // namespace

// 251 x 251 = 63001, so counters 1234 and 64235 must give the same shifts while 1235 must not. The
// bound of 80 is the shift width 0.2 of 400 columns.
TEST(GlitchBands, PatternRepeatsAfter251Squared) {
  LGlitchBands a, b, c;
  a.Init(400, 300, 0.7, 0.1, 0.2, 1234);
  b.Init(400, 300, 0.7, 0.1, 0.2, 1234 + 251 * 251);
  c.Init(400, 300, 0.7, 0.1, 0.2, 1235);
  EXPECT_EQ(Shifts(a, 300), Shifts(b, 300));
  EXPECT_NE(Shifts(a, 300), Shifts(c, 300));
  std::set<int32_t> seen;
  for (int32_t s : Shifts(a, 300)) {
    EXPECT_LE(std::abs(s), 80);
    seen.insert(s);
  }
  EXPECT_GT(seen.size(), 1u);
  LGlitchBands off;
  off.Init(400, 300, 0, 0.1, 0.2, 1234);
  for (int32_t s : Shifts(off, 300)) EXPECT_EQ(s, 0);
}

// The range has to be settled before the conversion, as casting a NaN or too large double to an
// integer is undefined in C++. Negative products and NaN give 0, and an infinite product
// saturates.
TEST(GlitchParams, CounterFromUntrustedSpeeds) {
  LGlitchParams params;
  struct Case {
    double time, speed;
    uint64_t counter;
  } cases[] = {{160, 1, 10}, {160, -3, 0}, {160, std::nan(""), 0}, {-5, 1, 0}, {1e300, 1e300, UINT64_MAX}};
  for (const Case& c : cases) {
    params.SetFrameCounter(c.time, c.speed);
    EXPECT_EQ(params.frameCounter, c.counter) << c.time << " " << c.speed;
  }
}

TEST(GlitchParams, SplitMovesRedAndBlueAndOtherFormatsComeBackBgr24) {
  LImageBuffer image;
  MakeImage(image, kPixelBgra32, 400, 2, [](int32_t x, int32_t, uint8_t* p) {
    p[0] = uint8_t(x), p[1] = uint8_t(x / 2), p[2] = uint8_t(x + 1), p[3] = 255;
  });
  LGlitchParams params;
  params.split = 1;
  ASSERT_EQ(params.Apply(image), 0);
  const uint8_t* p = PixelOf(image, 200, 1);
  // Column 200 takes red from column 300, which stores 301 and wraps to 45.
  EXPECT_EQ(p[2], uint8_t(301));  // red from 100 to the right
  EXPECT_EQ(p[0], uint8_t(100));  // blue from 100 to the left
  EXPECT_EQ(p[1], 100);
  EXPECT_EQ(PixelOf(image, 0, 0)[0], 0);       // clamped at the edge
  EXPECT_EQ(PixelOf(image, 399, 0)[2], uint8_t(400));
  LImageBuffer yuv;
  yuv.Allocate(LImageFormat(kPixelI420, 8, 4));
  yuv.Clear();
  // The conversion replaces the caller's image, so its format must be read again after the call.
  ASSERT_EQ(params.Apply(yuv), 0);
  EXPECT_EQ(yuv.format, kPixelBgr24);
  LImageBuffer opaque;
  opaque.Allocate(LImageFormat(kPixelOpaque32, 4, 4));
  EXPECT_EQ(params.Apply(opaque), 2);
}

TEST(GlitchParams, ShiftedRowsRepeatTheirEdge) {
  LImageBuffer image;
  MakeImage(image, kPixelRgb565, 64, 64, [](int32_t x, int32_t, uint8_t* p) {
    const uint16_t v = static_cast<uint16_t>(x);
    std::memcpy(p, &v, 2);
  });
  LGlitchParams params;
  params.density = 1;
  params.bandHeight = 0.25;
  params.shiftWidth = 0.5;
  params.frameCounter = 77;
  LGlitchBands bands;
  bands.Init(64, 64, 1, 0.25, 0.5, 77);
  ASSERT_EQ(params.Apply(image), 0);
  int32_t shifted = 0;
  for (int32_t y = 0; y < 64; ++y) {
    const int32_t s = bands.RowShift(y);
    uint16_t first, last;
    std::memcpy(&first, PixelOf(image, 0, y, 2), 2);
    std::memcpy(&last, PixelOf(image, 63, y, 2), 2);
    // A pixel reads from column x + s. With s = 5 the row starts at 5 and ends at 63; with s = -5
    // it starts at 0 and ends at 58.
    EXPECT_EQ(first, std::clamp(s, 0, 63)) << y;
    EXPECT_EQ(last, std::clamp(63 + s, 0, 63)) << y;
    shifted += s != 0;
  }
  EXPECT_GT(shifted, 0);
}
