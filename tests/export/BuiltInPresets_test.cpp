// The presets the program ships: their count and values per list, the user's
// MP4 choices they keep, and the name tables both ways.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "SettingsFixture.h"
#include "base/text/Strings.h"
#include "base/formats/ParamFile.h"
#include "export/settings/BuiltInPresets.h"
#include "export/settings/ExportSettings.h"
#include "export/settings/PortablePresets.h"

namespace {

// Writes the shipped presets into a scratch settings store, loads them back by name and compares
// the values, then checks the table that joins shown names to stored keys. RegisterSettingsStore
// comes first in each test that writes presets, and a user's setting must be in place before the
// presets are written, since it goes into them. Folder and Load are the way from a list's name to
// loaded settings.
class BuiltInPresets : public ExportSettingsStore {
 protected:
  std::string Folder(const char* list) const { return UserData() + "/" + list; }
  // Starts from kOutputNone, so a type check cannot pass on a preset that did not load. A failed
  // load is recorded and the settings still returned, since EXPECT does not stop the helper.
  static LExportSettings Load(const std::string& folder, const char16_t* name) {
    LExportSettings s(kOutputNone, nullptr);
    std::u16string f = U16(folder);
    EXPECT_TRUE(LoadExportPreset(f.c_str(), name, &s)) << U8(name);
    return s;
  }
};

TEST_F(BuiltInPresets, ListsHoldTheirSetsWithTheirValues) {
  RegisterSettingsStore();
  // The user's MP4 codec survives only in the rows that set none.
  WriteSettingString(u"VideoOutput", u"VIDEO_CODEC_MP4", u"13");
  // Runs after the codec setting is stored: rows expecting codec 13 below took it from there,
  // while rows expecting 28 carry their own.
  ASSERT_TRUE(WriteBuiltInExportPresets(u"ComputerPresets"));
  ASSERT_TRUE(Write360ExportPresets());
  EXPECT_EQ(FolderNames(Folder("ComputerPresets")).size(), 35u);
  EXPECT_EQ(FolderNames(Folder("360Presets")).size(), 6u);

  struct Case {
    const char16_t* name;
    LOutputType type;
    int width, height;
    double rate;
    int codec;
    int audioBitrate;
  } cases[] = {
      {u"YouTube 480p", kOutputMp4, 854, 480, 29.97003, 13, 128},
      {u"YouTube 2160p (4K)", kOutputMp4, 3840, 2160, 29.97003, 13, 320},
      {u"Default", kOutputMp4, 1920, 1080, 29.97003, 13, 320},
      {u"TV PAL", kOutputMp4, 768, 576, 25.0, 28, 128},
      {u"SonyPS5", kOutputMp4, 3840, 2160, 59.94006, 28, 320},
      {u"Facebook - Vertical Video (9:16 - 720 x 1280)", kOutputMp4, 720, 1280, 29.97003, 28, 240},
      {u"Vimeo MP4", kOutputMp4, 1280, 720, 29.97003, 28, 128},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(U8(k.name));
    LExportSettings s = Load(Folder("ComputerPresets"), k.name);
    EXPECT_EQ(s.outputType, k.type);
    EXPECT_EQ(s.width, k.width);
    EXPECT_EQ(s.height, k.height);
    // The rates are rounded: 29.97003 stands for 30000/1001, so they are compared within a
    // tolerance.
    EXPECT_NEAR(s.frameRate, k.rate, 1e-4);
    EXPECT_EQ(s.videoCodec, k.codec);
    EXPECT_EQ(s.audio.bitrate, k.audioBitrate);
    EXPECT_TRUE(s.resize);
  }
  // Presets load by key, here SonyPS4Pro, not by the shown name PS4 Pro.
  LExportSettings pro = Load(Folder("ComputerPresets"), u"SonyPS4Pro");
  EXPECT_EQ(pro.video.quality, 4);
  EXPECT_EQ(pro.video.bitrate, 8192);
  EXPECT_EQ(Load(Folder("ComputerPresets"), u"Animated GIF").outputType, kOutputGif);
  EXPECT_EQ(Load(Folder("ComputerPresets"), u"Internet Video").outputType, kOutputSwf);
  LExportSettings wide = Load(Folder("360Presets"), u"360 Degree 1920p");
  EXPECT_EQ(wide.width, 3840);
  EXPECT_EQ(wide.video.maxBitrate, 32768);
  EXPECT_EQ(wide.resizeType, 2);
}

TEST_F(BuiltInPresets, ASecondPassSucceedsAndLeavesTheFilesAsTheyWere) {
  RegisterSettingsStore();
  ASSERT_TRUE(WriteBuiltInExportPresets(u"ComputerPresets"));
  struct stat before {};
  ASSERT_EQ(stat((Folder("ComputerPresets") + "/Default.dat").c_str(), &before), 0);
  EXPECT_TRUE(WriteBuiltInExportPresets(u"ComputerPresets"));
  struct stat after {};
  ASSERT_EQ(stat((Folder("ComputerPresets") + "/Default.dat").c_str(), &after), 0);
  // A file replaced by a new one gets another inode, so equal numbers show that the second pass
  // put no new file in its place.
  EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged preset is not written again";
}

// Each pair must convert both ways, including names that are equal on both sides, such as 720p,
// and the vertical one whose key drops the picture size.
TEST(PresetNames, DisplayNamesAndKeys) {
  struct Case {
    const char16_t* display;
    const char16_t* key;
  } both[] = {
      {u"PS4 Pro", u"SonyPS4Pro"},
      {u"PS5", u"SonyPS5"},
      {u"720p", u"720p"},
      {u"Custom", u"Custom"},
      {u"YouTube - Vertical Video (9:16 - 1080 x 1920)", u"YouTube - Vertical Video (9:16)"},
      {u"360 Degree 960p", u"360 Degree 960p"},
  };
  for (const Case& k : both) {
    char16_t out[260];
    ASSERT_TRUE(PresetDisplayToKey(k.display, out)) << U8(k.display);
    EXPECT_EQ(U8(out), U8(k.key));
    ASSERT_TRUE(PresetKeyToDisplay(k.key, out));
    EXPECT_EQ(U8(out), U8(k.display));
  }
  char16_t out[260];
  for (const char16_t* written : {u"YouTube 480p", u"Facebook 480p", u"Twitter MP4", u"Vimeo MP4"}) {
    EXPECT_FALSE(PresetDisplayToKey(written, out));
    // The buffer starts uninitialised, so on the first name the terminator can come only from the
    // failed call itself.
    EXPECT_EQ(out[0], 0);
  }
}

}  // namespace
