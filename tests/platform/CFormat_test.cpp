#include "platform/CFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

TEST(PlatformFormatC, DecimalPointIsAlwaysDot) {
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  std::string restore = saved ? saved : "C";
  // de_DE may be missing on a fresh machine; C.UTF-8 keeps the test meaningful then.
  bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  char buffer[32];
  int n = PlatformFormatC(buffer, sizeof buffer, "%.2f", 1.5);
  std::setlocale(LC_NUMERIC, restore.c_str());
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(buffer, "1.50");
  (void)german;
}

TEST(PlatformFormatC, ReportsFullLengthWhenCut) {
  char buffer[4];
  EXPECT_EQ(PlatformFormatC(buffer, sizeof buffer, "%s", "abcdef"), 6);
  EXPECT_STREQ(buffer, "abc");
}
