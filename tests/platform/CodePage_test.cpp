/*
 * Checks the conversions between bytes and UTF-16, for UTF-8 and for the code pages of the iconv
 * tests. Both functions answer a target size of 0 with the length needed, so Decode and Encode
 * call them twice: once to measure, once to fill a string of that size. The tests of small or
 * exact targets call the functions directly. A return of 0 means failure, but also nothing to
 * convert, so it cannot tell the two apart by itself.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "Utf.h"

namespace {

// Passes the byte count, so no closing NUL is expected or counted. A conversion that fails gives
// an empty string.
std::u16string Decode(uint32_t codePage, const std::string& bytes) {
  int n = PlatformMultiByteToWide(codePage, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  std::u16string out(static_cast<size_t>(n), u'\0');
  int written = PlatformMultiByteToWide(codePage, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  EXPECT_EQ(written, n);
  return out;
}

std::string Encode(uint32_t codePage, const std::u16string& units, bool* usedDefault = nullptr) {
  int n = PlatformWideToMultiByte(codePage, units.data(), static_cast<int>(units.size()), nullptr, 0, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  int written =
      PlatformWideToMultiByte(codePage, units.data(), static_cast<int>(units.size()), out.data(), n, usedDefault);
  EXPECT_EQ(written, n);
  return out;
}

TEST(CodePageUtf8, IllFormedInputBecomesOneReplacementPerMaximalSubpart) {
  // An incomplete sequence is one replacement for as far as it was valid. In the first case F1 80
  // 80, E1 80 and C2 give one each before the b, the stray 80 one before the c, and 80 BF two
  // before the d. ED A0 goes wrong at its second byte, so the three bytes of that case give three.
  struct {
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", u"a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
      {"\xC0\x41\x42", u"\uFFFDAB"},                         // never a lead byte
      {"test\xFF\xFF test", u"test\uFFFD\uFFFD test"},       // one per bad byte
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},               // an encoded surrogate
      {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},               // overlong
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},     // above U+10FFFF
      {"ab\xE2\x82", u"ab\uFFFD"},                           // cut at the end
      {"\xE2\x82z", u"\uFFFDz"},                             // cut before a letter
      {"\xC3\xA9\xE2\x98\xBA\xF0\x9F\x98\x80", u"\u00E9\u263A\U0001F600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(Decode(kCodePageUtf8, c.bytes), c.expected);
  }
}

TEST(CodePageUtf8, UnpairedSurrogatesBecomeReplacement) {
  struct {
    std::u16string units;
    std::string expected;
  } cases[] = {
      {u"x\xD800y", "x\xEF\xBF\xBDy"},
      {std::u16string(1, char16_t(0xDC00)), "\xEF\xBF\xBD"},
      {u"ab\xD83D", "ab\xEF\xBF\xBD"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {u"\u00E9\u263A", "\xC3\xA9\xE2\x98\xBA"},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(kCodePageUtf8, c.units), c.expected);
}

TEST(CodePageUtf8, MinusOneCountsTheNulAndAnsiIsUtf8) {
  // A length of -1 takes the text up to and including its NUL: three letters and the NUL make 4,
  // and below U+00E9 takes two bytes and the NUL one. A length of 0 converts nothing.
  EXPECT_EQ(PlatformMultiByteToWide(kCodePageUtf8, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(PlatformWideToMultiByte(kCodePageUtf8, u"\u00E9", -1, nullptr, 0, nullptr), 3);
  EXPECT_EQ(Encode(kCodePageAnsi, u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(PlatformMultiByteToWide(kCodePageUtf8, "abc", 0, nullptr, 0), 0);
}

TEST(CodePageUtf8, SmallTargetKeepsWholeCharactersAndZeroFills) {
  char bytes[5];
  std::memset(bytes, 'x', sizeof bytes);
  // "ab" fits, the three bytes of U+263A do not.
  EXPECT_EQ(PlatformWideToMultiByte(kCodePageUtf8, u"ab\u263A", -1, bytes, 4, nullptr), 0);
  // Though the call fails, what fitted stays and the rest of the four bytes is zeroed; the fifth
  // byte lies outside the size given and must keep its x.
  EXPECT_EQ(std::string(bytes, 4), std::string("ab\0\0", 4));
  EXPECT_EQ(bytes[4], 'x');

  char16_t units[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(PlatformMultiByteToWide(kCodePageUtf8, "a\xF0\x9F\x98\x80", -1, units, 2), 0);
  EXPECT_EQ(units[0], u'a');
  EXPECT_EQ(units[1], 0);  // half a surrogate pair is never left at the cut
  EXPECT_EQ(units[2], u'x');
}

// Every length of a mixed text, into targets of exactly the needed size and
// one less: the sanitizer sees any read or write past a buffer.
TEST(CodePageUtf8, ExactBuffersAreNeverOverrun) {
  const std::string text = "abcdefghijklmnopqrs\xC3\xA9tuvwxyz0123456789\xF0\x9F\x98\x80 end of text";
  for (size_t n = 1; n <= text.size(); ++n) {
    std::unique_ptr<char[]> source(new char[n]);
    std::memcpy(source.get(), text.data(), n);
    int need = PlatformMultiByteToWide(kCodePageUtf8, source.get(), static_cast<int>(n), nullptr, 0);
    ASSERT_GT(need, 0);
    std::unique_ptr<char16_t[]> wide(new char16_t[static_cast<size_t>(need)]);
    ASSERT_EQ(PlatformMultiByteToWide(kCodePageUtf8, source.get(), static_cast<int>(n), wide.get(), need), need);
    // One less than a need of 1 would be 0, which asks for the length instead of failing.
    if (need > 1) {
      std::unique_ptr<char16_t[]> small(new char16_t[static_cast<size_t>(need - 1)]);
      EXPECT_EQ(PlatformMultiByteToWide(kCodePageUtf8, source.get(), static_cast<int>(n), small.get(), need - 1), 0);
    }
    // This can exceed n, as a cut character turns into the three bytes of U+FFFD: the first 20
    // bytes end in a lone C3 and come back as 22.
    int back = PlatformWideToMultiByte(kCodePageUtf8, wide.get(), need, nullptr, 0, nullptr);
    std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(back)]);
    ASSERT_EQ(PlatformWideToMultiByte(kCodePageUtf8, wide.get(), need, bytes.get(), back, nullptr), back);
    if (back > 1) {
      std::unique_ptr<char[]> small(new char[static_cast<size_t>(back - 1)]);
      EXPECT_EQ(PlatformWideToMultiByte(kCodePageUtf8, wide.get(), need, small.get(), back - 1, nullptr), 0);
    }
  }
}

// Random bytes and random units (surrogates included) in exactly sized heap
// buffers: decoding always gives well-formed UTF-16, encoding well-formed
// UTF-8, and a second round changes nothing.
TEST(CodePageUtf8, RandomInputAlwaysGivesWellFormedText) {
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    size_t n = 1 + random() % 48;
    std::unique_ptr<char[]> bytes(new char[n]);
    // About three bytes in four are 0x80 or above, so broken sequences are common.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>(random() % 4 ? 0x80 + random() % 0x80 : random() % 0x80);
    int units = PlatformMultiByteToWide(kCodePageUtf8, bytes.get(), static_cast<int>(n), nullptr, 0);
    std::unique_ptr<char16_t[]> wide(new char16_t[static_cast<size_t>(units)]);
    ASSERT_EQ(PlatformMultiByteToWide(kCodePageUtf8, bytes.get(), static_cast<int>(n), wide.get(), units), units);
    std::u16string decoded(wide.get(), static_cast<size_t>(units));
    for (size_t i = 0; i < decoded.size(); ++i) {
      // A high surrogate must have a low one behind it, and the pair is stepped over together; a
      // low one met on its own is a failure.
      if (decoded[i] >= 0xD800 && decoded[i] <= 0xDBFF) {
        ASSERT_TRUE(i + 1 < decoded.size() && decoded[i + 1] >= 0xDC00 && decoded[i + 1] <= 0xDFFF);
        ++i;
      } else {
        ASSERT_FALSE(decoded[i] >= 0xDC00 && decoded[i] <= 0xDFFF);
      }
    }
    std::string reencoded = Encode(kCodePageUtf8, decoded);
    ASSERT_EQ(Decode(kCodePageUtf8, reencoded), decoded);

    std::u16string units16;
    // About two units in three fall in D7F0 to D81F, across the start of the surrogates. No low
    // ones are made, so the surrogates here are unpaired.
    for (size_t i = 0; i < n; ++i) units16 += static_cast<char16_t>(random() % 3 ? 0xD7F0 + random() % 0x30 : random() % 0x800);
    std::string encoded = Encode(kCodePageUtf8, units16);
    ASSERT_EQ(Encode(kCodePageUtf8, Decode(kCodePageUtf8, encoded)), encoded);
  }
}

TEST(CodePageIconv, WindowsCodePagesRoundTrip) {
  struct {
    uint32_t codePage;
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {1252, u"caf\u00E9 \u20AC", "caf\xE9 \x80"},
      {1251, u"\u041F\u0440\u0438", "\xCF\xF0\xE8"},
      {932, u"\u65E5\u672C", "\x93\xFA\x96\x7B"},
      {28591, u"\u00E9", "\xE9"},
      {65000, u"Hi\u263A", "Hi+Jjo-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    // Starts true, so the conversion has to clear it.
    bool usedDefault = true;
    EXPECT_EQ(Encode(c.codePage, c.text, &usedDefault), c.bytes);
    EXPECT_FALSE(usedDefault);
    EXPECT_EQ(Decode(c.codePage, c.bytes), c.text);
  }
}

TEST(CodePageIconv, MissingCharactersBecomeDefaultAndAreReported) {
  bool usedDefault = false;
  // The surrogate pair gives one question mark, not two.
  EXPECT_EQ(Encode(1252, u"a\u263Ab\U0001F600c", &usedDefault), "a?b?c");
  EXPECT_TRUE(usedDefault);
  usedDefault = false;
  EXPECT_EQ(Encode(1252, u"x\xD800y", &usedDefault), "x?y");
  EXPECT_TRUE(usedDefault);
  // A byte that the code page leaves undefined decodes to U+FFFD.
  EXPECT_EQ(Decode(1253, "a\xAA"), u"a\uFFFD");
}

TEST(CodePageIconv, UnknownCodePageAndSmallTargetFail) {
  EXPECT_EQ(PlatformMultiByteToWide(12345, "abc", -1, nullptr, 0), 0);
  EXPECT_EQ(PlatformWideToMultiByte(12345, u"abc", -1, nullptr, 0, nullptr), 0);
  char bytes[3] = {'x', 'x', 'x'};
  // Four letters and the NUL need 5 bytes. The call fails, but the three letters that fitted are
  // left in the target.
  EXPECT_EQ(PlatformWideToMultiByte(1252, u"abcd", -1, bytes, 3, nullptr), 0);
  EXPECT_EQ(std::string(bytes, 3), "abc");
}

}  // namespace
