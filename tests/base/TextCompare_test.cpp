/*
 * Checks the length, equality and ASCII lower-casing helpers for UTF-16 and narrow text. One table
 * runs each pair through both the exact and the case-blind comparison, so a row shows where the
 * two must differ.
 */
#include "base/text/TextCompare.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCompare, LengthCountsToTheNulAndNullIsEmpty) {
  EXPECT_EQ(TextLength(u"clip"), 4u);
  EXPECT_EQ(TextLength("clip"), 4u);
  EXPECT_EQ(TextLength(static_cast<const char16_t*>(nullptr)), 0u);
  EXPECT_EQ(TextLength(u""), 0u);
}

// Only ASCII letters fold; a prefix is never equal to the longer text.
TEST(TextCompare, EqualityWithAndWithoutCase) {
  // The last two rows hold non-letters 0x20 apart, the same distance as between cases: 0x40 with
  // 0x60, and 0x5B with 0x7B. They sit just outside A-Z and would match if folding reached one
  // character too far.
  struct Case {
    const char16_t* a;
    const char16_t* b;
    bool same;
    bool sameNoCase;
  } cases[] = {
      {u"mp4", u"mp4", true, true},       {u"MP4", u"mp4", false, true},
      {u"mp4", u"mp", false, false},      {u"mp", u"mp4", false, false},
      {u"", u"", true, true},             {u"", u"a", false, false},
      {u"\u00C9", u"\u00E9", false, false}, {u"[ASIO]", u"[asio]", false, true},
      {u"@", u"`", false, false},         {u"Z[", u"z{", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextEquals(c.a, c.b), c.same);
    EXPECT_EQ(TextEqualsNoCase(c.a, c.b), c.sameNoCase);
  }
  EXPECT_TRUE(TextEqualsNoCase(u"Xml:Space", "xml:space"));
  EXPECT_FALSE(TextEqualsNoCase(u"xml:spac", "xml:space"));
  EXPECT_FALSE(TextEqualsNoCase(u"xml:spaces", "xml:space"));
  EXPECT_EQ(LowerAscii(u'Q'), u'q');
  EXPECT_EQ(LowerAscii('Q'), 'q');
  EXPECT_EQ(LowerAscii(u'\u00C0'), u'\u00C0');
}

}  // namespace
