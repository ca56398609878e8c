// The capture preview's video window: pictures fitted with their aspect
// between background bands, even surfaces for I420, surfaces made again
// after a display-mode change, and windows over two screens.
#include "ui/preview/VideoWindow.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/PixelFormat.h"
#include "frame/VideoFormat.h"
#include "platform/MessageQueue.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/window/WindowBase.h"

namespace {

// The dialog item the video window takes over; the tests look the item up again by this id.
constexpr int32_t kVideoId = 3100;

// Empties the message queue without waiting for more. Notifications posted to the host arrive only
// once this runs, so tests pump before they look at the recorded events.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

class LHost : public LWindow {
 public:
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // Takes the range 0x8000 + 200 up to, but not including, 0x8000 + 1200 and stores the code
    // without its base: message 0x8000 + 714 is recorded as 514. Other messages go on to LWindow.
    if (message >= 0x8000 + 200 && message < 0x8000 + 1200) {
      events.push_back(static_cast<int32_t>(message - 0x8000 - 200));
      params.push_back(static_cast<int64_t>(wparam));
      return 1;
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }
  std::vector<int32_t> events;
  std::vector<int64_t> params;
};

class VideoWindow : public ::testing::Test {
 protected:
  // Builds the dialog at the given x, makes its video item the video window and keeps the sink
  // that takes the frames. Monitors must be set before this call, since the per-screen records
  // exist as soon as it returns.
  void Open(int32_t x, int32_t format, int32_t w, int32_t h) {
    dialog_test::EnsureTestControls();
    RegisterLpcWindowClass();
    const LDialogTableItem items[] = {{kLpcClassName, kVideoId, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 50, 50}};
    const LDialogTable table{9312, WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 300, u"Capture", 0, items, 1};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    dialog_ = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                reinterpret_cast<int64_t>(&host_));
    ASSERT_NE(dialog_, 0u);
    // Dialog and item are resized to fixed pixel sizes, because the expected numbers below count
    // on a 400 x 400 video item.
    PlatformSetWindowPos(dialog_, 0, x, 0, 420, 420, SWP_NOZORDER);
    PlatformSetWindowPos(PlatformGetDlgItem(dialog_, kVideoId), 0, 0, 0, 400, 400, SWP_NOZORDER);
    int32_t codes[16];
    // Entry i carries code 500 + i, so the 511, 514 and 515 looked for below are entries 11, 14
    // and 15.
    for (int i = 0; i < 16; ++i) codes[i] = 500 + i;
    LVideoFormat source;
    source.image.Set(format, w, h);
    // The background bytes 0x10, 0x20, 0x30 come back from Shown as 0xFF102030 wherever a band is
    // visible.
    sink_ = CreateVideoWindow(&host_, kVideoId, source, 0x10, 0x20, 0x30, codes, &window_);
    ASSERT_NE(window_, nullptr);
    Pump();
    // Drops what opening the window has posted, so a test starts with an empty event list.
    host_.events.clear();
  }
  void TearDown() override {
    if (dialog_) PlatformDestroyWindow(dialog_);
    Pump();
    // A two-screen layout set by one test must not reach the next one.
    PlatformSetOffscreenMonitors(nullptr, 0);
  }
  // Gives the colour at a client point of the video window as 0xAARRGGBB, read from a capture of
  // the whole dialog. A failed capture gives 0, which matches none of the expected colours.
  uint32_t Shown(int32_t x, int32_t y) {
    int32_t w = 0, h = 0;
    PlatformWindowSurfaceSize(dialog_, &w, &h);
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    if (!PlatformCaptureWindow(dialog_, pixels.data(), w, h)) return 0;
    LPoint at{x, y};
    PlatformClientToScreen(window_->hwnd, &at);
    LRect frame;
    PlatformGetWindowRect(dialog_, &frame);
    // The capture starts at the dialog's corner while the point is in screen coordinates, so the
    // corner is subtracted. With the dialog at x 1720, client x 50 is screen x 1770 and capture
    // column 50.
    const uint8_t* p = &pixels[4 * (size_t(at.y - frame.top) * w + (at.x - frame.left))];
    return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
  }
  // Makes a white frame in the wanted format by converting a white BGRA picture, so one helper
  // serves both BGRA and I420.
  static void Fill(LVideoFrame& frame, int32_t format, int32_t w, int32_t h) {
    LImageBuffer white;
    white.Allocate(LImageFormat(kPixelBgra32, w, h));
    const uint8_t colour[4] = {255, 255, 255, 255};
    white.FillColor(colour);
    ASSERT_TRUE(frame.buffer.Create(w, h, format));
    ASSERT_TRUE(frame.buffer.ConvertFrom(white));
  }
  LHost host_;
  PlatformWindow dialog_ = 0;
  LVideoWindow* window_ = nullptr;
  LFrameSinkRef sink_;
};

