// The Space title's crawl and the pattern background of blank clips.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "project/clips/TitleClips.h"
#include "text/PatternFrameSource.h"
#include "text/SpaceTitleSource.h"
#include "text/StockTileIcons.h"
#include "text/TitleResources.h"

namespace {

LVideoFormat Format(int32_t w, int32_t h, int32_t pixel = kPixelBgra32) {
  LVideoFormat f;
  f.image.Set(pixel, w, h);
  f.frameRate = 30.0;
  return f;
}

int64_t AlphaSum(LImageBuffer& image) {
  int64_t sum = 0;
  // Reads the fourth byte of each pixel, so the image has to be 32-bit BGRA. A sum of 0 means
  // fully transparent.
  for (int32_t y = 0; y < image.height; ++y)
    for (int32_t x = 0; x < image.width; ++x) sum += image.GetBits()[y * image.stride0 + x * 4 + 3];
  return sum;
}

std::unique_ptr<LSpaceTitleClip> Space(const char16_t* text) {
  auto clip = std::make_unique<LSpaceTitleClip>();
  clip->text.Assign(text);
  // 16 units are the 15 letters of the name and its terminating zero.
  std::char_traits<char16_t>::copy(clip->font.face, u"Liberation Sans", 16);
  clip->font.size = 12;
  clip->in = 0;
  clip->out = clip->length = 1000;
  // The animation is as long as the clip, so the crawl starts with the first frame and is finished
  // by the last.
  clip->animationDuration = 1000;
  return clip;
}

bool FrameAt(LFrameSource& source, int64_t time, LVideoFrame& frame) {
  LSilentProgressSink sink;
  return source.Seek(time) && source.ReadFrame(sink, frame, 0);
}

TEST(SpaceTitle, TheTextCrawlsThroughAndLeavesNothingAtEitherEnd) {
  auto clip = Space(u"A long time ago\nin a galaxy far away");
  LSpaceTitleSource source(*clip, Format(160, 90));
  LVideoFrame frame;
  ASSERT_TRUE(FrameAt(source, 0, frame));
  EXPECT_EQ(AlphaSum(frame.buffer), 0);  // still below the picture
  // At 30 frames a second the last frame of a 1000 ms clip, number 29, starts at 966.
  ASSERT_TRUE(FrameAt(source, 966, frame));
  EXPECT_EQ(AlphaSum(frame.buffer), 0);  // gone over its top
  int64_t seen = 0;
  for (int64_t t : {300, 500, 700}) {
    ASSERT_TRUE(FrameAt(source, t, frame));
    // Adds 1 for a time with ink. One hit in three is enough, as the exact moment the text is in
    // view depends on its layout.
    seen += AlphaSum(frame.buffer) > 0;
  }
  EXPECT_GE(seen, 1);
}

TEST(SpaceTitle, EmptyTextGivesNoFrame) {
  auto clip = Space(u"");
  LSpaceTitleSource source(*clip, Format(64, 48));
  LSilentProgressSink sink;
  LVideoFrame frame;
  // Repeated reads must keep failing; the first failure may not leave a state from which a later
  // call delivers a frame.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(source.ReadFrame(sink, frame, 0));
}

TEST(SpaceTitle, TheTiltFollowsTheHeightOnScreenKeptToItsRange) {
  // The expected angles fit -acos(0.8 h): 0 gives -90 degrees, 1 gives -36.87 and 0.8 gives
  // -50.21. Above h = 1.25 the argument would pass 1 and the result would be NaN, hence the limit
  // on the range.
  EXPECT_NEAR(LSpaceTitleSource::TiltOf(0), -M_PI / 2, 1e-12);
  EXPECT_NEAR(LSpaceTitleSource::TiltOf(1) * 180 / M_PI, -36.87, 0.01);
  EXPECT_NEAR(LSpaceTitleSource::TiltOf(0.8) * 180 / M_PI, -50.21, 0.01);
  // A damaged value would take acos of more than 1.
  float matrix[16];
  LSpaceTitleSource::PlaneMatrix(7.0, matrix);
  for (float v : matrix) EXPECT_TRUE(std::isfinite(v));
  auto clip = Space(u"Far");
  // The same value through the whole source: a frame must still be delivered.
  clip->heightOnScreen = 7.0;
  LSpaceTitleSource source(*clip, Format(64, 48));
  LVideoFrame frame;
  EXPECT_TRUE(FrameAt(source, 500, frame));
}

struct Resources {
  // Several tests create this in one process, so registering again has to succeed as well.
  Resources() { EXPECT_TRUE(RegisterTitleResources()); }
};

TEST(PatternFrameSource, TheTileIsRepeatedOverACanvasOfTheFramesShape) {
  Resources resources;
  int32_t w = 0, h = 0;
  // The shorter side of the canvas takes the scaled tile and the other follows the frame's shape:
  // 64 x 1920 / 1080 is 113.8, rounded to 114. Upright at scale 0.5 the width is 32 and the height
  // 56.9, rounded to 57.
  LPatternFrameSource::CanvasSize(64, 64, 1.0, 1920, 1080, &w, &h);
  EXPECT_EQ(w, 114);
  EXPECT_EQ(h, 64);
  LPatternFrameSource::CanvasSize(64, 64, 0.5, 1080, 1920, &w, &h);
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 57);

