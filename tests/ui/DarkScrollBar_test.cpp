/*
 * Checks that a themed scroll bar control is hidden and drawn by an overlay window, while the
 * control itself keeps the scroll state and does the tracking. The fixture builds a real dialog
 * whose window sets the range and then themes the bar in OnInitDialog, and fetches the bar's dark
 * state afterwards. The tests send mouse messages to the overlay or set scroll info on the
 * control, then look at pixels, update rectangles and the codes the parent received. The parent
 * has a part in this: a drag moves the thumb because the parent writes each tracked position back.
 */
#include "ui/dark/DarkScrollBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kBar = 50;

class LBarWindow : public LWindow {
 public:
  void OnInitDialog() override {
    LScrollInfo info;
    info.min = 0;
    info.max = 99;
    info.page = 10;
    info.pos = 0;
    // The range is set before theming, so the bar already has its thumb size when the dark state
    // is made. With 0 to 99 and a page of 10, the highest position the thumb can reach is 90.
    PlatformSetScrollInfo(PlatformGetDlgItem(hwnd, kBar), SB_CTL, info, true);
    DarkThemeScrollBar(this, kBar, true);
  }
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    if (message == WM_VSCROLL) {
      // The low word of wparam is the scroll code and the high word is the position. For example,
      // 0x00140005 is code 5, SB_THUMBTRACK, at position 20.
      codes.push_back(static_cast<uint32_t>(wparam & 0xFFFF));
      if ((wparam & 0xFFFF) == SB_THUMBTRACK) {
        LScrollInfo info;
        // With SIF_POS alone the range and page set in OnInitDialog stay as they are. A scroll bar
        // control leaves it to its owner to store the tracked position, so without this call the
        // thumb would not stay where it is dragged.
        info.mask = SIF_POS;
        info.pos = static_cast<int32_t>(wparam >> 16);
        PlatformSetScrollInfo(PlatformGetDlgItem(hwnd, kBar), SB_CTL, info, true);
      }
      return 1;
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }
  std::vector<uint32_t> codes;
};

const LDialogTableItem kItems[] = {
    {kScrollBarClassName, kBar, u"", WS_CHILD | WS_VISIBLE | SBS_VERT, 0, 10, 10, 12, 120},
};
const LDialogTable kTable{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 80, 150, u"", 0, kItems, 1};

// Dispatches until the queue is empty, which includes the pending WM_PAINT messages. Tests call it
// before they read pixels that depend on a repaint.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// Records the overlay's update rectangle each time it paints.
std::vector<LRect>* updates = nullptr;
// The rectangle is read before the message is passed on, because painting validates the window and
// would leave nothing to read.
int64_t RecordUpdates(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp, uint64_t, uint64_t) {
  LRect r;
  if (m == WM_PAINT && updates && PlatformGetUpdateRect(w, &r)) updates->push_back(r);
  return PlatformDefSubclassProc(w, m, wp, lp);
}

// The capture covers the whole top-level window, so the point is moved by the distance between the
// two window rectangles. With the overlay at 110 and the root at 100, x = 3 is read from column
// 13. The mask drops the top byte and leaves 0xRRGGBB.
uint32_t PixelOf(PlatformWindow overlay, int32_t x, int32_t y) {
  LRect o, root;
  PlatformGetWindowRect(overlay, &o);
  PlatformWindow top = PlatformGetAncestor(overlay, GA_ROOT);
  PlatformGetWindowRect(top, &root);
  int32_t w = 0, h = 0;
  PlatformWindowSurfaceSize(top, &w, &h);
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  PlatformCaptureWindow(top, reinterpret_cast<uint8_t*>(pixels.data()), w, h);
  return pixels[static_cast<size_t>(o.top - root.top + y) * w + (o.left - root.left + x)] & 0xFFFFFF;
}

class DarkScrollBars : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    // The window object travels as the init parameter so that WindowDialogProc can bind it.
    // WM_INITDIALOG is sent during creation, so the bar is themed by the time this call returns.
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&window));
    Pump();
    bar = PlatformGetDlgItem(dialog, kBar);
    state = DarkScrollBarOf(bar);
  }
  // The dialog goes here, while the window object it is bound to is still alive as a fixture
  // member.
  void TearDown() override {
    PlatformDestroyWindow(dialog);
    Pump();
  }
  LBarWindow window;
  PlatformWindow dialog = 0, bar = 0;
  LDarkScrollBar* state = nullptr;
};