TEST_F(VideoWindow, AWideFrameIsFittedBetweenBandsOfTheBackground) {
  Open(0, kPixelBgra32, 1920, 1080);
  EXPECT_EQ(sink_->format.image.width, 1920);
  LVideoFrame frame;
  Fill(frame, kPixelBgra32, 1920, 1080);
  frame.time = 40;
  ASSERT_TRUE(sink_->PutFrame(frame));
  // The width limits the fit: 1920 shrinks to 400, and 1080 x 400 / 1920 gives 225.
  EXPECT_EQ(window_->pictureWidth, 400);
  EXPECT_EQ(window_->pictureHeight, 225);
  EXPECT_EQ(window_->lastFrameTime, 40);
  Pump();
  // Events of the frame itself are dropped here, so the count of 514 below covers this one
  // PaintNow.
  host_.events.clear();
  window_->PaintNow();
  const LRect picture = window_->PictureRect();
  // The 175 spare rows are halved to 87.5 and cut to 87; 87 + 225 = 312, which leaves the lower
  // band one row taller.
  EXPECT_EQ(picture.top, 87);
  EXPECT_EQ(picture.bottom, 312);
  EXPECT_EQ(Shown(200, 200), 0xFFFFFFFFu);
  // White at column 0 of the first picture row shows that there is no band at the left.
  EXPECT_EQ(Shown(0, picture.top), 0xFFFFFFFFu);
  EXPECT_EQ(Shown(200, 10), 0xFF102030u);
  EXPECT_EQ(Shown(200, 390), 0xFF102030u);
  Pump();
  EXPECT_EQ(std::count(host_.events.begin(), host_.events.end(), 514), 1);  // painted, once a paint
  host_.events.clear();
  ASSERT_TRUE(sink_->PutFrame(frame));
  Pump();
  EXPECT_NE(std::find(host_.events.begin(), host_.events.end(), 515), host_.events.end());  // uploaded
}

TEST_F(VideoWindow, AnOddI420SourceGetsAnEvenSurface) {
  Open(0, kPixelI420, 320, 241);
  EXPECT_EQ(sink_->format.image.format, kPixelI420);
  LVideoFrame frame;
  Fill(frame, kPixelI420, 320, 241);
  ASSERT_TRUE(sink_->PutFrame(frame));
  ASSERT_NE(window_->screens, nullptr);
  // I420 keeps one chroma row for two luma rows, so 241 rows are rounded up to 242 while the
  // format stays I420.
  EXPECT_EQ(window_->screens->surface.height, 242);
  EXPECT_EQ(window_->screens->surface.format, kPixelI420);
  window_->PaintNow();
  const uint32_t centre = Shown(200, 200);
  // White may lose a little on its way through I420 and back, so red need only reach 0xF0.
  EXPECT_GE(centre >> 16 & 0xFF, 0xF0u);
}

