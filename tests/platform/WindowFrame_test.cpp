#include "platform/WindowFrame.h"

#include <gtest/gtest.h>

#include <vector>

#include "ScratchFolder.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/testing/WindowRecorder.h"

namespace {

TEST(ClassicFrame, HitTestsNameEachPartOfTheFrame) {
  // A sizable window with every caption button but help: 400 x 300 at
  // (100, 50); the sizing frame is 8 wide, the caption 23 high below it.
  const uint32_t sizable = WS_OVERLAPPEDWINDOW;
  const LRect w{100, 50, 500, 350};
  struct LCase {
    uint32_t style;
    uint32_t exStyle;
    int32_t x, y;  // window coordinates
    int64_t part;
  };
  const LCase cases[] = {
      {sizable, 0, -1, 10, HTNOWHERE},
      {sizable, 0, 200, 150, HTCLIENT},
      {sizable, 0, 2, 150, HTLEFT},
      {sizable, 0, 397, 150, HTRIGHT},
      {sizable, 0, 200, 2, HTTOP},
      {sizable, 0, 200, 297, HTBOTTOM},
      {sizable, 0, 2, 2, HTTOPLEFT},
      {sizable, 0, 10, 2, HTTOPLEFT},  // corners reach along the edges
      {sizable, 0, 397, 297, HTBOTTOMRIGHT},
      {sizable, 0, 2, 295, HTBOTTOMLEFT},
      {sizable, 0, 397, 5, HTTOPRIGHT},
      {sizable, 0, 200, 20, HTCAPTION},
      {sizable, 0, 12, 20, HTSYSMENU},
      {sizable, 0, 385, 20, HTCLOSE},
      {sizable, 0, 357, 20, HTMAXBUTTON},
      {sizable, 0, 329, 20, HTMINBUTTON},
      {sizable, 0, 301, 20, HTCAPTION},
      // A fixed dialog frame with context help: no sizing, a help button.
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTEXTHELP | WS_EX_DLGMODALFRAME, 2, 150, HTBORDER},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTEXTHELP, 360, 20, HTHELP},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTEXTHELP, 385, 20, HTCLOSE},
      {WS_POPUP | WS_CAPTION, 0, 385, 20, HTCAPTION},  // no system menu, no buttons
      {WS_POPUP, 0, 0, 0, HTCLIENT},
  };
  for (const LCase& c : cases) {
    EXPECT_EQ(PlatformFrameHitTest(c.style, c.exStyle, w, {w.left + c.x, w.top + c.y}), c.part)
        << c.x << ", " << c.y << " style " << std::hex << c.style;
  }
}

TEST(ClassicFrame, TheDefaultProcedurePaintsTheCaptionAndAnswersHitTests) {
  LWindowRecorder recorder;
  PlatformWindow top = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  ASSERT_NE(top, 0u);
  PlatformSetWindowText(top, u"Frame");
  LWindowRecorder::Pump();
  EXPECT_EQ(PlatformSendMessage(top, WM_NCHITTEST, 0, ((100 + 16) << 16) | (100 + 288)), HTCLOSE);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(top, &width, &height));
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  ASSERT_TRUE(PlatformCaptureWindow(top, pixels.data(), width, height));
  auto grey = [&](int32_t x, int32_t y) { return pixels[(static_cast<size_t>(y) * width + x) * 4 + 1]; };
  EXPECT_NEAR(grey(150, 8), 0x30, 2) << "the caption's top";
  EXPECT_NEAR(grey(150, 30), 0x4B, 2) << "its bottom";
  EXPECT_EQ(grey(3, 100), 0x30) << "the border";
  EXPECT_GT(grey(278, 19), 0xB0) << "the close glyph's middle";
  ScratchFolder folder;
  EXPECT_TRUE(PlatformSaveWindowScreenshot(top, folder.Native("frame.png").c_str()));
  PlatformDestroyWindow(top);
}

}  // namespace
