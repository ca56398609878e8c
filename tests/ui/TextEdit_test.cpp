/*
 * Drives the text edit control with keys, inserted text, the clipboard and painting. The control
 * changes a layout that holds the text and its formats, keeps the caret and the selection anchor
 * itself, and notifies an owner window that counts the messages. Where a test changes the document
 * directly, it must mark the layout dirty and lay it out again before it goes on. The last fixture
 * repeats copy and paste against another program through an X server of its own.
 */
#include "ui/control/TextEdit.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Eventually.h"
#include "ScratchFolder.h"
#include "Xvfb.h"
#include "platform/X11Display.h"
#include "platform/ClipboardInternal.h"
#include "frame/ImageBuffer.h"
#include "ui/draw/DrawContext.h"
#include "platform/Clipboard.h"
#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "text/RichTextCodec.h"

namespace {

// Offsets that SetOwner is given; the owner receives them added to kTextEditNotifyBase.
constexpr int32_t kChanged = 1, kTextChanged = 2;

struct LCounts {
  int changed = 0, textChanged = 0;
};
// Global because the window procedure is a plain function with no way to the fixture. SetUp zeroes
// it for each test.
LCounts g_counts;

// Counts the two notifications and still hands every message on to the default procedure.
int64_t OwnerProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == kTextEditNotifyBase + kChanged) ++g_counts.changed;
  if (message == kTextEditNotifyBase + kTextChanged) ++g_counts.textChanged;
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

// Uses the stored length, so a zero unit within the text would not cut the result short.
std::u16string Str(const LTextLayout& layout) { return std::u16string(layout.Text(), layout.Length()); }

class TextEditTest : public ::testing::Test {
 protected:
  // The codec is registered before any test copies or pastes RTF, and the clipboard is emptied so
  // nothing carries over from an earlier test. The owner window must exist before SetOwner names
  // it. The counts are zeroed last, so notifications from the setup itself do not show up in a
  // test.
  void SetUp() override {
    RegisterRichTextCodec();
    PlatformResetClipboard();
    LWindowClass c;
    c.name = u"TextEditOwner";
    c.proc = &OwnerProc;
    PlatformRegisterClass(c);
    owner_ = PlatformCreateWindow(0, u"TextEditOwner", u"", WS_POPUP, 0, 0, 50, 50, 0, 0, nullptr);
    ASSERT_NE(owner_, 0u);
    layout_.horizontal = 0;
    layout_.vertical = 0;
    edit_ = std::make_unique<LTextEdit>(&layout_);
    edit_->SetRect(0, 0, 400, 200);
    edit_->SetOwner(owner_, kChanged, kTextChanged);
    g_counts = {};
  }
  void TearDown() override {
    // The control goes first, while the owner window and the layout it was given still exist.
    edit_.reset();
    PlatformDestroyWindow(owner_);
    PlatformResetClipboard();
  }
  void Type(const std::u16string& text) { edit_->InsertText(text.c_str(), static_cast<int64_t>(text.size())); }

  PlatformWindow owner_ = 0;
  // Declared before edit_, which holds its address, so members are also destroyed in the right
  // order.
  LTextLayout layout_;
  std::unique_ptr<LTextEdit> edit_;
};

TEST_F(TextEditTest, TabIsFiveInsertionsAndCtrlXWithoutSelectionDoesNothing) {
  // Tab goes in as five separate spaces, so both notifications arrive five times and not once.
  EXPECT_TRUE(edit_->OnKey(VK_TAB));
  EXPECT_EQ(Str(layout_), u"     ");
  EXPECT_EQ(g_counts.textChanged, 5);
  EXPECT_EQ(g_counts.changed, 5);

  ASSERT_TRUE(PlatformOpenClipboard(0));
  PlatformEmptyClipboard();
  // sizeof counts the terminating zero: five units, 10 bytes. Finding the same size afterwards
  // shows that Ctrl+X without a selection left the clipboard alone.
  const char16_t kept[] = u"kept";
  PlatformSetClipboardData(CF_UNICODETEXT, kept, sizeof kept);
  PlatformCloseClipboard();
  g_counts = {};
  EXPECT_TRUE(edit_->OnKey('X' | kTextEditCtrl));
  EXPECT_EQ(Str(layout_), u"     ");
  EXPECT_EQ(g_counts.textChanged, 0);
  ASSERT_TRUE(PlatformOpenClipboard(0));
  std::vector<uint8_t> block;
  EXPECT_TRUE(PlatformGetClipboardData(CF_UNICODETEXT, &block));
  PlatformCloseClipboard();
  EXPECT_EQ(block.size(), sizeof kept);
  EXPECT_FALSE(edit_->OnKey(VK_F1)) << "keys the table does not name";
}

