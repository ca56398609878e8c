// Chapter points, the capture deinterlacer, the page-curl point, the
// transition parameter line and the growing array.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "effects/capture/DeinterlaceFilter.h"
#include "effects/routines/ChapterList.h"
#include "effects/routines/GrowArray.h"
#include "effects/routines/TransitionParams.h"
#include "frame/VideoFrame.h"
#include "gpu/PageCurlPoint.h"

namespace {

// The digits after the dot count frames, not milliseconds: at 30.0 frames a second, 500 ms is
// frame 15. 3723039 was not added, yet Contains finds it and Add refuses it, since 1 ms does not
// reach another frame. Times added out of order are read back ascending.
TEST(ChapterList, LabelsAtFramePrecisionAndRefusesSameFrame) {
  LChapterList list;
  EXPECT_EQ(list.FormatTime(3723040), "1:02:03.01");
  EXPECT_EQ(list.FormatTime(-3723040), "-1:02:03.01");
  EXPECT_EQ(LChapterList(30.0).FormatTime(500), "0:00:00.15");
  ASSERT_TRUE(list.Add(3723040));
  EXPECT_TRUE(list.Contains(3723039));
  EXPECT_FALSE(list.Add(3723039));
  EXPECT_TRUE(list.Add(1000));
  EXPECT_TRUE(list.Add(5000));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.At(0), 1000);
  EXPECT_EQ(list.At(1), 5000);
  EXPECT_EQ(list.At(2), 3723040);
}

TEST(ChapterList, HoldsNinetyNineTimes) {
  LChapterList list;
  // The times lie a second apart and 200000 is past the last of them, 98000, so the refusal below
  // comes from the full list and not from a duplicate.
  for (int i = 0; i < 99; ++i) ASSERT_TRUE(list.Add(int64_t(i) * 1000));
  EXPECT_FALSE(list.Add(200000));
  EXPECT_EQ(list.Count(), 99);
}

TEST(ChapterList, PruneKeepsSpacedTimesAwayFromTheEnd) {
  LChapterList list;
  for (int64_t t : {0, 1500, 5000, 9000}) ASSERT_TRUE(list.Add(t));
  // 1500 goes because it is too close to 0, and 9000 because it lies 1000 before the end. Pruning
  // an empty list leaves one entry in it.
  list.Prune(10000);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.At(0), 0);
  EXPECT_EQ(list.At(1), 5000);
  LChapterList empty;
  empty.Prune(10000);
  EXPECT_EQ(empty.Count(), 1);
}

// The rule written out directly, for comparison.
std::vector<uint8_t> ReferenceDeinterlace(const std::vector<uint8_t>& in, int w, int rows) {
  // Results go to a copy while reads stay on the input, so the odd rows r - 2 and r + 2 are seen
  // unfiltered. Even rows pass through unchanged.
  std::vector<uint8_t> out = in;
  auto at = [&](int r, int i) { return int(in[size_t(r) * w + i]); };
  // The row count must be even: the last odd row is then rows - 1, and the rows before it have
  // both r + 1 and r + 2.
  for (int r = 1; r < rows; r += 2)
    for (int i = 0; i < w; ++i) {
      // Row 1 has no row two above it, so row 0 stands in.
      const int p = r == 1 ? at(0, i) : at(r - 2, i);
      int v;
      if (r == rows - 1) {
        // The weights 4, 5 and -1 add up to 8, as 4, 2, 4, -1 and -1 do below, so a flat area
        // keeps its value. The + 4 rounds the shift by 3.
        v = (4 * at(r - 1, i) + 5 * at(r, i) - p + 4) >> 3;
      } else {
        v = (4 * at(r - 1, i) + 2 * at(r, i) + 4 * at(r + 1, i) - p - at(r + 2, i) + 4) >> 3;
      }
      out[size_t(r) * w + i] = uint8_t(std::min(255, std::max(0, v)));
    }
  return out;
}

TEST(Deinterlace, TwoRowPlaneAndTallPlaneFollowTheRule) {
  std::vector<uint8_t> two = {10, 200, 0, 255, 90, 3, 255, 0};
  DeinterlacePlane(two.data(), 4, 4, 2);
  const uint8_t r0[4] = {10, 200, 0, 255};
  const uint8_t r1[4] = {90, 3, 255, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(two[i], r0[i]);
    // With two rows p is row 0 itself, so 4 - 1 leaves weight 3. First column: (3 * 10 + 5 * 90 +
    // 4) >> 3 = 60.
    EXPECT_EQ(two[4 + i], std::min(255, std::max(0, (3 * r0[i] + 5 * r1[i] + 4) >> 3))) << i;
  }
  // A comb of extremes exercises negative sums and both clamps.
  const int w = 6, rows = 8;
  std::vector<uint8_t> plane(size_t(w) * rows);
  for (size_t i = 0; i < plane.size(); ++i) plane[i] = uint8_t((i * 97 + (i / w % 2) * 255) % 256);
  // The expected plane is worked out first because DeinterlacePlane overwrites its input.
  std::vector<uint8_t> expected = ReferenceDeinterlace(plane, w, rows);
  DeinterlacePlane(plane.data(), w, w, rows);
  EXPECT_EQ(plane, expected);
}

