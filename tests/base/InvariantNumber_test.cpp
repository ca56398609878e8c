// Locale-independent number reading, under the C locale and under a German
// locale (decimal comma) made with localedef for the test.
#include "base/text/InvariantNumber.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <random>
#include <string>

#include "ProgramOutput.h"
#include "ScratchFolder.h"

namespace {

// de_DE.UTF-8 compiled once per build tree into "locales-de" below the
// working folder; made under a private name and renamed, so tests running at
// once never see half a locale.
std::string GermanLocaleFolder() {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return "";
  std::string folder = std::string(cwd) + "/locales-de";
  if (Exists(folder + "/de_DE.UTF-8/LC_NUMERIC")) return folder;
  std::string work = folder + ".tmp-" + std::to_string(getpid());
  std::string made = ShellOutput("mkdir -p '" + work + "' && /usr/bin/localedef -i de_DE -f UTF-8 '" + work +
                                 "/de_DE.UTF-8' 2>&1; echo rc=$?");
  if (made.find("rc=0") == std::string::npos) ADD_FAILURE() << made;
  if (rename(work.c_str(), folder.c_str()) != 0) ShellOutput("rm -rf '" + work + "'");
  return Exists(folder + "/de_DE.UTF-8/LC_NUMERIC") ? folder : "";
}

// Switches the numeric locale for one test and back.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = GermanLocaleFolder();
    ASSERT_FALSE(folder.empty());
    setenv("LOCPATH", folder.c_str(), 1);
    ASSERT_NE(setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
    ASSERT_STREQ(localeconv()->decimal_point, ",");
  }
  void TearDown() override {
    setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
  }
};

TEST(InvariantNumber, CLocaleCases) {
  struct {
    const char* text;
    bool read;
    double value;
  } cases[] = {
      {"3.25", true, 3.25}, {"12 kg", true, 12}, {"abc", false, 0}, {"-1e3", true, -1000},
      {"2\xC3\xA9", true, 2}, {"", false, 0},    {" +.5", true, 0.5}, {"3,25", true, 3},
  };
  for (const auto& c : cases) {
    double value = 99;
    EXPECT_EQ(ParseDoubleInvariant(c.text, &value), c.read) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  double value = 1;
  EXPECT_FALSE(ParseDoubleInvariant(nullptr, &value));
  EXPECT_EQ(value, 0.0);
}

TEST_F(CommaLocale, PointAndCommaBothReadAsTheDecimalPoint) {
  struct {
    const char* text;
    bool read;
    double value;
  } cases[] = {
      {"3.25", true, 3.25}, {"3,25", true, 3.25}, {",5", true, 0.5},  {" -,5", true, -0.5},
      {"12 kg", true, 12},  {"abc", false, 0},    {"1,5\xC3\xA9", true, 1.5}, {"7\xC3\xA9,5", true, 7},
      {"0x,8", true, 0.5},  {"1e,5", true, 1},    {"2.5,7", true, 2.5},
  };
  for (const auto& c : cases) {
    double value = 99;
    EXPECT_EQ(ParseDoubleInvariant(c.text, &value), c.read) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

// The C locale's strtod is the judge of texts written with ".".
TEST_F(CommaLocale, AgreesWithTheCLocalesStrtodOnTenThousandTexts) {
  locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  ASSERT_NE(c, nullptr);
  std::mt19937 random(219);
  auto digits = [&](int most) {
    std::string s;
    int n = static_cast<int>(random() % (most + 1));
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + random() % 10);
    return s;
  };
  const char* specials[] = {"inf", "-Infinity", "nan", "NaN(12)", "0x1.8p3", "0X.Fp-2", "1e400", "1e-400",
                            "4.9e-324", "2.2250738585072011e-308", "  \t+7", "-", ".", "e5", "1e", "1e+"};
  int mismatches = 0;
  for (int n = 0; n < 10000; ++n) {
    std::string text;
    if (n < 16) {
      text = specials[n];
    } else {
      text.append(random() % 3, ' ');
      if (random() % 3 == 0) text += random() % 2 ? '-' : '+';
      text += digits(25);
      if (random() % 2) text += "." + digits(25);
      if (random() % 3 == 0) text += (random() % 2 ? "e" : "E") + std::string(random() % 2 ? "-" : "") + digits(4);
      if (random() % 4 == 0) text += " tail";
    }
    char* end = nullptr;
    double expected = strtod_l(text.c_str(), &end, c);
    bool expectedRead = end != text.c_str();
    double value = 99;
    bool read = ParseDoubleInvariant(text.c_str(), &value);
    bool same = read == expectedRead &&
                (expectedRead ? (std::isnan(expected) ? std::isnan(value)
                                                      : std::memcmp(&value, &expected, sizeof value) == 0)
                              : value == 0.0);
    if (!same && ++mismatches < 10) ADD_FAILURE() << "[" << text << "] " << value << " vs " << expected;
  }
  EXPECT_EQ(mismatches, 0);
  freelocale(c);
}

}  // namespace