TEST_F(DarkScrollBars, TheHiddenControlIsDrawnByItsOverlay) {
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(PlatformIsWindowVisible(bar));
  ASSERT_TRUE(PlatformIsWindowVisible(state->overlay));
  if (const char* shot = std::getenv("RODUVIDO_DARKBAR_SHOT")) PlatformSaveWindowScreenshot(dialog, shot);
  LRect thumb = state->thumb;
  ASSERT_FALSE(thumb.Empty());
  int32_t cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  EXPECT_EQ(PixelOf(state->overlay, cx, cy), 0x646464u);
  // Mouse coordinates are packed with y in the high word and x in the low word, so x = 8, y = 30
  // becomes 0x001E0008.
  PlatformSendMessage(state->overlay, WM_MOUSEMOVE, 0, (static_cast<int64_t>(cy) << 16) | cx);
  Pump();
  EXPECT_EQ(PixelOf(state->overlay, cx, cy), 0x7D7D7Du) << "the hot thumb";
  PlatformSendMessage(state->overlay, WM_MOUSELEAVE, 0, 0);
  Pump();
  EXPECT_EQ(PixelOf(state->overlay, cx, cy), 0x646464u);
  EXPECT_EQ(PixelOf(state->overlay, state->arrow1.left + 1, state->arrow1.top + 1), 0x404040u);
}

TEST_F(DarkScrollBars, SetScrollInfoRepaintsOnlyTheThumbsEdges) {
  ASSERT_NE(state, nullptr);
  std::vector<LRect> seen;
  // The recorder reaches the local vector through a global pointer, which is cleared again before
  // the vector goes out of scope.
  updates = &seen;
  PlatformSetWindowSubclass(state->overlay, &RecordUpdates, 1, 0);
  LRect before = state->thumb;
  LScrollInfo info;
  info.mask = SIF_POS;
  info.pos = 5;
  // There is no Pump after this call on purpose: one recorded paint then proves that the overlay
  // repainted inside the call and not later from the queue.
  PlatformSetScrollInfo(bar, SB_CTL, info, true);
  PlatformRemoveWindowSubclass(state->overlay, &RecordUpdates, 1);
  updates = nullptr;
  ASSERT_EQ(seen.size(), 1u) << "painted at once";
  LRect client;
  PlatformGetClientRect(state->overlay, &client);
  // Moving from 0 to 5 pushes the thumb down, so the strip that changes runs from the old top to
  // the new bottom. Both edges are needed, one to erase and one to draw.
  EXPECT_EQ(seen[0].top, before.top) << "from the old leading edge";
  EXPECT_EQ(seen[0].bottom, state->thumb.bottom) << "to the new trailing edge";
  EXPECT_LT(seen[0].Height(), client.Height() / 2) << "not the whole bar";
}

TEST_F(DarkScrollBars, TheThumbDragsThroughTheHiddenControl) {
  ASSERT_NE(state, nullptr);
  LRect thumb = state->thumb;
  int32_t cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  PlatformSendMessage(state->overlay, WM_LBUTTONDOWN, MK_LBUTTON, (static_cast<int64_t>(cy) << 16) | cx);
  EXPECT_EQ(PlatformGetCapture(), bar) << "the hidden control tracks";
  // The press went to the overlay, but the capture is now with the hidden control, so the rest of
  // the drag is sent there, as captured input would be. Dragging down 40 pixels must raise the
  // position.
  PlatformSendMessage(bar, WM_MOUSEMOVE, MK_LBUTTON, (static_cast<int64_t>(cy + 40) << 16) | cx);
  PlatformSendMessage(bar, WM_LBUTTONUP, 0, (static_cast<int64_t>(cy + 40) << 16) | cx);
  ASSERT_FALSE(window.codes.empty());
  EXPECT_EQ(window.codes.front(), SB_THUMBTRACK);
  EXPECT_EQ(window.codes.back(), SB_ENDSCROLL);
  EXPECT_GT(state->thumb.top, thumb.top) << "the overlay followed";
  // Resized to nothing, the overlay paints nothing.
  PlatformSetWindowPos(bar, 0, 0, 0, 0, 100, SWP_NOMOVE | SWP_NOZORDER);
  // The bar is resized to width 0 and height 100, and the overlay must have taken over the empty
  // width before it is asked to paint.
  LRect r;
  PlatformGetClientRect(state->overlay, &r);
  EXPECT_EQ(r.Width(), 0);
  PlatformUpdateWindow(state->overlay);
}

}  // namespace
