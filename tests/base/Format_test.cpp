/*
 * Runs the text formatter through its four members: narrow and wide, each writing to a fixed array
 * or appending to a growing string. A Case holds a format, width-neutral arguments and the
 * expected UTF-8 text. BuiltArgs turns those arguments into records for one width, and ExpectCase
 * sends the case through the members it applies to. The tables run under two numeric locales,
 * since the output must not depend on the decimal point in force. Separate tests cover the
 * specification parser, the argument cursor, the wrappers, sources inside the target's own buffer,
 * and failed allocations.
 */
#include "base/text/Format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "FailingAllocator.h"
#include "Utf.h"

namespace {

// One argument, written once for both widths: "own" text is the member's own
// width (narrow for the narrow members, wide for the wide ones), "other"
// text the opposite width.
struct Arg {
  enum Kind { kInt, kInt64, kDouble, kOwn, kOther, kNull, kCountedA, kCountedW } kind;
  int64_t integer = 0;
  double real = 0;
  std::string text;
  // A length of -1 means that the text runs to its NUL. Any other value counts characters of the
  // width passed, so the text can be cut short or contain NULs.
  int32_t length = -1;
};

// These builders fill Arg by position, so the order of its fields can't change without changing
// them too.
Arg Int(int32_t v) { return {Arg::kInt, v}; }
Arg Int64(int64_t v) { return {Arg::kInt64, v}; }
Arg Dbl(double v) { return {Arg::kDouble, 0, v}; }
Arg Own(std::string text, int32_t length = -1) { return {Arg::kOwn, 0, 0, std::move(text), length}; }
Arg Other(std::string text) { return {Arg::kOther, 0, 0, std::move(text)}; }
Arg Null() { return {Arg::kNull}; }
Arg CountedA(std::string text) { return {Arg::kCountedA, 0, 0, std::move(text)}; }
Arg CountedW(std::string text) { return {Arg::kCountedW, 0, 0, std::move(text)}; }

// Tells ExpectCase which members a row goes through; rows that do not say otherwise go through
// both widths.
enum Members { kBoth, kWideOnly, kNarrowOnly };

struct Case {
  std::string format;
  std::vector<Arg> args;
  std::string expected;  // UTF-8; the wide members must give its UTF-16 form
  Members members = kBoth;
};

// The argument records of a case for one width, with storage for their texts.
class BuiltArgs {
 public:
  // The records point into the strings stored by this object, so it has to stay alive until the
  // format call has returned.
  BuiltArgs(const std::vector<Arg>& args, bool wide) {
    for (const Arg& a : args) {
      switch (a.kind) {
        case Arg::kInt: records_.push_back(FormatArgInt(static_cast<int32_t>(a.integer))); break;
        case Arg::kInt64: records_.push_back(FormatArgInt64(a.integer)); break;
        case Arg::kDouble: records_.push_back(FormatArgDouble(a.real)); break;
        case Arg::kNull: records_.push_back(FormatArgText(static_cast<const char*>(nullptr))); break;
        case Arg::kOwn:
        case Arg::kOther:
          // True when the text has to be wide: own text for a wide member (true == true) or other
          // text for a narrow one (false == false).
          if ((a.kind == Arg::kOwn) == wide)
            records_.push_back(FormatArgText(Wide(a.text), a.length));
          else
            records_.push_back(FormatArgText(Narrow(a.text), a.length));
          break;
        case Arg::kCountedA:
          counted_.push_back({static_cast<uint16_t>(a.text.size()), 0, Narrow(a.text)});
          records_.push_back(FormatArgPointer(&counted_.back()));
          break;
        case Arg::kCountedW: {
          const char16_t* w = Wide(a.text);
          counted_.push_back({static_cast<uint16_t>(2 * std::char_traits<char16_t>::length(w)), 0, w});
          records_.push_back(FormatArgPointer(&counted_.back()));
          break;
        }
      }
    }
    // The end record is what stops the formatter when a format asks for more arguments than the
    // row has.
    records_.push_back(FormatArgEnd());
  }
  const LFormatArg* data() const { return records_.data(); }

