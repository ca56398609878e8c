// Narrow text scanning: blanks, lines, delimited fields.
#include "base/text/NarrowScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NarrowScan, CopyLineStopsAtTheLineEndAndCountsWhatItRead) {
  LStringA out;
  // The count leaves out the line ending, so a caller that wants the next line has to step over
  // it.
  EXPECT_EQ(CopyLine("ab\r\ncd", &out), 2u);
  EXPECT_STREQ(out.c_str(), "ab");
  EXPECT_GE(out.capacity, 260u);
  EXPECT_EQ(CopyLine("x\ny", &out), 1u);
  EXPECT_STREQ(out.c_str(), "x");  // the earlier text is replaced
  EXPECT_EQ(CopyLine("", &out), 0u);
  EXPECT_STREQ(out.c_str(), "");
  std::string longLine(1000, 'q');
  // A thousand characters exceed the 260 checked above, so long lines must not be cut.
  EXPECT_EQ(CopyLine((longLine + "\rrest").c_str(), &out), 1000u);
  EXPECT_EQ(std::string(out.c_str()), longLine);
}

TEST(NarrowScan, CopyUntilCharStopsAtTheDelimiterOrTheEnd) {
  LStringA out;
  EXPECT_EQ(CopyUntilChar("key=value", '=', &out), 3u);
  EXPECT_STREQ(out.c_str(), "key");
  // Without a delimiter the count is the whole length, so the caller must look at the character
  // there to know which case it was.
  EXPECT_EQ(CopyUntilChar("novalue", '=', &out), 7u);
  EXPECT_STREQ(out.c_str(), "novalue");
}

TEST(NarrowScan, SkipBlanksPassesControlsAndSpaces) {
  const char* text = "\t  x";
  SkipBlanks(&text);
  EXPECT_STREQ(text, "x");
  const char* high = "\xC3\xA9";
  // Such bytes are negative where char is signed, and a plain signed comparison with a space would
  // skip them.
  SkipBlanks(&high);  // bytes above 127 are not blanks
  EXPECT_STREQ(high, "\xC3\xA9");
}

// CR and LF next to each other, in either order, are one ending, while the same character twice is
// two. So "a\n\nb" leaves "\nb" and an empty line is kept.
TEST(NarrowScan, ReadLineTakesOneLineEndingOfEachKind) {
  struct {
    const char* text;
    const char* line;
    const char* rest;
  } cases[] = {
      {"a\n\rb", "a", "b"}, {"a\r\nb", "a", "b"}, {"a\rb", "a", "b"},
      {"a\n\nb", "a", "\nb"}, {"a\r\rb", "a", "\rb"}, {"tail", "tail", ""},
  };
  for (const auto& c : cases) {
    LStringA out;
    const char* cursor = c.text;
    ReadLineA(&cursor, &out);
    EXPECT_STREQ(out.c_str(), c.line) << c.text;
    EXPECT_STREQ(cursor, c.rest) << c.text;
  }
}

}  // namespace
