// The zoom strip's window: the layout rules of its controls, and a strip in
// a window whose slider moves the ruler and whose entire-region button
// shows the whole length (a screenshot is kept when RODUVIDO_ZOOM_BAR_PNG
// names a file).
#include "ui/control/ZoomBarWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "ui/control/RulerView.h"

namespace {

TEST(ZoomBarPlaces, ButtonsSliderAndScrollBarShareTheWidth) {
  const LZoomBarUnits units{20, 24, 26, 90, 150, 240};
  // The expected numbers come from these pixel units at 1.5 pixels a dialog unit: 240 is 160
  // units, 150 is 100 and 90 is 60. In the last case 300 - 240 leaves 60 pixels, under the 90
  // wanted, so the group shrinks to 150 and its slider to 150 - 3 * 20 = 90.
  struct Case {
    int32_t width, height;
    bool selection;
    int32_t button, group, slider;
  } cases[] = {
      {800, 20, false, 20, 240, 180},  // B = H, F = 160 units, slider F - 3B
      {800, 20, true, 20, 240, 160},   // the extra button takes its B
      {800, 40, false, 20, 240, 180},  // taller than 16 units: B = 13 units
      {300, 20, false, 20, 150, 90},   // W - F under 60 units: F = 100 units
  };
  for (const Case& c : cases) {
    const LZoomBarPlaces p = ZoomBarPlaces(0, 0, c.width, c.height, units, c.selection);
    // The scroll bar takes what the group leaves, so its right edge and the entire-region button's
    // left edge must be the same x; a gap or an overlap fails one of these checks.
    EXPECT_EQ(p.scroll.left, 0);
    EXPECT_EQ(p.scroll.right, c.width - c.group) << c.width;
    EXPECT_EQ(p.scroll.bottom - p.scroll.top, c.height);
    EXPECT_EQ(p.entire.left, c.width - c.group);
    EXPECT_EQ(p.entire.right - p.entire.left, c.button);
    EXPECT_EQ(p.slider.right - p.slider.left, c.slider) << c.width << " " << c.selection;
    EXPECT_EQ(p.slider.bottom - p.slider.top, 24);
    // In a strip of 20 pixels the top is (20 - 24) / 2 = -2: the slider keeps its 24 pixels and
    // reaches beyond the strip above and below instead of being squeezed.
    EXPECT_EQ(p.slider.top, (c.height - 24) / 2) << "centred";
    EXPECT_EQ(p.zoomOut.right, p.slider.left);
    EXPECT_EQ(p.zoomIn.left, p.slider.right);
    EXPECT_EQ(p.zoomIn.right, c.width) << "the group ends at the right edge";
    // With a selection the extra button sits straight after the entire-region button and its 20
    // pixels come out of the slider, 240 - 4 * 20 = 160; the group keeps its width.
    if (c.selection) EXPECT_EQ(p.selection.left, p.entire.right);
  }
}

// Supplies the length that counts as everything. It equals the ruler's length of 10000 in the test
// below, so showing the entire region ends at exactly 0 to 10000.
class LSequenceZoom : public LZoomBarWindow {
 public:
  using LZoomBarWindow::LZoomBarWindow;
  int64_t GetFitLength() const override { return 10000; }
};

TEST(ZoomBarWindow, TheSliderZoomsAndTheEntireRegionButtonShowsAll) {
  PlatformRegisterStandardControls();
  LWindow parent;
  // The template has no items: the strip adds its own controls when it is created in this parent.
  LDialogTable table{0, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 400, 40, u"Sequence", 0, nullptr, 0};
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  // The address of parent travels as the creation parameter, and the check on parent.hwnd after it
  // shows that the dialog procedure has tied the window to the object.
  PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                    reinterpret_cast<int64_t>(&parent));
  ASSERT_NE(parent.hwnd, 0u);
  LPlainRulerView ruler;
  ruler.length = 10000;
  ruler.SetRange(2000, 4000);
  LSequenceZoom strip(&ruler, nullptr, nullptr);
  ASSERT_TRUE(strip.Create(&parent));
  PlatformSetWindowPos(strip.hwnd, 0, 0, 10, 600, 20, SWP_NOZORDER);
  // The places of the controls follow from the size given here, which matches the window size set
  // just before.
  strip.Layout(0, 0, 600, 20);
  PlatformWindow slider = PlatformGetDlgItem(strip.hwnd, kZoomSliderId);
  PlatformWindow bar = PlatformGetDlgItem(strip.hwnd, kZoomScrollBarId);
  ASSERT_NE(slider, 0u);
  ASSERT_NE(bar, 0u);
  EXPECT_EQ(PlatformSendMessage(slider, TBM_GETPOS, 0, 0), strip.slider) << "the control shows the model";
  LScrollInfo info;
  ASSERT_TRUE(PlatformGetScrollInfo(bar, SB_CTL, &info));
  EXPECT_EQ(info.pos, strip.scroll.position);
  if (const char* path = std::getenv("RODUVIDO_ZOOM_BAR_PNG")) {
    // RDW_UPDATENOW paints the parent and its children before the call returns, so the screenshot
    // does not catch a strip still waiting for its paint.
    PlatformRedrawWindow(parent.hwnd, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    PlatformSaveWindowScreenshot(parent.hwnd, path);
  }

  // The slider dragged further right: a shorter span around the middle.
  PlatformSendMessage(slider, TBM_SETPOS, 1, strip.slider + 4000);
  // Setting a trackbar's position by message notifies nobody, so the scroll message that a real
  // drag would cause is sent by hand, with the slider's handle telling the strip which control
  // moved.
  PlatformSendMessage(strip.hwnd, WM_HSCROLL, SB_THUMBPOSITION, static_cast<int64_t>(slider));
  EXPECT_LT(ruler.end - ruler.start, 2000);
  PlatformSendMessage(strip.hwnd, WM_COMMAND, kCmdShowEntireRegion, 0);
  EXPECT_EQ(ruler.start, 0);
  EXPECT_EQ(ruler.end, 10000);
  // Both controls go grey on the same condition: with 0 to 10000 in view there is nothing more to
  // show and nowhere to scroll.
  EXPECT_FALSE(PlatformIsWindowEnabled(PlatformGetDlgItem(strip.hwnd, kCmdShowEntireRegion)))
      << "the whole length already shows";
  EXPECT_FALSE(PlatformIsWindowEnabled(bar));
  // The child goes before its parent, and both go while the strip, ruler and parent objects are
  // still in scope.
  PlatformDestroyWindow(strip.hwnd);
  PlatformDestroyWindow(parent.hwnd);
}

}  // namespace