 private:
  const char16_t* Wide(const std::string& s) { return wide_.emplace_back(U16(s)).c_str(); }
  const char* Narrow(const std::string& s) { return narrow_.emplace_back(s).c_str(); }

  std::vector<LFormatArg> records_;
  // Adding to the end of a deque leaves its elements where they are, so pointers taken earlier
  // stay valid. A vector would move its strings as it grows, and short texts stored inside the
  // string objects would move with them.
  std::deque<std::u16string> wide_;
  std::deque<std::string> narrow_;
  std::deque<LCountedString> counted_;
};

std::string RunNarrowFixed(const Case& c, size_t capacity, uint64_t* returned) {
  BuiltArgs args(c.args, false);
  // The target is told the full array size but keeps one element back, so capacity characters fit.
  // The '#' filling shows whether anything was written past the text, and reading
  // array[target.length] stays in bounds even when the text fills the capacity.
  std::vector<char> array(capacity + 1, '#');
  LFixedStringA target(array.data(), capacity + 1);
  *returned = FormatStringA(&target, c.format.c_str(), args.data());
  EXPECT_EQ(array[target.length], '#');  // no NUL written
  return std::string(array.data(), target.length);
}

// Wide twin of RunNarrowFixed; the format itself also has to be converted, and the capacity counts
// UTF-16 units.
std::u16string RunWideFixed(const Case& c, size_t capacity, uint64_t* returned) {
  BuiltArgs args(c.args, true);
  std::u16string format = U16(c.format);
  std::vector<char16_t> array(capacity + 1, u'#');
  LFixedStringW target(array.data(), capacity + 1);
  *returned = FormatString(&target, format.c_str(), args.data());
  EXPECT_EQ(array[target.length], u'#');
  return std::u16string(array.data(), target.length);
}

// Runs a case through all four members (growing ones after existing text),
// and the fixed ones again at smaller capacities, where the result must be
// the same text cut at the capacity.
void ExpectCase(const Case& c) {
  // The helper serves every row, so a failure has to name the format to be traced back to one.
  SCOPED_TRACE("format \"" + c.format + "\"");
  uint64_t returned;
  if (c.members != kWideOnly) {
    // The 8 spare characters let surplus output show up as a mismatch; at the exact size it would
    // be cut off unseen.
    std::string out = RunNarrowFixed(c, c.expected.size() + 8, &returned);
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(returned, out.size());
    // Tries no room, one character, half the text and one character too few. The check for an
    // empty text keeps size() - 1 from wrapping round to a huge capacity.
    for (size_t cap : {size_t{0}, size_t{1}, c.expected.size() / 2, c.expected.size() - (c.expected.empty() ? 0 : 1)}) {
      EXPECT_EQ(RunNarrowFixed(c, cap, &returned), c.expected.substr(0, cap)) << "capacity " << cap;
      EXPECT_EQ(returned, std::min(cap, c.expected.size()));
    }
    BuiltArgs args(c.args, false);
    LStringA grown("pre");
    // The growing members return the length of the whole string, so the 3 characters of "pre"
    // count as well.
    EXPECT_EQ(AppendFormatStringA(&grown, c.format.c_str(), args.data()), c.expected.size() + 3);
    EXPECT_EQ(std::string(grown.data, grown.length), "pre" + c.expected);
  }
  if (c.members != kNarrowOnly) {
    std::u16string expected = U16(c.expected);
    std::u16string out = RunWideFixed(c, expected.size() + 8, &returned);
    EXPECT_EQ(U8(out), c.expected);
    EXPECT_EQ(returned, out.size());
    for (size_t cap : {size_t{0}, size_t{1}, expected.size() / 2, expected.size() - (expected.empty() ? 0 : 1)}) {
      EXPECT_EQ(RunWideFixed(c, cap, &returned), expected.substr(0, cap)) << "capacity " << cap;
    }
    BuiltArgs args(c.args, true);
    std::u16string format = U16(c.format);
    LStringW grown(u"pre");
    EXPECT_EQ(AppendFormatString(&grown, format.c_str(), args.data()), expected.size() + 3);
    EXPECT_EQ(std::u16string(grown.data, grown.length), u"pre" + expected);
  }
}

std::string Repeat(char c, size_t n) { return std::string(n, c); }

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The conversion table. Each row runs through all four members.
std::vector<Case> ConversionTable() {
  // A few rows need working out. For "%5.3d" with 7 the precision first makes 007, then the width
  // adds two spaces. A width of INT32_MIN means left-aligned, and its size is capped at 100000,
  // giving the digit and 99999 spaces. "%d" keeps the low 32 bits, so 4294967295 prints as -1,
  // while a double is truncated, so -3.9 prints as -3. "%y" is unknown: it is copied out and takes
  // no argument. "%n" writes nothing but does take one, so the 7 is skipped and 8 is printed.
  return {
      // Literal text, %%, a lone % and unknown conversions.
      {"plain text", {}, "plain text"},
      {"100%%", {}, "100%"},
      {"%5%", {}, "%"},
      {"abc%", {}, "abc"},
      {"abc%-08.3", {}, "abc"},
      {"%y%d", {Int(7)}, "%y7"},
      {"%5.2y", {}, "%5.2y"},
      // Integers.
      {"%d|%i", {Int(-12), Int(34)}, "-12|34"},
      {"%d", {Int(INT32_MIN)}, "-2147483648"},
      {"%d", {Int(0)}, "0"},
      {"%-8d|", {Int(42)}, "42      |"},
      {"%8d", {Int(-42)}, "     -42"},
      {"%08d", {Int(-42)}, "-0000042"},
      {"%+d % d", {Int(5), Int(5)}, "+5  5"},
      {"%.0d|%.0x", {Int(0), Int(0)}, "|"},
      {"%5.3d", {Int(7)}, "  007"},
      {"%05.3d", {Int(7)}, "  007"},  // a precision drops the '0' flag
      {"%u", {Int(-1)}, "4294967295"},
      {"%x %X %o", {Int(255), Int(0xABC), Int(8)}, "ff ABC 10"},
      {"%#x %#x %#X", {Int(255), Int(0), Int(255)}, "0xff 0 0XFF"},
      {"%#o %#o %#.3o", {Int(8), Int(0), Int(8)}, "010 0 010"},
      {"%#08x", {Int(255)}, "0x0000ff"},
      {"%+u", {Int(5)}, "5"},
      {"%p", {Int64(255)}, "00000000000000FF"},
      {"%#p", {Int64(255)}, "0X00000000000000FF"},
      {"%020p", {Int64(255)}, "    00000000000000FF"},
      {"%hd %hu", {Int(65535), Int(-1)}, "-1 65535"},
      {"%hhu %hhd", {Int(257), Int(255)}, "1 -1"},
      {"%I64d %lld %jd %zd %td", {Int64(1LL << 40), Int64(-5), Int64(6), Int64(7), Int64(8)},
       "1099511627776 -5 6 7 8"},
      {"%lld", {Int64(INT64_MIN)}, "-9223372036854775808"},
      {"%llx %I64X", {Int64(-1), Int64(0xABCDEF0123LL)}, "ffffffffffffffff ABCDEF0123"},
      {"%Iu %Id", {Int64(5000000000LL), Int64(-5000000000LL)}, "5000000000 -5000000000"},
      {"%I32d %ld %d", {Int64(4294967296LL), Int64(4294967296LL), Int64(4294967296LL)}, "0 0 0"},
      {"%d %d", {Int64(4294967295LL), Int64(-1)}, "-1 -1"},
      {"%d %lld", {Dbl(-3.9), Dbl(1e10)}, "-3 10000000000"},
      {"%lld", {Int(-7)}, "-7"},
      {"%.600d", {Int(1)}, Repeat('0', 511) + "1"},  // integer precision stops at 512
      // Widths and precisions from arguments, and the 100000 cap.
      {"%*d|", {Int(-6), Int(1)}, "1     |"},
      {"%-*d|", {Int(3), Int(1)}, "1  |"},
      {"%*d", {Int(200000), Int(1)}, Repeat(' ', 99999) + "1"},
      {"%*d", {Int(INT32_MIN), Int(1)}, "1" + Repeat(' ', 99999)},
      {"%200000d", {Int(1)}, Repeat(' ', 99999) + "1"},
      {"%.*s|", {Int(-1), Own("abc")}, "abc|"},
      {"%.*s|", {Int(2), Own("abc")}, "ab|"},
      {"%.*f", {Int(200000), Dbl(0.5)}, "0." + Repeat('0', 100000).replace(0, 1, "5")},
      // Characters.
      {"%c%c", {Int('A'), Int('b')}, "Ab"},
      {"%3c|%-3c|%03c", {Int('A'), Int('B'), Int('C')}, "  A|B  |00C"},
      {"%3c|", {Int(0)}, "  |"},
      {"%C", {Int('Z')}, "Z"},
      // Strings of the member's own width.
      {"%s=%d", {Own("key"), Int(-12)}, "key=-12"},
      {"%s", {Own("\xC3\xA9\xE2\x98\xBA")}, "\xC3\xA9\xE2\x98\xBA"},
      {"[%s]", {Own("abcdef", 3)}, "[abc]"},
      {"[%s]", {Own(std::string("ab\0cd", 5), 5)}, std::string("[ab\0cd]", 7)},
      {"[%5s][%-5s][%05s]", {Own("ab"), Own("ab"), Own("ab")}, "[   ab][ab   ][000ab]"},
      {"[%.2s][%.10s][%.0s]", {Own("abcdef"), Own("abcdef", 3), Own("x")}, "[ab][abc][]"},
      {"[%s][%5s]", {Null(), Null()}, "[][     ]"},
      {"[%s][%s]", {Other("x"), Int(5)}, "[][]"},  // the wrong kind writes nothing
      // Strings of the other width, converted.
      {"[%S]", {Other("\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80")}, "[\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80]"},
      {"[%6S][%-4S][%.2S]", {Other("ab"), Other("ab"), Other("abc")}, "[    ab][ab  ][ab]"},
      {"[%S][%S]", {Null(), Own("x")}, "[(null)][]"},
      {"[%Z][%wZ][%Z][%Z]", {CountedA("abc"), CountedW("d\xC3\xA9"), Null(), Int(3)}, "[abc][d\xC3\xA9][(null)][(null)]"},
      // Fixed-point and floating conversions.
      {"%f", {Dbl(3.14159)}, "3.141590"},
      {"%5.1f", {Dbl(2.25)}, "  2.2"},
      {"%.0f %.0f %.0f", {Dbl(0.5), Dbl(1.5), Dbl(2.5)}, "0 2 2"},
      {"%f", {Dbl(-0.0)}, "-0.000000"},
      {"%08.3f", {Dbl(-1.5)}, "-001.500"},
      {"%-9.3f|%+.2f|% .1f", {Dbl(3.14159), Dbl(1.0), Dbl(2.0)}, "3.142    |+1.00| 2.0"},
      {"%#.0f %.0f", {Dbl(3.0), Dbl(3.0)}, "3. 3"},
      {"%.3f", {Dbl(1234.5678)}, "1234.568"},
      {"%F", {Dbl(0.1)}, "0.100000"},
      {"%.20f", {Dbl(0.1)}, "0.10000000000000000555"},
      {"%.2f", {Dbl(1e30)}, "1000000000000000019884624838656.00"},
      {"%f %5f %F", {Dbl(kInf), Dbl(-kInf), Dbl(kNaN)}, "inf  -inf nan"},
      {"%f %f", {Int(3), Int64(-2)}, "3.000000 -2.000000"},
      {"%.3e|%E", {Dbl(12345.678), Dbl(0.5)}, "1.235e+04|5.000000E-01"},
      {"%g %G %g", {Dbl(0.0001), Dbl(1e-10), Dbl(100000.0)}, "0.0001 1E-10 100000"},
      {"%a", {Dbl(1.0)}, "0x1p+0"},
      {"%+012.4e", {Dbl(-1.5)}, "-01.5000e+00"},
      {"%.300e", {Dbl(1.0)}, "1." + Repeat('0', 300) + "e+00"},
      {"%Lf %lf", {Dbl(1.5), Dbl(2.5)}, "1.500000 2.500000"},
      // The system's own conversions.
      {"%U", {Own("a b&c=1")}, "a%20b%26c%3D1"},
      {"%U", {Own("\xF0\x9F\x98\x80")}, "%F0%9F%98%80"},
      {"%10.2U|%U", {Own("ab"), Null()}, "ab|"},
      {"%U", {Own("a b c", 3)}, "a%20b"},
      {"%H", {Own("1 < 2 & \"x\"\n\nnext")}, "1 &lt; 2 &amp; &quot;x&quot;<p>next"},
      {"%J", {Own("\t\"\\\x1F")}, "\\t\\\"\\\\\\u001F"},
      {"%J", {Own("\x01\b\f")}, "\\u0001\\b\\f"},
      // %n and missing arguments.
      {"%n%d", {Int(7), Int(8)}, "8"},
      {"%d %s %f %c %x|%U%S", {}, "0  0.000000  0|"},
      {"%d %d %d", {Int(1)}, "1 0 0"},
  };
}

// Rows whose meaning differs between the widths.
std::vector<Case> WidthSpecificTable() {
  return {
      {"[%hs][%ls][%ws]", {Own("a"), Other("b"), Other("c")}, "[a][b][c]", kNarrowOnly},
      {"[%hs][%ls][%ws]", {Other("a"), Own("b"), Own("c")}, "[a][b][c]", kWideOnly},
      {"[%hs]", {Null()}, "[(null)]", kWideOnly},
      {"%lc%wc%c", {Int(0x263A), Int(0xE9), Int('x')}, "\xE2\x98\xBA\xC3\xA9x", kNarrowOnly},
      {"%lc%c%hc", {Int(0x263A), Int(0xE9), Int('x')}, "\xE2\x98\xBA\xC3\xA9x", kWideOnly},
      {"%c", {Int(0x1263A)}, "\xE2\x98\xBA", kWideOnly},  // the low 16 bits
      {"%C", {Int(0xE9)}, "\xEF\xBF\xBD", kWideOnly},      // a lone byte is no character
      {"%C%hC", {Int(0x263A), Int('x')}, "\xE2\x98\xBAx", kNarrowOnly},
      {"[%.1S]", {Other("\xC3\xA9z")}, "[]", kNarrowOnly},  // never half a character
      {"[%.1S]", {Other("\xC3\xA9z")}, "[\xC3\xA9]", kWideOnly},
      {"%U", {Own("\xC3\xA9")}, "%C3%A9"},
  };
}

// The table under the C locale and again under a locale whose decimal point
// is a comma: the formatter writes '.' whatever LC_NUMERIC says.
class FormatterTable : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Called with a null name, setlocale just reports the current setting. The result is copied
    // because a later setlocale call may overwrite the string it points to.
    saved_ = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, GetParam())) GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    char probe[16];
    // Printing 1.5 with the C library proves that the locale has taken effect. If it still gave
    // "1.5", the second run of the tables would show nothing new.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    if (std::string(GetParam()) != "C") {
      ASSERT_STREQ(probe, "1,5");  // the locale really changes printf
    }
  }
  // The numeric locale belongs to the whole process, so it has to be put back for the tests that
  // follow. This also runs after a skipped SetUp, where the saved name has already been stored.
  void TearDown() override { std::setlocale(LC_NUMERIC, saved_.c_str()); }

 private:
  std::string saved_;
};

