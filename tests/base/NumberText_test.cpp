/*
 * Tests conversions between numbers and text in both directions: digit writers, fixed-point
 * output, rounding, integer and colour parsing, and the fast step from decimal to double. The
 * digit writers fill a buffer backwards from an end pointer and return the first character, so the
 * tests set the closing NUL beforehand. Tables pin down ties, carries and limits, while random
 * runs with fixed seeds compare against the C library. Some conversions may decline an input, and
 * the tests cover which ones they may turn down.
 */
#include "base/text/NumberText.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

namespace {

// The longest accepted result just fits: a sign, 20 integer digits, the point, 17 decimals and the
// NUL make 40. A refusal becomes a word so that the tables can expect it like any other result.
std::string FixedA(double value, int p) {
  char text[40];
  if (!DoubleToFixedA(text, value, p)) return "declined";
  return text;
}

TEST(NumberText, DigitWriters) {
  char16_t wide[32];
  char16_t* end = wide + 31;
  *end = 0;
  EXPECT_EQ(std::u16string(WriteDigitsU64W(end, 10000000000ULL, 1)), u"10000000000");
  EXPECT_EQ(std::u16string(WriteDigitsU64W(end, 0, 1)), u"0");
  // The last argument is the least number of digits. With 0 the value zero writes nothing, and
  // with 5 the value 42 is padded to 00042.
  EXPECT_EQ(std::u16string(WriteDigitsU64W(end, 0, 0)), u"");
  EXPECT_EQ(std::u16string(WriteDigitsU64W(end, 42, 5)), u"00042");
  char narrow[32];
  char* nend = narrow + 31;
  *nend = 0;
  EXPECT_EQ(std::string(WriteDigitsU64A(nend, UINT64_MAX, 1)), "18446744073709551615");
  EXPECT_EQ(std::string(WriteDigitsU64A(nend, 1000000000000000000ULL, 1)), "1000000000000000000");
  EXPECT_EQ(std::string(WriteDigitsU32A(nend, 4294967295u)), "4294967295");
  // This writer takes no minimum, so zero gives an empty text and a caller that wants "0" must
  // handle it.
  EXPECT_EQ(std::string(WriteDigitsU32A(nend, 0)), "");
}

// Rounding works on the stored binary value, so only true halves are ties: 0.125 goes to 0.12 and
// 0.375 to 0.38. A minus stays even when the digits round to zero. Values from 2^64 on, more than
// 17 decimals, infinity and NaN are declined.
TEST(NumberText, ExactFixedSplitRoundsBinaryValueTiesToEven) {
  struct {
    double value;
    int p;
    const char* expected;
  } cases[] = {
      {1.005, 2, "1.00"},  // the binary value lies below 1.005
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {2.5, 0, "2"},
      {3.5, 0, "4"},
      {2.25, 1, "2.2"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {-0.001, 2, "-0.00"},
      {-0.0, 1, "-0.0"},
      {0.9999999, 3, "1.000"},  // the fraction carries into the integer part
      {5e-324, 3, "0.000"},
      {1e-300, 17, "0.00000000000000000"},
      {18446744073709549568.0, 0, "18446744073709549568"},
      {123456789.125, 17, "123456789.12500000000000000"},
      {18446744073709551616.0, 0, "declined"},  // 2^64
      {1.0, 18, "declined"},
      {std::numeric_limits<double>::infinity(), 2, "declined"},
      {std::nan(""), 2, "declined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FixedA(c.value, c.p), c.expected);
  }
}

// The C library prints the exact decimal of a double correctly rounded; the
// exact split must agree for every precision it accepts.
TEST(NumberText, FixedTextAgreesWithCorrectlyRoundedPrintf) {
  std::mt19937_64 random(12345);
  for (int i = 0; i < 20000; ++i) {
    // The shift leaves 53 bits, as many as a double holds, so neither the conversion nor the
    // scaling rounds.
    double fraction = std::ldexp(static_cast<double>(random() >> 11), -53);  // [0, 1)
    double value = std::ldexp(fraction, static_cast<int>(random() % 130) - 65);  // below 2^64
    if (random() & 1) value = -value;
    // Gives 0 to 17, the full range of decimals the split accepts.
    int p = static_cast<int>(random() % 18);
    char expected[128];
    std::snprintf(expected, sizeof expected, "%.*f", p, value);
    ASSERT_EQ(FixedA(value, p), expected) << value << " at " << p;

    char16_t wide[40];
    ASSERT_TRUE(DoubleToFixedW(wide, value, p));
    ASSERT_EQ(std::u16string(wide), std::u16string(expected, expected + std::strlen(expected)));
  }
}

TEST(NumberText, RuntimeDigitsAndTextFallback) {
  char text[128];
  char* end = text + 127;
  *end = 0;
  bool negative = false;
  // The text holds the magnitude only, and the sign comes back through the flag. At 20 decimals
  // the digits beyond 0.1 show the value that is really stored.
  char* first = FormatFixedByFcvtA(end, -0.1, 20, true, &negative, 0);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(negative);
  EXPECT_EQ(std::string(first), "0.10000000000000000555");
  // The last argument replaces the decimal point, and 0 in the call above gave the usual one.
  first = FormatFixedByFcvtA(end, 0.25, 0, true, &negative, ',');
  EXPECT_EQ(std::string(first), "0,");
  // 1e20 and a request for 61 decimals are both refused with null, so callers must test the result
  // before using it.
  EXPECT_EQ(FormatFixedByFcvtA(end, 1e20, 2, true, &negative, 0), nullptr);
  EXPECT_EQ(FormatFixedByFcvtA(end, 1.0, 61, true, &negative, 0), nullptr);

  char16_t wide[260];
  DoubleToTextW(wide, -2.5, 1);
  EXPECT_EQ(std::u16string(wide), u"-2.5");
  // This value is beyond 2^64, where the exact split declines, yet the text still shows every
  // digit of the stored double.
  DoubleToTextW(wide, 1e25, 2);
  EXPECT_EQ(std::u16string(wide), u"10000000000000000905969664.00");
  DoubleToTextW(wide, 1.0, -1);
  // A negative precision gives six decimals, the default of printf.
  EXPECT_EQ(std::u16string(wide), u"1.000000");
  // 1e300 has 301 digits, and the buffer takes 259 and the NUL.
  DoubleToTextW(wide, 1e300, 0);
  EXPECT_EQ(std::char_traits<char16_t>::length(wide), 259u);  // cut
  char narrow[260];
  DoubleToTextA(narrow, std::numeric_limits<double>::infinity());
  EXPECT_EQ(std::string(narrow), "inf");
}

TEST(NumberText, RoundingAndNearEquality) {
  // Halves move away from zero here, unlike the fixed-point text above, where 2.5 becomes "2".
  EXPECT_EQ(RoundDouble(2.5), 3.0);
  EXPECT_EQ(RoundDouble(-2.5), -3.0);
  EXPECT_EQ(RoundDouble(0.49999999999999994), 1.0);  // the addition rounds up first
  EXPECT_EQ(RoundDouble(1e300), 1e300);
  EXPECT_TRUE(std::isnan(RoundDouble(std::nan(""))));
  EXPECT_EQ(RoundFloat(2.5f), 3.0f);
  // 0 and -0 compare equal, so this does not check the sign of the result.
  EXPECT_EQ(RoundFloat(-0.4f), -0.0f);
  EXPECT_EQ(RoundFloat(3e9f), 3e9f + 0.5f);

  EXPECT_TRUE(NearlyEqualDouble(1.0, 1.0 + std::ldexp(1.0, -52)));
  EXPECT_FALSE(NearlyEqualDouble(1.0, 1.0 + std::ldexp(1.0, -51)));
  // A purely relative tolerance would reject this pair, so very small differences must count as
  // equal on their own.
  EXPECT_TRUE(NearlyEqualDouble(1e-20, 0.0));
  EXPECT_TRUE(NearlyEqualFloat(1.0f, 1.0f + 1.1920929e-7f));
  EXPECT_FALSE(NearlyEqualFloat(1.0f, 1.001f));
}

TEST(NumberText, IntegerParsersSaturate) {
  EXPECT_EQ(StrToInt64W(u"\t -42x"), -42);
  EXPECT_EQ(StrToInt64W(u"99999999999999999999"), INT64_MAX);
  // The negative limit is -INT64_MAX and not INT64_MIN, which is why the round trip below skips
  // INT64_MIN.
  EXPECT_EQ(StrToInt64A("-99999999999999999999"), -INT64_MAX);
  EXPECT_EQ(StrToInt64A("9223372036854775807"), INT64_MAX);
  EXPECT_EQ(StrToInt64A("+7"), 7);
  EXPECT_EQ(StrToInt64A("   "), 0);
  EXPECT_EQ(StrToUInt64A("-5"), 0u);
  // The unsigned parser takes no sign at all, so even a plus stops it before the first digit.
  EXPECT_EQ(StrToUInt64A("+5"), 0u);
  EXPECT_EQ(StrToUInt64A("  18446744073709551615"), UINT64_MAX);
  EXPECT_EQ(StrToUInt64A("18446744073709551616"), UINT64_MAX);
  // This is UINT64_MAX / 10, the point from which another digit can overflow. It must not saturate
  // early.
  EXPECT_EQ(StrToUInt64A("1844674407370955161"), 1844674407370955161ULL);

  // Every integer written as text reads back.
  std::mt19937_64 random(7);
  for (int i = 0; i < 1000; ++i) {
    // Shifting by 0 to 62 bits gives numbers of many lengths and keeps the sign.
    int64_t v = static_cast<int64_t>(random()) >> (random() % 63);
    if (v == INT64_MIN) continue;
    EXPECT_EQ(StrToInt64A(std::to_string(v).c_str()), v);
  }
}

TEST(NumberText, HexAndColours) {
  EXPECT_EQ(ParseHexW(u"ff8000"), 0xFF8000u);
  EXPECT_EQ(ParseHexW(u"1Gz"), 1u);
  uint8_t r, g, b;
  ParseHexColorW(u"0xFF8000", &r, &g, &b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 128, 0}));
  // Digits are taken in pairs from the left and missing ones count as zero: "ab" is 171, "c"
  // becomes c0 = 192, and blue is 0.
  ParseHexColorW(u"abc", &r, &g, &b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{171, 192, 0}));
  char16_t hex[7];
  ColorToHexW(hex, 255, 128, 0);
  EXPECT_EQ(std::u16string(hex), u"ff8000");
  ParseHexColorW(hex, &r, &g, &b);
  EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{255, 128, 0}));
}

