// Where the main window opens: first-run defaults fitted into the desktop,
// stored placements kept, the minimum size, and placements that no screen
// shows any more moved back onto the desktop.
#include "app/WindowPlacement.h"

#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "app/Settings.h"

namespace {

const LPlacementLimits kLimits{320, 320, 1296, 688};
const LScreenRect kDesktop{0, 0, 1920, 1080};

LScreenRect Place(const LStoredPlacement& stored, const LScreenRect& desktop = kDesktop,
                  const LScreenRect* screens = &kDesktop, int32_t count = 1) {
  return PlaceMainWindow(stored, kLimits, desktop, screens, count).normal;
}

void ExpectRect(const LScreenRect& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right, right);
  EXPECT_EQ(r.bottom, bottom);
}

TEST(WindowPlacement, FirstRunIsCentredMaximizedAndFitted) {
  LStoredPlacement first;
  LWindowPlacement placement = PlaceMainWindow(first, kLimits, kDesktop, &kDesktop, 1);
  EXPECT_TRUE(placement.maximized);
  ExpectRect(placement.normal, 312, 196, 1608, 884);
  // A desktop smaller than the default: cut to it and placed inside.
  const LScreenRect small{0, 0, 1024, 600};
  ExpectRect(Place(first, small, &small, 1), 0, 0, 1024, 600);
}

TEST(WindowPlacement, StoredValuesAndTheMinimum) {
  LStoredPlacement stored;
  stored.maximized = false;
  stored.heightStored = true;
  stored.hasX = stored.hasY = true;
  stored.x = 100;
  stored.y = 50;
  stored.width = 50;  // raised to the minimum
  stored.height = 700;
  LWindowPlacement placement = PlaceMainWindow(stored, kLimits, kDesktop, &kDesktop, 1);
  EXPECT_FALSE(placement.maximized);
  ExpectRect(placement.normal, 100, 50, 420, 750);
  // Partly off the screen but still showing: kept as stored.
  stored.x = 1800;
  stored.width = 800;
  ExpectRect(Place(stored), 1800, 50, 2600, 750);
}

TEST(WindowPlacement, APlacementNoScreenShowsComesBackOntoTheDesktop) {
  LStoredPlacement stored;
  stored.heightStored = true;
  stored.hasX = stored.hasY = true;
  stored.width = 800;
  stored.height = 600;
  const LScreenRect twoScreens[] = {kDesktop, {1920, 0, 3840, 1080}};
  stored.x = 2500;  // on the second screen, which is gone
  stored.y = 100;
  ExpectRect(Place(stored), 1120, 100, 1920, 700);
  ExpectRect(Place(stored, kDesktop, twoScreens, 2), 2500, 100, 3300, 700);
  stored.x = 1900;  // 20 pixels show: too little to take hold of
  ExpectRect(Place(stored), 1120, 100, 1920, 700);
  stored.x = -2000000000;  // an edited file
  stored.y = 2000000000;
  ExpectRect(Place(stored), 0, 480, 800, 1080);
}

TEST(WindowPlacement, ReadsTheSection) {
  ScopedKeyStore store;
  LStoredPlacement first = ReadStoredPlacement(u"MainWindow");
  EXPECT_TRUE(first.maximized);
  EXPECT_FALSE(first.heightStored);
  EXPECT_FALSE(first.hasX);
  WriteSettingInt(u"MainWindow", u"X", -8);
  WriteSettingInt(u"MainWindow", u"Height", 500);
  WriteSettingString(u"MainWindow", u"Maximized", u"0");
  LStoredPlacement stored = ReadStoredPlacement(u"MainWindow");
  EXPECT_FALSE(stored.maximized);
  EXPECT_TRUE(stored.heightStored);
  EXPECT_TRUE(stored.hasX);
  EXPECT_EQ(stored.x, -8);
  EXPECT_FALSE(stored.hasY);
  EXPECT_EQ(stored.height, 500);
}

}  // namespace
