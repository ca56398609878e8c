#include "base/text/Utf16Units.h"

#include <gtest/gtest.h>

#include <memory>

TEST(CountUtf16Units, PairsCountAsOneCharacterAndTheTerminatorStops) {
  struct Case {
    std::u16string text;
    int64_t n;
    int64_t units;
  } cases[] = {
      {u"", 3, 0},
      {u"abc", 2, 2},
      {u"abc", 10, 3},
      {u"a\U0001F600b", 2, 3},   // the pair is the second character
      {u"a\U0001F600b", 3, 4},
      {u"\xD83D" u"x", 1, 1},    // a high surrogate before a non-surrogate
      {u"\xDE00\xDE00", 2, 2},   // lone low surrogates
      {u"abc", 0, 0},
      {u"abc", -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CountUtf16Units(c.text.c_str(), c.n), c.units) << c.n;
  EXPECT_EQ(CountUtf16Units(nullptr, 4), 0);
}

TEST(CountUtf16Units, ALoneHighSurrogateBeforeTheTerminatorReadsNothingBeyond) {
  // Exactly two units in a heap block: ASan reports any read past it.
  std::unique_ptr<char16_t[]> text(new char16_t[2]{0xD83D, 0});
  EXPECT_EQ(CountUtf16Units(text.get(), 5), 1);
}
