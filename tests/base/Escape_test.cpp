/*
 * Puts URL, HTML and JSON escaping through one shared check: each scheme comes in four forms, wide
 * and narrow, writing to a fixed or a growing string, and they must give the same text. Expected
 * text is kept in UTF-8, and the wide results are converted before comparing. Cases that need a
 * particular source or target, such as broken surrogates and cut-off output, call one form
 * directly.
 */
#include "base/text/Escape.h"

#include <gtest/gtest.h>

#include <string>

#include "Utf.h"

namespace {

using WideFixed = void (*)(LFixedStringW*, const char16_t*, int64_t);
using WideGrow = void (*)(LStringW*, const char16_t*, int64_t);
using NarrowFixed = void (*)(LFixedStringA*, const char*, int64_t);
using NarrowGrow = void (*)(LStringA*, const char*, int64_t);

// One scheme's four functions in a common shape: target, source and a length, where -1 means up to
// the NUL.
struct Escaper {
  const char* name;
  WideFixed wideFixed;
  WideGrow wideGrow;
  NarrowFixed narrowFixed;
  NarrowGrow narrowGrow;
};

const Escaper kUrl{"url", UrlEncodeW, UrlEncodeAppendW, UrlEncodeA, UrlEncodeAppendA};
const Escaper kHtml{"html", HtmlEscapeW, HtmlEscapeAppendW, HtmlEscapeA, HtmlEscapeAppendA};
const Escaper kJson{"json", JsonEscapeW, JsonEscapeAppendW, JsonEscapeA, JsonEscapeAppendA};

// Runs one escaping through all four members and checks that they agree
// with the expected text (UTF-8), the growing ones keeping what was there.
void ExpectAllMembers(const Escaper& e, const std::string& source, const std::string& expected) {
  SCOPED_TRACE(std::string(e.name) + ": " + source);
  std::u16string wideSource = U16(source);

  char16_t wideArray[512];
  LFixedStringW wideFixed(wideArray, 512);
  e.wideFixed(&wideFixed, wideSource.c_str(), -1);
  EXPECT_EQ(U8(std::u16string(wideArray, wideFixed.length)), expected);

  // Starts with text in place, so a function that replaces instead of appending is caught.
  LStringW wideGrow(u"pre");
  e.wideGrow(&wideGrow, wideSource.c_str(), -1);
  EXPECT_EQ(U8(std::u16string(wideGrow.data, wideGrow.length)), "pre" + expected);

  char narrowArray[512];
  LFixedStringA narrowFixed(narrowArray, 512);
  e.narrowFixed(&narrowFixed, source.c_str(), -1);
  EXPECT_EQ(std::string(narrowArray, narrowFixed.length), expected);

  LStringA narrowGrow;
  e.narrowGrow(&narrowGrow, source.c_str(), -1);
  EXPECT_EQ(std::string(narrowGrow.c_str(), narrowGrow.length), expected);
}

TEST(Escape, PercentEncoding) {
  struct {
    std::string source, expected;
  } cases[] = {
      {"a b&c=1", "a%20b%26c%3D1"},
      {"\xC3\xA9", "%C3%A9"},
      {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},
      {"!~-._azAZ09", "!~-._azAZ09"},
      {"*'/", "%2A%27%2F"},
      {"", ""},
  };
  for (const auto& c : cases) ExpectAllMembers(kUrl, c.source, c.expected);
}

TEST(Escape, PercentEncodingOfBrokenSurrogates) {
  char16_t array[64];
  LFixedStringW target(array, 64);
  UrlEncodeW(&target, u"a\xD83D", -1);  // alone at the end: dropped
  EXPECT_EQ(std::u16string(array, target.length), u"a");
  target.length = 0;
  // Two literals, because joined together the b would be read as a further hex digit. The
  // surrogate becomes U+FFFD, whose UTF-8 is EF BF BD, and b comes out as %62 although letters
  // stay plain elsewhere.
  UrlEncodeW(&target, u"\xD83D" u"b", -1);  // converted as an ill-formed pair
  EXPECT_EQ(std::u16string(array, target.length), u"%EF%BF%BD%62");
}

// CR LF or LF CR is one break. Two breaks become a paragraph, and with three the single br comes
// before the p.
TEST(Escape, Html) {
  struct {
    std::string source, expected;
  } cases[] = {
      {"1 < 2 & \"x\"", "1 &lt; 2 &amp; &quot;x&quot;"},
      {"it's>", "it&#39;s&gt;"},
      {"a\r\nb", "a<br>b"},
      {"a\n\rb", "a<br>b"},
      {"a\n\nb", "a<p>b"},
      {"a\r\n\r\nb", "a<p>b"},
      {"a\n\n\nb", "a<br><p>b"},
      {"a\n", "a<br>"},
      {"a\n\n", "a<p>"},
      {"\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& c : cases) ExpectAllMembers(kHtml, c.source, c.expected);
}

TEST(Escape, Json) {
  struct {
    std::string source, expected;
  } cases[] = {
      {"\t\"\\\x1F", "\\t\\\"\\\\\\u001F"},
      {"\b\f\n\r\x01", "\\b\\f\\n\\r\\u0001"},
      {"/\x7F \xC3\xA9", "/\x7F \xC3\xA9"},
  };
  for (const auto& c : cases) ExpectAllMembers(kJson, c.source, c.expected);
}

TEST(Escape, FixedTargetsCutAndLengthsLimit) {
  char16_t array[5];
  LFixedStringW target(array, 5);  // capacity 4
  UrlEncodeW(&target, u"\u00E9", -1);
  // The full text would be six characters; it is cut at four, in the middle of an escape.
  EXPECT_EQ(std::u16string(array, target.length), u"%C3%");

  char narrow[16];
  LFixedStringA limited(narrow, 16);
  JsonEscapeA(&limited, "a\"bcdef", 3);  // a text that need not end in NUL
  EXPECT_EQ(std::string(narrow, limited.length), "a\\\"b");
}

TEST(Escape, GrowingTargetMayEscapeItsOwnText) {
  // The source lies in the buffer that the append has to move.
  LStringA s("a b");
  // Length -1 makes the escape look for a NUL, which has to be there first.
  s.Terminate();
  UrlEncodeAppendA(&s, s.data, -1);
  EXPECT_EQ(std::string(s.data, s.length), "a ba%20b");
}

}  // namespace
