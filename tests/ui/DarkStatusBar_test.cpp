/*
 * Exercises the dark status bar: its painting, its click command and the texts it owns for its
 * parts. The fixture creates a bare dialog, adds a six-part status bar by hand, and then
 * subclasses it and attaches the click command and the part drawing. Clicks come back to the main
 * window as command ids, painting is judged from one capture of the window, and clean-up is judged
 * by a further subclass that looks at the window after the bar has handled its own destruction.
 */
#include "ui/window/DarkStatusBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/StatusBar.h"

namespace {

constexpr int32_t kBarId = 77;

class LMainWindow : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t) override { commands.push_back(id); }
  std::vector<uint16_t> commands;
};

// The table has no items; the status bar is created separately in SetUp as a child of this dialog.
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 60, u"", 0, nullptr, 0};

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// The control's pixels (0xRRGGBB) from one capture of its top-level window.
class LShot {
 public:
  // The window is captured once here, so At is a plain lookup and a test can scan a whole part
  // without a new capture for each pixel. The shot does not follow later repaints.
  explicit LShot(PlatformWindow control) {
    LRect root;
    PlatformGetWindowRect(control, &o_);
    PlatformWindow top = PlatformGetAncestor(control, GA_ROOT);
    PlatformGetWindowRect(top, &root);
    PlatformWindowSurfaceSize(top, &w_, &h_);
    pixels_.resize(static_cast<size_t>(w_) * h_);
    PlatformCaptureWindow(top, reinterpret_cast<uint8_t*>(pixels_.data()), w_, h_);
    // Until here o_ held the control's screen rectangle; from now on its left and top are the
    // control's offset inside the captured window, which At adds to each point.
    o_ = {o_.left - root.left, o_.top - root.top, 0, 0};
  }
  uint32_t At(int32_t x, int32_t y) const {
    return pixels_[static_cast<size_t>(o_.top + y) * w_ + (o_.left + x)] & 0xFFFFFF;
  }

 private:
  LRect o_;
  int32_t w_ = 0, h_ = 0;
  std::vector<uint32_t> pixels_;
};

// What the bar leaves behind when it goes, seen by the last subclass.
struct LLeftOver {
  // Both fields start at -1, so a 0 found later shows that the watcher ran and saw a cleared
  // value.
  int64_t oldProc = -1;
  int64_t object = -1;
};
LLeftOver* g_leftOver = nullptr;
// The message is forwarded first and the window read afterwards. By then the procedures below this
// one have finished their WM_DESTROY work, so what is read is what they left behind.
int64_t WatchEnd(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp, uint64_t, uint64_t) {
  const int64_t r = PlatformDefSubclassProc(w, m, wp, lp);
  if (m == WM_DESTROY && g_leftOver) {
    g_leftOver->oldProc = PlatformGetProp(w, kStatusOldProcProp);
    g_leftOver->object = PlatformGetWindowLong(w, GWLP_USERDATA);
  }
  return r;
}

class DarkStatusBar : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&main));
    window = PlatformCreateWindow(0, kStatusBarClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, dialog, kBarId,
                                  nullptr);
    // Each number is the right edge of a part, and -1 runs to the end of the bar. Part 0 ends at
    // 80 and part 3 spans about 230 to 300.
    const int32_t edges[] = {80, 160, 230, 300, 380, -1};
    PlatformSendMessage(window, SB_SETPARTS, 6, reinterpret_cast<int64_t>(edges));
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs on a
    // bar that is only partly set up.
    ASSERT_TRUE(SubclassDarkStatusBar(&bar, window));
    ASSERT_TRUE(AddStatusBarClickCommand(&bar, &main));
    ASSERT_TRUE(AddStatusBarPartDrawing(&bar, &main));
  }
  void TearDown() override {
    PlatformDestroyWindow(dialog);
    Pump();
  }
  LMainWindow main;
  LStatusBar bar;
  PlatformWindow dialog = 0, window = 0;
};

