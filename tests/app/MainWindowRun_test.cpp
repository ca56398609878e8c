// The main window's run without a display: the activity codes it passes
// through, the ways it ends (the user's close, a request from outside, the
// end of the session), the command wrapper, the argument lists of second
// starts and the first command line.
#include "app/MainWindowRun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "ProgramRunFixture.h"
#include "app/HandOffBlock.h"
#include "app/RedirectWaiter.h"
#include "app/StartupLock.h"
#include "app/WebPages.h"
#include "base/containers/CheckedAlloc.h"
#include "platform/Event.h"

namespace {

class MainWindowRunTest : public ::testing::Test {
 protected:
  ProgramRunFixture run;

  static std::u16string Value(const char16_t* section, const char16_t* name) {
    return UsageClockFixture::Value(section, name);
  }

  // Hands a block over as the instance window does; its answer.
  static int64_t HandOver(RecordingWindow* window, const std::vector<std::u16string>& arguments) {
    // The pointers borrow the strings in arguments, which outlive the call that builds the block.
    std::vector<const char16_t*> pointers;
    for (const auto& a : arguments) pointers.push_back(a.c_str());
    uint64_t size = 0;
    uint8_t* block = BuildHandOffBlock(static_cast<int32_t>(pointers.size()), pointers.data(), &size);
    LCopyData data{0, size, block};
    int64_t answer = LAppWindow::Dispatch(window, kMsgCopyData, 0, reinterpret_cast<int64_t>(&data));
    // The block is freed before the loop gets to the list, so the window must have taken its own
    // copy by the time Dispatch returns.
    CheckedFree(block);
    return answer;
  }
};

TEST_F(MainWindowRunTest, RunsUntilTheUsersCloseThroughItsActivityCodes) {
  // Taken here so that the test can see the run give it up before the window is first shown.
  ASSERT_TRUE(AcquireStartupLock(0));
  RecordingWindow window;
  // Both flags start at the value that fails the test, so they also prove that the callback ran.
  bool lockHeldAtFirstShow = true;
  bool instanceWindowListens = false;
  std::string socket = std::string(getenv("XDG_RUNTIME_DIR")) + "/roduvido/VUVOrodadud_InstanceWindow%2ERoduvido.sock";
  window.firstShow = [&](RecordingWindow* w) {
    lockHeldAtFirstShow = IsStartupLockHeld();
    instanceWindowListens = access(socket.c_str(), F_OK) == 0;
    // Posted, not dispatched: the close waits in the queue until the loop runs, which is why
    // kActivityIdle is seen before the window is destroyed.
    w->Post(kMsgClose);
  };
  RunMainWindow(&window);
  // Dialog ready, idle in the loop, destroyed; after the loop.
  EXPECT_EQ(window.activities, (std::vector<int32_t>{kActivityDialogReady, kActivityIdle, kActivityWindowDestroyed}));
  EXPECT_EQ(MainActivity(), kActivityLoopEnded);
  EXPECT_FALSE(lockHeldAtFirstShow);
  EXPECT_TRUE(instanceWindowListens);
  EXPECT_NE(access(socket.c_str(), F_OK), 0);  // gone with the run
  EXPECT_FALSE(window.runNotCounted);
  EXPECT_FALSE(window.endedFromOutside);
  EXPECT_EQ(window.dialog, 0u);
  // The first-run placement was saved: 648 x 344 dialog units, maximized.
  EXPECT_EQ(Value(u"MainWindow", u"Width"), u"1296");
  // Two pixels to a dialog unit each way: 648 x 2 = 1296 and 344 x 2 = 688.
  EXPECT_EQ(Value(u"MainWindow", u"Height"), u"688");
  EXPECT_EQ(Value(u"MainWindow", u"Maximized"), u"1");
  EXPECT_EQ(Value(u"UsageStatsChoice", u"lluim"), u"0");
  // The first command line was opened as files (the program path alone).
  ASSERT_EQ(window.opened.size(), 1u);
  EXPECT_EQ(window.opened[0], std::vector<std::u16string>{u"/usr/bin/roduvido"});
}

TEST_F(MainWindowRunTest, ARefusedCloseKeepsItRunningUntilAskedFromOutside) {
  RecordingWindow window;
  // The close posted first is turned down, and the command queued behind it then finds the dialog
  // still there. Only the request from outside, posted by that command, ends the run.
  window.refuseClose = true;
  bool alive = false;
  window.firstShow = [](RecordingWindow* w) {
    w->Post(kMsgClose);
    w->Post(kMsgCommand, 5000);
  };
  window.command = [&](uint16_t) {
    alive = window.dialog != 0;
    window.Post(kMsgCloseRequest, 0, 0);  // another process asks: nothing is asked
  };
  RunMainWindow(&window);
  EXPECT_TRUE(alive);
  // A request from outside sets endWithoutAsking, so refuseClose no longer has a say.
  EXPECT_TRUE(window.endWithoutAsking);
  EXPECT_TRUE(window.endedFromOutside);
  EXPECT_TRUE(window.runNotCounted);
  EXPECT_EQ(MainActivity(), kActivityLoopEnded);
}

TEST_F(MainWindowRunTest, TheEndOfTheSessionEndsTheLoop) {
  for (int signal : {SIGTERM, SIGHUP}) {
    RecordingWindow window;
    // The signal goes to the test process itself. It survives because the run has its own handlers
    // installed by the time of the first show; the default action of either signal would end the
    // process.
    window.firstShow = [signal](RecordingWindow*) { kill(getpid(), signal); };
    RunMainWindow(&window);
    EXPECT_TRUE(window.endedFromOutside) << signal;
    EXPECT_TRUE(window.endWithoutAsking);
    EXPECT_EQ(MainActivity(), kActivityLoopEnded);
    // The handlers are given back.
    struct sigaction now;
    sigaction(signal, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
  }
}

TEST_F(MainWindowRunTest, CommandsRunInsideTheWrapperAndAreCounted) {
  RecordingWindow window;
  // Id 7777 is taken by the push notification's handling before the command callback, so it is
  // missing from the list of commands seen there.
  window.pushTakes = 7777;
  std::vector<int32_t> during;
  window.command = [&](uint16_t) { during.push_back(MainActivity()); };
  window.firstShow = [](RecordingWindow* w) {
    // The id sits in the low 16 bits and the bit above it must not reach the command: 5000 with it
    // is 70536, yet 5000 arrives. Dispatch runs each one at once, so all five are done before the
    // close is posted.
    for (uint64_t id : {5000, 5001, 5000, 0, 7777}) LAppWindow::Dispatch(w, kMsgCommand, id | (1u << 16), 0);
    w->Post(kMsgCloseRequest, 0, 0);
  };
  RunMainWindow(&window);
  // The activity code is the command's own id while it runs, which is how the wrapper shows itself
  // here.
  EXPECT_EQ(during, (std::vector<int32_t>{5000, 5001, 5000, 0}));
  EXPECT_EQ(LastMainCommand(), 7777);  // recorded for crash reports even when not counted
  const LCommandUseTable& uses = CommandUses();
  ASSERT_EQ(uses.count, 2u);  // 0 and the push notification's id are not counted
  // Entries stand in the order of first use, and a repeated command raises its count instead of
  // adding an entry.
  EXPECT_EQ(uses.pairs[0].command, 5000);
  EXPECT_EQ(uses.pairs[0].count, 2);
  EXPECT_EQ(uses.pairs[1].command, 5001);
  // Counted once: all within 11 seconds.
  EXPECT_EQ(Value(u"Settings", u"RunActive10sec"), u"1");
}

TEST_F(MainWindowRunTest, SecondStartsArgumentListsGoWhereTheySay) {
  LRedirectWaiter waiter;
  // Set up before the run, so that it is already waiting when the redirects come in.
  InitRedirectWaiter(&waiter, u"dropboxauth");
  RecordingWindow window;
  std::vector<int64_t> answers;
  window.firstShow = [&](RecordingWindow* w) {
    answers.push_back(HandOver(w, {u"/usr/bin/roduvido"}));
    answers.push_back(HandOver(w, {u"/usr/bin/roduvido", u"qvx.roduvido://dropboxauth?code=1"}));
    answers.push_back(HandOver(w, {u"/usr/bin/roduvido", u"qvx.roduvido://dropboxauth?code=2"}));
    answers.push_back(HandOver(w, {u"/usr/bin/roduvido", u"qvx.roduvido://dropboxauth?code=3", u"x.kqj"}));
    answers.push_back(HandOver(w, {u"/usr/bin/roduvido", u"QVX.roduvido://dropboxauth?code=4"}));
    // Refused during the dispatch itself, so the sender gets 0 and no list is queued.
    LCopyData refused{0, 100, "short"};
    answers.push_back(LAppWindow::Dispatch(w, kMsgCopyData, 0, reinterpret_cast<int64_t>(&refused)));
    // Handled from the loop, in order, before this close.
    w->Post(kMsgCloseRequest, 0, 0);
  };
  RunMainWindow(&window);
  // An answer of 1 says the list was accepted, not where it went. The second redirect, code=2, is
  // accepted too but neither opened nor allowed to replace the first address.
  EXPECT_EQ(answers, (std::vector<int64_t>{1, 1, 1, 1, 1, 0}));
  // The lists opened are the program path alone, the one with an extra argument behind its
  // redirect, and the one with the scheme in capitals. A redirect has to be the single argument
  // after the program path.
  ASSERT_EQ(window.opened.size(), 4u);  // the first command line and three lists
  EXPECT_EQ(window.opened[1], std::vector<std::u16string>{u"/usr/bin/roduvido"});
  EXPECT_EQ(window.opened[2].size(), 3u);
  EXPECT_EQ(window.opened[3][1], u"QVX.roduvido://dropboxauth?code=4");  // the scheme test is exact
  LStringW address;
  EXPECT_TRUE(FinishRedirectWaiter(&waiter, &address));
  // The scheme and the slashes are removed; the waiter gets the rest, which starts with the name
  // it was set up with.
  EXPECT_EQ(std::u16string(address.c_str()), u"dropboxauth?code=1");
}

TEST_F(MainWindowRunTest, TheFirstCommandLineMayBeARedirect) {
  LRedirectWaiter waiter;
  InitRedirectWaiter(&waiter, u"flickrauth");
  // Here no slashes follow the colon, and the redirect is recognised all the same. The arguments
  // must be set before the run, which reads them as its first command line.
  ProgramRunFixture::SetArguments({u"/usr/bin/roduvido", u"qvx.roduvido:flickrauth?oauth_verifier=v"});
  RecordingWindow window;
  window.firstShow = [](RecordingWindow* w) { w->Post(kMsgCloseRequest, 0, 0); };
  RunMainWindow(&window);
  EXPECT_TRUE(window.opened.empty());
  EXPECT_TRUE(PlatformIsEventSet(waiter.event));
  EXPECT_EQ(std::u16string(waiter.address.c_str()), u"flickrauth?oauth_verifier=v");
}

TEST_F(MainWindowRunTest, AStoredPlacementOffEveryScreenOpensOnTheDesktop) {
  // With X at 3000 the stored window lies wholly to the right of the desktop, though its size is
  // usable.
  WriteSettingInt(u"MainWindow", u"X", 3000);
  WriteSettingInt(u"MainWindow", u"Y", 100);
  WriteSettingInt(u"MainWindow", u"Width", 800);
  WriteSettingInt(u"MainWindow", u"Height", 600);
  WriteSettingString(u"MainWindow", u"Maximized", u"0");
  RecordingWindow window;
  window.firstShow = [](RecordingWindow* w) { w->Post(kMsgCloseRequest, 0, 0); };
  RunMainWindow(&window);
  // The right edge now lies at 1120 + 800 = 1920. Y was within the desktop and is kept, and so is
  // the size.
  EXPECT_EQ(Value(u"MainWindow", u"X"), u"1120");
  EXPECT_EQ(Value(u"MainWindow", u"Y"), u"100");
  EXPECT_EQ(Value(u"MainWindow", u"Maximized"), u"0");
}

// "-opentutorial" with a file: the switch goes, the file opens, and the
// tutorial page opens once, from the first-show work.
TEST_F(MainWindowRunTest, OpenTutorialStartOpensThePageOnce) {
  ScopedEnv quiet("LQUIET", "1");
  ProgramRunFixture::SetArguments({u"/usr/bin/roduvido", u"-opentutorial", u"clip.mp4"});
  // The hooks are plain function pointers, so the lambda cannot capture anything; the window is
  // therefore created and checked inside it, while RunProcessEntry is still running.
  static const LEntryHooks kHooks = {nullptr, nullptr, nullptr, nullptr,
                                     [] {
                                       RecordingWindow run;
                                       // Static because the inner lambda has no captures, and set
                                       // to 0 again below so that a repeated run of this test
                                       // starts afresh.
                                       static int shows = 0;
                                       shows = 0;
                                       run.firstShow = [](RecordingWindow* w) {
                                         // OnFirstShow, called from in here, can lead back into
                                         // this callback. The second entry returns at once, which
                                         // stops the nesting and keeps the close from being posted
                                         // twice.
                                         if (++shows > 1) return;
                                         w->OnFirstShow();  // a second first-show opens nothing more
                                         w->Post(kMsgCloseRequest, 0, 0);
                                       };
                                       RunMainWindow(&run);
                                       EXPECT_EQ(run.pages, std::vector<std::u16string>{kTutorialPage});
                                       EXPECT_EQ(run.opened, (std::vector<std::vector<std::u16string>>{
                                                                 {u"/usr/bin/roduvido", u"clip.mp4"}}));
                                       return 0;
                                     },
                                     nullptr};
  SetEntryHooks(&kHooks);
  EXPECT_EQ(RunProcessEntry(), 0);
  // The hooks hold for the whole process and must not reach later tests.
  SetEntryHooks(nullptr);
  EXPECT_TRUE(IsScheduledStart());
  // The request is used up by the first show, which is why the second one opened no page.
  EXPECT_FALSE(IsOpenTutorialRequested());
}

// The loop's order: the pre-translate hook, then the keyboard shortcuts
// (which refresh the menus), then dispatch.
TEST_F(MainWindowRunTest, LoopOffersMessagesInOrder) {
  struct Hook : LPreTranslateHook {
    int seen = 0;
    bool IsActive() override { return true; }
    // The comma counts each message offered, but the result is that of the comparison: only 0x9001
    // is taken, the rest go on to the keyboard.
    bool PreTranslate(const LPlatformMessage& m) override { return ++seen, m.message == 0x9001; }
  } hook;
  struct Keys : LAppKeyboard {
    bool OfferKey(uint32_t message, uint64_t, int64_t) override { return message == kMsgKeyDown; }
  } keys;
  struct Window : RecordingWindow {
    int menuRefreshes = 0;
    int commands = 0;
    void UpdateMenuStates() override { ++menuRefreshes; }
  } window;
  window.preTranslate = &hook;
  window.keyboard = &keys;
  window.command = [&](uint16_t) { ++window.commands; };
  window.firstShow = [&](RecordingWindow* w) {
    // The loop may have refreshed the menus already, so only the change from here is checked. The
    // first message ends at the hook and the second reaches the keyboard, which makes one refresh.
    int before = window.menuRefreshes;
    ProcessLoopMessage(w, LPlatformMessage{w->dialog, 0x9001, 0, 0});
    ProcessLoopMessage(w, LPlatformMessage{w->dialog, kMsgKeyDown, 'A', 0});
    EXPECT_EQ(window.menuRefreshes, before + 1);
    // Neither the hook nor the keyboard takes this one, so it reaches the dispatch and runs the
    // command.
    ProcessLoopMessage(w, LPlatformMessage{w->dialog, kMsgCommand, 5000, 0});
    EXPECT_EQ(window.commands, 1);
    w->preTranslate = nullptr;
    w->Post(kMsgCloseRequest, 0, 0);
  };
  RunMainWindow(&window);
  // The three messages offered by hand are certain; those the loop itself handled before may add
  // to them.
  EXPECT_GE(hook.seen, 3);
}

}  // namespace
