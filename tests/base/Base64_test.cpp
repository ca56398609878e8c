/*
 * Pins down the Base64 encoders: padding, line breaks and appending for the byte-string version,
 * and the lack of padding and the cut at capacity for the wide one. The byte tests pass through a
 * small helper that turns the result into a std::string, except where existing text must survive.
 * Wide tests encode into a fixed array and terminate it before reading it back.
 */
#include "base/bytes/Base64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Encode(const std::string& bytes, uint32_t options) {
  LStringA out;
  Base64EncodeAppend(bytes.data(), bytes.size(), &out, options);
  return out.c_str();
}

TEST(Base64EncodeAppend, Rfc4648VectorsWithAndWithoutPadding) {
  struct {
    const char* in;
    const char* padded;
    const char* bare;
  } cases[] = {
      {"", "", ""},           {"f", "Zg==", "Zg"},          {"fo", "Zm8=", "Zm8"},
      {"foo", "Zm9v", "Zm9v"}, {"foob", "Zm9vYg==", "Zm9vYg"}, {"fooba", "Zm9vYmE=", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy", "Zm9vYmFy"}, {"ab", "YWI=", "YWI"}, {"\xff\xfe", "//4=", "//4"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(c.in, 0), c.padded) << c.in;
    EXPECT_EQ(Encode(c.in, kBase64NoPadding), c.bare) << c.in;
  }
}

// A line is 19 full groups, 57 bytes, and gets its break even when nothing follows. 56 bytes also
// give 76 characters, but the last group is a padded one, so no break is added.
TEST(Base64EncodeAppend, BreaksAfterEveryCompleteLineOnly) {
  std::string groups;
  for (int i = 0; i < 19; ++i) groups += "YWFh";  // "aaa" 19 times = 76 characters
  EXPECT_EQ(Encode(std::string(57, 'a'), 0), groups + "\r\n");
  EXPECT_EQ(Encode(std::string(58, 'a'), 0), groups + "\r\n" + "YQ==");
  EXPECT_EQ(Encode(std::string(114, 'a'), 0), groups + "\r\n" + groups + "\r\n");
  EXPECT_EQ(Encode(std::string(56, 'a'), 0).find('\r'), std::string::npos);
  EXPECT_EQ(Encode(std::string(58, 'a'), kBase64NoLineBreaks), groups + "YQ==");

  // The bytes 0 to 57 all differ, so swapped or repeated input would show, unlike in a run of one
  // letter.
  std::string bytes;
  for (int i = 0; i < 58; ++i) bytes += static_cast<char>(i);
  EXPECT_EQ(Encode(bytes, kBase64NoLineBreaks),
            "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4OQ==");
}

TEST(Base64EncodeAppend, AppendsAfterExistingText) {
  LStringA out("key=");
  Base64EncodeAppend("abc", 3, &out, 0);
  EXPECT_STREQ(out.c_str(), "key=YWJj");
  EXPECT_EQ(out.length, 8u);
}

TEST(Base64EncodeWide, NeverPadsAndDropsPastCapacity) {
  char16_t array[32];
  LFixedStringW target(array, 32);
  Base64EncodeWide("abcdefgh", 8, &target);
  target.Terminate();
  EXPECT_EQ(std::u16string(array), u"YWJjZGVmZ2g");

  char16_t small[6];
  LFixedStringW cut(small, 6);
  // The full text has 11 characters. Capacity 6 includes the terminator, so five remain.
  Base64EncodeWide("abcdefgh", 8, &cut);
  cut.Terminate();
  EXPECT_EQ(std::u16string(small), u"YWJjZ");

  char16_t lines[200];
  LFixedStringW withBreak(lines, 200);
  Base64EncodeWide(std::string(58, 'a').data(), 58, &withBreak);
  withBreak.Terminate();
  EXPECT_EQ(std::u16string(lines).substr(76), u"\r\nYQ");
}

}  // namespace