TEST_F(TextEditTest, MovesOverPairsWordsAndLines) {
  // The emoji takes two UTF-16 units, so the caret stands at 4 after three characters.
  Type(u"ab\U0001F600");
  EXPECT_EQ(edit_->caret, 4);
  edit_->OnKey(VK_LEFT);
  EXPECT_EQ(edit_->caret, 2) << "a surrogate pair is one step";
  edit_->OnKey(VK_RIGHT);
  EXPECT_EQ(edit_->caret, 4);
  edit_->OnKey(VK_BACK);
  EXPECT_EQ(Str(layout_), u"ab");

  // Selects everything, so the typed text replaces "ab". The words then start at 0, 6 and 12.
  edit_->OnKey('A' | kTextEditCtrl);
  Type(u"hello world again");
  // A format change inside "world" does not stop the word moves.
  layout_.document.AddFormatRun(8, kRunBold, 1);
  // Bold covers 8 to 10, within "world" at 6 to 11. The runs go straight into the document, so the
  // layout has to be told that it is out of date.
  layout_.document.AddFormatRun(10, kRunBold, 0);
  layout_.dirty = true;
  layout_.Layout(400, 200);
  // From the middle of a word the first Ctrl+Left goes to that word's start, 6, and the next one
  // to the word before it.
  edit_->SetCaret(9);
  edit_->OnKey(VK_LEFT | kTextEditCtrl);
  EXPECT_EQ(edit_->caret, 6);
  edit_->OnKey(VK_LEFT | kTextEditCtrl);
  EXPECT_EQ(edit_->caret, 0);
  edit_->OnKey(VK_RIGHT | kTextEditCtrl);
  EXPECT_EQ(edit_->caret, 6);
  edit_->OnKey(VK_RIGHT | kTextEditCtrl);
  EXPECT_EQ(edit_->caret, 12);

  edit_->OnKey(VK_UP);
  EXPECT_EQ(edit_->caret, 12) << "up on the first line stays";
  edit_->OnKey(VK_DOWN);
  EXPECT_EQ(edit_->caret, 12) << "down on the last line stays";
  // With Shift the caret moves and the anchor stays, so 0 to 12 is selected.
  edit_->OnKey(VK_HOME | kTextEditShift);
  EXPECT_EQ(edit_->caret, 0);
  EXPECT_EQ(edit_->anchor, 12);
}

