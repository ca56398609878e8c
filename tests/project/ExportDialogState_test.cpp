// The export dialog record: defaults, the project line both ways (judged by
// Python's URL parser too), default output names, free names, the Flickr
// secrets and the videos folder the paths default to.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/ProtectedValues.h"
#include "app/Settings.h"
#include "base/text/Strings.h"
#include "project/ExportConfig.h"
#include "project/ExportPaths.h"
#include "ProgramOutput.h"
#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"

namespace {

// Copies up to the terminating zero, so it serves the fixed path arrays as well as c_str()
// results.
std::string Utf8(const char16_t* text) { return U8(std::u16string(text)); }

// A private home with a videos folder of its own and an empty key store.
class ExportStateTest : public ::testing::Test {
 protected:
  // The environment must be in place before a test creates a configuration, since the default
  // paths and the NTSC choice are taken from it at that point.
  ExportStateTest()
      : home_("HOME", folder_.Native()),
        config_("XDG_CONFIG_HOME", folder_.Native("config")),
        locale_("LC_ALL", "en_GB.UTF-8") {
    RegisterSettingsStore();  // other tests of this program put doubles in its place
    // ofstream does not create folders, so this one has to exist before the user-dirs file is
    // written.
    mkdir(folder_.Native("config").c_str(), 0700);
    std::ofstream(folder_.Native("config/user-dirs.dirs"))
        << "# written by xdg-user-dirs-update\nXDG_VIDEOS_DIR=\"$HOME/My Films\"\n";
    // Stands in for the real preset list and knows two keys. A preset outside it, such as Nokia,
    // is then refused when a line is read.
    SetPortablePresetCheck([](const char16_t* key) {
      return std::u16string(key) == u"AppleiPhone6S_6SP" || std::u16string(key) == u"SonyPSP";
    });
  }
  // The check is global and would otherwise stay in force for later tests.
  ~ExportStateTest() override { SetPortablePresetCheck(nullptr); }

  std::string Videos() const { return folder_.Native("My Films"); }

