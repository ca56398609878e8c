// Problem reports: what the report page gets and which dump is sent.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "PrivateUserFolders.h"
#include "ReportTestSupport.h"
#include "app/MainThreadState.h"
#include "app/Settings.h"
#include "app/diagnostics/CrashRecord.h"
#include "app/diagnostics/DumpFiles.h"
#include "app/diagnostics/ProblemReport.h"

namespace {

// Sends problem reports from private folders into a recorder and checks what it caught: the pages
// opened, the questions asked and the dumps uploaded. A test plants dump files and settings or
// fills a crash record, calls SendProblemReport or ReportCrashInChild, and reads the resulting
// page address back, mostly through OnlyPage. GoogleTest builds a new fixture for each test, so
// planted files and settings do not carry over. The folders are declared ahead of the recorder, so
// they are set up first and torn down last.
class ProblemReportTest : public ::testing::Test {
 protected:
  std::string Dump(const char16_t* name) { return folders_.DumpFolder() + "/" + U8(name); }
  void PutDump(const char16_t* name, const std::string& bytes) {
    char16_t folder[260];
    ASSERT_TRUE(GetDumpFolder(folder));
    WriteBytes(Dump(name), bytes);
  }
  // A page count other than one is a non-fatal failure, so the test goes on; with no page the
  // empty map keeps pages[0] from being read out of range.
  std::map<std::string, std::string> OnlyPage() {
    EXPECT_EQ(report_.recorder.pages.size(), 1u);
    return report_.recorder.pages.empty() ? std::map<std::string, std::string>{} : PageQuery(report_.recorder.pages[0]);
  }

  PrivateUserFolders folders_;
  ScopedReportRecorder report_;
};

// Keeps the pairs in the order they stand in the query, which the map from OnlyPage would lose.
std::vector<std::string> Keys(const std::string& data) {
  std::vector<std::string> keys;
  for (auto& [key, value] : QueryPairs(data)) keys.push_back(key);
  return keys;
}

}  // namespace

TEST_F(ProblemReportTest, AHangDumpOfThePreviousRunIsSentWithTheHangRecord) {
  PutDump(kHangDumpName, "hang dump");
  WriteSettingString(u"Errors", u"MAR", u"2-1a3c");
  WriteSettingString(u"Errors", u"twait", u"1f00-2a00");
  WriteSettingInt(u"Software", u"LastHangCmd", 9003);
  WriteSettingString(u"Software", u"IID", u"abc123");
  SendProblemReport(false, u"AbTerm");

  std::map<std::string, std::string> query = OnlyPage();
  // rfind with position 0 can match only at the very start, so a result of 0 means "starts with";
  // this idiom is used throughout these tests.
  EXPECT_EQ(report_.recorder.pages[0].rfind("https://www.qvxsoftware.example/software/bug.html?software=Roduvido&version=18.65&xi=", 0), 0u);
  EXPECT_EQ(query["xi"].rfind("HangMonitor-Linux", 0), 0u);
  EXPECT_NE(query["xi"].find("-MAIN(Cmd9003)"), std::string::npos);
  EXPECT_EQ(query["iid"], "abc123");
  EXPECT_EQ(query["appbits"], "64");
  const std::string& data = query["data"];
  ASSERT_EQ(report_.recorder.uploads.size(), 1u);
  EXPECT_EQ(report_.recorder.uploads[0].first, Dump(kHangDumpName));
  EXPECT_EQ(report_.recorder.uploadedContents[0], "hang dump");
  EXPECT_EQ(report_.recorder.addresses[0], "https://www.qvxsoftware.example/minidumpupload");
  // The name the dump was uploaded under is also the first field of the page's data, which ties
  // the report to its file.
  EXPECT_EQ(data.rfind("dump=" + report_.recorder.uploads[0].second + "&memfrhp=", 0), 0u);
  EXPECT_NE(data.find("&mar=2-1a3c&twait=1f00-2a00"), std::string::npos);
  EXPECT_EQ(ReadBytes(Dump(kHangDumpName)), "<missing>");  // deleted once sent

  // The comparison covers order as well as names, so a field that is added, dropped or moved in
  // the report must be changed here too.
  std::vector<std::string> expected = {"dump",   "memfrhp", "memfrlg", "osver",   "osbits",  "appbits",
                                       "memphys", "cpu",    "disp",    "gpu",     "user",    "rdf",
                                       "svnr",   "decoder", "encoder", "svar",    "vm",      "gpudriverversion",
                                       "pgsize", "pgused",  "mar",     "twait"};
  EXPECT_EQ(Keys(data), expected);
}

TEST_F(ProblemReportTest, TheInvalidParameterDumpWinsOverAHangDump) {
  PutDump(kInvalidParameterDumpName, "ip");
  PutDump(kHangDumpName, "hang");
  SendProblemReport(false, u"AbTerm");
  EXPECT_EQ(OnlyPage()["xi"].rfind("InvalidParameter-", 0), 0u);
  ASSERT_EQ(report_.recorder.uploads.size(), 1u);
  EXPECT_EQ(report_.recorder.uploads[0].first, Dump(kInvalidParameterDumpName));
  EXPECT_EQ(OnlyPage()["data"].find("&mar="), std::string::npos);
}