  LPatternFrameSource source(Format(320, 180), kFirstPatternTileResource + 1, 1.0, 1);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source.ReadFrame(sink, frame, 0));
  EXPECT_EQ(source.Canvas().width, 114);
  EXPECT_EQ(source.Canvas().height, 64);
  // The checks tile: the canvas repeats every 64 pixels.
  LImageBuffer& canvas = const_cast<LImageBuffer&>(source.Canvas());
  // x + 64 reaches 94 at most, inside the width of 114. The canvas is just one tile high, so only
  // the horizontal repeat can be compared.
  for (int32_t y : {3, 40})
    for (int32_t x : {5, 30})
      EXPECT_EQ(std::memcmp(canvas.GetBits() + y * canvas.stride0 + x * 4,
                            canvas.GetBits() + y * canvas.stride0 + (x + 64) * 4, 4),
                0);
  EXPECT_EQ(frame.buffer.width, 320);
  EXPECT_EQ(frame.time, 0);
  // A still: once per seek.
  EXPECT_FALSE(source.ReadFrame(sink, frame, 0));
  // A seek makes the still available again, whatever the time.
  ASSERT_TRUE(source.Seek(4000));
  EXPECT_TRUE(source.ReadFrame(sink, frame, 0));
}

TEST(PatternFrameSource, OtherFormatsIndicesAndScalesAreSettled) {
  Resources resources;
  LPatternFrameSource yuv(Format(64, 48, kPixelI420), kFirstPatternTileResource, 1.0, 0);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(yuv.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.format, kPixelBgra32);
  // The first index past the last tile gives a null source, while 56 is still in range.
  EXPECT_TRUE(CreatePatternSource(Format(64, 48), kFirstPatternTileResource + kPatternTileCount, 1.0, true)->IsNull());
  EXPECT_FALSE(CreatePatternSource(Format(64, 48), kFirstPatternTileResource + 56, 1.0, true)->IsNull());
  // Scales are kept between 0.01 and 100, which also turns zero-crossing values such as -4 into a
  // small positive scale. Unbounded, the canvas size would grow with the factor.
  LPatternFrameSource huge(Format(64, 48), kFirstPatternTileResource, 1.0e12, 1);
  EXPECT_EQ(huge.tileScale, 100.0);
  LPatternFrameSource tiny(Format(64, 48), kFirstPatternTileResource, -4, 1);
  EXPECT_EQ(tiny.tileScale, 0.01);
  // A tile that is not there: opaque magenta and no frame.
  LPatternFrameSource missing(Format(8, 8), 4000, 1.0, 1);
  EXPECT_FALSE(missing.ReadFrame(sink, frame, 0));
  const uint8_t* p = frame.buffer.GetBits();
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[1], 0);
  EXPECT_EQ(p[2], 255);
  EXPECT_EQ(p[3], 255);
}

TEST(StockTileIcons, DecodedOnceAndThenShared) {
  Resources resources;
  LImageBuffer* icon = GetStockTilePlayIcon();
  ASSERT_TRUE(icon->IsValid());
  EXPECT_EQ(icon->width, 30);
  EXPECT_EQ(icon->height, 30);
  const uint8_t* pixels = icon->GetBits();
  EXPECT_EQ(GetStockTilePlayIcon(), icon);
  // The same pixel address shows that the second call did not decode into the buffer anew, so
  // pointers taken earlier stay usable.
  EXPECT_EQ(GetStockTilePlayIcon()->GetBits(), pixels);
  LImageBuffer* overlay = GetStockTilePlayOverlay();
  ASSERT_TRUE(overlay->IsValid());
  EXPECT_EQ(overlay->width, 64);
  // The centre of the triangle is white and opaque, a corner transparent.
  const uint8_t* centre = overlay->GetBits() + 32 * overlay->stride0 + 30 * 4;
  EXPECT_EQ(centre[3], 255);
  EXPECT_EQ(centre[0], 255);
  EXPECT_EQ(overlay->GetBits()[3], 0);
}

}  // namespace
