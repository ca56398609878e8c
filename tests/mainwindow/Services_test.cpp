/*
 * Checks window placement defaults, comma-list matching and monitor size classes with tables of
 * literal inputs and expected results. The cases for pure calculations share nothing. The
 * placement-writing case works on settings, so it creates a scoped key store first and reads its
 * results back through the settings functions.
 */
#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "base/system/SettingsAccess.h"
#include "mainwindow/WindowServices.h"

namespace {

// The third area is 1920 wide and starts at x 1920: the width is 1920 x 0.8 = 1536 and x is 1920 +
// (1920 - 1536) / 2 = 2112, so the area's own origin must be added.
TEST(WindowServices, DefaultPlacementIsEightyPercentCentredInTheArea) {
  struct Case {
    LRect area;
    LDefaultPlacement want;
  };
  const Case cases[] = {
      {{0, 0, 1000, 800}, {100, 80, 800, 640}},
      {{0, 0, 1920, 1040}, {192, 104, 1536, 832}},
      {{1920, 0, 3840, 1040}, {2112, 104, 1536, 832}},
      {{0, 0, 1001, 3}, {100, 0, 800, 2}},  // truncated, then halved toward zero
  };
  for (const Case& c : cases) {
    const LDefaultPlacement p = DefaultPlacementIn(c.area);
    EXPECT_EQ(p.x, c.want.x);
    EXPECT_EQ(p.y, c.want.y);
    EXPECT_EQ(p.width, c.want.width);
    EXPECT_EQ(p.height, c.want.height);
  }
}

TEST(WindowServices, InitDefaultPlacementWritesOnlyWithoutX) {
  ScopedKeyStore store;
  EXPECT_TRUE(InitDefaultWindowPlacement(u"Dlg", {0, 0, 1000, 800}));
  EXPECT_EQ(ReadSettingInt(u"Dlg", u"Height", 0), 640);
  // X exists from the first call, so this one must report false and leave the width at 800, not
  // 400.
  EXPECT_FALSE(InitDefaultWindowPlacement(u"Dlg", {0, 0, 500, 500}));
  EXPECT_EQ(ReadSettingInt(u"Dlg", u"Width", 0), 800);
}

TEST(WindowServices, CommaListMembershipIsWholeAndIgnoresCase) {
  struct Case {
    const char16_t* list;
    const char16_t* word;
    bool found;
  };
  const Case cases[] = {
      {u" CMD3, CMD12 ,cmd7", u"cmd12", true}, {u"cmd123,cmd1", u"cmd12", false},
      {u"\"cmd12\",x", u"cmd12", true},        {u"", u"cmd12", false},
      {u"cmd7", u"CMD7", true},                {u"a,,b", u"", true},
  };
  for (const Case& c : cases) EXPECT_EQ(CommaListContains(c.list, c.word), c.found);
}

// Swapping the sides of 800 x 200 keeps class 0, so a short side limits the class in either
// direction. A width of 0 does not lower the class.
TEST(WindowServices, MonitorSizeClasses) {
  const LSizeClassMeasures m{210, 260, 360, 918, 390, 663};
  struct Case {
    int32_t w, h, cls;
  };
  const Case cases[] = {{1920, 1080, 3}, {1920, 600, 2}, {1024, 300, 1}, {800, 200, 0},
                        {200, 800, 0},   {300, 800, 1},  {1000, 1900, 3}, {0, 1080, 3}};
  for (const Case& c : cases) EXPECT_EQ(MonitorSizeClass(c.w, c.h, m), c.cls) << c.w << "x" << c.h;
}

}  // namespace