  // The order of these members matters: the constructor uses folder_ to set the environment, so it
  // must be declared first, and being destroyed last it outlives the overrides that point into it.
  ScratchFolder folder_;
  ScopedEnv home_, config_, locale_;
  ScopedKeyStore keys_;
};

TEST_F(ExportStateTest, EmptyLineReadsTheDefaults) {
  std::unique_ptr<LExportConfig> c(CreateExportConfig());
  // Set to something other than the default, so that the 2 below shows the empty line resetting
  // the field and not merely leaving it alone.
  c->Type = 14;
  c->ReadParams("");
  EXPECT_EQ(c->Type, 2);
  EXPECT_EQ(Utf8(c->Computer_Preset), "Default");
  EXPECT_EQ(Utf8(c->YouTube_Preset), "YouTube 720p");
  EXPECT_EQ(c->Disc_DVD_AverageBitrate, 4000u);
  EXPECT_EQ(c->Disc_DVD_MaximumBitrate, 9000u);
  EXPECT_EQ(c->Disc_DVD_AudioBitrate, 96u);
  EXPECT_EQ(c->ImageSequence_Width, 1024);
  EXPECT_EQ(c->ImageSequence_Height, 576);
  EXPECT_EQ(c->ImageSequence_JPG_Quality, 85);
  EXPECT_FALSE(c->Disc_DVD_NTSC);  // a PAL country
  EXPECT_EQ(Utf8(c->Computer_FilePath), Videos() + "/movie.mp4");
  EXPECT_EQ(Utf8(c->Disc_ImagePath), Videos() + "/mydvd.iso");
  EXPECT_EQ(Utf8(c->ImageSequence_FilePath), Videos() + "/movie");
  EXPECT_EQ(Utf8(c->Disc_Name), "DiscName");
}

// Numbers out of range are treated by kind: a destination that does not exist falls back to 2, the
// JPEG quality is clamped to 0 to 100, and a drive that does not fit becomes 255. Infinite,
// overflowing or NaN frame rates become 30. An empty Type gives the default 2, while the malformed
// x gives 0, which is itself a valid destination.
TEST_F(ExportStateTest, StoredNumbersAreKeptInTheirRanges) {
  struct Case {
    const char* line;
    int32_t type;
    int32_t quality;
    uint8_t drive;
    double rate;
  } cases[] = {
      {"Type=8", 2, 85, 255, 30.0},
      {"Type=14&ImageSequence_JPG_Quality=40&Disc_IDDrive=3", 14, 40, 3, 30.0},
      {"Type=19&ImageSequence_JPG_Quality=1000&Disc_IDDrive=300", 2, 100, 255, 30.0},
      {"Type=-5&ImageSequence_JPG_Quality=-99999999999999999999999", 2, 0, 255, 30.0},
      {"Type=99999999999999999999999&YouTube_FrameRate=nan", 2, 85, 255, 30.0},
      {"Type=0&YouTube_FrameRate=inf", 0, 85, 255, 30.0},
      {"Type=x&YouTube_FrameRate=1e400", 0, 85, 255, 30.0},  // malformed reads as 0
      {"Type=&YouTube_FrameRate=59.940060", 2, 85, 255, 59.94006},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    std::unique_ptr<LExportConfig> c(CreateExportConfig());
    c->ReadParams(k.line);
    EXPECT_EQ(c->Type, k.type);
    EXPECT_EQ(c->ImageSequence_JPG_Quality, k.quality);
    EXPECT_EQ(c->Disc_IDDrive, k.drive);
    EXPECT_DOUBLE_EQ(c->YouTube_FrameRate, k.rate);
  }
}

TEST_F(ExportStateTest, TextsAreCutButPathsThatDoNotFitAreRefused) {
  // 307 characters, too long for the field. Titles may lose their end, but a path cut short would
  // name a different file, so it is dropped and the default takes its place.
  std::string longPath = "/v/" + std::string(300, 'a') + ".mp4";
  std::string longTitle(300, 'T');
  std::string longDescription(6000, 'd');
  // The key 360_FilePath fills the member Video360_FilePath, since a C++ name cannot begin with a
  // digit.
  std::string line = "Computer_FilePath=" + longPath + "&Youtube_Title=" + longTitle +
                     "&Youtube_Description=" + longDescription + "&Portable_Preset=Nokia&360_FilePath=%2Fx%2Fy.mp4";
  std::unique_ptr<LExportConfig> c(CreateExportConfig());
  c->ReadParams(line.c_str());
  EXPECT_EQ(Utf8(c->Computer_FilePath), Videos() + "/movie.mp4");  // refused, then defaulted
  EXPECT_EQ(Utf8(c->Youtube_Title), std::string(259, 'T'));
  EXPECT_EQ(c->Youtube_Description.length, 5000u);
  EXPECT_EQ(Utf8(c->Portable_Preset), "AppleiPhone6S_6SP");
  EXPECT_EQ(Utf8(c->Video360_FilePath), "/x/y.mp4");
  // Custom is accepted although the registered check does not know it.
  c->ReadParams("Portable_Preset=Custom");
  EXPECT_EQ(Utf8(c->Portable_Preset), "Custom");
}

TEST_F(ExportStateTest, OutputPathsByDestination) {
  std::unique_ptr<LExportConfig> c(CreateExportConfig());
  char16_t path[kMaxPath];
  CopyMaxPathW(c->Upload_FilePath, u"/u/up.mp4");
  // The destination numbers have gaps, so a number inside the overall range can still have no
  // single output file; callers have to test the result before using the path.
  EXPECT_FALSE(c->GetOutputPath(8, path));  // Blu-ray video
  EXPECT_FALSE(c->GetOutputPath(-3, path));
  EXPECT_FALSE(c->GetOutputPath(17, path));
  EXPECT_FALSE(c->GetOutputPath(6, path));  // no destination
  ASSERT_TRUE(c->GetOutputPath(3, path));    // YouTube
  EXPECT_EQ(Utf8(path), "/u/up.mp4");
  // Nothing set this path, so it holds the default from the videos folder.
  ASSERT_TRUE(c->GetOutputPath(16, path));  // 360-degree file
  EXPECT_EQ(Utf8(path), Videos() + "/movie.mp4");
}

TEST_F(ExportStateTest, DefaultOutputNamesFollowTheProjectName) {
  std::unique_ptr<LExportConfig> c(CreateExportConfig());
  CopyMaxPathW(c->Computer_FilePath, u"/d/Out/old.mp4");
  // With no old path to take a folder and extension from, the image falls back to the videos
  // folder and .iso. Computer_FilePath above keeps its own folder and extension and changes only
  // its name.
  c->Disc_ImagePath[0] = 0;
  c->Disc_Name[0] = 0;
  c->SetDefaultOutputNames(u"Holiday");
  EXPECT_EQ(Utf8(c->Computer_FilePath), "/d/Out/Holiday.mp4");
  EXPECT_EQ(Utf8(c->Disc_ImagePath), Videos() + "/Holiday.iso");
  EXPECT_EQ(Utf8(c->Disc_Name), "Holiday");
  EXPECT_EQ(Utf8(c->dropboxRemoteName), "Holiday");

  // The same folder in another case moves nothing and keeps no new default.
  WriteSettingString(u"ExportDialog", u"DefaultFolder", u"/d/Out");
  // Folders are compared without regard to case, so this call counts as no change.
  SetDefaultFolder(c.get(), u"/D/OUT");
  EXPECT_EQ(Utf8(c->Disc_ImagePath), Videos() + "/Holiday.iso");
  // Both files move and keep their names, although only one of them was in the previous default
  // folder.
  SetDefaultFolder(c.get(), u"/e/New");
  EXPECT_EQ(Utf8(c->Disc_ImagePath), "/e/New/Holiday.iso");
  EXPECT_EQ(Utf8(c->Computer_FilePath), "/e/New/Holiday.mp4");
}

TEST_F(ExportStateTest, FreeFileNamesAreNumbered) {
  // The name ends in a space before the extension, and the number goes straight after it: "clip
  // 1.mp4", not two spaces.
  std::u16string first = folder_.Path("V/clip .mp4");
  mkdir(folder_.Native("V").c_str(), 0700);
  char16_t path[kMaxPath];
  CopyMaxPathW(path, first.c_str());
  std::ofstream(folder_.Native("V/clip .mp4")) << "x";
  ASSERT_TRUE(MakeUniqueFilePath(path));
  EXPECT_EQ(Utf8(path), folder_.Native("V/clip 1.mp4"));
  std::ofstream(folder_.Native("V/clip 1.mp4")) << "x";
  // MakeUniqueFilePath rewrites its argument, so the wanted name has to be put back. With "clip
  // .mp4" and "clip 1.mp4" both taken, the search goes on to 2.
  CopyMaxPathW(path, first.c_str());
  ASSERT_TRUE(MakeUniqueFilePath(path));
  EXPECT_EQ(Utf8(path), folder_.Native("V/clip 2.mp4"));
  // A free path gets its folders made.
  CopyMaxPathW(path, folder_.Path("W/X/new.mp4").c_str());
  EXPECT_TRUE(MakeUniqueFilePath(path));
  struct stat st;
  // Both missing levels, W and then X, are created, though the file itself is not.
  EXPECT_EQ(stat(folder_.Native("W/X").c_str(), &st), 0);
}

TEST_F(ExportStateTest, CopiesAreDeep) {
  std::unique_ptr<LExportConfig> a(CreateExportConfig());
  std::unique_ptr<LExportConfig> b(CreateExportConfig());
  a->Youtube_Description.Assign(u"first");
  a->Type = 9;
  b->CopyFrom(*a);
  // If the two descriptions shared one buffer, b would now read "changed".
  a->Youtube_Description.Assign(u"changed");
  EXPECT_EQ(Utf8(b->Youtube_Description.c_str()), "first");
  EXPECT_EQ(b->Type, 9);
}

TEST_F(ExportStateTest, FlickrSecretsAreKeptEncipheredOnly) {
  // A clear secret from an earlier version is enciphered once and deleted.
  WriteSettingString(u"ExportDialog", u"Flickr_AuthToken", u"old-token");
  std::unique_ptr<LExportConfig> c(CreateExportConfig());
  // Creating the configuration does the conversion: it reads the clear value, stores it under the
  // name with a leading underscore and deletes the clear entry.
  EXPECT_EQ(Utf8(c->Flickr_AuthToken), "old-token");
  EXPECT_FALSE(SettingExists(u"ExportDialog", u"Flickr_AuthToken"));
  EXPECT_TRUE(SettingExists(u"ExportDialog", u"_Flickr_AuthToken"));

  CopyMaxPathW(c->Flickr_AuthTokenSecret, u"s3cret");
  LStringA line;
  // WriteParams does two jobs: it fills the project line, and it stores the Flickr secrets in the
  // settings. The line may contain neither the secret nor its key, because it travels with the
  // project.
  c->WriteParams(&line);
  EXPECT_EQ(std::string(line.c_str()).find("s3cret"), std::string::npos);
  EXPECT_EQ(std::string(line.c_str()).find("Flickr_Auth"), std::string::npos);
  EXPECT_FALSE(SettingExists(u"ExportDialog", u"Flickr_AuthTokenSecret"));
  // A new configuration gets the secret from the settings alone, as no line is read here.
  std::unique_ptr<LExportConfig> again(CreateExportConfig());
  EXPECT_EQ(Utf8(again->Flickr_AuthTokenSecret), "s3cret");

  // Without a cipher nothing secret is written in the clear.
  SetRegistryCipherUnavailableForTesting(true);
  CopyMaxPathW(c->Flickr_AuthTokenSecret, u"other");
  c->WriteParams(&line);
  // This switch is global, so it goes back before the check, whatever the check finds.
  SetRegistryCipherUnavailableForTesting(false);
  EXPECT_FALSE(SettingExists(u"ExportDialog", u"Flickr_AuthTokenSecret"));
}

// The written line parses with Python's parse_qsl into the same values, and
// Python's own encoding of them reads back equal.
TEST_F(ExportStateTest, ProjectLineAgreesWithPythonUrlParsing) {
  std::unique_ptr<LExportConfig> c(CreateExportConfig());
  // Covers the characters with a meaning in a query string. A bare + would be decoded as a space
  // by parse_qsl, so it has to be written escaped.
  CopyMaxPathW(c->Youtube_Title, u"a&b=c%d é 日本語 + x");
  CopyMaxPathW(c->Computer_FilePath, u"/v/50% & more=é/映画.mp4");
  // The emoji is a surrogate pair in UTF-16 but one four-byte sequence in UTF-8, so its halves
  // must be encoded together.
  c->Vimeo_Description.Assign(u"line1\nline2 ü 한국어 😀");
  CopyMaxPathW(c->Youtube_Keywords, u"k1,k2&k3");
  c->Type = 15;
  c->YouTube_FrameRate = 23.976;
  LStringA line;
  c->WriteParams(&line);
  std::string text = line.c_str();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("Type=15&SubtitlesExport=1&", 0), 0u);
  EXPECT_EQ(text.back(), '\n');

