/*
 * Feeds one table of query strings to the narrow and the wide decoders and checks two results, the
 * decoded text and the count of input units read. A decoder adds to the end of its target, so the
 * tests terminate the target before reading it as a C string. The later tests cover wide units,
 * appending to existing text and how much room the target takes.
 */
#include "base/text/UrlDecode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(UrlDecode, StopsWhereKeysAndValuesEndAndCountsWhatItRead) {
  struct {
    const char* text;
    bool key;
    const char* decoded;
    // Input units read, without the '=' or '&' that stopped the decoder: "a+b&c" gives 3. Escapes
    // count in full, so "%00z" gives 4 though only z comes out.
    uint64_t consumed;
  } cases[] = {
      {"ab=cd", true, "ab", 2},     {"ab=cd", false, "ab=cd", 5},  {"a+b&c", true, "a b", 3},
      {"%41%4a%4A", true, "AJJ", 9}, {"%3d=x", true, "=", 3},      {"%2", true, "", 2},
      {"x%", false, "x", 2},         {"%00z", false, "z", 4},      {"%g1", false, "\x01", 3},
      // A long run crosses several 16-byte blocks before its stop.
      {"abcdefghijklmnopqrstuvwxyz0123456789&rest", false, "abcdefghijklmnopqrstuvwxyz0123456789", 36},
  };
  for (const auto& c : cases) {
    LStringA target;
    uint64_t consumed = c.key ? UrlDecodeKey(&target, c.text) : UrlDecodeValue(&target, c.text);
    target.Terminate();
    EXPECT_STREQ(target.c_str(), c.decoded) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;

    std::u16string wideText(c.text, c.text + std::char_traits<char>::length(c.text));
    LStringW wide;
    consumed = c.key ? UrlDecodeKeyW(&wide, wideText.c_str()) : UrlDecodeValueW(&wide, wideText.c_str());
    wide.Terminate();
    EXPECT_EQ(std::u16string(wide.c_str()), std::u16string(c.decoded, c.decoded + std::strlen(c.decoded)));
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

TEST(UrlDecode, WideEscapesAreSingleUnitsAndOtherUnitsPassThrough) {
  LStringW wide;
  // The escapes C3 and A9 are not joined as UTF-8; each becomes a unit of its own.
  UrlDecodeValueW(&wide, u"%C3%A9\u4e2d+%ff");
  wide.Terminate();
  EXPECT_EQ(std::u16string(wide.c_str()), u"\u00c3\u00a9\u4e2d \u00ff");
}

TEST(UrlDecode, AppendsToWhatTheTargetHolds) {
  LStringA target("k:");
  UrlDecodeValue(&target, "v%21");
  target.Terminate();
  EXPECT_STREQ(target.c_str(), "k:v!");
}

}  // namespace

namespace {

// Decoding never lengthens, so the target takes no more room than the input.
TEST(UrlDecode, TargetGrowsByTheInputOnly) {
  std::string escaped;
  for (int i = 0; i < 1000; ++i) escaped += "%41";
  LStringA target;
  // 3000 units go in and 1000 come out; a capacity of 3001 is the input's length and a terminator.
  EXPECT_EQ(UrlDecodeValue(&target, (escaped + "&next").c_str()), 3000u);
  EXPECT_EQ(target.length, 1000u);
  EXPECT_LE(target.capacity, 3001u);
  LStringW wide(u"ab");
  std::u16string plain(5000, u'p');
  EXPECT_EQ(UrlDecodeKeyW(&wide, plain.c_str()), 5000u);
  EXPECT_EQ(wide.length, 5002u);
  EXPECT_LE(wide.capacity, 5003u);
  wide.Terminate();
  EXPECT_EQ(std::u16string(wide.c_str()), u"ab" + plain);
}

}  // namespace
