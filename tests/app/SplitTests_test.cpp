// A/B switches: the token rules, the stored coding, the pair rule and the
// refill of the random pool, with an injected random source.
#include "app/SplitTests.h"

#include <gtest/gtest.h>

#include <string>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "app/Settings.h"

namespace {

int g_seedCalls = 0;
uint32_t g_seedValue = 0;

uint32_t CountingSeed() {
  ++g_seedCalls;
  return g_seedValue;
}

std::string SVar() {
  LStringW text;
  ReadSplitTestText(&text);
  return U8(text.c_str());
}

class SplitTests : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seedCalls = 0;
    g_seedValue = 0;
    SetSplitTestSeedSourceForTesting(CountingSeed);
  }
  void TearDown() override { SetSplitTestSeedSourceForTesting(nullptr); }
  ScopedKeyStore store_;
};

TEST_F(SplitTests, FindRules) {
  struct Case {
    const char16_t* code;
    const char16_t* text;
    int32_t found;
  } cases[] = {
      {u"LGXl", u"LGXlIscdRODUVIDOSplashv2on", 1},
      {u"Iscd", u"LGXlIscdRODUVIDOSplashv2on", 1},
      {u"RODUVIDOSplashv2", u"LGXlIscdRODUVIDOSplashv2on", 1},
      {u"Iscd", u"Iscp", 0},
      {u"LGXl", u"AbcdLGXx", 0},
      {u"Iscdx", u"Iscd", -1},  // a four-character token answers only four-character codes
      {u"Iscdx", u"IscdIscdxon", 1},
      {u"Iscdx", u"IscdIscdxoff", 0},
      {u"Zzzz", u"LGXlIscd", -1},
      {u"Iscd", u"", -1},
      {u"Iscd", u"IscqIscd", 1},  // neither on nor off: the next token decides
  };
  for (const Case& c : cases) EXPECT_EQ(FindSplitTestCode(c.code, c.text), c.found) << U8(c.code) << " in " << U8(c.text);
}

TEST_F(SplitTests, StoredSwitchIsNotDrawnAgain) {
  WriteSettingString(u"Software", u"SVar", u"Iscp");
  EXPECT_FALSE(IsSplitTestOn(u"Iscd"));
  EXPECT_EQ(SVar(), "Iscp");
  EXPECT_EQ(g_seedCalls, 0);
}

TEST_F(SplitTests, NewSwitchesAreCodedByTheirBit) {
  g_seedValue = 0b0101;  // bits drawn from the lowest: 1, 0, 1, 0
  WriteSettingString(u"Software", u"SVar", u"Iscd");
  EXPECT_TRUE(IsSplitTestOn(u"ZQvg"));
  EXPECT_FALSE(IsSplitTestOn(u"St7g"));
  EXPECT_TRUE(IsSplitTestOn(u"Iscdx"));
  EXPECT_FALSE(IsSplitTestOn(u"LongerName"));
  EXPECT_EQ(SVar(), "IscdZQvgSt7sIscdxonLongerNameoff");
  // Decided once: asking again draws nothing.
  EXPECT_TRUE(IsSplitTestOn(u"ZQvg"));
  EXPECT_FALSE(IsSplitTestOn(u"St7g"));
  EXPECT_TRUE(IsSplitTestOn(u"Iscdx"));
  EXPECT_FALSE(IsSplitTestOn(u"LongerName"));
  EXPECT_EQ(g_seedCalls, 1);
}

TEST_F(SplitTests, PairSwitchesUseASubstringSearch) {
  g_seedValue = 0b10;
  EXPECT_FALSE(PickSplitTestVariant(u"RODUVIDOSplashv2on", u"RODUVIDOSplashv2off"));
  EXPECT_TRUE(PickSplitTestVariant(u"LLIBControlon", u"LLIBControloff"));
  EXPECT_EQ(SVar(), "RODUVIDOSplashv2offLLIBControlon");
  EXPECT_FALSE(PickSplitTestVariant(u"RODUVIDOSplashv2on", u"RODUVIDOSplashv2off"));
  // An on-name inside another entry's text counts as on.
  WriteSettingString(u"Software", u"SVar", u"XFxoverlayv2onZ");
  EXPECT_TRUE(PickSplitTestVariant(u"Fxoverlayv2on", u"Fxoverlayv2off"));
  EXPECT_EQ(g_seedCalls, 1);
}

TEST_F(SplitTests, PoolIsRefilledAfterThirtyOneDraws) {
  g_seedValue = 0x7FFFFFFF;
  for (int i = 0; i < 31; ++i) EXPECT_TRUE(DrawSplitTestBit());
  EXPECT_EQ(g_seedCalls, 1);
  g_seedValue = 0;
  EXPECT_FALSE(DrawSplitTestBit());
  EXPECT_EQ(g_seedCalls, 2);
  // Only 31 bits are used: the sign bit of a seed never becomes a draw.
  SetSplitTestSeedSourceForTesting(CountingSeed);
  g_seedValue = 0x80000000u;
  for (int i = 0; i < 31; ++i) EXPECT_FALSE(DrawSplitTestBit());
}

TEST_F(SplitTests, RealSeedIsThirtyOneBits) {
  SetSplitTestSeedSourceForTesting(nullptr);
  int ones = 0;
  for (int i = 0; i < 64; ++i) {
    uint32_t seed = MakeSplitTestSeed();
    EXPECT_EQ(seed & 0x80000000u, 0u);
    ones += __builtin_popcount(seed);
  }
  // Roughly half the bits set: a sanity check against a constant seed.
  EXPECT_GT(ones, 64 * 31 / 4);
  EXPECT_LT(ones, 64 * 31 * 3 / 4);
}

TEST_F(SplitTests, CachedAnswersStayForTheProcess) {
  g_seedValue = 1;
  LCachedSplitTest tips{u"Iscd"};
  EXPECT_TRUE(tips.Get());
  WriteSettingString(u"Software", u"SVar", u"Iscp");
  EXPECT_TRUE(tips.Get());

  WriteSettingString(u"Software", u"SVar", u"N8jp");
  EXPECT_FALSE(ReadAutoCutCloseGaps());
  WriteSettingString(u"Settings", u"AutoCutCloseGaps", u"1");
  EXPECT_TRUE(ReadAutoCutCloseGaps());
}

}  // namespace
