// The frame mailbox and its callback sink, and the display aspect and
// rotation nodes that present clip video.
#include <gtest/gtest.h>

#include <cstring>

#include "base/threads/SilentProgressSink.h"
#include "frame/DisplayAspectNode.h"
#include "frame/FrameMailbox.h"
#include "frame/PixelFormat.h"

namespace {

// One BGRA picture, 3 x 2, each pixel's blue byte its index.
class PictureSource final : public LFrameSource {
 public:
  // The length is fixed at 40 ms because the source holds a single frame, which ReadFrame stamps
  // with time 0.
  PictureSource(int32_t format, int32_t w, int32_t h) {
    this->format.image.Set(format, w, h);
    length = 40;
  }
  // Delivers its picture once and then reports the end until Seek clears done_. The time passed to
  // Seek is ignored.
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (done_) return false;
    done_ = true;
    frame.buffer.Reset();
    frame.buffer.Allocate(format.image);
    uint8_t* bits = frame.buffer.GetBits();
    // Clears the other channels and the row padding, so a picture in another format than BGRA is
    // all zeros.
    std::memset(bits, 0, frame.buffer.GetDataSize());
    // A 3 x 2 picture gets the rows 0 1 2 and 3 4 5. The cast wraps indices above 255, so the
    // values are unique only in small pictures.
    if (format.image.format == kPixelBgra32)
      for (int y = 0; y < format.image.height; ++y)
        for (int x = 0; x < format.image.width; ++x)
          bits[y * frame.buffer.stride0 + 4 * x] = static_cast<uint8_t>(y * format.image.width + x);
    frame.time = 0;
    return true;
  }
  bool Seek(int64_t) override {
    done_ = false;
    return true;
  }

 private:
  bool done_ = false;
};

TEST(FrameMailbox, CallbackSinkShowsTheDisplayAspectWithSquarePixels) {
  LFrameMailbox box;
  LVideoFormat format;
  format.image.Set(kPixelI420, 720, 576);
  // Square pixels keep the height and stretch the width: 720 * 64 / 45 = 1024, and 1024 x 576 is
  // 16:9.
  format.image.SetPixelAspect({64, 45});  // 16:9 on 720 x 576
  format.frameRate = 25;
  LFrameSinkRef sink = CreateFrameCallbackSinkRef(&box, format);
  EXPECT_EQ(sink->format.image.width, 1024);
  EXPECT_EQ(sink->format.image.height, 576);
  EXPECT_EQ(sink->format.image.aspectNum, 1);
  EXPECT_EQ(sink->format.image.aspectDen, 1);
  EXPECT_EQ(sink->format.frameRate, 25);
  // A format that was never set has no picture size, and the sink made for it has width 0.
  LVideoFormat invalid;
  EXPECT_EQ(CreateFrameCallbackSinkRef(&box, invalid)->format.image.width, 0);
}

TEST(FrameMailbox, PackedFramesAreSwappedOthersCopiedAsBgra) {
  LFrameMailbox box;
  LImageBuffer first;
  first.Allocate(LImageFormat(kPixelBgra32, 4, 2));
  // Remembered before the call, because Deliver may exchange the store inside the caller's buffer.
  LImageStore* firstStore = first.store;
  box.Deliver(first);
  EXPECT_EQ(box.pending.store, firstStore);
  EXPECT_TRUE(box.newFrame.load());
  LImageBuffer second;
  second.Allocate(LImageFormat(kPixelBgra32, 4, 2));
  box.Deliver(second);
  EXPECT_EQ(second.store, firstStore);  // the previous pending buffer comes back

  LImageBuffer nv12;
  nv12.Allocate(LImageFormat(kPixelNv12, 4, 2));
  LImageStore* nv12Store = nv12.store;
  box.Deliver(nv12);
  // NV12 cannot be swapped in, so the pending buffer receives a BGRA picture of the same size.
  EXPECT_EQ(box.pending.format, kPixelBgra32);
  EXPECT_EQ(box.pending.width, 4);
  EXPECT_EQ(nv12.store, nv12Store);  // the caller keeps its frame

  box.enabled = false;
  // Cleared by hand, since the earlier deliveries set it. The ignored frame is 8 wide, so a
  // pending width of still 4 shows that nothing was taken.
  box.newFrame = false;
  LImageBuffer ignored;
  ignored.Allocate(LImageFormat(kPixelBgra32, 8, 8));
  box.Deliver(ignored);
  EXPECT_FALSE(box.newFrame.load());
  EXPECT_EQ(box.pending.width, 4);
}

TEST(FrameNodes, DisplayAspectNodeSetsThePixelAspect) {
  LFrameSourcePtr source(new PictureSource(kPixelBgra32, 720, 576));
  LFrameSourcePtr node(new LDisplayAspectNode(source, 16, 9, 0));
  // 16:9 over 720 x 576 is (16 * 576) / (9 * 720) = 9216 / 6480, which reduces to 64 / 45.
  EXPECT_EQ(node->format.image.aspectNum, 64);
  EXPECT_EQ(node->format.image.aspectDen, 45);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.buffer.aspectNum, 64);
}

TEST(FrameNodes, RotationTurnsClockwise) {
  LSilentProgressSink sink;
  // Expected blue bytes of the top row. The source rows 0 1 2 and 3 4 5 turned by 90 degrees
  // become 3 0, 4 1 and 5 2, so the corners are 3 and 0 and the size is 2 x 3.
  struct Case {
    int32_t degrees;
    int32_t w, h;
    uint8_t topLeft, topRight;
  } cases[] = {{90, 2, 3, 3, 0}, {180, 3, 2, 5, 3}, {270, 2, 3, 2, 5}};
  for (const Case& c : cases) {
    LFrameSourcePtr source(new PictureSource(kPixelBgra32, 3, 2));
    LFrameSourcePtr node = WrapRotation(source, c.degrees);
    ASSERT_FALSE(node->IsNull());
    EXPECT_EQ(node->format.image.width, c.w);
    EXPECT_EQ(node->format.image.height, c.h);
    LVideoFrame frame;
    ASSERT_TRUE(node->ReadFrame(sink, frame, 0));
    ASSERT_EQ(frame.buffer.width, c.w);
    EXPECT_EQ(frame.buffer.GetBits()[0], c.topLeft) << c.degrees;
    EXPECT_EQ(frame.buffer.GetBits()[4 * (c.w - 1)], c.topRight) << c.degrees;
  }
  LFrameSourcePtr source(new PictureSource(kPixelBgra32, 3, 2));
  // An angle that is no quarter turn gives a null source, while 0 degrees hands back the same
  // source without a node around it.
  EXPECT_TRUE(WrapRotation(source, 45)->IsNull());
  EXPECT_EQ(WrapRotation(source, 0).get(), source.get());
}

}  // namespace
