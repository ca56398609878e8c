/*
 * Tests an edge tab button on two levels: the polygon worked out from its size, state and
 * alignment, and the live control inside a dialog. OpenTabHost builds the dialog, whose init
 * handler attaches the button to a child control that starts at zero size, so each test sizes it
 * first. Mouse queues input and Pump delivers it, so the command count is checked after a Pump.
 * CaptureLabel reduces the painted tab to a pixel count and a box, from which font weight and text
 * direction are judged.
 */
#include "ui/window/EdgeTab.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowInput.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kTabId = 3117;

// The tab is 147 long and keeps 30 from the end it is aligned to. At width 400 with alignment 3 it
// runs from 400 - 30 - 147 = 223 to 370.
TEST(EdgeTabShapes, OnHasNoStripAndNarrowButtonsStillGetTheirPolygon) {
  const LEdgeTabMeasures m;
  const std::vector<LPoint> on = EdgeTabPolygon(400, 30, true, false, 3, m);
  // The size is asserted first because the indexed reads below would run past a shorter vector.
  ASSERT_EQ(on.size(), 8u);
  EXPECT_EQ(on[0].y, 30) << "no strip: the tab alone";
  EXPECT_EQ(on[1].x, 400 - 30 - 147);
  EXPECT_EQ(on[4].x, 400 - 30);
  const std::vector<LPoint> off = EdgeTabPolygon(400, 30, false, false, 3, m);
  // While off, a strip 3 pixels high lies along the bottom edge, so the outline starts at 30 - 3 =
  // 27.
  EXPECT_EQ(off[0].y, 27);
  const std::vector<LPoint> narrow = EdgeTabPolygon(100, 30, false, false, 2, m);
  ASSERT_EQ(narrow.size(), 8u);
  // Alignment 2 measures from the left end: 30 + 147 = 177, well past the width of 100, and the
  // polygon is not shortened to fit.
  EXPECT_EQ(narrow[4].x, 30 + 147) << "sticks out; the window clips it";
  EXPECT_EQ(EdgeTabPolygon(400, 30, false, false, 0, m).size(), 6u);
  const std::vector<LPoint> centred = EdgeTabPolygon(400, 200, false, true, 1, m);
  EXPECT_EQ(centred[3].x, 400);
  // A vertical tab is 110 long, so centring it in a height of 200 leaves 45 above it.
  EXPECT_EQ(centred[3].y, (200 - 110) / 2);
}

void Pump() {
  LWindowMessage m;
  // The last argument takes each message off the queue; the loop ends when the queue is empty and
  // does not wait for more.
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

class LTabHost : public LWindow {
 public:
  void OnInitDialog() override {
    tab.SetLabels(u"Hide Sequence", u"Show Sequence");
    // The child control exists by the time the dialog is initialised, so this is the first point
    // where the button can attach to it.
    tab.Attach(this, kTabId);
    tab.ApplyShape();
  }
  void OnCommand(uint16_t id, uint32_t) override {
    if (id == kTabId) ++commands;
  }
  LEdgeTabButton tab;
  int commands = 0;
};

// A dialog holding one edge tab, 450 x 325 pixels.
PlatformWindow OpenTabHost(LTabHost* host) {
  dialog_test::EnsureTestControls();
  RegisterLpcWindowClass();
  const LDialogTableItem items[] = {{kLpcClassName, kTabId, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0}};
  // The 300 x 200 here are dialog units. With base units of 6 x 13 pixels they give 300 * 6 / 4 =
  // 450 and 200 * 13 / 8 = 325.
  LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 200, u"Tab", 0, items, 1};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  // The host pointer travels as the init parameter, so the host has to outlive the window.
  return PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                           reinterpret_cast<int64_t>(host));
}

// The coordinates are plain screen pixels, not scaled to the 0 to 65535 range that Win32 uses for
// absolute moves. Each event carries its own move, so a press lands at x, y wherever the cursor
// was before.
void Mouse(int32_t x, int32_t y, uint32_t flags) {
  LInput in;
  in.type = INPUT_MOUSE;
  in.dx = x;
  in.dy = y;
  in.flags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  PlatformSendInput(&in, 1);
}

