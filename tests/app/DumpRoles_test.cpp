// Dumps of this process taken by a helper copy of the test program.
#include <string>

#include <gtest/gtest.h>

#include "PrivateUserFolders.h"
#include "app/Settings.h"
#include "app/diagnostics/DumpFiles.h"
#include "app/diagnostics/DumpRoles.h"
#include "platform/Thread.h"

TEST(DumpRoles, TheHelperDumpsItsParentIntoTheDumpFolder) {
  PrivateUserFolders folders;
  RegisterCrashHelpers();
  char16_t path[260];
  ASSERT_TRUE(GetDumpFilePath(kHangDumpName, path));
  EXPECT_TRUE(SaveDumpOutOfProcess(path, 0));
  std::string dump = ReadBytes(U8(path));
  if (dump == "<missing>") {
    // Tracing may be forbidden here; then the helper says why.
    EXPECT_NE(ReadSettingInt(u"Errors", u"DmpErr", 0), 0);
    return;
  }
  EXPECT_EQ(dump.rfind("roduvido-dump 1\n", 0), 0u);
  EXPECT_NE(dump.find("\nprocess " + std::to_string(getpid()) + "\n"), std::string::npos);
  // The calling thread is the one the dump is about, and it is listed first.
  EXPECT_NE(dump.find("\nthread " + std::to_string(PlatformCurrentThreadId()) + " \""), std::string::npos);
  EXPECT_NE(dump.find("focus-thread " + std::to_string(PlatformCurrentThreadId()) + "\n"), std::string::npos);
  EXPECT_NE(dump.find("\" focus\nregisters "), std::string::npos);
}

TEST(DumpRoles, TheHelperWritesNowhereButTheDumpFolder) {
  PrivateUserFolders folders;
  RegisterCrashHelpers();
  std::string elsewhere = folders.folder().Native("elsewhere.dmp");
  EXPECT_FALSE(SaveDumpOutOfProcess(U16(elsewhere).c_str(), 0));
  EXPECT_EQ(ReadBytes(elsewhere), "<missing>");

  char16_t folder[260];
  ASSERT_TRUE(GetDumpFolder(folder));
  std::string other = U8(folder) + "/other.dmp";
  EXPECT_FALSE(SaveDumpOutOfProcess(U16(other).c_str(), 0));
  EXPECT_EQ(ReadBytes(other), "<missing>");
}
