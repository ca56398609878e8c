// The daily log: names, line format, change of day, sharing and secrets.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "PrivateUserFolders.h"
#include "app/LogFile.h"
#include "base/files/FileRetry.h"
#include "platform/File.h"

namespace {

// Seconds since 1970. The tests add to it to move the log to another time or day.
int64_t g_now = 0;
int64_t FakeNow() { return g_now; }
// Replaces the pause between attempts to open a file, so the test with a held file does not wait.
void NoSleep(uint32_t) {}

// The log over private folders, in UTC, on a fake clock.
class LogFileTest : public ::testing::Test {
 protected:
  // The private folders and the time zone are members, so both are in place before InitLogFile
  // runs in the body. The clock must be set before it too.
  LogFileTest() : zone_("TZ", "UTC") {
    SetLogClockForTesting(FakeNow);
    SetRetrySleepForTesting(NoSleep);
    g_now = 1709164800 + 10 * 3600 + 5 * 60 + 7;  // 2024-02-29 10:05:07 UTC
    InitLogFile();
  }
  // The body runs before the members are destroyed: the log is reset while its folder and time
  // zone still exist.
  ~LogFileTest() override {
    ResetLogFileForTesting();
    SetLogClockForTesting(nullptr);
    SetRetrySleepForTesting(nullptr);
  }
  std::string Log(const std::string& date) { return ReadBytes(folders_.LogFolder() + "/" + date + " Roduvido Log.txt"); }

  PrivateUserFolders folders_;
  ScopedEnv zone_;
};

}  // namespace

TEST_F(LogFileTest, LinesCarryTheTimeAndANewDayStartsANewFile) {
  LogLine(u"first");
  LogMessage(u"Gr\u00fc\u00dfe \u65e5\u672c");
  // An empty text writes no line at all, not even a time; the expected text below goes straight on
  // to "bytes sent".
  LogLine(u"");
  LogTextInt(u"bytes sent: ", 1024);
  LogTwoTexts(u"reply ", u"ok");
  EXPECT_EQ(Log("2024-02-29"),
            "10:05:07 first\r\n10:05:07 Gr\xc3\xbc\xc3\x9f" "e \xe6\x97\xa5\xe6\x9c\xac\r\n10:05:07 bytes sent: 1024\r\n"
            "10:05:07 reply ok\r\n");
  struct stat st;
  ASSERT_EQ(stat((folders_.LogFolder() + "/2024-02-29 Roduvido Log.txt").c_str(), &st), 0);
  // Readable and writable by the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // 10:05:07 plus 14 hours is 00:05:07, and after 29 February comes 1 March.
  g_now += 14 * 3600;  // past midnight
  LogLine(u"next day");
  EXPECT_EQ(Log("2024-03-01"), "00:05:07 next day\r\n");

  // A later run on the same day appends to that day's file.
  ResetLogFileForTesting();
  InitLogFile();
  LogLine(u"again");
  EXPECT_EQ(Log("2024-03-01"), "00:05:07 next day\r\n00:05:07 again\r\n");
}

TEST_F(LogFileTest, ALineMeetingAFileHeldByAnotherIsDroppedAndTheNextTriesAgain) {
  // Opening also creates the file, empty, and shares it with nobody, so the log cannot open it
  // until the holder closes it.
  LFileHandle holder = PlatformCreateFile(U16(folders_.LogFolder() + "/2024-02-29 Roduvido Log.txt").c_str(),
                                          kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileOpenAlways);
  ASSERT_NE(holder, kInvalidFileHandle);
  LogLine(u"dropped");
  PlatformCloseFile(holder);
  LogLine(u"kept");
  EXPECT_EQ(Log("2024-02-29"), "10:05:07 kept\r\n");
}

TEST_F(LogFileTest, NothingIsWrittenBeforeTheLogIsInitialised) {
  ResetLogFileForTesting();
  LogMessage(u"too early");
  LogLine(u"too early");
  EXPECT_EQ(Log("2024-02-29"), "<missing>");
}

TEST(LogSecrets, ValuesOfSecretsAreMasked) {
  // Where a value ends depends on its surroundings: at "&", a quote, a comma or a blank, but for
  // Authorization only at the line end, so "Bearer" is masked too. Names that merely contain
  // "token", such as token_type or tokens_used, keep their values, and a "token" with no value is
  // left as it is.
  struct Case {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"access_token=abc123&expires_in=3600", u"access_token=***&expires_in=3600"},
      {u"{\"access_token\": \"ya29.x\", \"token_type\": \"Bearer\"}",
       u"{\"access_token\": \"***\", \"token_type\": \"Bearer\"}"},
      {u"Authorization: Bearer abc.def\r\nHost: x", u"Authorization: ***\r\nHost: x"},
      {u"user=me password=hunter2 next", u"user=me password=*** next"},
      {u"oauth_token_secret=s3&oauth_token=t1", u"oauth_token_secret=***&oauth_token=***"},
      {u"X-Api-Key: k1,", u"X-Api-Key: ***,"},
      {u"tokens_used=5 max_token_count=9 token", u"tokens_used=5 max_token_count=9 token"},
      {u"upload 40% done", u"upload 40% done"},
  };
  for (const Case& c : cases) {
    LStringW out;
    MaskLogSecrets(c.in, &out);
    EXPECT_EQ(std::u16string(out.c_str()), std::u16string(c.out)) << U8(c.in);
  }
}
