/*
 * Checks the path and file-name functions against tables of inputs and expected texts. The
 * functions that build text write into a caller's array of kMaxPath units, and those that can
 * refuse also return a bool, so a check may read both the answer and what was left in the array.
 * POSIX, drive and server paths run side by side, because both slash styles are accepted. One
 * limit recurs: 259 characters fit, and a longer result is refused by some functions and cut by
 * others.
 */
#include "base/files/Paths.h"

#include <string>

#include <gtest/gtest.h>

#include "base/files/FileNames.h"

namespace {

std::u16string Combined(const char16_t* folder, const char16_t* name, bool* ok = nullptr) {
  char16_t out[kMaxPath];
  // Starts the array with a visible mark, so an empty result proves that CombinePath wrote the
  // zero itself, also when it refuses.
  out[0] = u'?';
  bool r = CombinePath(out, folder, name);
  if (ok) *ok = r;
  return out;
}

TEST(Paths, CombinePath) {
  EXPECT_EQ(Combined(u"C:\\a\\", u"b"), u"C:\\a\\b");
  EXPECT_EQ(Combined(u"/home/u", u"b"), u"/home/u/b");
  EXPECT_EQ(Combined(u"", u"b"), u"b");
  EXPECT_EQ(Combined(nullptr, u"b"), u"b");
  char16_t out[kMaxPath];
  ASSERT_TRUE(CombinePath(out, u"/x", u"name", u".ext"));
  EXPECT_EQ(std::u16string(out), u"/x/name.ext");
  ASSERT_TRUE(CombinePath(out, out, u"more"));  // into the folder's own array
  EXPECT_EQ(std::u16string(out), u"/x/name.ext/more");

  // 259 characters fit; one more is refused, never cut.
  std::u16string folder = u"/" + std::u16string(250, u'f');
  // The folder has 251 characters, so slash and seven more make 251 + 1 + 7 = 259. The eighth
  // makes 260, which must give false and an empty text.
  bool ok = false;
  EXPECT_EQ(Combined(folder.c_str(), u"1234567", &ok).size(), 259u);
  EXPECT_TRUE(ok);
  EXPECT_EQ(Combined(folder.c_str(), u"12345678", &ok), u"");
  EXPECT_FALSE(ok);
}

TEST(Paths, FolderRootVolumeAndExtension) {
  // The root comes back with a forward slash (C:/) while the volume keeps the path's own separator
  // (C:\). Without a root, the volume is the first part of the path, so a bare file name is its
  // own volume. A dot counts as an extension only in the last part: C:\a.b\c has none.
  struct Case {
    const char16_t* path;
    const char16_t* folder;
    const char16_t* root;
    const char16_t* volume;
    const char16_t* extension;
  } cases[] = {
      {u"file.txt", u"", u"", u"file.txt", u".txt"},
      {u"/x", u"/", u"/", u"/x", u""},
      {u"C:\\a\\b.txt", u"C:\\a", u"C:/", u"C:\\", u".txt"},
      {u"/home/u/x.tar.gz", u"/home/u", u"/", u"/home", u".gz"},
      {u"C:\\a.b\\c", u"C:\\a.b", u"C:/", u"C:\\", u""},
      {u"\\\\server\\share\\x", u"\\\\server\\share", u"/", u"\\\\server", u""},
      {u"video2.mp4", u"", u"", u"video2.mp4", u".mp4"},  // no drive: no root
      {u"/a/.hidden", u"/a", u"/", u"/a", u".hidden"},
  };
  for (const Case& c : cases) {
    char16_t out[kMaxPath];
    ASSERT_TRUE(GetFolderOfPath(out, c.path));
    // Narrows each UTF-16 unit to one char for the failure message, which is enough because the
    // table's paths are ASCII.
    EXPECT_EQ(std::u16string(out), c.folder) << "folder of " << std::string(c.path, c.path + StrLenW(c.path));
    GetPathRoot(out, c.path);
    EXPECT_EQ(std::u16string(out), c.root);
    GetPathVolume(out, c.path);
    EXPECT_EQ(std::u16string(out), c.volume);
    GetFileExtension(out, c.path);
    EXPECT_EQ(std::u16string(out), c.extension);
  }
}

// The openers' form of the extension: ASCII letters lowered, other text as
// it is, and a long one cut to the 259 characters of a path array.
TEST(Paths, GetLowerFileExtension) {
  // In the third path the T is lowered between two capital accented letters that stay as they are.
  struct Case {
    const char16_t* path;
    const char16_t* extension;
  } cases[] = {
      {u"/Clips/Take.MP4", u".mp4"},       {u"C:\\A.B\\c", u""},
      {u"x.TAR.Gz", u".gz"},               {u"/a/.Hidden", u".hidden"},
      {u"movie.\u00C9T\u00C9", u".\u00C9t\u00C9"}, {u"", u""},
  };
  for (const Case& c : cases) {
    char16_t out[kMaxPath];
    GetLowerFileExtension(out, c.path);
    EXPECT_EQ(std::u16string(out), c.extension);
  }
  // The extension is a dot and 400 letters. The cut counts the dot, so 258 letters remain.
  std::u16string longName = u"a." + std::u16string(400, u'X');
  char16_t out[kMaxPath];
  GetLowerFileExtension(out, longName.c_str());
  EXPECT_EQ(std::u16string(out), u"." + std::u16string(kMaxPathLength - 1, u'x'));
}

TEST(Paths, MakeAbsolutePath) {
  // Each leading ../ takes one folder off the base, and a trailing slash on the base does not
  // count as a folder: /home/u/project/ climbed twice gives /home. What is left of the base keeps
  // its backslashes, though the joining slash is a forward one. Names that merely begin with dots,
  // such as .x and ..x, are no steps.
  struct Case {
    const char16_t* base;
    const char16_t* relative;
    const char16_t* result;
  } cases[] = {
      {u"C:\\Videos\\Project", u"../media/a.mp4", u"C:\\Videos/media/a.mp4"},
      {u"/home/u/project", u"../media/a.mp4", u"/home/u/media/a.mp4"},
      {u"/home/u/project/", u"./../../x", u"/home/x"},
      {u"C:\\a\\b", u"../../x", u"C:/x"},
      {u"C:\\", u"../x", u"C:\\x"},
      {u"/a", u"../x", u"/x"},
      {u"/", u"../../x", u"/x"},  // never above the root
      {u"C:\\a", u"D:\\y", u"D:\\y"},
      {u"/a", u"/abs/y", u"/abs/y"},
      {u"/a", u"http://host/x", u"http://host/x"},
      {u"/a", u".x/y", u"/a/.x/y"},
      {u"/a/b", u"..x", u"/a/b/..x"},
      {u"", u"../x", u"../x"},  // nothing to climb: the step stays
  };
  for (const Case& c : cases) {
    char16_t out[kMaxPath];
    ASSERT_TRUE(MakeAbsolutePath(out, c.base, c.relative));
    EXPECT_EQ(std::u16string(out), c.result);
  }
  char16_t out[kMaxPath];
  // The base has 256 characters, so a slash and the six letters would make 263.
  std::u16string longBase = u"/" + std::u16string(255, u'b');
  EXPECT_FALSE(MakeAbsolutePath(out, longBase.c_str(), u"./abcdef"));
  EXPECT_EQ(out[0], 0);
}

TEST(FileNames, ReservedNamesAndChecks) {
  // Case and extension do not matter, but the whole stem must match: the digit runs from 1 to 9,
  // so com0 and com10 are ordinary names.
  EXPECT_TRUE(IsReservedFileName(u"COM1.txt"));
  EXPECT_TRUE(IsReservedFileName(u"nul"));
  EXPECT_TRUE(IsReservedFileName(u"Lpt9"));
  EXPECT_FALSE(IsReservedFileName(u"com0"));
  EXPECT_FALSE(IsReservedFileName(u"com10"));
  EXPECT_FALSE(IsReservedFileName(u"console"));

  // A name gets one verdict even when several faults apply: the one with both a control character
  // and a colon reports the control character.
  struct Case {
    std::u16string name;
    LFileNameCheck check;
  } cases[] = {
      {u"good name.mp4", kFileNameValid},
      {u"", kFileNameEmpty},
      {std::u16string(260, u'a'), kFileNameTooLong},
      {u"name.", kFileNameBadEnding},
      {u"name ", kFileNameBadEnding},
      {u"a\tb", kFileNameControlCharacter},
      {u"a\x01:b", kFileNameControlCharacter},
      {u"a:b", kFileNameForbiddenCharacter},
      {u"a/b", kFileNameForbiddenCharacter},
      {u"lpt3", kFileNameReserved},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckFileName(c.name.c_str()), c.check);
}

TEST(FileNames, ValidPaths) {
  EXPECT_TRUE(IsValidPath(u"/home/u/video.mp4"));
  EXPECT_TRUE(IsValidPath(u"/home/u/"));
  EXPECT_TRUE(IsValidPath(u"\\home\\u"));
  EXPECT_FALSE(IsValidPath(u""));
  EXPECT_FALSE(IsValidPath(u"relative/x"));
  EXPECT_FALSE(IsValidPath(u"/home//u"));
  EXPECT_FALSE(IsValidPath(u"/home/a:b"));
  EXPECT_FALSE(IsValidPath(u"/home/con"));
  // Drive and server forms are refused here although the path functions above take them apart.
  EXPECT_FALSE(IsValidPath(u"C:\\x"));
  EXPECT_FALSE(IsValidPath(u"\\\\server\\share"));
  // The name alone has 259 characters; the leading slash brings the path to 260.
  EXPECT_FALSE(IsValidPath((u"/" + std::u16string(259, u'a')).c_str()));
}

TEST(FileNames, MakeValidFileName) {
  char16_t out[kMaxPath];
  // Taking out the question mark leaves a dot and two spaces at the end, and these must go too.
  EXPECT_TRUE(MakeValidFileName(u"what?.  ", out));
  EXPECT_EQ(std::u16string(out), u"what");
  EXPECT_TRUE(MakeValidFileName(u"a<b>|c\x07", out));
  EXPECT_EQ(std::u16string(out), u"abc");
  EXPECT_FALSE(MakeValidFileName(u"con", out));
  EXPECT_EQ(out[0], 0);
  // Nothing is left once the forbidden characters and the bad ending are gone, so there is no name
  // to give.
  EXPECT_FALSE(MakeValidFileName(u"?*. ", out));
  EXPECT_TRUE(MakeValidFileName(std::u16string(300, u'n').c_str(), out));
  EXPECT_EQ(std::u16string(out).size(), 259u);
}

TEST(Paths, MimeTypes) {
  // The lookup ignores case and expects the dot; an unlisted or null extension gets the general
  // binary type.
  EXPECT_STREQ(GetMimeTypeOfExtension(u".JPG"), "image/jpeg");
  EXPECT_STREQ(GetMimeTypeOfExtension(u".midi"), "audio/mid");
  EXPECT_STREQ(GetMimeTypeOfExtension(u".wav"), "audio/vnd.wav");
  EXPECT_STREQ(GetMimeTypeOfExtension(u".mkv"), "application/octet-stream");
  EXPECT_STREQ(GetMimeTypeOfExtension(nullptr), "application/octet-stream");
}

}  // namespace
