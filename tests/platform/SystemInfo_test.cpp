// Machine facts against independent readings of the same kernel.
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "platform/SystemInfo.h"

TEST(SystemInfo, MemoryAndKernelAndBoot) {
  struct sysinfo info;
  ASSERT_EQ(sysinfo(&info), 0);
  uint64_t limit = 0, committed = 0, own = 0;
  ASSERT_TRUE(PlatformCommitFigures(&limit, &committed, &own));
  EXPECT_GT(limit, 0u);
  EXPECT_GT(committed, 0u);
  EXPECT_GT(own, 0u);

  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  LKernelVersion kernel = PlatformKernelVersion();
  char expected[64];
  // Only major and minor are compared, as a prefix of the release: rfind from position 0 gives 0
  // only when the release starts with them.
  std::snprintf(expected, sizeof expected, "%d.%d", kernel.major, kernel.minor);
  EXPECT_EQ(std::string(names.release).rfind(expected, 0), 0u) << names.release;

  // Room for the 36 characters of the id and the closing null. The kernel's file ends in a
  // newline, which is added before comparing.
  char bootId[37];
  ASSERT_TRUE(PlatformReadBootId(bootId));
  EXPECT_EQ(std::string(bootId) + "\n", ReadBytes("/proc/sys/kernel/random/boot_id"));
  uint64_t a = PlatformMillisecondsSinceBoot();
  EXPECT_GE(PlatformMillisecondsSinceBoot(), a);
  // Uptime is in whole seconds, so one second of slack is left; the test for zero keeps the
  // unsigned subtraction from wrapping.
  EXPECT_GE(a / 1000, static_cast<uint64_t>(info.uptime) > 0 ? static_cast<uint64_t>(info.uptime) - 1 : 0);
}

TEST(SystemInfo, TheUserIsNamedAndRootIsAnAdministrator) {
  char16_t name[64];
  ASSERT_TRUE(PlatformGetUserName(name, 64));
  EXPECT_NE(name[0], 0);
  if (geteuid() == 0) {
    EXPECT_TRUE(PlatformIsUserAdministrator());
  }
}