  std::string in = folder_.Native("line.txt"), out = folder_.Native("python.txt");
  // The final newline ends the line and is no part of it; left in, Python would add it to the last
  // value. The temporary stream closes at the end of the statement, before Python opens the file.
  std::ofstream(in) << text.substr(0, text.size() - 1);
  // strict_parsing makes Python raise an error on a malformed pair, and keep_blank_values keeps
  // the empty ones so that all 64 are counted. Comparing the dictionary's size with the list's
  // rules out a repeated key. Values are printed as hex, so the output encoding of the locale
  // cannot change them. quote_via writes spaces as %20 instead of +.
  std::string script =
      "import sys, urllib.parse as u\n"
      "pairs = u.parse_qsl(open(sys.argv[1], encoding='utf-8').read(), keep_blank_values=True, strict_parsing=True)\n"
      "d = dict(pairs)\n"
      "assert len(d) == len(pairs) == 64, len(pairs)\n"
      "print(d['Youtube_Title'].encode('utf-8').hex())\n"
      "print(d['Computer_FilePath'].encode('utf-8').hex())\n"
      "print(d['Vimeo_Description'].encode('utf-8').hex())\n"
      "print(d['YouTube_FrameRate'])\n"
      "open(sys.argv[2], 'w').write(u.urlencode(pairs, quote_via=u.quote))\n";
  // With -c, the arguments after the script start at sys.argv[1], so in is read and out is
  // written.
  std::string result = ProgramOutput({"/usr/bin/python3", "-c", script, in, out});
  auto hex = [](const std::string& s) {
    std::string h;
    char b[3];
    // The unsigned type matters: a negative char would be widened and print as ffffffc3 instead of
    // c3, which b would cut short.
    for (unsigned char ch : s) {
      snprintf(b, sizeof b, "%02x", ch);
      h += b;
    }
    return h;
  };
  std::string expected = hex(Utf8(c->Youtube_Title)) + "\n" + hex(Utf8(c->Computer_FilePath)) + "\n" +
                         hex(Utf8(c->Vimeo_Description.c_str())) + "\n23.976000\n";
  // A failed assert in the script leaves the hex lines unprinted, so it shows up here as a
  // mismatch.
  EXPECT_EQ(result, expected);