TEST_P(FormatterTable, EveryMemberPassesTheConversionTable) {
  for (const Case& c : ConversionTable()) ExpectCase(c);
  for (const Case& c : WidthSpecificTable()) ExpectCase(c);
}

// The second locale may be absent on a machine; SetUp then skips that run and the "C" run still
// counts.
INSTANTIATE_TEST_SUITE_P(Locales, FormatterTable, ::testing::Values("C", "de_DE.UTF-8"));

TEST(Formatter, FixedTargetCutsTextAndReturnsItsLength) {
  char16_t array[6];
  LFixedStringW target(array, 6);  // capacity 5
  auto args = FormatArgs(FormatArgText(u"abcdef", 3), -12);
  // The full text would be "abc=-12", 7 characters. Five fit, and the return value is the length
  // kept, not the length wanted.
  EXPECT_EQ(FormatString(&target, u"%s=%d", args.data()), 5u);
  // The length is given explicitly because a fixed target gets no terminating NUL.
  EXPECT_EQ(std::u16string(array, 5), u"abc=-");

  EXPECT_EQ(FormatString(&target, nullptr, args.data()), 0u);
  LStringA grown("x");
  // A null format returns 0 even though the string already holds one character, so here the result
  // is not the string's length. The text itself stays as it was.
  EXPECT_EQ(AppendFormatStringA(&grown, nullptr, args.data()), 0u);
  EXPECT_EQ(grown.length, 1u);
}

