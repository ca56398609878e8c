/*
 * Checks the trackbar control: where its parts lie, what it reports to its parent, and how the
 * parent may draw parts of it. The fixture creates only the parent, and each test makes the bar
 * with the style it needs. Keys and mouse messages are sent straight to the bar, which answers
 * with scroll messages that the parent's procedure records as pairs of code and position. In the
 * drawing test the same procedure takes over the thumb, and the result is read from captured
 * pixels.
 */
#include "platform/controls/Trackbar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/StandardControls.h"

namespace {

struct LHeard {
  std::vector<std::pair<uint16_t, int32_t>> scrolls;  // code, position
  std::vector<uint64_t> drawnItems;
  bool paintThumb = false;  // the parent paints the thumb red itself
};
LHeard* g_heard = nullptr;

int64_t ParentProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (g_heard && (message == WM_HSCROLL || message == WM_VSCROLL)) {
    // The low word is the scroll code and the bits above it the position, so a drag to 50 arrives
    // as 50 << 16 | TB_THUMBTRACK.
    g_heard->scrolls.push_back({static_cast<uint16_t>(wparam & 0xFFFF), static_cast<int32_t>(wparam >> 16)});
    return 0;
  }
  if (g_heard && message == WM_NOTIFY) {
    auto* cd = reinterpret_cast<LNotifyCustomDraw*>(lparam);
    if (cd->header.code != NM_CUSTOMDRAW) return 0;
    // Unless the test wants to paint, the default answer asks for no item stages, and drawnItems
    // stays empty.
    if (cd->drawStage == CDDS_PREPAINT) return g_heard->paintThumb ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    g_heard->drawnItems.push_back(cd->itemSpec);
    if (cd->itemSpec == TBCD_THUMB) {
      // Brush colours have red in the lowest byte, so 0x0000FF is red. Being static, the brush is
      // made once and shared by later paints.
      static const PlatformGdiObject red = PlatformCreateSolidBrush(0x0000FF);
      PlatformFillRect(cd->dc, cd->rect, red);
      // Keeps the control from drawing its own thumb over the red one.
      return CDRF_SKIPDEFAULT;
    }
    return CDRF_DODEFAULT;
  }
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

using Scrolls = std::vector<std::pair<uint16_t, int32_t>>;

// A 210 x 30 bar at (0, 0) of its parent, range 0..100.
class Trackbar : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"TrackbarTestParent";
    wc.proc = &ParentProc;
    wc.background = 0xFFFFFF;
    PlatformRegisterClass(wc);
    g_heard = &heard;
    parent = PlatformCreateWindow(0, u"TrackbarTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, 0, 0,
                                  nullptr);
  }
  void TearDown() override {
    PlatformDestroyWindow(parent);
    g_heard = nullptr;
  }
  // Calling it again points bar at the new window; the earlier one stays a child of the parent and
  // goes with it in TearDown.
  void Make(uint32_t style, int32_t cx = 210, int32_t cy = 30) {
    bar = PlatformCreateWindow(0, kTrackbarClassName, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, cx, cy, parent, 9,
                               nullptr);
  }
  int64_t Send(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(bar, m, w, l); }
  // In the bar's own coordinates. The bar sits at (0, 0), so the same numbers hold in the parent.
  LRect Thumb() {
    LRect r;
    Send(TBM_GETTHUMBRECT, 0, reinterpret_cast<int64_t>(&r));
    return r;
  }
  int64_t Pack(int32_t x, int32_t y) { return (int64_t{y} << 16) | (x & 0xFFFF); }

  LHeard heard;
  PlatformWindow parent = 0;
  PlatformWindow bar = 0;
};

TEST_F(Trackbar, GeometryFollowsThePositionAndTheThumbLength) {
  Make(TBS_FIXEDLENGTH | TBS_NOTICKS);
  LRect channel;
  Send(TBM_GETCHANNELRECT, 0, reinterpret_cast<int64_t>(&channel));
  EXPECT_EQ(channel.left, 7);
  // The right edge is exclusive: 210 - 7 = 203, and the last channel pixel is 202. That is why the
  // thumb at the maximum centres on right - 1.
  EXPECT_EQ(channel.right, 203);
  EXPECT_EQ((Thumb().left + Thumb().right) / 2, channel.left) << "at the minimum the thumb centres on the start";
  Send(TBM_SETPOS, 1, 100);
  EXPECT_EQ((Thumb().left + Thumb().right) / 2, channel.right - 1);
  Send(TBM_SETPOS, 1, 500);
  EXPECT_EQ(Send(TBM_GETPOS, 0, 0), 100) << "clamped";
  Send(TBM_SETTHUMBLENGTH, 12, 0);
  EXPECT_EQ(Send(TBM_GETTHUMBLENGTH, 0, 0), 12);
  // Thumb length is measured across the bar, so it is the height here and the width on the
  // vertical bar below.
  EXPECT_EQ(Thumb().Height(), 12);
  // A new bar starts with its own settings: the length of 12 set above does not carry over, and
  // the thumb is 20 again.
  Make(TBS_VERT, 30, 210);
  Send(TBM_SETPOS, 1, 50);
  EXPECT_EQ(Thumb().Width(), 20);
  EXPECT_NEAR((Thumb().top + Thumb().bottom) / 2, 105, 1) << "vertical bars run top to bottom";
}