TEST(EdgeTabButtons, ClicksOutsideTheShapeMissAndOneCommandComesOnRelease) {
  LTabHost host;
  const PlatformWindow dialog = OpenTabHost(&host);
  ASSERT_NE(dialog, 0u);
  const PlatformWindow tab = PlatformGetDlgItem(dialog, kTabId);
  PlatformSetWindowPos(dialog, 0, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // No ApplyShape call follows, so the hit tests below also depend on the clickable area following
  // the new size.
  PlatformSetWindowPos(tab, 0, 0, 0, 400, 30, SWP_NOZORDER);
  Pump();
  LPoint origin{0, 0};
  PlatformClientToScreen(tab, &origin);
  // The top-left corner lies outside the tab (it sits at the right end).
  EXPECT_NE(PlatformWindowFromPoint({origin.x + 5, origin.y + 2}), tab);
  // The tab covers x 223 to 370 here, so 300 is close to its middle.
  const LPoint inside{origin.x + 400 - 30 - 70, origin.y + 10};
  EXPECT_EQ(PlatformWindowFromPoint(inside), tab);
  Mouse(inside.x, inside.y, MOUSEEVENTF_LEFTDOWN);
  Pump();
  EXPECT_EQ(host.commands, 0) << "nothing on the press";
  Mouse(inside.x, inside.y, MOUSEEVENTF_LEFTUP);
  Pump();
  EXPECT_EQ(host.commands, 1);
  Mouse(origin.x + 5, origin.y + 2, MOUSEEVENTF_LEFTDOWN);
  Mouse(origin.x + 5, origin.y + 2, MOUSEEVENTF_LEFTUP);
  Pump();
  EXPECT_EQ(host.commands, 1) << "outside the shape";
  PlatformDestroyWindow(dialog);
  Pump();
}

// The white label's pixels in a capture of the tab: their count and the
// box around them.
struct LLabelInk {
  // The box starts inverted, so the first bright pixel sets all four sides. While count is 0 the
  // box means nothing, which is why the tests assert the count first.
  int32_t count = 0, left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};
LLabelInk CaptureLabel(PlatformWindow tab) {
  const std::string png = std::string(::testing::TempDir()) + "/edgetab.png";
  // The parent is repainted with its children, so the area outside the tab's shape is fresh in the
  // capture as well.
  PlatformRedrawWindow(PlatformGetParent(tab), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  LLabelInk ink;
  // A failed capture returns a count of 0, which the callers' ASSERT_GT turns into a failure.
  if (!PlatformSaveWindowScreenshot(tab, png.c_str())) return ink;
  cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
  const int32_t w = cairo_image_surface_get_width(shot), h = cairo_image_surface_get_height(shot);
  for (int32_t y = 0; y < h; ++y) {
    // Rows are found through the stride, which may be larger than 4 * w.
    const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shot) +
                                                        static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(shot));
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t v = row[x];
      // All three channels must reach 200 of 255, so the dimmer pixels of smoothed glyph edges are
      // left out.
      if (((v >> 16) & 0xFF) < 0xC8 || ((v >> 8) & 0xFF) < 0xC8 || (v & 0xFF) < 0xC8) continue;
      ++ink.count;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  }
  cairo_surface_destroy(shot);
  return ink;
}

TEST(EdgeTabButtons, TheOffLabelIsBoldAndAVerticalLabelIsTurnedAQuarter) {
  LTabHost host;
  const PlatformWindow dialog = OpenTabHost(&host);
  ASSERT_NE(dialog, 0u);
  const PlatformWindow tab = PlatformGetDlgItem(dialog, kTabId);
  // With equal texts, a difference in pixel count comes from the weight and not from the letters.
  host.tab.SetLabels(u"Sequence", u"Sequence");  // the same text in both states
  PlatformSetWindowPos(tab, 0, 0, 0, 400, 30, SWP_NOZORDER);
  host.tab.SetOn(true);
  host.tab.ApplyShape();
  const LLabelInk regular = CaptureLabel(tab);
  host.tab.SetOn(false);
  host.tab.ApplyShape();
  const LLabelInk bold = CaptureLabel(tab);
  ASSERT_GT(regular.count, 0);
  EXPECT_GT(bold.count, regular.count) << "off draws the label bold";
  EXPECT_GT(regular.right - regular.left, regular.bottom - regular.top);

  host.tab.vertical = true;
  host.tab.alignment = 1;  // centred, so the label lies on the tab
  // A vertical tab of 110 centred in 300 covers 95 to 205, so its label should centre on 150.
  PlatformSetWindowPos(tab, 0, 0, 0, 32, 300, SWP_NOZORDER);
  host.tab.ApplyShape();
  const LLabelInk turned = CaptureLabel(tab);
  ASSERT_GT(turned.count, 0);
  EXPECT_GT(turned.bottom - turned.top, 2 * (turned.right - turned.left)) << "the text runs down the tab";
  const int32_t middle = (turned.top + turned.bottom) / 2;
  EXPECT_NEAR(middle, 150, 8) << "centred on the button";
  PlatformDestroyWindow(dialog);
  Pump();
}

}  // namespace
