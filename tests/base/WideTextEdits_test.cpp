// Wide text tests and in-place edits.
#include "base/text/WideTextEdits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Accepted is an optional leading minus, then digits with at most one point. No digit is required,
// so "-" and "." pass, while an empty or null text does not.
TEST(WideTextEdits, DecimalNumberTest) {
  struct {
    const char16_t* text;
    bool accepted;
  } cases[] = {
      {u"-1.5", true}, {u"7", true}, {u"-", true}, {u".", true},   {u"", false},
      {u"1.2.3", false}, {u"1e5", false}, {u" 1", false}, {u"1-", false}, {u"--1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDecimalNumberW(c.text), c.accepted) << std::u16string(c.text).size();
  EXPECT_FALSE(IsDecimalNumberW(nullptr));
}

TEST(WideTextEdits, TrimSpacesLeavesTabsAndDigitTest) {
  // Two spaces go at each end. The tabs next to them stop the trim, so the space before the last
  // tab stays as well.
  char16_t text[] = u"  \tab \t  ";
  TrimSpacesW(text);
  EXPECT_EQ(std::u16string(text), u"\tab \t");
  char16_t blank[] = u"   ";
  TrimSpacesW(blank);
  EXPECT_EQ(std::u16string(blank), u"");
  EXPECT_TRUE(ContainsDigitW(u"take 5"));
  EXPECT_FALSE(ContainsDigitW(u"five"));
}

TEST(WideTextEdits, ReplaceAllGrowsAndShrinksWithinTheBuffer) {
  // Matches are taken from left to right without overlap, so replacing aa with b in "aaa" gives
  // "ba". Inserted text is not searched again, which is why %1 can become %1%1.
  struct {
    const char16_t* text;
    const char16_t* find;
    const char16_t* replacement;
    const char16_t* result;
  } cases[] = {
      {u"a-b-c", u"-", u"<->", u"a<->b<->c"},
      {u"aaa", u"aa", u"b", u"ba"},
      {u"x--y--", u"--", u"", u"xy"},
      {u"abc", u"z", u"zz", u"abc"},
      {u"%1 of %1", u"%1", u"%1%1", u"%1%1 of %1%1"},
  };
  for (const auto& c : cases) {
    // std::u16string::copy writes no terminator; the zeroed buffer supplies it.
    char16_t buffer[64] = {};
    std::u16string(c.text).copy(buffer, 63);
    EXPECT_TRUE(ReplaceAllW(buffer, 64, c.find, c.replacement));
    EXPECT_EQ(std::u16string(buffer), c.result);
  }
}

TEST(WideTextEdits, ReplaceAllRefusesWhatWouldNotFit) {
  // Exactly fits: 9 characters and the NUL in 10; one more refuses and
  // leaves the text as it was.
  char16_t fits[10] = u"a-b-c";
  EXPECT_TRUE(ReplaceAllW(fits, 10, u"-", u"<->"));
  EXPECT_EQ(std::u16string(fits), u"a<->b<->c");
  char16_t tight[9] = u"a-b-c";
  EXPECT_FALSE(ReplaceAllW(tight, 9, u"-", u"<->"));
  EXPECT_EQ(std::u16string(tight), u"a-b-c");
  // Many matches (more than the places kept on the stack).
  char16_t big[400] = {};
  // The 100 matches grow to 200 characters, and the zeroed rest of the array ends the text before
  // the call.
  std::u16string(100, u'x').copy(big, 100);
  EXPECT_TRUE(ReplaceAllW(big, 400, u"x", u"yz"));
  std::u16string expected;
  for (int i = 0; i < 100; ++i) expected += u"yz";
  EXPECT_EQ(std::u16string(big), expected);
}

TEST(WideTextEdits, FormatIntIntTextCutsAt259) {
  char16_t buffer[260];
  EXPECT_EQ(FormatIntIntText(buffer, u"%d/%d %s", 3, -4, u"clips"), 10u);
  EXPECT_EQ(std::u16string(buffer), u"3/-4 clips");
  std::u16string longText(400, u'w');
  // The whole text would be 2 + 400 = 402 characters; 259 of them and the NUL fill the 260 units.
  EXPECT_EQ(FormatIntIntText(buffer, u"%d%d%s", 1, 2, longText.c_str()), 259u);
}

}  // namespace
