// The component store's look-up: the FFmpeg component as Debian's 5.1
// libraries, the decoder programs from the install folder (executables only,
// names from the table only), and the store serving the base look-up while
// keeping the installed-program rule for the names it does not know.
#include "media/components/ComponentStore.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "ScratchFolder.h"
#include "Utf.h"
#include "base/system/Components.h"
#include "base/text/Strings.h"

namespace {

std::string Found(const char16_t* name) {
  char16_t path[kMaxPath];
  path[0] = u'?';
  if (!FindStoredComponent(name, path)) return path[0] ? "<dirty>" : "";
  return U8(path);
}

// Restores the default folder and the plain look-up after each case.
class ComponentStore : public ::testing::Test {
 protected:
  void TearDown() override {
    SetComponentProgramFolder(nullptr);
    SetComponentService(nullptr);
  }
};

TEST_F(ComponentStore, FfmpegLibrariesAreDebiansSonames) {
  struct Case {
    const char16_t* library;
    const char* soname;
  };
  const Case cases[] = {{u"avutil", "libavutil.so.57"},
                        {u"swscale", "libswscale.so.6"},
                        {u"swresample", "libswresample.so.4"},
                        {u"avcodec", "libavcodec.so.59"},
                        {u"avformat", "libavformat.so.59"}};
  ASSERT_EQ(std::size(kFfmpegComponentLibraries), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(std::u16string(kFfmpegComponentLibraries[i]), std::u16string(cases[i].library));
    char16_t wide[kMaxPath];
    ASSERT_TRUE(FindComponentLibrary(u"ffmpeg23x64", cases[i].library, wide)) << cases[i].soname;
    std::string path = U8(wide);
    EXPECT_EQ(path.substr(path.rfind('/') + 1), cases[i].soname);
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    char native[512];
    ASSERT_TRUE(FindComponentLibraryNative(u"ffmpeg23x64", cases[i].library, native, sizeof native));
    EXPECT_EQ(std::string(native), path);
  }
  char tiny[8];
  EXPECT_FALSE(FindComponentLibraryNative(u"ffmpeg23x64", u"avcodec", tiny, sizeof tiny));
  EXPECT_EQ(tiny[0], 0);

  // The component's file lies in the libraries' folder.
  char16_t avcodec[kMaxPath];
  ASSERT_TRUE(FindComponentLibrary(u"ffmpeg23x64", u"avcodec", avcodec));
  EXPECT_EQ(Found(u"ffmpeg23x64"), U8(avcodec));
}

TEST_F(ComponentStore, UnknownNamesFindNothing) {
  char16_t path[kMaxPath];
  path[0] = u'?';
  EXPECT_FALSE(FindComponentLibrary(u"ffmpeg23x64", u"avdevice", path));
  EXPECT_EQ(path[0], 0);
  EXPECT_FALSE(FindComponentLibrary(u"aacdec3", u"avcodec", path));
  EXPECT_FALSE(FindComponentLibrary(nullptr, u"avcodec", path));
  EXPECT_EQ(Found(u"x264"), "");
  EXPECT_EQ(Found(u""), "");
  EXPECT_FALSE(FindStoredComponent(nullptr, path));
}

TEST_F(ComponentStore, HelperProgramsComeFromTheInstallFolderOnly) {
  ScratchFolder folder;
  WriteBytes(folder.Native("aacdec3"), "#!/bin/sh\n");
  chmod(folder.Native("aacdec3").c_str(), 0755);
  WriteBytes(folder.Native("a52dec3"), "not executable");
  WriteBytes(folder.Native("x264"), "#!/bin/sh\n");
  chmod(folder.Native("x264").c_str(), 0755);
  SetComponentProgramFolder(folder.Path().c_str());

  EXPECT_EQ(Found(u"aacdec3"), folder.Native("aacdec3"));
  EXPECT_EQ(Found(u"a52dec3"), "");  // present but not executable
  EXPECT_EQ(Found(u"amrdec2"), "");  // absent
  EXPECT_EQ(Found(u"x264"), "");     // not a program of ours
  EXPECT_EQ(Found(u"../aacdec3"), "");

  // A trailing separator on the folder changes nothing.
  SetComponentProgramFolder((folder.Path() + u"/").c_str());
  EXPECT_EQ(Found(u"aacdec3"), folder.Native("aacdec3"));

  // A folder so long that folder + name passes the path limit finds nothing.
  std::u16string deep(kMaxPath - 4, u'a');
  SetComponentProgramFolder((u"/" + deep).c_str());
  EXPECT_EQ(Found(u"aacdec3"), "");
}

TEST_F(ComponentStore, ServesTheBaseLookUpAndNeverDownloads) {
  ScratchFolder folder;
  WriteBytes(folder.Native("amrdec2"), "#!/bin/sh\n");
  chmod(folder.Native("amrdec2").c_str(), 0755);
  SetComponentProgramFolder(folder.Path().c_str());

  char16_t path[kMaxPath];
  EXPECT_FALSE(FindInstalledComponent(u"amrdec2", path));  // the plain rule knows no such program
  InstallComponentStore();
  ASSERT_TRUE(FindInstalledComponent(u"amrdec2", path));
  EXPECT_EQ(U8(path), folder.Native("amrdec2"));
  ASSERT_TRUE(EnsureComponentInstalled(nullptr, u"ffmpeg23x64", u"Video Component", path));
  EXPECT_EQ(Found(u"ffmpeg23x64"), U8(path));
  EXPECT_FALSE(EnsureComponentInstalled(nullptr, u"aacdec3", u"Audio Component", path));
  EXPECT_EQ(path[0], 0);
  // The cache's TurboJPEG component is Debian's library.
  ASSERT_TRUE(FindInstalledComponent(u"turbojpegx64", path));
  EXPECT_TRUE(U8(path).ends_with("/libturbojpeg.so.0")) << U8(path);

  // Names the store does not hold still reach the installed programs.
  char16_t plain[kMaxPath];
  bool sevenZip = FindProgramComponent(u"7zip", plain);
  EXPECT_EQ(FindInstalledComponent(u"7zip", path), sevenZip);
  if (sevenZip) EXPECT_EQ(U8(path), U8(plain));
}

}  // namespace
