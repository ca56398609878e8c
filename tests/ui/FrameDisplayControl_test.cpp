// The frame display control: the fitted picture rectangle, the hand-over
// from a producer thread (only the newest pending frame is shown), the
// scaled copy kept until something changes, the GPU path falling back, and
// the letterboxed picture painted offscreen.
#include "ui/preview/FrameDisplayControl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "ui/draw/DrawContext.h"
#include "ui/preview/FrameFit.h"
#include "ui/preview/FramePresenter.h"

namespace {

TEST(FitFrameRect, Cases) {
  // The first row, worked out: 400 * 1080 / 1920 = 225 high, leaving 175, so top is 87 and bottom
  // 312. In the second the height decides: 500 * 640 / 480 is cut to 666, leaving 334, so left is
  // 167 and right 833.
  struct Case {
    int32_t cw, ch, fw, fh;
    LRect want;
  };
  const Case cases[] = {
      {400, 400, 1920, 1080, {0, 87, 400, 312}},
      {1000, 500, 640, 480, {167, 0, 833, 500}},
      {640, 480, 640, 480, {0, 0, 640, 480}},
      {1280, 720, 1920, 1080, {0, 0, 1280, 720}},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that an edge FitFrameRect failed to set would show up.
    LRect r{-1, -1, -1, -1};
    FitFrameRect(&r, c.cw, c.ch, c.fw, c.fh);
    EXPECT_EQ(r.left, c.want.left) << c.cw << "x" << c.ch;
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
  }
  LRect untouched{1, 2, 3, 4};
  FitFrameRect(&untouched, 0, 100, 10, 10);
  EXPECT_EQ(untouched.left, 1) << "a zero size leaves the rectangle";
}

void SolidFrame(LImageBuffer& b, int32_t w, int32_t h, uint8_t value) {
  b.Allocate(LImageFormat(kPixelBgra32, w, h));
  std::memset(b.GetBits(), value, b.GetDataSize());
  // The memset also filled the alpha bytes, so every fourth byte is put back to 255 to keep the
  // picture opaque.
  for (int64_t i = 3; i < int64_t(b.GetDataSize()); i += 4) b.GetBits()[i] = 255;
}

// Sets the attached state and size directly, so frames can be delivered and painted without
// creating a window.
class LAttachedDisplay : public LFrameDisplayControl {
 public:
  LAttachedDisplay(int32_t w, int32_t h) {
    attached_ = true;
    width = w;
    height = h;
  }
};

TEST(FrameDisplayControl, TwoFramesBeforeAPaintShowTheSecond) {
  LAttachedDisplay display(64, 64);
  std::thread producer([&] {
    LImageBuffer first, second;
    SolidFrame(first, 32, 16, 10);
    SolidFrame(second, 16, 16, 200);
    display.DeliverFrame(first);
    display.DeliverFrame(second);
  });
  // Joining before the first take makes sure both frames have been delivered. Their widths, 32 and
  // 16, tell which one is shown.
  producer.join();
  ASSERT_TRUE(display.TakePendingFrame());
  EXPECT_EQ(display.ShownFrame().width, 16);
  EXPECT_NE(ImagePlane(display.ShownFrame(), 0), nullptr);
  EXPECT_FALSE(display.TakePendingFrame()) << "the older frame is gone";
}

TEST(FrameDisplayControl, ProducerAndPainterRunTogether) {
  LAttachedDisplay display(80, 40);
  LImageBuffer surface;
  surface.Allocate(LImageFormat(kPixelBgra32, 80, 40));
  constexpr int kFrames = 200;
  std::thread producer([&] {
    // The width changes between 40, 41 and 42, so a pending frame is often replaced by one of
    // another size. Each frame ends with its turn of the loop, so the display cannot depend on the
    // producer's buffer.
    for (int i = 0; i < kFrames; ++i) {
      LImageBuffer frame;
      SolidFrame(frame, 40 + i % 3, 20, uint8_t(i));
      display.DeliverFrame(frame);
    }
  });
  // How many frames this loop sees depends on timing: it stops at 50 or as soon as nothing is
  // pending, possibly at once. Nothing is therefore checked about the count.
  int shown = 0;
  while (shown < 50 && display.TakePendingFrame()) ++shown;
  producer.join();
  // Taken again after the join because the last frame may have arrived after the loop stopped. The
  // result is ignored, since the loop may already have taken that frame.
  display.TakePendingFrame();
  EXPECT_EQ(ImagePlane(display.ShownFrame(), 0)[0], uint8_t(kFrames - 1)) << "the newest frame ends shown";
  display.ClearFrames();
  EXPECT_FALSE(display.ShownFrame().IsValid());
  EXPECT_FALSE(display.TakePendingFrame());
}

// Begins a presentation but refuses each frame, which forces the display onto its CPU path. The
// counters show whether each begin is matched by an end.
class LRefusingPresenter : public LFramePresenter {
 public:
  void SetWindow(PlatformWindow) override {}
  bool BeginPresentation() override { return ++begun, true; }
  bool PresentFrame(const LImageBuffer&, const LRect&) override { return false; }
  void EndPresentation() override { ++ended; }
  int begun = 0, ended = 0;
};

TEST(FrameDisplayControl, LetterboxedPaintAndRescaleOnlyOnChange) {
  LAttachedDisplay display(400, 400);
  auto presenter = std::make_unique<LRefusingPresenter>();
  // The pointer is kept before ownership moves to the display, and stays usable because the
  // display outlives the checks.
  LRefusingPresenter* seen = presenter.get();
  display.SetPresenter(std::move(presenter));
  LImageBuffer frame;
  SolidFrame(frame, 1920, 1080, 180);
  display.DeliverFrame(frame);

  LImageBuffer surface;
  SolidFrame(surface, 400, 400, 77);
  {
    // The context lives in its own block so that it is gone before the surface's bytes are read.
    // The surface starts at 77, so a 0 later means a bar was really painted.
    LImageDrawContext context(surface);
    if (!context.Bound()) GTEST_SKIP() << "no drawing binding";
    display.Paint(context);
    display.Paint(context);
  }
  EXPECT_EQ(seen->begun, 2);
  EXPECT_EQ(seen->ended, 2);
  EXPECT_EQ(display.CpuPaints(), 2u) << "a refused presentation falls back";
  EXPECT_EQ(display.Rescales(), 1u) << "the scaled copy is kept between paints";
  const LRect r = display.DisplayRect();
  EXPECT_EQ(r.top, 87);
  EXPECT_EQ(r.bottom, 312);
  auto pixel = [&](int x, int y) { return surface.GetBits() + surface.stride0 * y + 4 * x; };
  // The picture covers rows 87 to 311: 86 is the last row of the upper bar, and 312, the exclusive
  // bottom, is the first of the lower one. Index 1 is the green byte.
  EXPECT_EQ(pixel(200, 86)[1], 0) << "black bar above";
  EXPECT_EQ(pixel(200, 312)[1], 0) << "black bar below";
  EXPECT_EQ(pixel(200, 200)[1], 180) << "the picture";
  EXPECT_EQ(pixel(0, 87)[1], 180);
}

TEST(FrameDisplayControl, NoFramePaintsBlack) {
  LAttachedDisplay display(30, 20);
  LImageBuffer surface;
  SolidFrame(surface, 30, 20, 99);
  {
    LImageDrawContext context(surface);
    if (!context.Bound()) GTEST_SKIP() << "no drawing binding";
    display.Paint(context);
  }
  EXPECT_EQ(surface.GetBits()[0], 0);
  // With no frame there is nothing to fit, and the display rectangle reaches the control's full
  // width of 30.
  EXPECT_EQ(display.DisplayRect().right, 30);
}

}  // namespace