TEST_F(VideoWindow, ADisplayModeChangeMakesTheSurfacesAgainAtTheNextFrame) {
  Open(0, kPixelBgra32, 64, 48);
  LVideoFrame frame;
  Fill(frame, kPixelBgra32, 64, 48);
  ASSERT_TRUE(sink_->PutFrame(frame));
  // Copied before the change, because the records may be replaced when the surfaces are made
  // again.
  const uint64_t before = window_->screens->displayGeneration;
  NotifyVideoWindowsDisplayChanged();
  window_->PaintNow();  // the old surfaces are not painted: a frame is asked for
  Pump();
  EXPECT_NE(std::find(host_.events.begin(), host_.events.end(), 511), host_.events.end());
  ASSERT_TRUE(sink_->PutFrame(frame));
  EXPECT_GT(window_->screens->displayGeneration, before);
  EXPECT_TRUE(window_->screens->hasContent);
}

TEST_F(VideoWindow, AWindowOverTwoScreensPaintsBothAndPostsPaintedOnce) {
  const LMonitorInfo monitors[2] = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                                    {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, false}};
  PlatformSetOffscreenMonitors(monitors, 2);
  // From x 1720 the 400-pixel item reaches to 2120, so 200 columns lie on either side of the
  // border at 1920.
  Open(1720, kPixelBgra32, 1920, 1080);
  int32_t count = 0;
  for (LVideoWindowScreen* s = window_->screens; s; s = s->next) ++count;
  EXPECT_EQ(count, 2);
  LVideoFrame frame;
  Fill(frame, kPixelBgra32, 1920, 1080);
  ASSERT_TRUE(sink_->PutFrame(frame));
  for (LVideoWindowScreen* s = window_->screens; s; s = s->next) EXPECT_TRUE(s->hasContent);
  Pump();
  host_.events.clear();
  window_->PaintNow();
  Pump();
  EXPECT_EQ(std::count(host_.events.begin(), host_.events.end(), 514), 1);
  // Column 50 is screen x 1770 on the first monitor, column 350 is 2070 on the second.
  EXPECT_EQ(Shown(50, 200), 0xFFFFFFFFu);
  EXPECT_EQ(Shown(350, 200), 0xFFFFFFFFu);
}

TEST_F(VideoWindow, ControlsThatDrawThemselvesGetARecordPerScreen) {
  const LMonitorInfo monitors[2] = {{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true},
                                    {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1040}, false}};
  PlatformSetOffscreenMonitors(monitors, 2);
  // The dialog lies wholly on the first monitor, yet two records are expected below: they follow
  // the monitors, not the overlap.
  Open(0, kPixelBgra32, 64, 48);
  class LPlain : public LControl {
   public:
    void Paint(LDrawContext&) override {}
  } plain;
  LAttachedScreens attached;
  // The dialog has no item 4242, so attaching reports failure.
  EXPECT_FALSE(AttachVideoWindowScreens(plain, &host_, 4242, attached));
  // The item of the video window serves as another control's here.
  ASSERT_TRUE(AttachVideoWindowScreens(plain, &host_, kVideoId, attached));
  int32_t count = 0;
  for (LVideoWindowScreen* s = attached.screens; s; s = s->next) {
    // A control that draws itself gets the records without surfaces.
    EXPECT_FALSE(s->surface.IsValid());
    ++count;
  }
  EXPECT_EQ(count, 2);
  EXPECT_EQ(attached.windowRect.Width(), 400);
  PlatformSetWindowPos(plain.hwnd, 0, 0, 0, 300, 200, SWP_NOZORDER);
  RefreshAttachedScreens(plain, attached);
  EXPECT_EQ(attached.windowRect.Width(), 300);
  // Hand the window back to the video window so that it cleans up after itself.
  PlatformSetWindowLong(plain.hwnd, GWLP_USERDATA, reinterpret_cast<int64_t>(static_cast<LControl*>(window_)));
  // The plain control goes out of scope before TearDown destroys the dialog, so it gives up its
  // handle first.
  plain.hwnd = 0;
}

}  // namespace