TEST_F(TextEditTest, CopiedRtfReadsBackWithUnrtfAndPastePrefersRtf) {
  Type(u"one two three");
  // Sets the selection directly to units 4 to 7, the word "two".
  edit_->anchor = 4;
  edit_->caret = 7;
  edit_->OnKey('C' | kTextEditCtrl);
  ASSERT_TRUE(PlatformOpenClipboard(0));
  std::vector<uint8_t> rtf;
  ASSERT_TRUE(PlatformGetClipboardData(PlatformRegisterClipboardFormat("Rich Text Format"), &rtf));
  PlatformCloseClipboard();
  ASSERT_FALSE(rtf.empty());
  EXPECT_EQ(rtf.back(), 0) << "with its terminating zero";
  ScratchFolder folder;
  std::string path = folder.Native("copy.rtf");
  // Leaves out the terminating zero, which belongs to the clipboard block and not to the RTF text.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(rtf.data()), rtf.size() - 1);
  // An independent reader prints the RTF as plain text. Finding "two" without "three" proves that
  // just the selection was copied.
  std::string command = "unrtf --text " + path + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string printed;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe)) printed += buffer;
  pclose(pipe);
  EXPECT_NE(printed.find("two"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("three"), std::string::npos) << printed;

  // Both RTF and plain text offered: the RTF goes in with its tables.
  const char source[] =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\cf1 RED}";
  ASSERT_TRUE(PlatformOpenClipboard(0));
  PlatformEmptyClipboard();
  PlatformSetClipboardData(PlatformRegisterClipboardFormat("Rich Text Format"), source, sizeof source);
  const char16_t plain[] = u"plain";
  PlatformSetClipboardData(CF_UNICODETEXT, plain, sizeof plain);
  PlatformCloseClipboard();
  // With the caret at 0 the paste lands in front of the old text, which the checks below rely on.
  edit_->SetCaret(0);
  edit_->OnKey('V' | kTextEditCtrl);
  EXPECT_EQ(Str(layout_).substr(0, 3), u"RED");
  bool courier = false, red = false;
  for (uint64_t i = 0; i < layout_.document.fonts.used; ++i)
    courier |= std::u16string(layout_.document.fonts[i].c_str()) == u"Courier New";
  // Colours hold red in the low byte, so 0x0000FF is the red of the pasted colour table.
  for (uint64_t i = 0; i < layout_.document.colours.used; ++i) red |= layout_.document.colours[i] == 0x0000FF;
  EXPECT_TRUE(courier);
  EXPECT_TRUE(red);
  layout_.Layout(400, 200);
  // "RED" takes positions 0 to 2, so 4 lies in the text that was there before the paste.
  EXPECT_EQ(layout_.FormatAt(4).colour, 0) << "the text after keeps its colour";

  // A lone half of a pair from \u becomes U+FFFD; a whole pair stays.
  const char halves[] = "{\\rtf1\\ansi a\\u-10179?b\\u-10179?\\u-8704?c}";
  ASSERT_TRUE(PlatformOpenClipboard(0));
  PlatformEmptyClipboard();
  PlatformSetClipboardData(PlatformRegisterClipboardFormat("Rich Text Format"), halves, sizeof halves);
  PlatformCloseClipboard();
  edit_->OnKey('A' | kTextEditCtrl);
  edit_->OnKey('V' | kTextEditCtrl);
  EXPECT_EQ(Str(layout_), u"a\uFFFDb\U0001F600c");
}

TEST_F(TextEditTest, ChineseAfterALatinFaceGetsAFallbackThatTypingKeeps) {
  LCharFormat format;
  layout_.GetCharFormat(0, &format);
  // Fifteen letters and the terminating zero.
  std::copy_n(u"Liberation Sans", 16, format.face);
  // The text is still empty, so this empty range sets the format that typing will start with.
  layout_.ApplyCharFormat(format, 0, 0);
  Type(u"ab");
  Type(u"\u4E2D\u6587");
  layout_.Layout(400, 200);
  LCharFormat at;
  // Position 3 has a Chinese character on either side, and position 1, read below, has a Latin
  // letter on either side.
  layout_.GetCharFormat(3, &at);
  std::u16string fallback = at.face;
  EXPECT_NE(fallback, u"Liberation Sans");
  EXPECT_FALSE(fallback.empty());
  layout_.GetCharFormat(1, &at);
  EXPECT_EQ(std::u16string(at.face), u"Liberation Sans");
  Type(u"\u5B57");
  layout_.Layout(400, 200);
  // Position 5 is the end of the text, just after the character typed last.
  layout_.GetCharFormat(5, &at);
  EXPECT_EQ(std::u16string(at.face), fallback) << "the next characters keep the fallback face";
}

}  // namespace

namespace {

// The control painted into an image: selection behind the text, the caret
// two pixels wide, right-to-left and Chinese text in their faces. The PNG
// goes beside the test when RODUVIDO_TEXTEDIT_PNG names a path.
TEST_F(TextEditTest, PaintsSelectionTextAndCaret) {
  Type(u"Roduvido \u05E9\u05DC\u05D5\u05DD edit \u4E2D\u6587 text\nsecond line");
  // Selects units 2 to 6, "duvi", with the caret at the end of the selection.
  edit_->anchor = 2;
  edit_->caret = 6;
  LImageBuffer image;
  ASSERT_TRUE(image.Create(400, 120, kPixelBgra32));
  // Fills the rows with opaque white, so whatever is darker afterwards was painted by the control.
  std::memset(image.GetBits(), 0xFF, image.stride0 * 120);
  {
    // The scope ends the drawing context before the pixels are counted.
    LImageDrawContext context(image);
    ASSERT_TRUE(context.Bound());
    edit_->SetRect(10, 10, 390, 110);
    edit_->Paint(context);
  }
  int dark = 0, grey = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 400; ++x) {
      const uint8_t* p = image.GetBits() + y * image.stride0 + x * 4;
      // Dark means all three channels below 80; grey means equal channels between 150 and 235. The
      // white background at 255 falls into neither count.
      dark += p[0] < 80 && p[1] < 80 && p[2] < 80;
      grey += p[0] > 150 && p[0] < 235 && p[0] == p[1] && p[1] == p[2];
    }
  }
  EXPECT_GT(dark, 200) << "text was drawn";
  EXPECT_GT(grey, 100) << "the selection was painted";
  if (const char* path = std::getenv("RODUVIDO_TEXTEDIT_PNG")) {
    // The surface uses the image's own memory with its row stride, so the image has to outlive it.
    cairo_surface_t* s = cairo_image_surface_create_for_data(image.GetBits(), CAIRO_FORMAT_ARGB32, 400, 120,
                                                             static_cast<int>(image.stride0));
    cairo_surface_write_to_png(s, path);
    cairo_surface_destroy(s);
  }
}

}  // namespace

