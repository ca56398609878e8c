// The stereo pair node: two rendered views composed into one frame, a view
// that ends early standing in with the other's frame, NV12 views, and views
// that cannot be brought into CPU memory.
#include <gtest/gtest.h>

#include "base/threads/SilentProgressSink.h"
#include "frame/ImageGpu.h"
#include "frame/PixelFormat.h"
#include "render/StereoViewPairSource.h"
#include "RenderTestSources.h"

namespace {

LFrameSourcePtr Views(std::vector<int64_t> times, ScriptSpec spec = {}) {
  const int64_t end = times.empty() ? 0 : times.back() + 40;
  return LFrameSourcePtr(new ScriptedSource(std::move(times), end, spec));
}

TEST(StereoViewPairSource, ComposesTheFirstSourceAsTheLeftView) {
  struct Case {
    int32_t layout, width, height;
    int32_t secondX, secondY;  // where the second source's view lands
  };
  for (const Case& c : {Case{3, 8, 4, 6, 1}, Case{2, 8, 4, 1, 1}, Case{5, 4, 8, 1, 6}, Case{4, 4, 8, 1, 1}}) {
    SCOPED_TRACE(c.layout);
    // The first source's frame 2 (value 3) against the second's frame 1.
    LFrameSourcePtr first = Views({0, 40, 80}), second = Views({0, 40});
    LVideoFrame skip;
    LSilentProgressSink sink;
    ASSERT_TRUE(first->ReadFrame(sink, skip, 0));
    LFrameSourcePtr pair = CreateStereoViewPairSource(second, first, c.layout);
    ASSERT_FALSE(pair->IsNull());
    EXPECT_EQ(pair->format.image.width, c.width);
    EXPECT_EQ(pair->format.image.height, c.height);
    EXPECT_EQ(pair->length, 120);
    LVideoFrame frame;
    ASSERT_TRUE(pair->ReadFrame(sink, frame, 0));
    ASSERT_EQ(frame.buffer.width, c.width);
    ASSERT_EQ(frame.buffer.height, c.height);
    EXPECT_EQ(frame.time, 40);
    EXPECT_EQ(PixelAt(frame.buffer, c.secondX, c.secondY)[0], 1);
    EXPECT_EQ(PixelAt(frame.buffer, c.width - 1 - c.secondX, c.height - 1 - c.secondY)[0], 2);
  }
  EXPECT_TRUE(CreateStereoViewPairSource(Views({0}), Views({0}), 8)->IsNull());
}

TEST(StereoViewPairSource, ASecondSourceEndingEarlyRepeatsTheFirstSourcesFrame) {
  LFrameSourcePtr pair = CreateStereoViewPairSource(Views({0}), Views({0, 40}), 3);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(pair->ReadFrame(sink, frame, 0));
  ASSERT_TRUE(pair->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 40);
  EXPECT_EQ(PixelAt(frame.buffer, 1, 1)[0], 2);
  EXPECT_EQ(PixelAt(frame.buffer, 6, 1)[0], 2);
  EXPECT_FALSE(pair->ReadFrame(sink, frame, 0));  // both have ended
  EXPECT_FALSE(pair->IsNull());
  ASSERT_TRUE(pair->Seek(0));
  ASSERT_TRUE(pair->ReadFrame(sink, frame, 0));
  EXPECT_EQ(PixelAt(frame.buffer, 6, 1)[0], 1);
}

TEST(StereoViewPairSource, Nv12ViewsGiveAnNv12Pair) {
  ScriptSpec spec;
  spec.pixelFormat = kPixelNv12;
  spec.width = 8;
  LFrameSourcePtr pair = CreateStereoViewPairSource(Views({0}, spec), Views({0}, spec), 4);
  ASSERT_EQ(pair->format.image.format, kPixelNv12);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(pair->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.format, kPixelNv12);
  EXPECT_EQ(frame.buffer.width, 8);
  EXPECT_EQ(frame.buffer.height, 8);
  // The luma of both views survives the trip through I420.
  EXPECT_EQ(PixelAt(frame.buffer, 0, 0, 1)[0], 1);
  EXPECT_EQ(PixelAt(frame.buffer, 7, 7, 1)[0], 1);
}

// A view held as a texture while no GPU is usable cannot come to the CPU.
class TextureViews final : public LFrameSource {
 public:
  TextureViews() { format.image.Set(kPixelBgra32, 4, 4); }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    frame.buffer.Reset();
    frame.buffer.SetStore(new LImageTextureStore());
    static_cast<LImageFormat&>(frame.buffer) = format.image;
    return true;
  }
  bool Seek(int64_t) override { return true; }
};

TEST(StereoViewPairSource, BecomesNullWhenAViewCannotComeToTheCpu) {
  LFrameSourcePtr pair = CreateStereoViewPairSource(Views({0, 40}), LFrameSourcePtr(new TextureViews()), 3);
  LSilentProgressSink sink;
  LVideoFrame frame;
  frame.buffer.Allocate(LImageFormat(kPixelBgra32, 8, 4));
  EXPECT_FALSE(pair->ReadFrame(sink, frame, 0));
  EXPECT_FALSE(frame.IsValid());  // no partly composed frame
  EXPECT_TRUE(pair->IsNull());
  EXPECT_EQ(pair->GetNullKind(), kFrameNullUnusable);
  EXPECT_FALSE(pair->ReadFrame(sink, frame, 0));
}

}  // namespace
