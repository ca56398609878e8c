/*
 * Checks the conversion of UTF-16 paths to native UTF-8 paths and back. A path that cannot be used
 * is refused with an error that tells drive letters, network shares and overlong names apart, and
 * its text is then empty. Nothing is shortened to fit in either direction.
 */
#include "platform/NativePath.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(NativePath, MapsSeparatorsAndRefusesWindowsOnlyForms) {
  struct Case {
    const char16_t* path;
    const char* native;  // null: refused
    LFileError error;
  } cases[] = {
      {u"/home/u/a.txt", "/home/u/a.txt", kFileErrorNone},
      {u"/home\\u\\a.txt", "/home/u/a.txt", kFileErrorNone},
      {u"rel/x", "rel/x", kFileErrorNone},
      {u"/caf\u00e9/\u6587", "/caf\xc3\xa9/\xe6\x96\x87", kFileErrorNone},
      {u"C:\\Videos\\a.mp4", nullptr, kFileErrorPathNotFound},
      {u"c:x", nullptr, kFileErrorPathNotFound},
      {u"\\\\server\\share\\x", nullptr, kFileErrorBadNetPath},
      {u"//server/share", nullptr, kFileErrorBadNetPath},
      {u"", nullptr, kFileErrorPathNotFound},
  };
  for (const Case& c : cases) {
    LNativePath native(c.path);
    EXPECT_EQ(native.error(), c.error);
    EXPECT_STREQ(native.c_str(), c.native ? c.native : "");
  }
  EXPECT_FALSE(LNativePath(nullptr).ok());
}

TEST(NativePath, OverlongPathIsRefusedNotCut) {
  // The slash makes this one character longer than the limit itself.
  std::u16string longPath = u"/" + std::u16string(kNativePathMax, u'a');
  LNativePath native(longPath.c_str());
  EXPECT_EQ(native.error(), kFileErrorNameTooLong);
  EXPECT_STREQ(native.c_str(), "");
  // Three bytes per character: 1400 of them need 4200 bytes.
  std::u16string wide = u"/" + std::u16string(1400, u'\u6587');
  EXPECT_FALSE(LNativePath(wide.c_str()).ok());
}

TEST(NativePath, BackToWideChecksRoom) {
  char16_t out[4];
  EXPECT_TRUE(NativeToWide("abc", out, 4));
  EXPECT_EQ(std::u16string(out), u"abc");
  // Four units hold three letters and the terminator, so "abcd" needs five. The buffer still holds
  // "abc" from the call before, and a failed call must empty it.
  EXPECT_FALSE(NativeToWide("abcd", out, 4));
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(NativeToWide("\xc3\xa9", out, 4));
  EXPECT_EQ(out[0], u'\u00e9');
}

}  // namespace
