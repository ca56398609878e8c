/*
 * Checks reading text from the clipboard into a wide string. Each test offers raw bytes in a
 * chosen format, reads them back, and looks at both the string and whether the clipboard was
 * closed again. The clipboard is shared state, so it is reset before and after every test.
 */
#include "ui/control/ClipboardText.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text/Strings.h"
#include "platform/Clipboard.h"

namespace {

class ClipboardText : public ::testing::Test {
 protected:
  void SetUp() override { PlatformResetClipboard(); }
  void TearDown() override { PlatformResetClipboard(); }
  // Closes the clipboard again, since the reader under test opens it for itself.
  static void Offer(uint32_t format, const void* data, size_t size) {
    ASSERT_TRUE(PlatformOpenClipboard(0));
    ASSERT_TRUE(PlatformEmptyClipboard());
    ASSERT_TRUE(PlatformSetClipboardData(format, data, size));
    ASSERT_TRUE(PlatformCloseClipboard());
  }
};

TEST_F(ClipboardText, ReadsUnicodeTextAndClosesTheClipboard) {
  const char16_t offered[] = u"caf\u00e9 \U0001F600";
  Offer(CF_UNICODETEXT, offered, sizeof offered);
  LStringW text(u"old");
  EXPECT_TRUE(ReadClipboard(&text));
  EXPECT_EQ(std::u16string(text.c_str()), offered);
  // The length counts UTF-16 units without the terminator: five characters and a surrogate pair
  // make 7.
  EXPECT_EQ(text.length, std::u16string(offered).size());
  EXPECT_FALSE(PlatformIsClipboardOpen());
}

TEST_F(ClipboardText, NarrowTextIsOfferedAsUnicodeToo) {
  const char offered[] = "plain";
  Offer(CF_TEXT, offered, sizeof offered);
  LStringW text;
  EXPECT_TRUE(ReadClipboard(&text));
  EXPECT_EQ(std::u16string(text.c_str()), u"plain");
}

TEST_F(ClipboardText, NothingOrOneByteLeavesTheStringAlone) {
  LStringW text(u"kept");
  // One byte cannot hold even a single UTF-16 unit.
  uint8_t one = 'x';
  Offer(CF_UNICODETEXT, &one, 1);
  EXPECT_FALSE(ReadClipboard(&text));
  EXPECT_EQ(std::u16string(text.c_str()), u"kept");
  PlatformResetClipboard();
  EXPECT_FALSE(ReadClipboard(&text));
  EXPECT_FALSE(PlatformIsClipboardOpen());
}

}  // namespace
