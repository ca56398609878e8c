/*
 * Checks the relative path from a folder to a target, which is written into a 260-unit buffer
 * together with a yes or no. Shared leading names are dropped, each folder name left over becomes
 * "..", and the result uses forward slashes even for drive paths. When no relative path exists or
 * it would not fit, the answer is false and the buffer is empty.
 */
#include "base/files/RelativePath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MakeRelativePath, Table) {
  struct Case {
    const char16_t* folder;
    const char16_t* target;
    bool ok;
    const char16_t* expected;
  } cases[] = {
      {u"/home/u/Project/", u"/home/u/Project/Media/clip.mp4", true, u"Media/clip.mp4"},
      {u"/home/u/Project", u"/home/u/Project/clip.mp4", true, u"clip.mp4"},
      {u"/home/u/Project", u"/home/u/Other/clip.mp4", true, u"../Other/clip.mp4"},
      {u"/home/u/Project", u"/srv/clip.mp4", true, u"../../../srv/clip.mp4"},
      {u"/home/u/Project", u"/home/u/Project", true, u"."},
      {u"/home/u/Project", u"/home/u", true, u".."},
      {u"/home/u/Project", u"/home/u/project/a", true, u"../project/a"},  // Linux names keep their case
      {u"C:\\Projects\\", u"C:\\Projects\\Media\\a.mp4", true, u"Media/a.mp4"},
      {u"C:\\", u"c:\\a.mp4", true, u"a.mp4"},
      {u"C:\\Projects", u"D:\\Media\\a.mp4", false, u""},
      {u"/home/u", u"relative/a.mp4", false, u""},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so a refused pair has to clear the buffer to match its empty text.
    char16_t out[260] = u"junk";
    EXPECT_EQ(MakeRelativePath(out, c.folder, c.target), c.ok);
    EXPECT_EQ(std::u16string(out), c.expected) << std::string(c.target, c.target + std::u16string(c.target).size());
  }
}

TEST(MakeRelativePath, TooLongIsRefusedNotCut) {
  // The folder has 101 names and shares none with the target, so the climb alone takes 303 units,
  // past the buffer.
  std::u16string deep = u"/a";
  for (int i = 0; i < 100; ++i) deep += u"/b";
  std::u16string target = u"/x/" + std::u16string(200, u'y');
  char16_t out[260];
  EXPECT_FALSE(MakeRelativePath(out, deep.c_str(), target.c_str()));
  EXPECT_EQ(out[0], 0);
}

}  // namespace
