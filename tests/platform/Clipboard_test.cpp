/*
 * Checks the clipboard first as a store inside this process and then against xclip, a separate
 * program on a private X server. Data goes through a cycle of open, change or read, and close; Put
 * and Take wrap one such cycle each, so they cannot work while the clipboard is already open. The
 * first fixture resets the clipboard around each test. The second shares one server and one
 * display connection among its tests, passes text to and from xclip through scratch files, and
 * polls where xclip's change may arrive late.
 */
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Eventually.h"
#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/X11Display.h"
#include "platform/ClipboardInternal.h"

namespace {

// Clipboard wide text is UTF-16 with a closing NUL, so "h" becomes four bytes and empty text two
// zero bytes.
std::vector<uint8_t> Wide(const std::u16string& text) {
  std::vector<uint8_t> out((text.size() + 1) * 2, 0);
  if (!text.empty()) std::memcpy(out.data(), text.data(), text.size() * 2);
  return out;
}

bool Put(uint32_t format, const std::vector<uint8_t>& bytes) {
  if (!PlatformOpenClipboard(0)) return false;
  bool ok = PlatformEmptyClipboard() && PlatformSetClipboardData(format, bytes.data(), bytes.size());
  // Closing comes first in the condition so that it happens even after a failure; a clipboard left
  // open would refuse the next PlatformOpenClipboard.
  return PlatformCloseClipboard() && ok;
}

std::vector<uint8_t> Take(uint32_t format) {
  std::vector<uint8_t> out;
  if (!PlatformOpenClipboard(0)) return {};
  if (!PlatformGetClipboardData(format, &out)) out.clear();
  PlatformCloseClipboard();
  return out;
}

class ClipboardStore : public ::testing::Test {
 protected:
  void SetUp() override { PlatformResetClipboard(); }
  void TearDown() override { PlatformResetClipboard(); }
};

TEST_F(ClipboardStore, OpenEmptySetGetAndTheirRefusals) {
  uint8_t byte = 7;
  EXPECT_FALSE(PlatformSetClipboardData(CF_DIB, &byte, 1)) << "closed";
  ASSERT_TRUE(PlatformOpenClipboard(0));
  EXPECT_FALSE(PlatformOpenClipboard(0)) << "already open";
  EXPECT_TRUE(PlatformEmptyClipboard());
  EXPECT_FALSE(PlatformSetClipboardData(0, &byte, 1));
  EXPECT_TRUE(PlatformSetClipboardData(CF_DIB, &byte, 1));
  uint8_t other = 9;
  EXPECT_TRUE(PlatformSetClipboardData(CF_DIB, &other, 1)) << "replaces";
  std::vector<uint8_t> out;
  ASSERT_TRUE(PlatformGetClipboardData(CF_DIB, &out));
  EXPECT_EQ(out, std::vector<uint8_t>{9});
  EXPECT_FALSE(PlatformGetClipboardData(CF_DIBV5, &out));
  EXPECT_TRUE(PlatformCloseClipboard());
  EXPECT_FALSE(PlatformCloseClipboard());
  EXPECT_FALSE(PlatformGetClipboardData(CF_DIB, &out)) << "closed";
  EXPECT_EQ(PlatformCountClipboardFormats(), 1) << "kept after closing";
}

TEST_F(ClipboardStore, EnumerationPriorityAndRegisteredNames) {
  uint32_t priority[] = {CF_DIBV5, CF_DIB, CF_BITMAP};
  // An empty clipboard gives 0; further down, a clipboard that holds formats but none of the
  // listed ones gives -1.
  EXPECT_EQ(PlatformGetPriorityClipboardFormat(priority, 3), 0) << "nothing offered";
  uint32_t mine = PlatformRegisterClipboardFormat("Roduvido Effect");
  EXPECT_GE(mine, 0xC000u);
  // Names match without regard to case and across the narrow and UTF-16 forms, and the spelling
  // registered first is the one kept.
  EXPECT_EQ(PlatformRegisterClipboardFormat(u"roduvido effect"), mine);
  EXPECT_EQ(PlatformRegisterClipboardFormat(""), 0u);
  std::string name;
  EXPECT_TRUE(PlatformGetClipboardFormatName(mine, &name));
  EXPECT_EQ(name, "Roduvido Effect");
  EXPECT_FALSE(PlatformGetClipboardFormatName(CF_DIB, &name));

  ASSERT_TRUE(PlatformOpenClipboard(0));
  ASSERT_TRUE(PlatformEmptyClipboard());
  uint8_t b = 1;
  for (uint32_t f : {mine, CF_DIB, CF_DIBV5}) ASSERT_TRUE(PlatformSetClipboardData(f, &b, 1));
  // Enumeration starts from 0, takes the last answer as the next argument and ends with 0; the
  // order is that in which the formats were set.
  EXPECT_EQ(PlatformEnumClipboardFormats(0), mine);
  EXPECT_EQ(PlatformEnumClipboardFormats(mine), CF_DIB);
  EXPECT_EQ(PlatformEnumClipboardFormats(CF_DIB), CF_DIBV5);
  EXPECT_EQ(PlatformEnumClipboardFormats(CF_DIBV5), 0u);
  // The caller's list decides, not the order of setting: CF_DIB was set earlier but CF_DIBV5 is
  // listed first.
  EXPECT_EQ(PlatformGetPriorityClipboardFormat(priority, 3), static_cast<int32_t>(CF_DIBV5));
  uint32_t text[] = {CF_UNICODETEXT, CF_TEXT};
  EXPECT_EQ(PlatformGetPriorityClipboardFormat(text, 2), -1);
  EXPECT_TRUE(PlatformIsClipboardFormatAvailable(mine));
  EXPECT_FALSE(PlatformIsClipboardFormatAvailable(CF_TEXT));
  PlatformCloseClipboard();
}

TEST_F(ClipboardStore, TextFormatsAreMadeFromEachOther) {
  ASSERT_TRUE(Put(CF_UNICODETEXT, Wide(u"h\u00e9 \U0001F600")));
  std::vector<uint8_t> narrow = Take(CF_TEXT);
  // The text takes 1 + 2 + 1 + 4 = 8 bytes in UTF-8, and the closing NUL is part of the block.
  EXPECT_EQ(std::string(narrow.begin(), narrow.end()), std::string("h\xc3\xa9 \xf0\x9f\x98\x80", 8) + '\0');
  const char utf8[] = "caf\xc3\xa9";
  ASSERT_TRUE(Put(CF_TEXT, std::vector<uint8_t>(utf8, utf8 + sizeof utf8)));
  EXPECT_EQ(Take(CF_UNICODETEXT), Wide(u"caf\u00e9"));
}

// Another program on the same X server, through xclip.
class ClipboardX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new xvfb_test::LXvfb;
    // If the server does not start, opened_ stays false and SetUp skips the tests.
    if (!server_->Start()) return;
    // Set before the connection is opened, since no display name is passed there; xclip finds the
    // server through this variable too.
    setenv("DISPLAY", server_->Name().c_str(), 1);
    opened_ = PlatformOpenX11Display(nullptr);
    // xclip under a loaded machine may take longer than a user's wait.
    ClipboardX11SetAnswerTime(30000);
  }
  static void TearDownTestSuite() {
    // Taken down in reverse: the clipboard while its connection is open, the connection while its
    // server lives.
    PlatformResetClipboard();
    if (opened_) PlatformCloseX11Display();
    delete server_;
    server_ = nullptr;
    unsetenv("DISPLAY");
  }
  void SetUp() override {
    if (!opened_) GTEST_SKIP() << "no Xvfb";
  }

  // xclip's output for the arguments.
  std::string XclipOut(std::vector<std::string> arguments) {
    std::string path = folder_.Native("out");
    arguments.insert(arguments.begin(), {"xclip", "-selection", "clipboard"});
    arguments.push_back("-o");
    if (xvfb_test::WaitTool(xvfb_test::SpawnTool(arguments, path)) != 0) return "<failed>";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Hands the text to xclip, which keeps the selection in the background.
  bool XclipIn(const std::string& text) {
    std::string path = folder_.Native("in");
    std::ofstream(path, std::ios::binary) << text;
    return xvfb_test::WaitTool(xvfb_test::SpawnTool({"xclip", "-selection", "clipboard", "-i", path}, "", -1, true)) == 0;
  }

  static inline xvfb_test::LXvfb* server_ = nullptr;
  static inline bool opened_ = false;
  ScratchFolder folder_;
};

