// Abnormal-end detection: which previous runs lead to the question.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "PrivateUserFolders.h"
#include "ReportTestSupport.h"
#include "app/diagnostics/RunMarker.h"
#include "platform/File.h"

namespace {

// The tests play out successive program runs inside one process: a check starts a run and leaves a
// marker file, the run ends cleanly or killed, and the next check judges what it finds. Time and
// boot identity come from three globals behind an injected clock, so hours pass without waiting.
// The report recorder supplies scripted answers and collects the questions and pages, which is
// where the outcome is read.
int64_t g_seconds = 1700000000;
uint64_t g_sinceBoot = 5000000;
const char* g_bootId = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

const LRunMarkerClock kClock = {
    [] { return g_seconds; },
    [] { return g_sinceBoot; },
    [](char* out) {
      // 36 characters of the id plus the terminating null; an id put in g_bootId must keep that
      // length.
      std::memcpy(out, g_bootId, 37);
      return true;
    },
};

class RunMarkerTest : public ::testing::Test {
 protected:
  RunMarkerTest() {
    // The globals outlive a fixture, so a test that moved time or changed the boot id would
    // otherwise affect the next one.
    g_seconds = 1700000000;
    g_sinceBoot = 5000000;
    g_bootId = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
    SetRunMarkerClockForTesting(&kClock);
  }
  ~RunMarkerTest() override {
    RemoveRunMarker();
    SetRunMarkerClockForTesting(nullptr);
  }
  std::string Marker() {
    char16_t path[260];
    EXPECT_TRUE(MakeRunMarkerPath(path));
    return U8(path);
  }
  // A run that ends an hour later, killed (marker left) or clean.
  void RunAndEnd(bool killed) {
    CheckPreviousRun();
    // Both clocks advance by the same hour, 3600 s and 3600000 ms, so the boot moment they imply
    // stays put: 1700000000 - 5000 before and after. A difference would look like a restart.
    g_seconds += 3600;
    g_sinceBoot += 3600 * 1000;
    killed ? AbandonRunMarkerForTesting() : RemoveRunMarker();
    g_seconds += 60;
    g_sinceBoot += 60 * 1000;
  }

  PrivateUserFolders folders_;
  ScopedReportRecorder report_;
};

}  // namespace

TEST_F(RunMarkerTest, TheMarkerIsThisUsersAndPrivate) {
  EXPECT_EQ(Marker(), folders_.TempFolder() + "/_roduvido_rl_" + getpwuid(getuid())->pw_name);
  CheckPreviousRun();
  struct stat st;
  ASSERT_EQ(stat(Marker().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 52);
}

TEST_F(RunMarkerTest, AfterACleanRunNothingIsAsked) {
  RunAndEnd(false);
  CheckPreviousRun();
  EXPECT_TRUE(report_.recorder.questions.empty());
}

TEST_F(RunMarkerTest, AfterAKilledRunTheQuestionComesAndThisRunKeepsNoMarker) {
  RunAndEnd(true);
  CheckPreviousRun();
  ASSERT_EQ(report_.recorder.questions.size(), 1u);
  EXPECT_EQ(report_.recorder.questions[0], "It Crashed");
  EXPECT_EQ(ReadBytes(Marker()), "<missing>");
  EXPECT_TRUE(report_.recorder.pages.empty());
}

TEST_F(RunMarkerTest, ItCrashedThenNoSendsNothing) {
  RunAndEnd(true);
  // Yes to the first question, no to the second: the second is reached only through a yes.
  report_.recorder.answers = {true, false};
  CheckPreviousRun();
  ASSERT_EQ(report_.recorder.questions.size(), 2u);
  EXPECT_EQ(report_.recorder.questions[1], "Report Bug");
  EXPECT_TRUE(report_.recorder.pages.empty());
  EXPECT_EQ(ReadBytes(Marker()), "<missing>");
}

TEST_F(RunMarkerTest, ItCrashedThenReportBugReportsThePreviousRun) {
  RunAndEnd(true);
  report_.recorder.answers = {true, true};
  CheckPreviousRun();
  ASSERT_EQ(report_.recorder.pages.size(), 1u);
  // No dump of that run: the reason says why.
  EXPECT_EQ(PageQuery(report_.recorder.pages[0])["xi"].rfind("DmpOpenErr(2)-Linux", 0), 0u);
}

TEST_F(RunMarkerTest, AfterARebootNothingIsAsked) {
  RunAndEnd(true);
  // The id has the same length and the clocks still agree, so the id alone has to decide here.
  g_bootId = "99999999-4b5a-6978-8796-a5b4c3d2e1f0";
  CheckPreviousRun();
  EXPECT_TRUE(report_.recorder.questions.empty());
  EXPECT_EQ(ReadBytes(Marker()), "<missing>");  // read and removed all the same

  // Clocks that disagree (the machine restarted, the boot id unread) ask nothing either.
  RunAndEnd(true);
  // The id matches the ended run this time; uptime falls from 12320000 ms to 1000 ms while wall
  // time has moved on.
  g_sinceBoot = 1000;
  CheckPreviousRun();
  EXPECT_TRUE(report_.recorder.questions.empty());
}

TEST_F(RunMarkerTest, AMarkerHeldByAnotherRunningCopyIsLeftAlone) {
  RunAndEnd(true);
  // Opened without sharing, this handle plays the other copy. It must stay open until the check is
  // over, or the marker would count as left behind.
  LFileHandle other = PlatformCreateFile(U16(Marker()).c_str(), kFileAccessRead | kFileAccessWrite, kFileShareNone,
                                         kFileOpenExisting);
  ASSERT_NE(other, kInvalidFileHandle);
  CheckPreviousRun();
  EXPECT_TRUE(report_.recorder.questions.empty());
  EXPECT_NE(ReadBytes(Marker()), "<missing>");
  PlatformCloseFile(other);
}