TEST(Formatter, ParsesSizePrefixesAndStopsInsideAConversion) {
  // prefixLength counts the characters of the size prefix in the text, while size is the code
  // stored for it. They are separate: "I32" is three characters long but stores no size, and
  // "I64", "ll", "z" and a lone "I" all store 'q'.
  struct {
    const char* text;
    char size;
    int prefixLength;
    char conversion;
  } cases[] = {
      {"I64d", 'q', 3, 'd'}, {"I32d", 0, 3, 'd'}, {"Iu", 'q', 1, 'u'}, {"lld", 'q', 2, 'd'},
      {"ld", 'l', 1, 'd'},   {"hhd", 'c', 2, 'd'}, {"hd", 'h', 1, 'd'}, {"wZ", 'w', 1, 'Z'},
      {"Lf", 'L', 1, 'f'},   {"zu", 'q', 1, 'u'},  {"d", 0, 0, 'd'},
  };
  for (const auto& c : cases) {
    LFormatSpec spec;
    const char* end = ParseFormatSpecA(c.text, &spec);
    ASSERT_NE(end, nullptr) << c.text;
    // The returned pointer stands just behind the conversion letter, which is where the literal
    // text would go on.
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(spec.size, c.size) << c.text;
    EXPECT_EQ(static_cast<const char*>(spec.sizeEnd) - static_cast<const char*>(spec.sizeBegin), c.prefixLength);
    EXPECT_EQ(spec.conversion, c.conversion);
  }
  LFormatSpec spec;
  const char16_t* wideEnd = ParseFormatSpec(u"-+ #0*.*lx!", &spec);
  ASSERT_NE(wideEnd, nullptr);
  EXPECT_EQ(*wideEnd, u'!');
  // Each of the five flag characters sets a bit of its own, so all of them together give 1 + 2 + 4
  // + 8 + 16 = 31.
  EXPECT_EQ(spec.flags, 31u);
  EXPECT_TRUE(spec.widthFromArg && spec.precisionFromArg);
  // The text ends after the size prefix with no conversion letter, and a null return is how the
  // parser reports that.
  EXPECT_EQ(ParseFormatSpecA("5.3l", &spec), nullptr);
  // This parse fails too, but the fields read up to that point are filled in: the width is capped
  // at 100000, and a point without digits means precision 0.
  EXPECT_EQ(ParseFormatSpecA("999999.", &spec), nullptr);
  EXPECT_EQ(spec.width, 100000);
  EXPECT_EQ(spec.precision, 0);
}

