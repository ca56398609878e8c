// The program run: the splash decision and its teardown, a main dialog that
// cannot be made, and the build-date rule.
#include "app/ProgramRun.h"

#include <gtest/gtest.h>

#include "ProgramRunFixture.h"
#include "app/ProgramServices.h"
#include "app/SplitTests.h"

namespace {

// The headless host with the splash counted and the dialog refused on request.
class CountingHost final : public LAppWindowHost {
 public:
  // Taken while the fixture is still building its members, so it holds the host installed before
  // this one. Read after SetAppWindowHost(&host), it would point back at this object and each
  // forwarded call would recurse.
  LAppWindowHost* inner = GetAppWindowHost();
  int splashShown = 0;
  int splashDestroyed = 0;
  bool refuseDialog = false;

  // A refusal short-circuits, so the inner host never hears of the window and makes no dialog for
  // it.
  bool CreateMainDialog(LAppWindow* w) override { return !refuseDialog && inner->CreateMainDialog(w); }
  void DestroyMainDialog(LAppWindow* w) override { inner->DestroyMainDialog(w); }
  LScreenRect Desktop() override { return inner->Desktop(); }
  int32_t ScreenCount() override { return inner->ScreenCount(); }
  LScreenRect Screen(int32_t i) override { return inner->Screen(i); }
  LScreenRect VirtualScreen() override { return inner->VirtualScreen(); }
  void DialogUnitsToPixels(LAppWindow* w, int32_t* x, int32_t* y) override { inner->DialogUnitsToPixels(w, x, y); }
  bool GetPlacement(LAppWindow* w, LWindowPlacement* p) override { return inner->GetPlacement(w, p); }
  void SetPlacement(LAppWindow* w, const LWindowPlacement& p) override { inner->SetPlacement(w, p); }
  void RestoreAndFocus(LAppWindow* w) override { inner->RestoreAndFocus(w); }
  bool IsDialogMessage(const LPlatformMessage& m) override { return inner->IsDialogMessage(m); }
  bool OfferToolbarKey(uint32_t m, uint64_t w) override { return inner->OfferToolbarKey(m, w); }
  void ShowInfoBar(LAppWindow* w, const char16_t* t, const char16_t* b, uint16_t c) override {
    inner->ShowInfoBar(w, t, b, c);
  }
  int32_t InfoBarHeight(LAppWindow* w) override { return inner->InfoBarHeight(w); }
  int32_t UserInteractionMode(LAppWindow* w) override { return inner->UserInteractionMode(w); }
  void EnableModelessWindows(LAppWindow* w, bool e) override { inner->EnableModelessWindows(w, e); }
  double TextScaleFactor() override { return inner->TextScaleFactor(); }
  // Counted and not forwarded: the inner host sees neither splash call, and the tests judge by the
  // two counters alone.
  void ShowSplash() override { ++splashShown; }
  void DestroySplash() override { ++splashDestroyed; }
};

RecordingWindow* g_window = nullptr;
// Raised both by the window's destruction and by the rating prompt, so 2 means that each of them
// happened once.
int g_destroyed = 0;

// The lambdas capture nothing and reach the test's state through the globals above.
const LProgramServices kServices = [] {
  LProgramServices services = {};
  services.createMainWindow = []() -> LAppWindow* {
    g_window = new RecordingWindow;
    g_window->showRating = true;
    // The close request is posted from the first show, so it waits in the queue until the message
    // loop takes it. Nothing else in these tests asks a run to end.
    g_window->firstShow = [](RecordingWindow* w) { w->Post(kMsgCloseRequest, 0, 0); };
    return g_window;
  };
  services.destroyMainWindow = [](LAppWindow* window) {
    ++g_destroyed;
    delete window;
  };
  services.showRatingPromptAtExit = [] { ++g_destroyed; };
  return services;
}();

class ProgramRunTest : public ::testing::Test {
 protected:
  // Declared before the host, so the arguments, screens and runtime folder are set up first and
  // outlive it.
  ProgramRunFixture run;
  CountingHost host;
  ProgramRunTest() {
    // The count is a global and would otherwise carry over from the previous test.
    g_destroyed = 0;
    SetAppWindowHost(&host);
    SetProgramServices(&kServices);
  }
  // This body runs before the members are destroyed, so the pointer to the host is withdrawn while
  // the host still exists.
  ~ProgramRunTest() override {
    SetProgramServices(nullptr);
    SetAppWindowHost(nullptr);
  }
};

TEST_F(ProgramRunTest, TheSplashFollowsItsSwitchAndIsTornDownEitherWay) {
  for (const char16_t* variant : {u"RODUVIDOSplashv2off", u"RODUVIDOSplashv2on"}) {
    WriteSettingString(u"Software", u"SVar", variant);
    host.splashShown = host.splashDestroyed = 0;
    EXPECT_EQ(RunProgram(), 0);
    // Index 17 is the first place where the two names differ: after the shared "RODUVIDOSplashv2o"
    // comes 'f' in the first and 'n' in the second.
    EXPECT_EQ(host.splashShown, variant[17] == u'n' ? 1 : 0);
    // One teardown is expected even in the run that showed no splash.
    EXPECT_EQ(host.splashDestroyed, 1);
    EXPECT_EQ(GetMainAppWindow(), nullptr);
  }
  // Both runs fixed the control group's draw.
  LStringW text;
  ReadSplitTestText(&text);
  std::u16string svar = text.c_str();
  // The test itself wrote only splash names, so this one must have been added by a run.
  EXPECT_NE(svar.find(u"LLIBControlo"), std::u16string::npos);
}

TEST_F(ProgramRunTest, AMainDialogThatCannotBeMadeStillEndsWithZero) {
  // The window object is created before its dialog is refused, so the run still has to destroy it.
  host.refuseDialog = true;
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(g_destroyed, 2);  // the window object went, and the rating prompt came
  EXPECT_EQ(host.splashDestroyed, 1);
}

TEST(ProgramRunBuildDate, RecentForSixDaysAfterTheBuildDay) {
  const int64_t built = 1700000000;
  struct Case {
    int64_t after;
    double version;
    bool recent;
  };
  // Each limit is inclusive and one second more ends it: 6 days (518400 seconds) at version 18.65,
  // 10 days at 2.5, 17 days at 1.0. Version 0.5 still counts as recent after 999 days.
  const Case cases[] = {
      {6 * 86400, 18.65, true},   {6 * 86400 + 1, 18.65, false}, {10 * 86400, 2.5, true},
      {10 * 86400 + 1, 2.5, false}, {17 * 86400, 1.0, true},      {17 * 86400 + 1, 1.0, false},
      {999 * 86400, 0.5, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBuildRecentAt(built, built + c.after, c.version), c.recent) << c.after;
  // The build day is a local midnight in the past.
  int64_t day = ProgramBuildDate();
  EXPECT_GT(day, 1600000000);
  EXPECT_LE(day, static_cast<int64_t>(time(nullptr)));
}

}  // namespace