TEST(NumberText, FastDecimalToDoubleEdges) {
  double d;
  // The arguments are the decimal digits, the power of ten and the sign. Zero keeps its sign
  // whatever the power.
  ASSERT_TRUE(DecimalToDoubleFast(0, 5, true, &d));
  EXPECT_TRUE(d == 0.0 && std::signbit(d));
  // Results outside the range are answered, not declined: 1e309 is above the largest double and
  // 1e-343 is less than half the smallest.
  ASSERT_TRUE(DecimalToDoubleFast(1, 309, false, &d));
  EXPECT_TRUE(std::isinf(d));
  ASSERT_TRUE(DecimalToDoubleFast(1, -343, false, &d));
  EXPECT_EQ(d, 0.0);
  ASSERT_TRUE(DecimalToDoubleFast(9007199254740993ULL, 0, false, &d));  // halfway: to even
  EXPECT_EQ(d, 9007199254740992.0);
  ASSERT_TRUE(DecimalToDoubleFast(17976931348623157ULL, 292, false, &d));
  EXPECT_EQ(d, std::numeric_limits<double>::max());
  ASSERT_TRUE(DecimalToDoubleFast(49406564584124654ULL, -340, false, &d));
  EXPECT_EQ(d, std::numeric_limits<double>::denorm_min());
}

