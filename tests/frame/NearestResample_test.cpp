// Point sampling of a source rectangle.
#include <gtest/gtest.h>

#include <cmath>

#include "ConversionTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/NearestResample.h"

using namespace conversion_test;

namespace {

// Samples a source rectangle into a single output row and reports which source column each output
// pixel came from. Every source column is filled with its own index, so the first byte of an
// output pixel names its column. The result code of the resampling is handed back through the
// pointer: 0 when done, 2 when refused. The tests compare the columns, or only the code when the
// input is refused.
std::vector<uint8_t> RowOfColumns(int32_t format, int width, const LSourceRect& rect, int outWidth, int* result) {
  LImageBuffer source, destination;
  Allocate(source, format, width, 2);
  int bpp = BytesPerPixel(format);
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < 2; ++y) std::memset(Pixel(source, x, y), x, bpp);
  Allocate(destination, format, outWidth, 1);
  LSilentProgressSink never;
  *result = ResampleRectNearest(destination, source, rect, never);
  std::vector<uint8_t> columns;
  for (int x = 0; x < outWidth; ++x) columns.push_back(Pixel(destination, x, 0)[0]);
  return columns;
}

}  // namespace

// Shrinking 4 columns to 2 puts the centres at 1.0 and 3.0. In the RGB565 case columns 4 to 10 are
// cut to 4 to 6, and four outputs over two columns have centres 4.25, 4.75, 5.25 and 5.75, hence
// 4, 4, 5, 5.
TEST(NearestResample, ColumnsUnderEachCentre) {
  struct Case {
    int32_t format;
    int width;
    LSourceRect rect;
    int outWidth;
    std::vector<uint8_t> columns;
  } cases[] = {
      {kPixelBgra32, 4, {0, 0, 4, 2}, 2, {1, 3}},            // shrinking 4 to 2
      {kPixelBgr24, 5, {0, 0, 5, 2}, 5, {0, 1, 2, 3, 4}},    // same size: a copy
      {kPixelRgb565, 6, {4, 0, 10, 2}, 4, {4, 4, 5, 5}},      // past the right edge: cut to 2 columns
      {kPixelBgra32, 6, {-2, 0, 4, 2}, 4, {0, 0, 0, 1}},      // left of the image: clamped to column 0
  };
  for (const Case& c : cases) {
    // Starting at -1, which is no result the tests expect, shows whether the call has set it.
    int result = -1;
    EXPECT_EQ(RowOfColumns(c.format, c.width, c.rect, c.outWidth, &result), c.columns);
    EXPECT_EQ(result, 0);
  }
}

TEST(NearestResample, RefusedInputs) {
  int result = -1;
  // A rectangle edge that is not a number must be refused before it is turned into a column index.
  RowOfColumns(kPixelBgra32, 4, {0, 0, NAN, 2}, 2, &result);
  EXPECT_EQ(result, 2);
  RowOfColumns(kPixelBgra32, 4, {5, 0, 2, 2}, 2, &result);  // no source column covered
  EXPECT_EQ(result, 2);
  LImageBuffer yuv, out;
  Allocate(yuv, kPixelI420, 4, 4);
  Allocate(out, kPixelI420, 2, 2);
  LSilentProgressSink never;
  EXPECT_EQ(ResampleRectNearest(out, yuv, {0, 0, 4, 4}, never), 2);
}
