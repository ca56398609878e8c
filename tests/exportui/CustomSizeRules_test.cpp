// The custom resolution and frame-rate rules: the largest sizes, the
// fixed-ratio check and follow-up on a virtual clock, kept aspect ratios and
// the frame-rate range.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Utf.h"
#include "exportui/CustomSizeRules.h"

namespace {

// Drives the size and rate rules directly, with no dialog involved. The size check reports the
// offending field and fills in the message, and a ratio of 0:0 asks for no ratio at all. Follow-up
// is tested by passing millisecond times by hand: Typed records which side was edited and when,
// and a later Tick adjusts the other side.
TEST(CustomResolution, LargestSizesAndRatio) {
  struct Case {
    int32_t width, height, x, y;
    LSizeField field;
    const char* message;
  } cases[] = {
      {4096, 3112, 0, 0, LSizeField::kNone, ""},
      {4097, 100, 0, 0, LSizeField::kWidth, "Please enter a width that is no more than 4096 pixels."},
      {100, 3113, 0, 0, LSizeField::kHeight, "Please enter a height that is no more than 3112 pixels."},
      {5000, 5000, 0, 0, LSizeField::kWidth, "Please enter a width that is no more than 4096 pixels."},
      {1000, 500, 2, 1, LSizeField::kNone, ""},
      {1001, 500, 2, 1, LSizeField::kWidth, "Please enter a resolution that is a 2:1 aspect ratio"},
  };
  // 5000 x 5000 breaks both limits and must be reported as a width problem, so the width comes
  // first.
  for (const Case& k : cases) {
    char16_t message[260];
    EXPECT_EQ(CheckCustomResolution(k.width, k.height, k.x, k.y, message), k.field) << k.width << "x" << k.height;
    EXPECT_EQ(U8(message), k.message);
  }
}

TEST(CustomResolution, KeptAspectRatio) {
  EXPECT_EQ(KeptAspectHeight(1280, 16.0 / 9.0), 720);
  EXPECT_EQ(KeptAspectWidth(720, 16.0 / 9.0), 1280);
  // A ratio of 0 must give 0, not the result of a division by it.
  EXPECT_EQ(KeptAspectHeight(1280, 0), 0);
}

TEST(CustomResolution, FixedRatioFollowsAfterThePause) {
  LFixedRatioFollower follower(2, 1);
  int32_t width = 960, height = 480;
  EXPECT_FALSE(follower.Tick(1000, &width, &height));  // nothing typed yet
  height = 500;
  follower.Typed(true, 1000);
  // The pause is 300 ms after the edit at 1000, so 1299 is too early and 1300 acts: 500 * 2 =
  // 1000.
  EXPECT_FALSE(follower.Tick(1299, &width, &height));
  EXPECT_EQ(width, 960);
  EXPECT_TRUE(follower.Tick(1300, &width, &height));
  EXPECT_EQ(width, 1000);
  EXPECT_FALSE(follower.Tick(1400, &width, &height));  // already in ratio
  width = 1;
  // False marks the width as the edited side, so the height follows; 1 / 2 in whole numbers would
  // be 0.
  follower.Typed(false, 2000);
  ASSERT_TRUE(follower.Tick(2300, &width, &height));
  EXPECT_EQ(width, 1);
  EXPECT_EQ(height, 1);  // never below the ratio's own term
}

TEST(CustomFrameRate, KeptInItsRange) {
  EXPECT_EQ(ClampCustomFrameRate(0.5), 1.0);
  EXPECT_EQ(ClampCustomFrameRate(200), 144.0);
  EXPECT_EQ(ClampCustomFrameRate(144), 144.0);
  EXPECT_EQ(ClampCustomFrameRate(23.976), 23.976);
  // NaN compares false with both limits and needs its own answer, the minimum.
  EXPECT_EQ(ClampCustomFrameRate(std::nan("")), 1.0);
}

}  // namespace
