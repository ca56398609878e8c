/*
 * Checks the answers about the Windows version, first the fixed ones given on Linux and then those
 * for versions set by the test. The fixture puts a version in force through Use and takes it out
 * after each test, so the Linux test, which calls no Use, sees the built-in answers. Release
 * numbers are written as year and month, so 2209 stands for September 2022.
 */
#include "base/system/SystemVersion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "ScratchFolder.h"
#include "base/text/DateText.h"

namespace {

class SystemVersionTest : public ::testing::Test {
 protected:
  // Runs before the fixture's members are destroyed, so no pointer to version_ outlives it.
  void TearDown() override { SetSystemVersionForTesting(nullptr); }
  void Use(LSystemVersion v) {
    // Kept in the fixture because the setter is given an address, which must stay valid until
    // TearDown.
    version_ = v;
    SetSystemVersionForTesting(&version_);
  }
  static std::u16string ReleaseDate() {
    int64_t t = 0;
    GetWindowsReleaseDate(&t);
    // The largest value stands for a version without a known release date and is not a time to
    // format.
    if (t == INT64_MAX) return u"none";
    char16_t out[kDateTextCapacity];
    FormatDateIso(t, out);
    return out;
  }

  LSystemVersion version_{};
  // Fixes the time zone so that the formatted day does not depend on the machine.
  ScopedEnv tz_{"TZ", "UTC0"};
};

// The fixed answers documented for Linux.
TEST_F(SystemVersionTest, LinuxAnswers) {
  EXPECT_FALSE(IsRunningUnderWine());
  EXPECT_TRUE(IsWindowsVersionAtLeast(10, 0));
  EXPECT_FALSE(IsWindowsVersionAtLeast(10, 1));
  EXPECT_TRUE(IsWindowsXPServicePack1OrLater());
  EXPECT_TRUE(IsWindowsVistaOrLater());
  EXPECT_TRUE(IsWindows7OrLater());
  EXPECT_TRUE(IsWindows8OrLater());
  EXPECT_FALSE(IsWindows11OrLater());
  EXPECT_FALSE(IsLaterWindowsRelease());
  EXPECT_EQ(GetWindowsReleaseNumber(), 2209);
  EXPECT_EQ(ReleaseDate(), u"2022-09-01");
  char16_t text[260];
  GetWindowsVersionText(text);
  EXPECT_EQ(std::u16string(text), u"10.0");
}

TEST_F(SystemVersionTest, ReleaseNumbersAndDates) {
  // H1 counts as month 04 and H2 as 09, so 23H2 gives 2309. The first text wins over the second,
  // as 21H1 does over 2009, and the second is used if the first is empty. Without either the
  // number is 0 and the date follows from the version numbers.
  struct Case {
    LSystemVersion version;
    int32_t number;
    const char16_t* date;
  } cases[] = {
      {{10, 0, 22631, 0, u"23H2", u"", false}, 2309, u"2023-09-01"},
      {{10, 0, 22000, 0, u"24H1", u"", false}, 2404, u"2024-04-01"},
      {{10, 0, 19041, 0, u"21H1", u"2009", false}, 2104, u"2021-04-01"},
      {{10, 0, 18363, 0, u"", u"1909", false}, 1909, u"2019-09-01"},
      {{10, 0, 10240, 0, u"", u"", false}, 0, u"1999-12-01"},
      {{6, 3, 9600, 0, u"", u"", false}, 0, u"2013-10-18"},
      {{6, 2, 9200, 0, u"", u"", false}, 0, u"2012-10-26"},
      {{6, 1, 7601, 1, u"", u"", false}, 0, u"2009-10-22"},
      {{6, 0, 6002, 2, u"", u"", false}, 0, u"2007-01-30"},
      {{5, 1, 2600, 3, u"", u"", false}, 0, u"2001-10-25"},
      {{10, 1, 30000, 0, u"", u"", false}, 0, u"none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version.build);
    Use(c.version);
    EXPECT_EQ(GetWindowsReleaseNumber(), c.number);
    EXPECT_EQ(ReleaseDate(), c.date);
  }
}

TEST_F(SystemVersionTest, VersionTests) {
  Use({10, 0, 26100, 0, u"24H2", u"", false});
  EXPECT_TRUE(IsWindows11OrLater());
  EXPECT_FALSE(IsLaterWindowsRelease());
  // There is no release text here, so the high build number alone makes this a later release.
  Use({10, 0, 28001, 0, u"", u"", false});
  EXPECT_TRUE(IsLaterWindowsRelease());
  Use({10, 0, 19045, 0, u"27H1", u"", false});  // 2704
  EXPECT_TRUE(IsLaterWindowsRelease());
  Use({10, 0, 19045, 0, u"26H2", u"", false});  // 2609
  EXPECT_FALSE(IsLaterWindowsRelease());
  // 5.2 is above 5.1, yet it does not pass as XP with a service pack, and neither does 5.1 without
  // one.
  Use({5, 2, 3790, 2, u"", u"", false});
  EXPECT_FALSE(IsWindowsXPServicePack1OrLater());
  Use({5, 1, 2600, 0, u"", u"", false});
  EXPECT_FALSE(IsWindowsXPServicePack1OrLater());
  EXPECT_TRUE(IsWindowsVersionAtLeast(5, 1));
  EXPECT_FALSE(IsWindowsVersionAtLeast(5, 2));
  EXPECT_FALSE(IsWindowsVistaOrLater());

  // Under Wine the newer paths are never chosen, but old tests still ask.
  Use({10, 0, 19045, 0, u"22H2", u"", true});
  EXPECT_TRUE(IsRunningUnderWine());
  EXPECT_TRUE(IsWindowsVersionAtLeast(5, 1));
  EXPECT_FALSE(IsWindowsVersionAtLeast(6, 0));
  EXPECT_FALSE(IsWindowsVistaOrLater());
  EXPECT_FALSE(IsWindows7OrLater());
  EXPECT_FALSE(IsWindows11OrLater());
  EXPECT_FALSE(IsLaterWindowsRelease());
  EXPECT_TRUE(IsWindowsXPServicePack1OrLater());
}

}  // namespace
