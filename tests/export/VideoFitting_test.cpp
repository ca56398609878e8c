// Fitting video to an output: letterboxing without distortion, the one-pixel
// snap, untouched matching sources, empty targets, unknown aspects and the
// sink-side rate bounds.
#include <gtest/gtest.h>

#include "FrontDoubles.h"
#include "base/threads/SilentProgressSink.h"
#include "export/front/VideoFitting.h"

namespace {

// Checks that sources and sinks are wrapped so that frames arrive in a wanted size and pixel
// format. Target describes that format, a fitting call returns the node to use, and a test then
// moves a single frame through it and looks at bytes in the result. Where no conversion is due, or
// none is possible, the tests look at the returned pointer itself: the same source or a null node.
LVideoFormat Target(int32_t format, int32_t w, int32_t h) {
  LVideoFormat f;
  f.image.Set(format, w, h);
  f.frameRate = 25.0;
  return f;
}

// The side that fills first sets the scale. For 1920x1080 in 720x576 that is the width: 1080 * 720
// / 1920 = 405. For 500x401 in 1000x800 it is the height, as double size would be 802 rows: 500 *
// 800 / 401 = 997.5, expected as 998, which is two off 1000 and so does not snap.
TEST(VideoFitting, FittedSizesKeepTheShapeAndSnapOnePixelSlips) {
  struct Case {
    int32_t w, h, tw, th, fw, fh;
  } cases[] = {
      {1920, 1080, 720, 576, 720, 405},  // letterbox
      {720, 576, 1920, 1080, 1350, 1080},  // pillarbox
      {1024, 575, 1024, 576, 1024, 576},  // 575 is one off: snaps to 576
      {1000, 799, 1000, 800, 1000, 800},
      {500, 401, 1000, 800, 998, 800},
      {1920, 1080, 0, 576, 0, 0},
  };
  for (const Case& c : cases) {
    // Start at -1 so that the 0x0 expected for an empty target must really be written by the call.
    int32_t w = -1, h = -1;
    FitSizeInside(c.w, c.h, c.tw, c.th, &w, &h);
    EXPECT_EQ(w, c.fw) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.fh) << c.w << "x" << c.h;
  }
}

TEST(VideoFitting, AWideSourceIsLetterboxedCentredInTheTarget) {
  LFrameSourcePtr source(new LTestFrameSource(1920, 1080, 25.0, 2, 80));
  LFrameSourcePtr fitted = FitVideoSourceToFormat(source, Target(kPixelI420, 720, 576), false, false);
  ASSERT_FALSE(fitted->IsNull());
  EXPECT_EQ(fitted->format.image.format, kPixelI420);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(fitted->ReadFrame(sink, frame, kWaitInfinite));
  ASSERT_EQ(frame.buffer.width, 720);
  ASSERT_EQ(frame.buffer.height, 576);
  ASSERT_EQ(frame.buffer.format, kPixelI420);
  const uint8_t* y = frame.buffer.GetBits();
  uint64_t stride = frame.buffer.stride0;
  // 405 picture rows from row 84 (even offset); black bars above and below.
  EXPECT_EQ(y[10 * stride + 360], 16);
  // The picture ends before row 84 + 405 = 489, so row 570 lies in the lower bar. Black is 16 in
  // limited range luma, not 0.
  EXPECT_EQ(y[570 * stride + 360], 16);
  EXPECT_GT(y[288 * stride + 360], 40);
}

TEST(VideoFitting, AMatchingSourcePassesUntouched) {
  // The bare pointer is kept only to compare identities; source owns the object.
  LTestFrameSource* raw = new LTestFrameSource(720, 576, 25.0, 2, 80, kPixelI420);
  LFrameSourcePtr source(raw);
  LFrameSourcePtr fitted = FitVideoSourceToFormat(source, Target(kPixelI420, 720, 576), false, false);
  EXPECT_EQ(fitted.get(), raw);
  LFrameSourcePtr converted = FitVideoSourceToFormat(source, Target(kPixelBgra32, 720, 576), false, false);
  // The size already fits, but another pixel format alone is enough to need a converting node.
  EXPECT_NE(converted.get(), raw);
  EXPECT_EQ(converted->format.image.format, kPixelBgra32);
  EXPECT_EQ(converted->format.image.width, 720);
}