TEST(Formatter, ReadsArgumentsAsIntegersAndNeverPastTheEnd) {
  auto args = FormatArgs(FormatArgInt64(0x100000005LL), FormatArgDouble(-2.7), FormatArgDouble(1e30),
                         FormatArgText("x"));
  // The reader moves the cursor itself, one record per call, which is why it takes the cursor's
  // address.
  const LFormatArg* cursor = args.data();
  // The low 32 bits of 0x100000005 are kept, which gives 5; the double after it is truncated
  // towards zero, from -2.7 to -2.
  EXPECT_EQ(GetFormatArgInt(&cursor), 5);
  EXPECT_EQ(GetFormatArgInt(&cursor), -2);
  EXPECT_EQ(GetFormatArgInt(&cursor), 0);  // out of range: the indefinite value's low bits
  // What a text gives as an integer is left unchecked; what matters is that the cursor moves past
  // it to the end record.
  GetFormatArgInt(&cursor);
  EXPECT_EQ(cursor, args.data() + 4);
  EXPECT_EQ(GetFormatArgInt(&cursor), 0);
  EXPECT_EQ(GetFormatArgInt(&cursor), 0);
  EXPECT_EQ(cursor, args.data() + 4);  // stays on the end record
}

TEST(Formatter, WrappersTerminate) {
  char16_t array[8];
  // The size passed to the wrappers includes the NUL, so 4 leaves room for three characters.
  FormatToArray(array, 4, u"abcdef");
  EXPECT_EQ(std::u16string(array), u"abc");
  FormatToArray(array, 0, u"abc");  // nothing happens
  // The returned length leaves out the NUL: five digits are reported, although six elements were
  // written.
  EXPECT_EQ(FormatToArrayArgs(array, 8, u"%d", FormatArgs(12345).data()), 5u);
  EXPECT_EQ(std::u16string(array), u"12345");
  char narrow[4];
  EXPECT_EQ(FormatToArrayArgsA(narrow, 4, "%s", FormatArgs("toolong").data()), 3u);
  EXPECT_STREQ(narrow, "too");

  LStringW wide;
  AppendFormatW(&wide, u"%s/%d", FormatArgs(u"a", 1).data());
  EXPECT_EQ(std::u16string(wide.data), u"a/1");
  // The first growth takes a block of 260 rather than the three characters needed. The allocation
  // test at the end builds on this size.
  EXPECT_EQ(wide.capacity, 260u);
  LStringA line("x=");
  line.AppendFormat("%.2f", FormatArgs(2.5).data());
  EXPECT_STREQ(line.data, "x=2.50");
}