TEST(Deinterlace, FrameRulesByFormatSizeAndFlag) {
  struct Case {
    int32_t format, width;
    uint32_t flags;
    bool changes;
  } cases[] = {{kPixelBgra32, 8, 0, true},
               {kPixelI420, 8, 0, true},
               {kPixelBgra32, 642, 0, false},
               {kPixelBgra32, 8, kFrameFlagMediaTypeChanged, false},
               {kPixelRgb565, 8, 0, false}};
  for (const Case& c : cases) {
    LVideoFrame frame;
    frame.Prepare(LImageFormat(c.format, c.width, 8), 0, true);
    frame.flags = c.flags;
    ASSERT_TRUE(frame.IsValid());
    uint8_t* bits = frame.buffer.GetBits();
    const uint64_t bytes = frame.buffer.stride0 * 8;
    // Rows alternate between 10 and 250, so filtering must show: by the rule above row 3 becomes
    // (40 + 500 + 40 - 250 - 250 + 4) >> 3 = 10.
    for (uint64_t i = 0; i < bytes; ++i) bits[i] = uint8_t((i / frame.buffer.stride0) % 2 ? 250 : 10);
    std::vector<uint8_t> before(bits, bits + bytes);
    DeinterlaceFrame(frame);
    EXPECT_EQ(std::memcmp(before.data(), bits, bytes) != 0, c.changes) << c.format << " " << c.width;
  }
}

TEST(PageCurlPoint, BendsAroundTheConeAndLeavesFlatPages) {
  float x = 0.5f, y = 0.3f, z = 0;
  const float theta = 0.8f;
  // The cone's tip is at y = -1.01, so R is the distance from it to the point: 0.3 + 1.01 = 1.31
  // upwards and 0.5 sideways.
  const float R = std::sqrt(0.25f + 1.31f * 1.31f);
  const float beta = std::asin(0.5f / R) / std::sin(theta);
  PageCurlPoint(&x, &y, &z, theta, 0.0f);
  EXPECT_NEAR(x, R * std::sin(theta) * std::sin(beta), 1e-5);
  const float z1 = R * std::sin(theta) * (1 - std::cos(beta));
  EXPECT_NEAR(y, R - 1.01f - z1 * std::sin(theta), 1e-5);
  EXPECT_NEAR(z, z1 * std::cos(theta), 1e-5);

  float fx = 0.5f, fy = 0.3f, fz = 7;
  // At angle 0 the formula for beta would divide by sin(0), so the page must count as flat.
  EXPECT_EQ(PageCurlPoint(&fx, &fy, &fz, 0.0f, 0.4f), 0.0f);
  EXPECT_EQ(fx, 0.5f);
  EXPECT_EQ(fy, 0.3f);
  EXPECT_FALSE(std::isnan(fz));
  // This point is the tip itself, where R is 0 and x / R has no value.
  float ax = 0, ay = -1.01f, az = 0;
  EXPECT_EQ(PageCurlPoint(&ax, &ay, &az, 0.8f, 0.4f), 0.0f);
  EXPECT_EQ(ay, -1.01f);
}

TEST(TransitionParams, FourTextsFourIntegersCutAt259) {
  EXPECT_EQ(FormatTransitionParams("0.5", "1", "a", "b", 1, -2, 3, 4), "0.5 1 a b 1 -2 3 4");
  std::string long_(400, 'x');
  EXPECT_EQ(FormatTransitionParams(long_.c_str(), "", "", "", 0, 0, 0, 0).size(), 259u);
}

TEST(GrowArray, DoublesOrTakesTheAskedSize) {
  LGrowArray<int> a;
  a.Resize(8);
  EXPECT_EQ(a.Capacity(), 8);
  // Doubling 8 gives 16, which holds 9. For b, 16 is too little for 40, so the capacity becomes
  // exactly 40, and shrinking to 3 keeps it.
  a.Resize(9);
  EXPECT_EQ(a.Capacity(), 16);
  EXPECT_EQ(a.Size(), 9);
  LGrowArray<int> b;
  b.Resize(8);
  b.Resize(40);
  EXPECT_EQ(b.Capacity(), 40);
  EXPECT_EQ(b.Size(), 40);
  b.Resize(3);
  EXPECT_EQ(b.Capacity(), 40);
  EXPECT_EQ(b.Size(), 3);
}

}  // namespace