  std::stringstream python;
  python << std::ifstream(out).rdbuf();
  std::unique_ptr<LExportConfig> back(CreateExportConfig());
  back->ReadParams(python.str().c_str());
  EXPECT_EQ(back->Type, 15);
  EXPECT_EQ(Utf8(back->Youtube_Title), Utf8(c->Youtube_Title));
  EXPECT_EQ(Utf8(back->Computer_FilePath), Utf8(c->Computer_FilePath));
  EXPECT_EQ(Utf8(back->Vimeo_Description.c_str()), Utf8(c->Vimeo_Description.c_str()));
  EXPECT_EQ(Utf8(back->Youtube_Keywords), "k1,k2&k3");
  LStringA again;
  back->WriteParams(&again);
  // The values checked above are only a few of the 64; identical text covers the rest.
  EXPECT_EQ(std::string(again.c_str()), text);
}

// The videos folder is the one `xdg-user-dir VIDEOS` names, with a
// user-dirs file and without one.
TEST_F(ExportStateTest, DefaultFolderIsTheDesktopsVideosFolder) {
  // The order matters: the first round needs the file that the second one deletes.
  for (bool withFile : {true, false}) {
    SCOPED_TRACE(withFile);
    if (!withFile) unlink(folder_.Native("config/user-dirs.dirs").c_str());
    // The tool looks at the same HOME and configuration folder as GetExportFolder, so the two
    // answers can be compared directly.
    std::string tool = ProgramOutput({"/usr/bin/xdg-user-dir", "VIDEOS"});
    while (!tool.empty() && tool.back() == '\n') tool.pop_back();
    char16_t folder[kMaxPath];
    GetExportFolder(folder);
    EXPECT_EQ(Utf8(folder), tool);
  }
}

TEST_F(ExportStateTest, NtscFollowsTheCountry) {
  EXPECT_FALSE(IsNtscRegion());
  {
    // Replaces the fixture's en_GB for this block only. The configuration is created inside it
    // because the NTSC default is chosen on creation.
    ScopedEnv us("LC_ALL", "en_US.UTF-8");
    EXPECT_TRUE(IsNtscRegion());
    std::unique_ptr<LExportConfig> c(CreateExportConfig());
    EXPECT_TRUE(c->Disc_DVD_NTSC);
  }
  // The C locale names no country, and that counts as not NTSC.
  ScopedEnv none("LC_ALL", "C");
  EXPECT_FALSE(IsNtscRegion());
}

}  // namespace