TEST(Formatter, GrowingTargetMayFormatItsOwnText) {
  // Each source lies in the buffer that the appends have to move.
  LStringA s("abc");
  // The arguments are built before anything is appended and keep the length s had then. Each use
  // of s therefore prints "abc", even though s has grown by the time the later conversions read
  // it.
  s.AppendFormat("%s|%8s|%S|%U", FormatArgs(s, s, u"w", s).data());
  EXPECT_STREQ(s.data, "abcabc|     abc|w|abc");
  LStringW w(u"ab");
  // Eight copies of the original two characters join the two already there, 18 in all. If the
  // records followed the growing string, the text would double at each step instead.
  AppendFormatW(&w, u"%s%s%s%s%s%s%s%s", FormatArgs(w, w, w, w, w, w, w, w).data());
  EXPECT_EQ(std::u16string(w.data), u"ababababababababab");
}

TEST(Formatter, FailedRuntimeBufferDropsOnlyThatConversion) {
  char array[512];
  LFixedStringA target(array, sizeof array);
  FailingAllocator failing(0);
  // The 200 digits need a buffer from the heap, which is refused, so nothing appears between the
  // first brackets. The argument still counts as used, and %d goes on to print 7 and not the 1.0
  // before it.
  FormatStringA(&target, "[%.200e][%d]", FormatArgs(1.0, 7).data());
  EXPECT_EQ(std::string(array, target.length), "[][7]");
}

TEST(Formatter, GrowingTargetDropsWhatCannotBeAllocated) {
  LStringA s;
  s.AppendFormat("%s", FormatArgs("start").data());
  // The buffer has to exist before allocation starts to fail, and the count of 254 spaces below
  // depends on this capacity.
  ASSERT_EQ(s.capacity, 260u);
  FailingAllocator failing(0);
  // The conversion makes 299 spaces and then the digit. After "start" there is room for 254 more
  // characters, since one of the 260 is kept for the NUL, so the digit is among what is lost.
  s.AppendFormat("%300d", FormatArgs(1).data());  // padding fills the buffer, the rest is dropped
  EXPECT_EQ(s.length, 259u);
  EXPECT_EQ(std::string(s.data), "start" + std::string(254, ' '));
}

}  // namespace
