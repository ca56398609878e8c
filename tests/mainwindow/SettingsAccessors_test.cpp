/*
 * Checks how stored settings turn into usable values: defaults for missing or damaged text, cache
 * folders and file names, capture rectangles, preview switches and darkened colours. Most cases
 * write raw values into a scoped key store, call one accessor and compare the outcome, so the
 * store has to exist before the first write. The rectangle fitting and colour cases are plain
 * calculations and need no store. Cases that touch the disk add a scratch folder.
 */
#include "mainwindow/SettingsAccessors.h"

#include <gtest/gtest.h>

#include <string>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "app/CacheFolder.h"
#include "base/files/Paths.h"
#include "base/files/TempFiles.h"
#include "base/system/SettingsAccess.h"

namespace {

TEST(SettingsAccessors, AddClipPositionNeedsTheSwitchForOverlayEnds) {
  ScopedKeyStore store;
  WriteSettingString(u"Software", u"SVar", u"Faws");  // "Fawg" decided off
  struct Case {
    const char16_t* stored;
    int32_t expected;
  };
  // The missing case has to come first, because the store lives through the whole loop and a value
  // written by one case stays for the next. With the switch off, 4 and 5 fall back to 2 while 3
  // and 0 pass unchanged; text that is not wholly a number also gives 2.
  for (Case c : {Case{nullptr, 2}, Case{u"4", 2}, Case{u"5", 2}, Case{u"3", 3}, Case{u"0", 0}, Case{u"abc", 2},
                 Case{u"7x", 2}}) {
    if (c.stored) WriteSettingString(u"Settings", u"AddClipPosition", c.stored);
    EXPECT_EQ(GetAddClipPosition(), c.expected) << (c.stored ? U8(c.stored) : "missing");
  }
}

// A number must fill the whole text and fit its range: "12abc" is not read as 12, and 99999999999
// does not fit in 32 bits. Both give the class's default colour.
TEST(SettingsAccessors, DamagedNumbersReadAsDefaults) {
  ScopedKeyStore store;
  for (const char16_t* text : {u"", u"abc", u"12abc", u"-", u"99999999999"}) {
    WriteSettingString(u"ClipClassificationColor", u"Voice", text);
    EXPECT_EQ(GetAudioClassColor(1), 0x538AEBu) << U8(text);
  }
  WriteSettingString(u"ClipClassificationColor", u"Voice", u"255");
  EXPECT_EQ(GetAudioClassColor(1), 255u);
  EXPECT_EQ(GetAudioClassColor(2), 0xF58F5Eu);
  EXPECT_EQ(GetAudioClassColor(6), 0xF07B94u);
  EXPECT_EQ(GetAudioClassColor(3), 0x62C04Au);
}

TEST(SettingsAccessors, LongCacheFolderFallsBackToTheTemporaryFolder) {
  ScopedKeyStore store;
  ScratchFolder scratch;
  // Redirects the temporary folder into the scratch folder, so the fallback path is predictable
  // and nothing is left in the real one.
  ScopedEnv tmp("TMPDIR", scratch.Native("tmp"));
  mkdir(scratch.Native("tmp").c_str(), 0700);
  std::string configured = scratch.Native("c");
  // Pads the path to exactly 201 characters: the current length, one slash, then 201 - length - 1
  // letters. The scratch path may have at most 200 characters, or the unsigned subtraction wraps.
  configured += "/" + std::string(201 - configured.size() - 1, 'x');
  ASSERT_EQ(configured.size(), 201u);
  WriteSettingString(u"Settings", u"DefaultCacheFolder", U16(configured).c_str());
  char16_t folder[260];
  ASSERT_TRUE(GetCacheFolder(folder));
  char16_t temp[260];
  ASSERT_TRUE(GetTempFolder(temp));
  char16_t expected[260];
  ASSERT_TRUE(CombinePath(expected, temp, u"RoduvidoCache"));
  EXPECT_EQ(U8(folder), U8(expected));

  std::string shorter = scratch.Native("short");
  WriteSettingString(u"Settings", u"DefaultCacheFolder", U16(shorter).c_str());
  ASSERT_TRUE(GetCacheFolder(folder));
  EXPECT_EQ(U8(folder), shorter + "/RoduvidoCache");
}

// The rectangle keeps its size and is shifted until it fits. The stored (1800, 1000)-(2000, 1100)
// is 200 x 100 and moves by -80 and -20 to end at 1920 x 1080. A size above the screen is cut to
// it: 3010 wide becomes 1920. A zero width gives the whole screen and false, so the output is
// filled in either case.
TEST(SettingsAccessors, CaptureRectangleIsMovedIntoTheScreen) {
  const LScreenRect screen = {0, 0, 1920, 1080};
  struct Case {
    LScreenRect stored;
    LScreenRect expected;
    bool valid;
  };
  for (Case c : {Case{{-100, 0, 500, 400}, {0, 0, 600, 400}, true}, Case{{0, 0, 0, 10}, screen, false},
                 Case{{1800, 1000, 2000, 1100}, {1720, 980, 1920, 1080}, true},
                 Case{{-10, -10, 3000, 50}, {0, 0, 1920, 60}, true}}) {
    LScreenRect rect;
    EXPECT_EQ(FitCaptureRect(c.stored, screen, &rect), c.valid);
    EXPECT_EQ(rect.left, c.expected.left);
    EXPECT_EQ(rect.top, c.expected.top);
    EXPECT_EQ(rect.right, c.expected.right);
    EXPECT_EQ(rect.bottom, c.expected.bottom);
  }
}

TEST(SettingsAccessors, CaptureRectangleComesFromTheSettings) {
  ScopedKeyStore store;
  LScreenRect whole = {0, 0, 1920, 1080};
  SetHeadlessScreensForTesting(&whole, 1);
  WriteSettingInt(u"Settings", u"ScreenCaptureLeft", -100);
  WriteSettingInt(u"Settings", u"ScreenCaptureRight", 500);
  WriteSettingInt(u"Settings", u"ScreenCaptureBottom", 400);
  LScreenRect rect;
  EXPECT_TRUE(GetScreenCaptureRect(&rect));
  // The stored width is 500 - (-100) = 600, and moving the left edge to 0 carries the right edge
  // to 600.
  EXPECT_EQ(rect.right, 600);
  char16_t label[260];
  GetScreenCaptureSelection(label);
  EXPECT_EQ(U8(label), "1920 x 1080 Virtual Desktop");
  // The screen list is not part of the scoped store, so it is reset by hand or later tests would
  // see this screen.
  SetHeadlessScreensForTesting(nullptr, 0);
}

TEST(SettingsAccessors, PreferencesRoundTrip) {
  ScopedKeyStore store;
  EXPECT_TRUE(IsSingleClipPreview());
  SetSingleClipPreview(false);
  EXPECT_FALSE(IsSingleClipPreview());
  // The narrow layout overrides the stored preference: single clip preview reads true again
  // although false was saved above.
  WriteSettingBool(u"Settings", u"MainWindowNarrowLayout", true);
  EXPECT_TRUE(IsSingleClipPreview());
  EXPECT_FALSE(IsPreviewShowPrevNext(1));
  SetPreviewShowPrevNext(1, true);
  EXPECT_TRUE(IsPreviewShowPrevNext(1));
  EXPECT_FALSE(IsPreviewShowPrevNext(0));
  EXPECT_TRUE(IsColorClassificationShown());
  // A stored 2 reads as not shown, so this setting is not a plain test for nonzero.
  WriteSettingInt(u"Settings", u"Showcolorclassification", 2);
  EXPECT_FALSE(IsColorClassificationShown());
}

// The file name is the id in lower-case hexadecimal without padding or extension. An id of 0 means
// failure, and 24 characters hold the 16 digits of the largest id plus the terminator.
TEST(SettingsAccessors, CacheFileIdsNameFreshFiles) {
  ScopedKeyStore store;
  ScratchFolder scratch;
  WriteSettingString(u"Settings", u"DefaultCacheFolder", scratch.Path().c_str());
  uint64_t id = NewCacheFileId();
  ASSERT_NE(id, 0u);
  char16_t path[260];
  ASSERT_TRUE(GetCacheFilePath(path, id));
  char hex[24];
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(id));
  EXPECT_EQ(U8(path), scratch.Native() + "/RoduvidoCache/" + hex);
}

TEST(SettingsAccessors, DarkenedColoursKeepTheirHue) {
  EXPECT_EQ(DarkenColor(0x000000), 0x000000u);
  const uint32_t grey = DarkenColor(0x808080);
  EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
  EXPECT_NEAR(static_cast<int>(grey & 0xFF), 70, 1);  // 128 x 0.55
  // In 0x538AEB the low byte is 235, the middle one 138 and the high one 83; darkening must keep
  // that order.
  const uint32_t voice = DarkenColor(0x538AEB);
  // Red (the low byte) stays the largest channel and blue the smallest.
  EXPECT_GT(voice & 0xFF, (voice >> 8) & 0xFF);
  EXPECT_GT((voice >> 8) & 0xFF, (voice >> 16) & 0xFF);
  EXPECT_LT(voice & 0xFF, 0xEBu);
}

}  // namespace