// Whatever the fast step answers must be the correctly rounded double, which
// the C library's strtod gives; it may decline only rarely.
TEST(NumberText, FastDecimalToDoubleAgreesWithStrtod) {
  std::mt19937_64 random(99);
  int declined = 0;
  for (int i = 0; i < 50000; ++i) {
    // The shift varies the length of w, and the exponents from -350 to 349 reach past both ends of
    // the double range.
    uint64_t w = random() >> (random() % 64);
    int64_t q = static_cast<int64_t>(random() % 700) - 350;
    char text[64];
    std::snprintf(text, sizeof text, "%llue%lld", static_cast<unsigned long long>(w), static_cast<long long>(q));
    double fast;
    // Declining is allowed, since a slower parser can take over, but the limit below keeps it
    // under 50 in 50,000.
    if (!DecimalToDoubleFast(w, q, false, &fast)) {
      ++declined;
      continue;
    }
    ASSERT_EQ(fast, std::strtod(text, nullptr)) << text;
  }
  EXPECT_LT(declined, 50);
}

TEST(NumberText, CParsersIgnoreTheLocaleDecimalPoint) {
  // These parsers return the value directly, with no separate flag for success.
  EXPECT_EQ(ParseDoubleC("2.5"), 2.5);
  EXPECT_EQ(ParseInt64C("-12"), -12);
  EXPECT_EQ(AbsDouble(-3.0), 3.0);
}

}  // namespace