namespace {

// The control and another program over the X11 CLIPBOARD selection.
class TextEditX11 : public TextEditTest {
 protected:
  // One X server serves the whole suite. If it does not start, opened_ stays false and SetUp skips
  // the tests.
  static void SetUpTestSuite() {
    server_ = new xvfb_test::LXvfb;
    if (!server_->Start()) return;
    // Set before the display is opened, and for the xclip processes, which inherit the
    // environment.
    setenv("DISPLAY", server_->Name().c_str(), 1);
    opened_ = PlatformOpenX11Display(nullptr);
    // xclip under a loaded machine may take longer than a user's wait.
    ClipboardX11SetAnswerTime(30000);
  }
  // Takes things down in reverse: the clipboard is reset while the display is still open, and the
  // display is closed before its server goes.
  static void TearDownTestSuite() {
    PlatformResetClipboard();
    if (opened_) PlatformCloseX11Display();
    delete server_;
    server_ = nullptr;
    unsetenv("DISPLAY");
  }
  void SetUp() override {
    if (!opened_) GTEST_SKIP() << "no Xvfb";
    TextEditTest::SetUp();
  }
  // Reads the clipboard through xclip, whose output goes to a file. The caller's arguments land
  // between the fixed ones, so {"-t", "text/rtf"} asks for that format. A failed run gives
  // "<failed>", which cannot pass for the expected text.
  std::string XclipOut(std::vector<std::string> arguments) {
    std::string path = folder_.Native("out");
    arguments.insert(arguments.begin(), {"xclip", "-selection", "clipboard"});
    arguments.push_back("-o");
    if (xvfb_test::WaitTool(xvfb_test::SpawnTool(arguments, path)) != 0) return "<failed>";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static inline xvfb_test::LXvfb* server_ = nullptr;
  static inline bool opened_ = false;
  ScratchFolder folder_;
};

TEST_F(TextEditX11, PastesFromAndCopiesToAnotherProgram) {
  std::string path = folder_.Native("in");
  // The bytes are U+1F600 in UTF-8. No line feed is written, since the pasted text is compared
  // exactly.
  std::ofstream(path, std::ios::binary) << "x \xf0\x9f\x98\x80 y";
  ASSERT_EQ(xvfb_test::WaitTool(xvfb_test::SpawnTool({"xclip", "-selection", "clipboard", "-i", path}, "", -1, true)), 0);
  // xclip may still be taking the selection as its first process ends.
  ASSERT_TRUE(Eventually([&] {
    // Selecting everything first lets a repeated attempt replace the result of the one before
    // instead of adding to it.
    edit_->OnKey('A' | kTextEditCtrl);
    edit_->OnKey('V' | kTextEditCtrl);
    return Str(layout_) == u"x \U0001F600 y";
  }));
  edit_->anchor = 0;
  // "x", a space and the two units of the emoji make 4.
  edit_->caret = 4;
  edit_->OnKey('C' | kTextEditCtrl);
  EXPECT_EQ(XclipOut({}), "x \xf0\x9f\x98\x80");
  std::string rtf = XclipOut({"-t", "text/rtf"});
  // Searching backwards from position 0 can match at the very start alone, so this is a test for
  // the prefix.
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u) << rtf;
}

}  // namespace
