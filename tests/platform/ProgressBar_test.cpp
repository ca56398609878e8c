/*
 * Checks a progress bar by sending it messages and by reading the colours it paints. The fixture
 * starts virtual time before it makes a window, so the marquee test decides when timers fire. The
 * tests create a child bar with Make, change it through Send, and look at the result through a
 * message's answer or through At, which empties the queue and captures the parent. Destroying the
 * parent in TearDown takes the bar with it.
 */
#include "platform/controls/ProgressBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/controls/StandardControls.h"

namespace {

// A 202 x 22 bar (200 x 20 inside its edge) at (10, 10) of a 300 x 100 window.
class ProgressBar : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"ProgressTestParent";
    wc.proc = &PlatformDefWindowProc;
    wc.background = 0xFFFFFF;
    PlatformRegisterClass(wc);
    parent = PlatformCreateWindow(0, u"ProgressTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, 0, 0, nullptr);
  }
  void TearDown() override {
    PlatformDestroyWindow(parent);
    PlatformStopVirtualTime();
  }
  PlatformWindow Make(uint32_t style) {
    bar = PlatformCreateWindow(0, kProgressClassName, u"", WS_CHILD | WS_VISIBLE | style, 10, 10, 202, 22, parent, 5,
                               nullptr);
    return bar;
  }
  void Pump() {
    LPlatformMessage m;
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  }
  // The colour (0xRRGGBB) at a point of the parent.
  uint32_t At(int32_t x, int32_t y) {
    // Dispatching what is queued first lets a pending repaint or timer step show in the captured
    // pixels.
    Pump();
    std::vector<uint8_t> pixels(300 * 100 * 4);
    // The error value has its top byte set, so it can never equal a 0xRRGGBB colour.
    if (!PlatformCaptureWindow(parent, pixels.data(), 300, 100)) return 0xDEADBEEF;
    const uint8_t* p = &pixels[(static_cast<size_t>(y) * 300 + x) * 4];
    // The capture holds blue, green, red and a fourth byte for a pixel, hence the reversed
    // indexes.
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
  int64_t Send(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(bar, m, w, l); }

  PlatformWindow parent = 0;
  PlatformWindow bar = 0;
};

TEST_F(ProgressBar, RangePositionAndStepsClampAndWrap) {
  Make(0);
  EXPECT_EQ(Send(PBM_GETRANGE, 0, 0), 100);
  Send(PBM_SETRANGE32, 0, 1000);
  EXPECT_EQ(Send(PBM_SETPOS, 250, 0), 0) << "the old position";
  EXPECT_EQ(Send(PBM_GETPOS, 0, 0), 250);
  Send(PBM_SETPOS, 5000, 0);
  EXPECT_EQ(Send(PBM_GETPOS, 0, 0), 1000) << "clamped to the range";
  Send(PBM_SETSTEP, 300, 0);
  // From 1000 a step of 300 passes the end of the range, and the bar lands on 300.
  Send(PBM_STEPIT, 0, 0);
  EXPECT_EQ(Send(PBM_GETPOS, 0, 0), 300) << "stepping past the end starts again";
  // 300 - 500 would be -200; a delta stops at the lower limit instead of wrapping.
  Send(PBM_DELTAPOS, static_cast<uint64_t>(-500), 0);
  EXPECT_EQ(Send(PBM_GETPOS, 0, 0), 0);
  // The low word is the minimum, 100, and the high word the maximum, 200.
  Send(PBM_SETRANGE, 0, (200 << 16) | 100);
  EXPECT_EQ(Send(PBM_GETRANGE, 1, 0), 100);
  EXPECT_EQ(Send(PBM_GETPOS, 0, 0), 100) << "a new range pulls the position in";
}

TEST_F(ProgressBar, TheFillEndsAtThePositionAndTheStateColoursIt) {
  Make(0);
  Send(PBM_SETPOS, 25, 0);
  // 25 % of 200 inside pixels: x 11..60 filled, 61 on empty.
  EXPECT_EQ(At(11 + 49, 20), 0x06B025u);
  EXPECT_EQ(At(11 + 51, 20), 0xE6E6E6u);
  EXPECT_EQ(Send(PBM_SETSTATE, PBST_ERROR, 0), static_cast<int64_t>(PBST_NORMAL));
  EXPECT_EQ(At(30, 20), 0xDA2626u);
  Send(PBM_SETSTATE, PBST_PAUSED, 0);
  EXPECT_EQ(At(30, 20), 0xDACB26u);
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/progress.png").c_str());
}

TEST_F(ProgressBar, TheMarqueeBlockMovesOnTheTimer) {
  Make(PBS_MARQUEE);
  EXPECT_EQ(At(12, 20), 0xE6E6E6u) << "no block before the marquee starts";
  Send(PBM_SETMARQUEE, 1, 30);
  for (int i = 0; i < 10; ++i) {
    PlatformAdvanceVirtualTime(30);
    Pump();
  }
  // The block's head is 40 pixels in, so pixel 20 is covered and pixel 60 is not.
  EXPECT_EQ(At(11 + 20, 20), 0x06B025u) << "ten steps of 4 pixels";
  EXPECT_EQ(At(11 + 60, 20), 0xE6E6E6u);
  Send(PBM_SETMARQUEE, 0, 0);
  EXPECT_EQ(At(11 + 20, 20), 0xE6E6E6u);
}

}  // namespace