// The row order matters: the second row needs the hang dump to be absent, and the third creates it
// with no bytes. A stored DmpErr of 5 gives "DmpErr(5)-", while 0 lets the state of the file
// decide the reason.
TEST_F(ProblemReportTest, WithoutADumpTheReasonSaysWhy) {
  struct Case {
    int32_t dumpError;
    bool emptyHangDump;
    const char* reason;
  } cases[] = {{5, false, "DmpErr(5)-"}, {0, false, "DmpOpenErr(2)-"}, {0, true, "DmpSize-"}};
  for (const Case& c : cases) {
    // OnlyPage expects exactly one page, so the page of the previous row has to go. The uploads
    // are not cleared, so the check after the loop covers all three rows.
    report_.recorder.pages.clear();
    WriteSettingInt(u"Errors", u"DmpErr", c.dumpError);
    if (c.emptyHangDump) PutDump(kHangDumpName, "");
    SendProblemReport(false, u"AbTerm");
    std::map<std::string, std::string> query = OnlyPage();
    EXPECT_EQ(query["xi"].rfind(c.reason, 0), 0u) << query["xi"];
    EXPECT_NE(query["xi"].find("-MAIN(Cmd6)"), std::string::npos);  // no hang command recorded
    EXPECT_EQ(query["data"].rfind("memfrhp=", 0), 0u);
  }
  EXPECT_TRUE(report_.recorder.uploads.empty());
}

TEST_F(ProblemReportTest, AKnownModuleOpensItsArticleWithoutAsking) {
  static LCrashRecord record;
  std::memset(&record, 0, sizeof record);
  record.articleCode = 10143;
  EXPECT_EQ(ReportCrashInChild(record), 1);
  EXPECT_TRUE(report_.recorder.questions.empty());
  ASSERT_EQ(report_.recorder.pages.size(), 1u);
  EXPECT_EQ(report_.recorder.pages[0], "https://www.qvxsoftware.example/kb/10143.html");

  report_.recorder.pages.clear();
  // The sign picks the address: 10143 opens /kb/10143.html, while -1772 loses its minus and opens
  // /roduvido/kb/1772.html.
  record.articleCode = -1772;
  EXPECT_EQ(ReportCrashInChild(record), 1);
  EXPECT_EQ(report_.recorder.pages[0], "https://www.qvxsoftware.example/roduvido/kb/1772.html");
  EXPECT_FALSE(SettingExists(u"Settings", u"VersionCheckAfterCrash"));
}

TEST_F(ProblemReportTest, ACrashIsReportedOnlyAfterTheUsersYes) {
  static LCrashRecord record;
  std::memset(&record, 0, sizeof record);
  CopyMaxPathW(record.crashId, u"AccessViolation-Linux61-roduvido-PrQT");
  record.freeMemoryMb = 1234;
  record.largestFreeBlockMb = 99999;
  EXPECT_EQ(ReportCrashInChild(record), 0);  // answered "No"
  EXPECT_EQ(report_.recorder.questions, std::vector<std::string>{"Report Bug"});
  EXPECT_TRUE(report_.recorder.pages.empty());
  // The version check is requested although the user declined the report; the known-module path
  // above leaves this setting absent.
  EXPECT_EQ(ReadSettingInt(u"Settings", u"VersionCheckAfterCrash", 0), 1);
  EXPECT_NE(ReadSettingInt(u"Errors", u"DmpErr", 0), 0);  // process 0 cannot be dumped

  report_.recorder.answers = {false, true};
  EXPECT_EQ(ReportCrashInChild(record), 0);
  // The recorder is not reset between the two calls, so finding exactly one page also confirms
  // that the declined call opened none.
  std::map<std::string, std::string> query = OnlyPage();
  EXPECT_EQ(query["xi"], "GUI-AccessViolation-Linux61-roduvido-PrQT");
  EXPECT_EQ(query["data"].rfind("memfrhp=1234&memfrlg=99999&osver=", 0), 0u);
  EXPECT_TRUE(report_.recorder.uploads.empty());
}

TEST(ProblemReportNames, UploadNamesAreUtcTimesWithANumber) {
  char16_t name[260];
  MakeDumpUploadName(name, false);
  std::string text = U8(name);
  // The time and number differ from run to run, so only the length, 28 characters, and the ending
  // are compared with a sample name.
  EXPECT_EQ(text.size(), std::string("2024-02-29-10-05-07-0042.dmp").size()) << text;
  EXPECT_EQ(text.substr(text.size() - 4), ".dmp");
  MakeDumpUploadName(name, true);
  EXPECT_EQ(U8(name).rfind("zero-", 0), 0u);
}
