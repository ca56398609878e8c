/*
 * Checks that files in several encodings are read into UTF-16 text, and that the plain readers
 * return raw bytes or 16-bit units. Each test writes exact bytes into a scratch folder and
 * compares what is read back.
 */
#include "base/files/TextFile.h"

#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"

namespace {

// Uses length rather than a NUL to find the end, so a stray U+0000 in the result would show in the
// comparison.
std::u16string Text(const LStringW& s) { return s.data ? std::u16string(s.data, s.length) : u""; }

TEST(ReadTextFileW, RecognisesTheEncoding) {
  struct Case {
    std::string bytes;
    std::u16string text;
  } cases[] = {
      {"", u""},
      {"\xFF\xFE", u""},
      {std::string("\xFE\xFF\x00\x41", 4), u"A"},
      {std::string("\xFF\xFE\x41\x00\x42\x00", 6), u"AB"},
      {std::string("\xFF\xFE\x41\x00\x00\x00\x42\x00", 8), u"A"},  // ends at U+0000
      {std::string("\xFF\xFE\x41\x00\x42", 5), u"AB"},             // an odd last byte pairs with zero
      {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), u"\U0001F600"},
      {"\xEF\xBB\xBF\xC3\xA9t\xC3\xA9", u"\u00e9t\u00e9"},
      {"\xC3\xA9", u"\u00e9"},                     // UTF-8 without a mark
      {"\xE9", u"\u00e9"},                         // not UTF-8: the legacy code page
      {"caf\xE9 \x80", u"caf\u00e9 \u20ac"},
      {"plain ascii", u"plain ascii"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    WriteBytes(folder.Native("t"), c.bytes);
    // The old text must be replaced even by an empty file, so a reader that leaves the output
    // alone fails the first row.
    LStringW out(u"stale");
    ASSERT_TRUE(ReadTextFileW(folder.Path("t").c_str(), &out));
    EXPECT_EQ(Text(out), c.text) << "bytes of length " << c.bytes.size();
  }
}

TEST(ReadFileToString, ReadsBytesAndUnitsAndFailsForMissingFiles) {
  ScratchFolder folder;
  WriteBytes(folder.Native("b"), std::string("a\0b", 3));
  LStringA bytes;
  ASSERT_TRUE(ReadFileToStringA(folder.Path("b").c_str(), &bytes));
  EXPECT_EQ(bytes.length, 3u);
  EXPECT_EQ(std::string(bytes.data, 3), std::string("a\0b", 3));
  // A NUL follows the three bytes but is not counted in length.
  EXPECT_EQ(bytes.data[3], 0);

  // Five bytes give 5 / 2 = 2 units, so the lone 0x43 is dropped, whereas ReadTextFileW pairs an
  // odd last byte with zero.
  WriteBytes(folder.Native("w"), std::string("\x41\x00\x42\x00\x43", 5));
  LStringW units;
  ASSERT_TRUE(ReadFileToStringW(folder.Path("w").c_str(), &units));
  EXPECT_EQ(Text(units), u"AB");  // size / 2 units; no mark is read

  LStringW missing;
  EXPECT_FALSE(ReadTextFileW(folder.Path("none").c_str(), &missing));
  EXPECT_FALSE(ReadFileToStringA(folder.Path().c_str(), &bytes));  // a folder
}

}  // namespace
