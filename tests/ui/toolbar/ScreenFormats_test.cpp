// Screen formats per monitor, monitor scales, the image view's centred
// picture and answering integer requests.
#include "ui/window/ScreenFormats.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/ImageBuffer.h"
#include "frame/ImageFormat.h"
#include "platform/OffscreenDisplay.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"
#include "ui/draw/DrawImageCentred.h"
#include "ui/element/AnswerIntRequest.h"
#include "ui/element/ElementRecords.h"

namespace {

// Two made-up monitors, the second to the left of the primary one and 100 pixels lower. Together
// they span -1280 to 1920 and 0 to 1124, which is 3200 by 1124, so negative coordinates are
// covered too.
class ScreenFormats : public ::testing::Test {
 protected:
  void SetUp() override {
    LMonitorInfo monitors[2];
    monitors[0].monitor = monitors[0].work = {0, 0, 1920, 1080};
    monitors[0].primary = true;
    monitors[1].monitor = monitors[1].work = {-1280, 100, 0, 1124};
    PlatformSetOffscreenMonitors(monitors, 2);
  }
  // The monitors belong to the whole program, so the made-up ones are removed again for later
  // tests.
  void TearDown() override { PlatformSetOffscreenMonitors(nullptr, 0); }
};

TEST_F(ScreenFormats, TheFormatTakesTheSizeOfTheScreenOrTheMonitor) {
  struct Case {
    // Index 0 is all monitors together, and single monitors count from 1. An index outside the
    // range still succeeds, but with a size of 0 by 0, so callers must look at the size and not
    // only at the result.
    int32_t index, width, height;
  } cases[] = {{0, 3200, 1124}, {1, 1920, 1080}, {2, 1280, 1024}, {3, 0, 0}, {-1, 0, 0}};
  for (const Case& c : cases) {
    LImageFormat format;
    EXPECT_TRUE(MakeScreenImageFormat(&format, c.index)) << c.index;
    EXPECT_EQ(format.format, kPixelBgra32) << "the display draws 32 bits a pixel";
    EXPECT_EQ(format.width, c.width) << c.index;
    EXPECT_EQ(format.height, c.height) << c.index;
    EXPECT_EQ(format.rowBytes0 % 4, 0u);
  }
  EXPECT_FALSE(MakeScreenImageFormat(nullptr, 0));
}

TEST_F(ScreenFormats, MonitorScalesAreOneAndAnUnknownMonitorLeavesTheOutputs) {
  // The 7s are marks: they show whether the outputs were written, since a failed call must leave
  // them alone.
  double x = 7, y = 7;
  EXPECT_TRUE(GetMonitorScale(2, &x, &y));
  EXPECT_EQ(x, 1.0);
  EXPECT_EQ(y, 1.0);
  x = y = 7;
  EXPECT_FALSE(GetMonitorScale(9, &x, &y));
  EXPECT_EQ(x, 7.0);
  EXPECT_EQ(y, 7.0);
}

TEST(ImageCentred, AnImageFittingIsCentredUnscaledAndOneTooLargeLeavesTheFieldGrey) {
  LImageBuffer red;
  ASSERT_TRUE(red.Create(5, 3, kPixelBgra32));
  // The bytes stand in memory as blue, green, red, alpha, so this is opaque red and reads as
  // 0xFF0000 once the alpha is masked off.
  const uint8_t opaqueRed[4] = {0, 0, 255, 255};
  red.FillColor(opaqueRed);
  struct Case {
    int32_t width, height;
    bool drawn;
    int32_t left, top;  // where the image lands: x = w/2 - 5/2, y = h/2 - 3/2
  } cases[] = {{20, 10, true, 8, 4}, {5, 3, true, 0, 0}, {3, 10, false, 0, 0}, {20, 1, false, 0, 0}};
  for (const Case& c : cases) {
    // White is neither the image's red nor the field's grey, so a pixel that was not painted fails
    // the check.
    std::vector<uint32_t> pixels(static_cast<size_t>(c.width) * c.height, 0xFFFFFFFFu);
    PlatformDc dc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), c.width, c.height,
                                               int64_t{c.width} * 4);
    {
      // The context lives in its own block so that it is gone before the device it draws on is
      // deleted.
      LDrawContext context;
      context.Attach(dc, {0, 0, c.width, c.height});
      context.EnableGdiplus();
      DrawImageCentred(context, c.width, c.height, red);
      context.ReleaseGdiplus();
    }
    PlatformDeleteDc(dc);
    auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * c.width + x] & 0xFFFFFF; };
    int32_t redPixels = 0;
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        if (at(x, y) == 0xFF0000) ++redPixels;
        else EXPECT_EQ(at(x, y), 0x4B4B4Bu) << c.width << "x" << c.height << " at " << x << "," << y;
      }
    // All 5 * 3 = 15 pixels must be there and no more. With both corners checked below, this fixes
    // the size and the place, so the image is neither scaled nor cut.
    EXPECT_EQ(redPixels, c.drawn ? 15 : 0) << c.width << "x" << c.height;
    if (c.drawn) {
      EXPECT_EQ(at(c.left, c.top), 0xFF0000u);
      EXPECT_EQ(at(c.left + 4, c.top + 2), 0xFF0000u);
    }
  }
}

TEST(IntRequests, OnlyAFourByteGetOfTheBlockKindIsAnswered) {
  struct Case {
    uint32_t code;
    uint64_t size;
    int32_t status;
    int32_t answer;
  } cases[] = {
      {0x10000AA5, 4, 2, 42},  // answered; the status stays "sent"
      {0x10000AA5, 8, 4, -1},
      {0x12000AA5, 4, 3, -1},  // a set request
      {0x08000AA5, 4, 3, -1},  // text kind
  };
  for (const Case& c : cases) {
    int32_t answer = -1;
    // The request carries the address of answer as a plain number, and its status starts at 2, the
    // value an answered request keeps.
    LElementRequest request{c.code, reinterpret_cast<uint64_t>(&answer), c.size, 2};
    EXPECT_EQ(AnswerIntRequest(request, 42), c.status) << std::hex << c.code;
    EXPECT_EQ(answer, c.answer) << std::hex << c.code;
  }
}

}  // namespace
