/*
 * Feeds export notices to a real main window and checks the keep-awake lock, the progress bar, the
 * questions asked and the files revealed. The fixture creates a host dialog, attaches the main
 * window to it and swaps the hooks for recorders that write to global lists. A notice takes two
 * steps: its record is filed in the mailbox, which returns a key, and OnJobNotice then receives a
 * small notice holding that key. Export jobs have to be in the list before a test can read their
 * state or progress back. The last test uses the keep-awake counter alone, without a window.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MainWindowDoubles.h"
#include "base/system/SettingsAccess.h"
#include "mainwindow/ExportNotices.h"
#include "mainwindow/KeepAwake.h"
#include "platform/Dialog.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/StatusBar.h"
#include "ui/window/DarkStatusBar.h"

namespace {

std::vector<std::string> g_locks;
// Handed out as the lock and then raised by one, so a release line in the log shows which lock was
// given back.
int g_nextLock = 10;
int TakeLock(const char*) {
  g_locks.push_back("take");
  return g_nextLock++;
}
void ReleaseLock(int lock) { g_locks.push_back("release " + std::to_string(lock)); }

std::vector<std::string> g_questions;
// The index of the button the user is taken to have pressed. In these tests 0 agrees to what is
// asked and 1 declines.
int32_t g_answer = 1;
int32_t RecordQuestion(const char16_t* text, const char16_t* title, const char16_t* const*, int32_t, bool) {
  g_questions.push_back(U8(title) + "|" + U8(text));
  return g_answer;
}

std::vector<std::string> g_revealed;
bool RecordReveal(const char16_t* path) {
  g_revealed.push_back(U8(path));
  return true;
}

class MainHost final : public LWindow {};
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 400, u"Main", 0, nullptr, 0};

class ExportNotices : public ::testing::Test {
 protected:
  // The recorders are cleared first because they are global and keep what an earlier test wrote.
  // The host dialog must exist before Create attaches the main window to it.
  void SetUp() override {
    PlatformRegisterStandardControls();
    g_locks.clear();
    g_questions.clear();
    g_revealed.clear();
    window = std::make_unique<LMainWindow>(&commands, &parts, nullptr);
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&host));
    window->Create(&host);
    window->askUser = RecordQuestion;
    window->showInFileManager = RecordReveal;
    // The lines below follow this pointer, so the setup stops here if Create made no export state.
    ASSERT_NE(window->Exports(), nullptr);
    window->Exports()->keepAwake.take = TakeLock;
    window->Exports()->keepAwake.release = ReleaseLock;
  }
  // The docks are shut down and the host window destroyed while the main window object still
  // exists, so messages sent during the teardown still find it.
  void TearDown() override {
    window->ShutDownDocks();
    PlatformDestroyWindow(host.hwnd);
    window.reset();
  }

  // Files a record and delivers its notice as the hidden window would.
  void Deliver(LJobNotice* record, int32_t stage, int32_t result = 0) {
    LJobNoticeRecord notice;
    notice.stage = stage;
    notice.result = result;
    // Only the key travels with the notice; the record waits in the mailbox until that key is
    // handed in.
    notice.noticeKey = window->Exports()->mailbox.PostNotice(record);
    DeliverKey(notice);
  }
  void DeliverKey(const LJobNoticeRecord& notice) {
    window->OnJobNotice(kNoticeExports, &notice, sizeof notice);
  }
  void Started(uint64_t job) {
    auto* n = new LExportJobNotice;
    n->jobId = job;
    Deliver(n, kExportNoticeStarted);
  }
  void Finished(uint64_t job, int32_t result = 0) {
    auto* n = new LExportJobNotice;
    n->jobId = job;
    n->finished = true;
    Deliver(n, kExportNoticeFinished, result);
  }
  void Progress(uint64_t job, double fraction) {
    auto* s = new LExportJobStatus;
    s->jobId = job;
    s->progress = fraction;
    Deliver(s, kExportNoticeStatus);
  }
  int64_t Position() { return PlatformSendMessage(window->StatusBar()->progress, PBM_GETPOS, 0, 0); }
  bool BarShown() { return PlatformIsWindowVisible(window->StatusBar()->progress); }

  // Members are destroyed in reverse order, so the store and the recorders outlive the window that
  // was given pointers to them.
  ScopedKeyStore store;
  RecordingCommands commands;
  RecordingParts parts;
  MainHost host;
  std::unique_ptr<LMainWindow> window;
};

// One lock covers overlapping jobs: the second start takes none, and the first end releases none.
// Job 2 ends with result 2 and is marked as failed, but the lock is released all the same.
TEST_F(ExportNotices, TheLockIsHeldFromTheFirstStartUntilTheLastEnd) {
  LExportList& list = window->Exports()->list;
  list.Add(1, LExportJobData());
  list.Add(2, LExportJobData());
  Started(1);
  EXPECT_EQ(g_locks, std::vector<std::string>{"take"});
  Started(2);
  Finished(1);
  EXPECT_EQ(g_locks, std::vector<std::string>{"take"});  // job 2 still runs
  Finished(2, 2);
  EXPECT_EQ(g_locks, (std::vector<std::string>{"take", "release 10"}));
  EXPECT_EQ(list.Find(2)->state, kExportFailed);
}

TEST_F(ExportNotices, TheStatusShowsTheMeanOfTheJobsStillRunning) {
  LExportList& list = window->Exports()->list;
  list.Add(1, LExportJobData());
  list.Add(2, LExportJobData());
  Started(1);
  Started(2);
  Progress(1, 0.2);
  Progress(2, 0.6);
  // The mean of 0.2 and 0.6 is 0.4, shown as 40.
  EXPECT_EQ(Position(), 40);
  EXPECT_TRUE(BarShown());
  Finished(1);
  // Job 1 has left the mean, so job 2 alone gives 60. Counting the finished job as complete would
  // give 80.
  EXPECT_EQ(Position(), 60);
  EXPECT_TRUE(BarShown());
  Progress(2, 0.995);  // the bar hides at its top although the job runs
  EXPECT_FALSE(BarShown());
  Finished(2);
  EXPECT_FALSE(BarShown());
  EXPECT_FALSE(window->Exports()->statusShown);
}

// The first delivery uses up the record behind the key, so a repeated or late notice finds nothing
// to apply.
TEST_F(ExportNotices, ASecondNoticeForOneKeyDoesNothing) {
  LExportList& list = window->Exports()->list;
  list.Add(1, LExportJobData());
  auto* s = new LExportJobStatus;
  s->jobId = 1;
  s->progress = 0.5;
  LJobNoticeRecord notice;
  notice.stage = kExportNoticeStatus;
  notice.noticeKey = window->Exports()->mailbox.PostNotice(s);
  DeliverKey(notice);
  EXPECT_EQ(list.Find(1)->progress, 0.5);
  // Setting the progress back by hand makes a second application visible, since it would turn 0.1
  // into 0.5 again.
  list.Find(1)->progress = 0.1;
  const size_t calls = commands.calls.size();
  DeliverKey(notice);
  EXPECT_EQ(list.Find(1)->progress, 0.1);
  EXPECT_EQ(commands.calls.size(), calls);
}

// Only the answer 0 writes "0" for the component; declining leaves the setting empty. Job 99 is
// not in the list, so there is no error text to show and the message starts with a bare space.
TEST_F(ExportNotices, EncoderFailureAsksAndTurnsTheComponentOffInstead) {
  struct Case {
    uint64_t job;
    const char* error;
    int32_t answer;
    std::string asked;
    std::string setting;
  };
  const Case cases[] = {
      {99, "", 0, "Export failed| Delete the component?", "0"},  // no longer in the list
      {1, "The encoder stopped.", 1, "Export failed|The encoder stopped. Delete the component?", ""},
  };
  for (const Case& c : cases) {
    g_questions.clear();
    // Emptied in each pass, or the "0" from the first case would still be there when the second is
    // checked.
    WriteSettingString(u"Components", u"x264enc7x64", u"");
    window->Exports()->list.Add(1, LExportJobData());
    window->Exports()->list.SetEntryError(1, U16(c.error).c_str());
    g_answer = c.answer;
    auto* s = new LExportJobStatus;
    s->jobId = c.job;
    s->completionCode = kExportCompletionEncoderMissing;
    Deliver(s, kExportNoticeCompletion);
    EXPECT_EQ(g_questions, std::vector<std::string>{c.asked});
    char16_t value[8] = {};
    ReadSettingString(u"Components", u"x264enc7x64", u"", value);
    EXPECT_EQ(U8(value), c.setting);
  }
}

// The answer 0 reveals the file and 1 reveals nothing. The quotes and the semicolon in the name
// have to arrive unchanged.
TEST_F(ExportNotices, UploadFailureRevealsTheKeptFileWhenAsked) {
  for (int32_t answer : {0, 1}) {
    g_revealed.clear();
    g_answer = answer;
    auto* s = new LExportJobStatus;
    s->jobId = 5;
    s->completionCode = kExportCompletionCopyKept;
    const std::u16string path = u"/home/a/My \"clip\"; rm -rf.mp4";
    std::copy(path.begin(), path.end(), s->completionPath);
    Deliver(s, kExportNoticeCompletion);
    EXPECT_EQ(g_revealed, answer == 0 ? std::vector<std::string>{U8(path.c_str())} : std::vector<std::string>{});
  }
}

TEST(KeepAwake, CountsClaimsAndTriesOncePerRunOfExports) {
  g_locks.clear();
  LKeepAwake awake;
  awake.take = TakeLock;
  awake.release = ReleaseLock;
  // A failed take is not repeated when the count goes from 1 to 2. The return to 0 still calls
  // release, with the -1 that take gave back.
  g_nextLock = -1;  // no logind: nothing held, nothing retried while running
  awake.SetRunning(1);
  awake.SetRunning(2);
  awake.SetRunning(0);
  EXPECT_EQ(g_locks, (std::vector<std::string>{"take", "release -1"}));
  // Restores the global start value for tests that expect lock 10.
  g_nextLock = 10;
}

}  // namespace
