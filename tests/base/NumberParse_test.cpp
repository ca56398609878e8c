/*
 * Checks the parsing of decimal text, narrow and wide, against fixed values and the C library's
 * strtod. The first table settles which texts count as numbers, and the later tests turn to
 * rounding near ties and to random doubles. The slower wide parser has its own test because it
 * reports failure differently and must cope with a locale that uses a decimal comma. The integer
 * checks at the end look only at the characters and compute no value.
 */
#include "base/text/NumberParse.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

// Turns each byte into one unit, which is right for the ASCII texts used here.
std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Leading blanks and a sign are accepted and trailing text is ignored. An exponent without digits
// is dropped, so "1e+" reads as 1, but the mantissa needs at least one digit. Values out of range
// still succeed, as infinity or zero.
TEST(ParseDouble, ReadsTheNumberAtTheStartOfTheText) {
  struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},      {"  -2.5e3x", true, -2500},  {"\t+.5", true, 0.5},
      {"1.", true, 1.0},       {"1e", true, 1.0},            {"1e+", true, 1.0},
      {"7E-2", true, 0.07},    {"12abc", true, 12},          {"0.1", true, 0.1},
      {"1e400", true, HUGE_VAL}, {"-1e400", true, -HUGE_VAL}, {"1e-400", true, 0.0},
      {".", false, 0},         {"-", false, 0},              {"e5", false, 0},
      {"", false, 0},          {"abc", false, 0},            {"-.e1", false, 0},
  };
  for (const auto& c : cases) {
    double narrow = 42, wide = 42;
    EXPECT_EQ(ParseDoubleA(c.text, &narrow), c.ok) << c.text;
    EXPECT_EQ(ParseDoubleW(Widen(c.text).c_str(), &wide), c.ok) << c.text;
    EXPECT_EQ(narrow, c.ok ? c.value : 42) << c.text;  // untouched on failure
    EXPECT_EQ(wide, c.ok ? c.value : 42) << c.text;
  }
  double zero = 1;
  ASSERT_TRUE(ParseDoubleA("-0", &zero));
  // -0 compares equal to 0, so only the sign bit shows that the minus survived.
  EXPECT_TRUE(std::signbit(zero));
}

TEST(ParseDouble, RoundsCorrectlyWhereTheFastStepDeclines) {
  const char* hard[] = {
      "9007199254740993",  // 2^53 + 1: a tie, rounds to even
      "2.2250738585072011e-308", "4.9406564584124654e-324", "1.7976931348623157e308",
      "123456789012345678901234567890", "0.30000000000000000000000000000000000001",
      "7.2057594037927933e16", "1448997445238699",
  };
  for (const char* text : hard) {
    double value = 0;
    ASSERT_TRUE(ParseDoubleA(text, &value)) << text;
    EXPECT_EQ(value, std::strtod(text, nullptr)) << text;
  }
  // A thousand digits with a tail that decides the rounding.
  std::string longText = "1." + std::string(1000, '0') + "1";
  double value = 0;
  ASSERT_TRUE(ParseDoubleA(longText.c_str(), &value));
  EXPECT_EQ(value, 1.0);
  // The value is 2^53 + 1 plus a 1 in the 801st decimal place. Doubles are 2 apart here, so
  // without that last digit the tie would go to the even 9007199254740992. A parser that ignores
  // late digits fails this check.
  std::string halfway = "9007199254740993" + std::string(800, '0') + "1e-801";
  ASSERT_TRUE(ParseDoubleA(halfway.c_str(), &value));
  EXPECT_EQ(value, 9007199254740994.0);  // just above the tie
}

TEST(ParseDouble, RoundTripsShortestAndFullTexts) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = random();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    // Random bits can also form infinities and NaNs, which are left out.
    if (!std::isfinite(d)) continue;
    char text[64];
    // Seventeen digits identify a double exactly, but the seven of "%.6e" do not, so the result is
    // compared with strtod on the same text and not with d.
    std::snprintf(text, sizeof text, i % 2 ? "%.17g" : "%.6e", d);
    double parsed = 0;
    ASSERT_TRUE(ParseDoubleA(text, &parsed)) << text;
    ASSERT_EQ(parsed, std::strtod(text, nullptr)) << text;
  }
}

TEST(ParseDoubleSlowW, ReadsTheAsciiStretchWithEitherDecimalPoint) {
  struct {
    const char16_t* text;
    bool ok;
    double value;
  } cases[] = {
      {u"  2.5e-3 rest", true, 2.5e-3},
      {u"9007199254740993", true, 9007199254740992.0},
      {u"1.5é7", true, 1.5},  // stops at the first non-ASCII unit
      {u"é1", false, 0},
      {u"x", false, 0},
      {u"", false, 0},
  };
  for (const auto& c : cases) {
    double value = 42;
    EXPECT_EQ(ParseDoubleSlowW(c.text, &value), c.ok);
    // On failure this parser stores 0, unlike ParseDoubleA and ParseDoubleW, which leave the
    // caller's value alone.
    EXPECT_EQ(value, c.value);  // 0 when nothing was read
  }

  // Under a locale whose decimal point is a comma both points still work,
  // in the slow path and through the parsers that fall back to it.
  std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  double comma = 0, point = 0, hard = 0;
  EXPECT_TRUE(ParseDoubleSlowW(u"1,25", &comma));
  EXPECT_TRUE(ParseDoubleSlowW(u"1.25", &point));
  EXPECT_TRUE(ParseDoubleA("2.2250738585072011e-308", &hard));
  // The locale goes back before the comparisons, since strtod follows it too and would stop at the
  // point in its text.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(comma, 1.25);
  EXPECT_EQ(point, 1.25);
  EXPECT_EQ(hard, std::strtod("2.2250738585072011e-308", nullptr));
}

// The empty text and a lone minus pass because they hold no wrong character, so true does not
// promise that there is a digit.
TEST(IsIntegerTextW, OptionalMinusThenDigitsOnly) {
  EXPECT_TRUE(IsIntegerTextW(u"123"));
  EXPECT_TRUE(IsIntegerTextW(u"-42"));
  EXPECT_TRUE(IsIntegerTextW(u""));
  EXPECT_TRUE(IsIntegerTextW(u"-"));
  EXPECT_FALSE(IsIntegerTextW(u"+1"));
  EXPECT_FALSE(IsIntegerTextW(u"12a"));
  EXPECT_FALSE(IsIntegerTextW(u"1.0"));
  EXPECT_FALSE(IsIntegerTextW(u"--1"));
  EXPECT_TRUE(IsIntegerTextA("-42"));
  EXPECT_FALSE(IsIntegerTextA("4 2"));
}

}  // namespace
