// LStillFrameSource repeats its picture at the frame rate until its length;
// a seek sets the next frame's index.
#include <gtest/gtest.h>

#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "frame/StillFrameSource.h"

namespace {

TEST(StillFrameSourceTest, FramesAtTheRateUntilTheLengthAndSeeks) {
  LImageBuffer picture;
  picture.Allocate(LImageFormat(kPixelBgra32, 4, 2));
  const uint8_t colour[4] = {1, 2, 3, 4};
  picture.FillColor(colour);
  LStillFrameSource still(picture, 30.0, 120);
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::vector<int64_t> times;
  while (still.ReadFrame(sink, frame, 0)) times.push_back(frame.time);
  // Times are the index times 1000 / 30, rounded: 33.3 gives 33 and 66.7 gives 67. Index 4 would
  // fall at 133, beyond the length of 120, so the fifth read fails.
  EXPECT_EQ(times, (std::vector<int64_t>{0, 33, 67, 100}));
  EXPECT_EQ(frame.buffer.GetBits()[2], 3);
  // A seek beyond the 120 ms length still reports success.
  ASSERT_TRUE(still.Seek(1000));
  LStillFrameSource longer(picture, 30.0, 5000);
  ASSERT_TRUE(longer.Seek(1000));
  ASSERT_TRUE(longer.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 1000);  // index 30

  LImageBuffer none;
  // A source without a picture must refuse to read, even with a rate of zero.
  LStillFrameSource empty(none, 0.0, 1000);
  EXPECT_TRUE(empty.IsNull());
  EXPECT_FALSE(empty.ReadFrame(sink, frame, 0));
}

}  // namespace