// Turns clipboard wide text into UTF-8, stopping at the first NUL if there is one. It is written
// out here, so the comparison does not rest on the conversions being tested.
std::string Utf8Of(const std::vector<uint8_t>& wide) {
  std::u16string text(wide.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), wide.data(), text.size() * 2);
  text.resize(text.find(u'\0') == std::u16string::npos ? text.size() : text.find(u'\0'));
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    // A pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
    // which goes out below as F0 9F 98 80.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | c >> 6), out += static_cast<char>(0x80 | (c & 63));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12), out += static_cast<char>(0x80 | (c >> 6 & 63)),
          out += static_cast<char>(0x80 | (c & 63));
    } else {
      out += static_cast<char>(0xF0 | c >> 18), out += static_cast<char>(0x80 | (c >> 12 & 63)),
          out += static_cast<char>(0x80 | (c >> 6 & 63)), out += static_cast<char>(0x80 | (c & 63));
    }
  }
  return out;
}

TEST_F(ClipboardX11, OtherProgramsReadOurTextAndRtf) {
  uint32_t rtf = PlatformRegisterClipboardFormat("Rich Text Format");
  std::string rtfText = "{\\rtf1\\ansi hello}";
  ASSERT_TRUE(PlatformOpenClipboard(0));
  ASSERT_TRUE(PlatformEmptyClipboard());
  std::vector<uint8_t> text = Wide(u"gr\u00fc\u00dfe \U0001D11E");
  ASSERT_TRUE(PlatformSetClipboardData(CF_UNICODETEXT, text.data(), text.size()));
  // The stored block includes the NUL, yet xclip must get the text without it.
  ASSERT_TRUE(PlatformSetClipboardData(rtf, rtfText.data(), rtfText.size() + 1));
  uint32_t effect = PlatformRegisterClipboardFormat("Roduvido Effect");
  ASSERT_TRUE(PlatformSetClipboardData(effect, "fx", 2));
  ASSERT_TRUE(PlatformCloseClipboard());
  EXPECT_EQ(XclipOut({"-t", "Roduvido Effect"}), "fx") << "a private format under its name";
  EXPECT_EQ(XclipOut({"-t", "Not Ours"}), "<failed>");
  // The literal is split before the e, which would otherwise be read as another digit of the hex
  // escape.
  EXPECT_EQ(XclipOut({}), "gr\xc3\xbc\xc3\x9f" "e \xf0\x9d\x84\x9e");
  EXPECT_EQ(XclipOut({"-t", "text/rtf"}), rtfText);
  std::string targets = XclipOut({"-t", "TARGETS"});
  EXPECT_NE(targets.find("UTF8_STRING"), std::string::npos);
  EXPECT_NE(targets.find("text/rtf"), std::string::npos);
  // Still ours: reading it back needs no other program.
  EXPECT_EQ(Take(CF_UNICODETEXT), text);
}

