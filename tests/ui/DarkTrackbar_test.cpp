/*
 * Tests the dark trackbar's painting and its jump to a clicked point. The window sets a range of 0
 * to 100, themes the control in OnInitDialog and records the codes of the scroll messages it gets.
 * Positions are set by message or by injected mouse input, and the expected pixels and values are
 * worked out from the channel and thumb rectangles the control reports, so the tests do not depend
 * on fixed coordinates.
 */
#include "ui/dark/DarkTrackbar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"

namespace {

constexpr int32_t kBar = 50;

class LTrackWindow : public LWindow {
 public:
  void OnInitDialog() override {
    // The range is packed with the minimum in the low word and the maximum in the high word, so
    // 100 << 16 means 0 to 100.
    PlatformSendMessage(PlatformGetDlgItem(hwnd, kBar), TBM_SETRANGE, 1, 100 << 16);
    DarkThemeTrackbar(this, kBar);
  }
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // The base class handles the message first and its result is returned unchanged; recording the
    // code has no effect on the control.
    const int32_t r = LWindow::DialogProc(message, wparam, lparam);
    if (message == WM_HSCROLL) codes.push_back(static_cast<uint32_t>(wparam & 0xFFFF));
    return r;
  }
  std::vector<uint32_t> codes;
};

// TBS_FIXEDLENGTH is given here so that the test can see theming take it away again.
const LDialogTableItem kItems[] = {
    {kTrackbarClassName, kBar, u"", WS_CHILD | WS_VISIBLE | TBS_NOTICKS | TBS_FIXEDLENGTH, 0, 10, 10, 150, 20},
};
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 180, 50, u"", 0, kItems, 1};

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// 0xRRGGBB of a trackbar pixel.
uint32_t PixelOf(PlatformWindow control, int32_t x, int32_t y) {
  // The capture is of the top-level window, so the control's offset within it is added to the
  // point before the lookup.
  LRect o, root;
  PlatformGetWindowRect(control, &o);
  PlatformWindow top = PlatformGetAncestor(control, GA_ROOT);
  PlatformGetWindowRect(top, &root);
  int32_t w = 0, h = 0;
  PlatformWindowSurfaceSize(top, &w, &h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  PlatformCaptureWindow(top, reinterpret_cast<uint8_t*>(pixels.data()), w, h);
  return pixels[static_cast<size_t>(o.top - root.top + y) * w + (o.left - root.left + x)] & 0xFFFFFF;
}

// Goes through the input queue and not straight to the control, so the normal routing and capture
// apply. The callers pass screen pixels. Each call moves the pointer and applies the button in one
// event, then pumps, so the control has reacted by the time it returns.
void Mouse(int32_t x, int32_t y, uint32_t flags) {
  LInput in;
  in.type = INPUT_MOUSE;
  in.dx = x;
  in.dy = y;
  in.flags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  PlatformSendInput(&in, 1);
  Pump();
}

class DarkTrackbars : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    // With the switch answering true, a click on the track goes to the point clicked and does not
    // move by a page.
    SetTrackbarJumpSwitch([] { return true; });
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&window));
    Pump();
    bar = PlatformGetDlgItem(dialog, kBar);
  }
  void TearDown() override {
    PlatformDestroyWindow(dialog);
    Pump();
  }
  int64_t Send(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(bar, m, w, l); }
  // Serves the messages that fill in a rectangle through lparam; the rectangle is in the control's
  // client coordinates.
  LRect Rect(uint32_t m) {
    LRect r;
    Send(m, 0, reinterpret_cast<int64_t>(&r));
    return r;
  }
  LTrackWindow window;
  PlatformWindow dialog = 0, bar = 0;
};

TEST_F(DarkTrackbars, SetPosRepaintsTheBluePartToTheThumbCentre) {
  ASSERT_NE(bar, 0u);
  EXPECT_FALSE(PlatformGetWindowLong(bar, GWL_STYLE) & TBS_FIXEDLENGTH);
  Send(TBM_SETPOS, 1, 60);
  Pump();
  const LRect c = Rect(TBM_GETCHANNELRECT);
  const LRect t = Rect(TBM_GETTHUMBRECT);
  const int32_t mid = (c.top + c.bottom) / 2;
  const int32_t centre = t.left + t.Width() / 2;
  EXPECT_EQ(PixelOf(bar, c.left + 6, mid), 0x568AEEu);
  // The samples lie just outside the thumb. For a thumb 11 wide with its left at 50, the centre is
  // 55, this one is at 48 and the next at 63.
  EXPECT_EQ(PixelOf(bar, centre - t.Width() / 2 - 2, mid), 0x568AEEu) << "blue up to the thumb";
  EXPECT_EQ(PixelOf(bar, centre + t.Width() / 2 + 3, mid), 0x303030u) << "dark after it";
  EXPECT_EQ(PixelOf(bar, centre, mid), 0x568AEEu) << "the thumb's blue centre";
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(dialog, (std::string(dir) + "/dark-trackbar.png").c_str());
  PlatformEnableWindow(bar, false);
  Pump();
  const int32_t ring = centre - 4;  // between the inner and the outer disc
  // Anti-aliased discs: the ring's grey within a step or two.
  const uint32_t grey = PixelOf(bar, ring, mid);
  // The three channels are compared one by one, each allowed to lie from 0x9D to 0xA3. Comparing
  // the packed colour with a tolerance would let a small change in red or green count as a huge
  // one.
  for (int32_t shift : {0, 8, 16}) EXPECT_NEAR(static_cast<int32_t>((grey >> shift) & 0xFF), 0xA0, 3) << shift;
  EXPECT_EQ(PixelOf(bar, centre, mid), 0x4B4B4Bu);
}

TEST_F(DarkTrackbars, AClickOnTheTrackJumpsThere) {
  LRect w;
  PlatformGetWindowRect(bar, &w);
  const LRect c = Rect(TBM_GETCHANNELRECT);
  const LRect t = Rect(TBM_GETTHUMBRECT);
  const int32_t y = w.top + (c.top + c.bottom) / 2;
  const int32_t half = t.Width() / 2;
  // The thumb's centre can come no closer to either end than half its width, so the scale runs
  // between these two points and not over the whole channel.
  const int32_t start = w.left + c.left + half, end = w.left + c.right - half;
  const int32_t x = start + (end - start) * 3 / 4;
  Mouse(x, y, MOUSEEVENTF_LEFTDOWN);
  Mouse(x, y, MOUSEEVENTF_LEFTUP);
  // With start 10 and end 210, x is 160 and the position is 150 * 100 / 200 = 75. The division
  // drops the fraction: over a span of 190 the offset is 142 and the result 74.
  EXPECT_EQ(Send(TBM_GETPOS, 0, 0), (x - start) * 100 / (end - start)) << "one step to the point, not a page";
  EXPECT_NE(std::find(window.codes.begin(), window.codes.end(), TB_THUMBPOSITION), window.codes.end());
  Mouse(end, y, MOUSEEVENTF_LEFTDOWN);
  Mouse(end, y, MOUSEEVENTF_LEFTUP);
  EXPECT_EQ(Send(TBM_GETPOS, 0, 0), 100) << "the right end gives the maximum";
}

}  // namespace