TEST(VideoFitting, AnUnknownAspectGivesTheNullSourceAndSinkRatesAreBounded) {
  // A height of 0 leaves width / height without a value, so no output size can be worked out.
  LTestFrameSource* raw = new LTestFrameSource(720, 0, 25.0, 2, 80);
  LFrameSourcePtr source(raw);
  LExportSettings settings;
  EXPECT_TRUE(ApplyResizeSettings(source, settings)->IsNull());
  EXPECT_DOUBLE_EQ(SinkFrameRate(2000000.0), 1000000.0);
  // A rate of 0 means no known rate and gives 30, while a rate above the bound is cut to 1000000.
  EXPECT_DOUBLE_EQ(SinkFrameRate(0.0), 30.0);
  EXPECT_DOUBLE_EQ(SinkFrameRate(25.0), 25.0);
}

TEST(VideoFitting, ASinkFittedToAFrameFormatConvertsOnTheWayIn) {
  LEventLog log;
  LLogFrameSink* writer = new LLogFrameSink(&log, 64, 32, kPixelBgr24);
  LFrameSinkRef writerRef(writer);
  LVideoFormat frames = Target(kPixelBgra32, 128, 64);
  LFrameSinkRef fitted = FitFrameSinkToFormat(frames, writerRef);
  LFrameSourcePtr source(new LTestFrameSource(128, 64, 25.0, 1, 40));
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source->ReadFrame(sink, frame, 0));
  EXPECT_TRUE(fitted->PutFrame(frame));
  // One entry shows that a single frame arrived, already turned from BGRA into the writer's own
  // BGR24.
  EXPECT_EQ(writer->formats, (std::vector<int32_t>{kPixelBgr24}));
  EXPECT_TRUE(FitFrameSinkToFormat(frames, LFrameSinkRef::CreateNull(7))->IsNull());
}

}  // namespace

namespace {

// Frames of a colour with alpha 0.
class LClearFrameSource final : public LTestFrameSource {
 public:
  LClearFrameSource() : LTestFrameSource(64, 32, 25.0, 1, 40) {}
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    // The base class must run first, as it supplies the buffer that is then painted over.
    if (!LTestFrameSource::ReadFrame(sink, frame, waitMs)) return false;
    const uint8_t clear[4] = {50, 80, 160, 0};
    frame.buffer.FillColor(clear);
    return true;
  }
};

TEST(VideoFitting, TransparencyBecomesBlackOnlyForWritersWithoutAlpha) {
  LSilentProgressSink sink;
  LVideoFrame frame;
  LFrameSourcePtr opaque = FitVideoSourceToFormat(LFrameSourcePtr(new LClearFrameSource), Target(kPixelBgr24, 64, 32),
                                                  false, false);
  ASSERT_TRUE(opaque->ReadFrame(sink, frame, 0xFFFFFFFF));
  ASSERT_EQ(frame.buffer.format, kPixelBgr24);
  // With alpha 0 nothing of the colour is left over black, so blue 50 and red 160 both become 0.
  EXPECT_EQ(frame.buffer.GetBits()[0], 0);
  EXPECT_EQ(frame.buffer.GetBits()[2], 0);
  LFrameSourcePtr keeping = FitVideoSourceToFormat(LFrameSourcePtr(new LClearFrameSource),
                                                   Target(kPixelBgra32, 64, 32), false, false);
  ASSERT_TRUE(keeping->ReadFrame(sink, frame, 0xFFFFFFFF));
  EXPECT_EQ(frame.buffer.GetBits()[0], 50);
  EXPECT_EQ(frame.buffer.GetBits()[3], 0);
}

}  // namespace