TEST_F(ClipboardX11, WeReadWhatAnotherProgramSet) {
  ASSERT_TRUE(XclipIn("from xclip \xf0\x9f\x98\x80"));
  // xclip may still be taking the selection as its first process ends.
  EXPECT_TRUE(Eventually([&] { return Utf8Of(Take(CF_UNICODETEXT)) == "from xclip \xf0\x9f\x98\x80"; }));
  uint32_t priority[] = {CF_UNICODETEXT, CF_TEXT};
  EXPECT_EQ(PlatformGetPriorityClipboardFormat(priority, 2), static_cast<int32_t>(CF_UNICODETEXT));
  std::vector<uint8_t> narrow = Take(CF_TEXT);
  ASSERT_FALSE(narrow.empty());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(narrow.data())), "from xclip \xf0\x9f\x98\x80");
}

TEST_F(ClipboardX11, LargeBlocksGoInPiecesBothWays) {
  // Above both sides' single-request sizes, so INCR carries them.
  std::string big(3 << 20, 'x');
  // Letters at every 997th byte make a lost or misplaced piece show: offset 997 gets 'a' + 997 %
  // 26 = 'j'.
  for (size_t i = 0; i < big.size(); i += 997) big[i] = static_cast<char>('a' + i % 26);
  ASSERT_TRUE(Put(CF_TEXT, std::vector<uint8_t>(big.begin(), big.end())));
  EXPECT_TRUE(XclipOut({}) == big);
  // The changed byte tells xclip's text from the one this process put there before, so the poll
  // cannot end on old data.
  big[5] = '!';
  ASSERT_TRUE(XclipIn(big));
  EXPECT_TRUE(Eventually([&] {
    std::vector<uint8_t> got = Take(CF_TEXT);
    // The block comes back one byte longer than the text, with a closing NUL that xclip was not
    // given.
    return got.size() == big.size() + 1 && std::equal(big.begin(), big.end(), got.begin());
  }));
}

}  // namespace
