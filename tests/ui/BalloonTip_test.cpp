/*
 * Shows balloon tips on an edit control inside a small owner window and checks where they appear
 * and what ends them. The fixture runs on virtual time, so a tip's life passes by advancing the
 * clock and pumping messages, without waiting. Both tests work on one LBalloonTip, whose tip
 * handle returns to 0 when the balloon ends.
 */
#include "ui/window/BalloonTip.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/OffscreenDisplay.h"
#include "platform/Timer.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"

namespace {

class BalloonTip : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"BalloonTestOwner";
    wc.proc = &PlatformDefWindowProc;
    wc.background = 0xF0F0F0;
    PlatformRegisterClass(wc);
    owner = PlatformCreateWindow(0, u"BalloonTestOwner", u"", WS_POPUP | WS_VISIBLE, 100, 100, 300, 120, 0, 0,
                                 nullptr);
    // Control id 40 is what the tests pass to name the target. The owner has no border, so the
    // control's lower edge is at screen y 100 + 20 + 22 = 142.
    edit = PlatformCreateWindow(0, kEditClassName, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 20, 20, 120, 22, owner, 40,
                                nullptr);
  }
  void TearDown() override {
    // The balloon goes before its owner, and this call must also cope with a tip that has already
    // closed.
    DestroyBalloonTip(&balloon);
    PlatformDestroyWindow(owner);
    PlatformStopVirtualTime();
  }
  void Pump() {
    LPlatformMessage m;
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  }
  LBalloonTip balloon;
  PlatformWindow owner = 0, edit = 0;
};

TEST_F(BalloonTip, PointsAtTheControlAndClosesOnItsTimer) {
  ASSERT_TRUE(ShowBalloonTipOnItem(owner, &balloon, 40, u"Only digits can be typed here.", TTI_ERROR, u"Unacceptable character"));
  const PlatformWindow tip = balloon.tip;
  ASSERT_TRUE(PlatformIsWindowVisible(tip));
  EXPECT_EQ(PlatformGetFocus(), edit);
  LRect r;
  PlatformGetWindowRect(tip, &r);
  // This gives 140: the tip window overlaps the control by two pixels.
  EXPECT_EQ(r.top, 100 + 20 + 22 - 2) << "the stem ends on the control's lower edge";
  EXPECT_LE(r.Width(), 300 + 20 + 14);
  Pump();
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(tip, (std::string(dir) + "/balloon-tip.png").c_str());
  // One millisecond short of the life the tip must still stand; the next one closes it, which pins
  // the limit exactly.
  PlatformAdvanceVirtualTime(kBalloonTipLifeMs - 1);
  Pump();
  EXPECT_TRUE(PlatformIsWindow(tip));
  PlatformAdvanceVirtualTime(1);
  Pump();
  EXPECT_FALSE(PlatformIsWindow(tip));
  EXPECT_EQ(balloon.tip, 0u);
}

TEST_F(BalloonTip, TheNextKeyOrClickOrANewBalloonEndsIt) {
  ASSERT_TRUE(CreateBalloonTip(owner, &balloon, 40, u"First", TTI_INFO, u"Note"));
  PlatformWindow first = balloon.tip;
  ASSERT_TRUE(CreateBalloonTip(owner, &balloon, 40, u"Second", TTI_INFO, u"Note"));
  EXPECT_FALSE(PlatformIsWindow(first)) << "one balloon at a time";
  // Sent to the edit control, not to the tip, and without pumping: the balloon must end while the
  // message is being handled.
  PlatformSendMessage(edit, WM_KEYDOWN, 'A', 0);
  EXPECT_EQ(balloon.tip, 0u);
  ASSERT_TRUE(CreateBalloonTip(owner, &balloon, 40, u"Third", TTI_WARNING, nullptr));
  PlatformSendMessage(owner, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(balloon.tip, 0u);
  PlatformSendMessage(owner, WM_LBUTTONDOWN, 0, 0);  // nothing left to end
  EXPECT_FALSE(CreateBalloonTip(owner, &balloon, 99, u"No such control", TTI_INFO, nullptr));
}

}  // namespace
