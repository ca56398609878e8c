#include "base/NumberParse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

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
    if (!std::isfinite(d)) continue;
    char text[64];
    std::snprintf(text, sizeof text, i % 2 ? "%.17g" : "%.6e", d);
    double parsed = 0;
    ASSERT_TRUE(ParseDoubleA(text, &parsed)) << text;
    ASSERT_EQ(parsed, std::strtod(text, nullptr)) << text;
  }
}

TEST(IsIntegerTextW, OptionalMinusThenDigitsOnly) {
  EXPECT_TRUE(IsIntegerTextW(u"123"));
  EXPECT_TRUE(IsIntegerTextW(u"-42"));
  EXPECT_TRUE(IsIntegerTextW(u""));
  EXPECT_TRUE(IsIntegerTextW(u"-"));
  EXPECT_FALSE(IsIntegerTextW(u"+1"));
  EXPECT_FALSE(IsIntegerTextW(u"12a"));
  EXPECT_FALSE(IsIntegerTextW(u"1.0"));
  EXPECT_FALSE(IsIntegerTextW(u"--1"));
}

}  // namespace