TEST_F(Trackbar, KeysMouseAndNotifyingSetsReportToTheParent) {
  Make(TBS_AUTOTICKS);
  Send(TBM_SETPAGESIZE, 0, 25);
  Send(TBM_SETPOS, 1, 50);
  // From 50 the keys give 50 + 1 = 51, then 51 - 25 = 26, then the ends 100 and 0. Each release
  // adds a TB_ENDTRACK with the position reached.
  for (uint32_t key : {VK_RIGHT, VK_PRIOR, VK_END, VK_HOME}) {
    Send(WM_KEYDOWN, key, 0);
    Send(WM_KEYUP, key, 0);
  }
  EXPECT_EQ(heard.scrolls, (Scrolls{{TB_LINEDOWN, 51}, {TB_ENDTRACK, 51}, {TB_PAGEUP, 26}, {TB_ENDTRACK, 26},
                                    {TB_BOTTOM, 100}, {TB_ENDTRACK, 100}, {TB_TOP, 0}, {TB_ENDTRACK, 0}}));
  heard.scrolls.clear();
  // Dragging the thumb to the channel's middle tracks, then settles.
  const LRect thumb = Thumb();
  // Pressing on the thumb's centre means no offset has to be carried along. With centres running
  // from 7 to 202, x = 105 lies 98 / 195 of the way, which comes to position 50.
  Send(WM_LBUTTONDOWN, 0, Pack((thumb.left + thumb.right) / 2, 10));
  Send(WM_MOUSEMOVE, 0, Pack(105, 10));
  Send(WM_LBUTTONUP, 0, Pack(105, 10));
  EXPECT_EQ(heard.scrolls, (Scrolls{{TB_THUMBTRACK, 50}, {TB_THUMBPOSITION, 50}, {TB_ENDTRACK, 50}}));
  heard.scrolls.clear();
  // A click on the channel past the thumb pages toward it.
  Send(WM_LBUTTONDOWN, 0, Pack(190, 10));
  Send(WM_LBUTTONUP, 0, Pack(190, 10));
  // One page, 50 + 25 = 75, and not a jump to the pointer. The end is reported on release.
  EXPECT_EQ(heard.scrolls, (Scrolls{{TB_PAGEDOWN, 75}, {TB_ENDTRACK, 75}}));
  heard.scrolls.clear();
  Send(TBM_SETPOS, 1, 10);
  EXPECT_TRUE(heard.scrolls.empty()) << "TBM_SETPOS is silent";
  // Here the position travels in the last argument and the parent is told, unlike with TBM_SETPOS.
  Send(TBM_SETPOSNOTIFY, 0, 20);
  EXPECT_EQ(heard.scrolls, (Scrolls{{TB_THUMBPOSITION, 20}}));
}

TEST_F(Trackbar, TheParentCanPaintTheThumbItself) {
  // Set before the first paint, which waits for the pump below.
  heard.paintThumb = true;
  Make(TBS_AUTOTICKS);
  Send(TBM_SETTICFREQ, 10, 0);
  Send(TBM_SETPOS, 1, 50);
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  std::vector<uint8_t> pixels(300 * 100 * 4);
  ASSERT_TRUE(PlatformCaptureWindow(parent, pixels.data(), 300, 100));
  const LRect t = Thumb();
  // Four bytes a pixel in rows of 300. The sample lies 3 rows below the thumb's top, at its
  // horizontal centre.
  const uint8_t* p = &pixels[(static_cast<size_t>(t.top + 3) * 300 + (t.left + t.right) / 2) * 4];
  // Captured bytes run blue, green, red, so they are put together in reverse to compare as
  // 0xRRGGBB.
  EXPECT_EQ((uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0], 0xFF0000u) << "the parent's red thumb";
  // Ticks, channel and thumb are drawn in this order, so the thumb ends up on top. Each appears
  // once, because the parent never asks to be called after an item is drawn.
  EXPECT_EQ(heard.drawnItems, (std::vector<uint64_t>{TBCD_TICS, TBCD_CHANNEL, TBCD_THUMB}));
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/trackbar.png").c_str());
}

}  // namespace