TEST_F(DarkStatusBar, PartThreeClickedOrRightClickedOpensTheExportQueue) {
  LRect part;
  PlatformSendMessage(window, SB_GETRECT, 3, reinterpret_cast<int64_t>(&part));
  // The point is 5 pixels inside part 3 at y = 8, with y in the high word. Parts count from 0, so
  // this is the fourth one.
  const int64_t at = (8 << 16) | (part.left + 5);
  PlatformSendMessage(window, WM_LBUTTONUP, 0, at);
  PlatformSendMessage(window, WM_RBUTTONUP, 0, at);
  PlatformSendMessage(window, WM_LBUTTONUP, 0, (8 << 16) | 10);  // part 0
  // Two ids for three clicks: the left and the right click on part 3 each give one, and the click
  // at x = 10 in part 0 gives none.
  EXPECT_EQ(main.commands, (std::vector<uint16_t>{kOpenExportQueueCommand, kOpenExportQueueCommand}));
}

TEST_F(DarkStatusBar, ItPaintsDarkWithLightTextsAndLeavesPartsWithoutText) {
  ASSERT_TRUE(SetStatusPartText(window, 0, u"00:00:12.04"));
  ASSERT_TRUE(SetStatusPartText(window, 2, u""));
  // This text is sent straight to the control and not through SetStatusPartText, so part 1 has no
  // text pointer for the dark drawing to use. Its pixels must therefore all stay the face colour.
  PlatformSendMessage(window, SB_SETTEXTW, 1, reinterpret_cast<int64_t>(u"Ready"));
  PlatformInvalidateRect(window, nullptr, true);
  Pump();
  LRect r0, r1;
  PlatformSendMessage(window, SB_GETRECT, 0, reinterpret_cast<int64_t>(&r0));
  PlatformSendMessage(window, SB_GETRECT, 1, reinterpret_cast<int64_t>(&r1));
  const LShot shot(window);
  // One exact match is enough, since smoothed glyph edges blend with the background and only the
  // inside of a stroke shows the full text colour.
  bool light = false;
  for (int32_t x = r0.left; x < r0.right; ++x)
    for (int32_t y = r0.top; y < r0.bottom; ++y) light = light || shot.At(x, y) == kDarkStatusText;
  EXPECT_TRUE(light) << "the time in light grey";
  int32_t drawn = 0;
  for (int32_t x = r1.left; x < r1.right; ++x)
    for (int32_t y = r1.top; y < r1.bottom; ++y) drawn += shot.At(x, y) != kDarkStatusFace;
  EXPECT_EQ(drawn, 0) << "a part without a text pointer is not drawn on";
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(dialog, (std::string(dir) + "/dark-status.png").c_str());
}

TEST_F(DarkStatusBar, DestroyingTheBarFreesEveryTextOnceAndLeavesNoProperty) {
  const int64_t before = LiveStatusPartTexts();
  SetStatusPartText(window, 0, u"one");
  SetStatusPartText(window, 0, u"two");  // the first is freed now
  SetStatusPartText(window, 4, u"three");
  // Three texts were set, but the second replaced the first in part 0, so two are alive: "two" and
  // "three". Counting from the value taken at the start keeps texts made elsewhere out of the
  // result.
  EXPECT_EQ(LiveStatusPartTexts(), before + 2);
  LLeftOver left;
  g_leftOver = &left;
  // The newest subclass is called first, so by forwarding before it reads, the watcher sees the
  // window after the bar's own handlers.
  PlatformSetWindowSubclass(window, &WatchEnd, 1, 0);
  PlatformDestroyWindow(window);
  g_leftOver = nullptr;
  EXPECT_EQ(LiveStatusPartTexts(), before);
  EXPECT_EQ(left.oldProc, 0);
  EXPECT_EQ(left.object, 0);
  // The bar object belongs to the fixture and outlives its window, so it must drop the handle when
  // the window goes.
  EXPECT_EQ(bar.window, 0u);
}

}  // namespace
