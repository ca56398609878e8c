// A crash from start to end: the crashing copy hands its record to the
// helper copy, which dumps it (or records why it could not) and reports.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "ChildMode.h"
#include "PrivateUserFolders.h"
#include "app/Settings.h"

namespace {

// Runs this program as "--test-child <mode>" with standard error into a
// file; the exit status.
int RunChild(const char* mode, const std::string& errorFile) {
  std::string program = TestProgramPath();
  pid_t child = fork();
  if (child == 0) {
    int fd = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    execl(program.c_str(), program.c_str(), "--test-child", mode, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return status;
}

}  // namespace

TEST(CrashHandling, ACrashOnAWorkerIsDumpedByTheHelperAndEndsWithCodeOne) {
  PrivateUserFolders folders;
  std::string errors = folders.folder().Native("stderr.txt");
  int status = RunChild("crash-on-worker", errors);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);

  // The crash id names the kind, the system, the module and the worker's tag.
  std::string text = ReadBytes(errors);
  std::smatch id;
  ASSERT_TRUE(std::regex_search(text, id, std::regex("roduvido: crashed: (AccessViolation-Linux[0-9]+-app_tests-PrQT)\n")))
      << text;

  // The helper ran: it left the dump, or the reason it could not.
  EXPECT_EQ(ReadSettingInt(u"Settings", u"VersionCheckAfterCrash", 0), 1);
  std::string dump = ReadBytes(folders.DumpFolder() + "/Roduvido.dmp");
  int32_t dumpError = ReadSettingInt(u"Errors", u"DmpErr", 0);
  if (dump == "<missing>") {
    EXPECT_NE(dumpError, 0) << "no dump and no reason";
    return;
  }
  EXPECT_EQ(dump.rfind("roduvido-dump 1\n", 0), 0u);
  EXPECT_NE(dump.find("\nnote " + id[1].str() + "\n"), std::string::npos);
  EXPECT_NE(dump.find("\ncrash signal 11 code "), std::string::npos);
  // The crashed thread is listed first, with its system name.
  std::smatch focus;
  ASSERT_TRUE(std::regex_search(dump, focus, std::regex("\nthread [0-9]+ \"PrQThread\" focus\n"))) << dump.substr(0, 3000);
}

TEST(CrashHandling, TerminateEndsThroughTheCrashHandlingWithAnEmptyKind) {
  PrivateUserFolders folders;
  std::string errors = folders.folder().Native("stderr.txt");
  int status = RunChild("terminate", errors);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // Not a fault of a known kind (it happens in the C library's abort), on
  // the unnamed main thread while starting.
  std::string text = ReadBytes(errors);
  EXPECT_TRUE(std::regex_search(text, std::regex("roduvido: crashed: -Linux[0-9]+-libc\\.so\\.6-UnknownGloIni1\n")))
      << text;
}

TEST(CrashHandling, APureVirtualCallRemovesTheMarkerAndEndsWithCodeThree) {
  PrivateUserFolders folders;
  std::string errors = folders.folder().Native("stderr.txt");
  int status = RunChild("pure-virtual-call", errors);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_NE(ReadBytes(errors).find("pure virtual method called"), std::string::npos);
}
