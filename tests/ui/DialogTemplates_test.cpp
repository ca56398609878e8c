/*
 * Checks dialog templates built in memory: first the numbers that go into them, then the bytes,
 * then windows made from them. The built bytes are read back both by the platform's parser and by
 * raw offset, so a wrong layout shows even where a parser would accept it. The last test runs
 * modal and modeless windows on such templates, with a window class that measures itself and
 * closes on its first show.
 */
#include "ui/dark/DialogTemplates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "ui/window/WindowBase.h"

namespace {

// Reads UTF-16 text, low byte first, from a byte offset up to a zero unit or the end of the bytes.
// Joining two bytes by hand avoids any need for alignment, and an offset past the end gives an
// empty string.
std::u16string TextAt(const std::vector<uint8_t>& bytes, size_t at) {
  std::u16string s;
  for (; at + 1 < bytes.size(); at += 2) {
    char16_t c = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
    if (!c) break;
    s.push_back(c);
  }
  return s;
}

// The bound is 8 times the scale, rounded, and the smaller of it and the system's size wins: 14 at
// 1.5 gives min(14, 12) = 12, and 20 at 1.25 gives min(20, 10) = 10.
TEST(RunTimeTemplates, ThePointSizeIsTheSystemsBoundedByTheScaledEight) {
  EXPECT_EQ(TemplateFontPointSizeFor(12, 1.5), 12);
  EXPECT_EQ(TemplateFontPointSizeFor(14, 1.5), 12);
  EXPECT_EQ(TemplateFontPointSizeFor(12, 1.0), 8);
  EXPECT_EQ(TemplateFontPointSizeFor(20, 1.0), 8);
  EXPECT_EQ(TemplateFontPointSizeFor(20, 1.25), 10);
  EXPECT_EQ(TemplateFontPointSizeFor(20, 1.3125), 11) << "10.5 rounds away from zero";
  EXPECT_EQ(GetTemplateFontPointSize(), 8) << "96 dpi, no text scale";
}

TEST(RunTimeTemplates, SizesInCellsAreTruncatedDialogUnits) {
  // A cell is 4 units wide and 8 high: 80.9 * 4 = 323.6 is cut to 323, and 20.5 * 8 is exactly
  // 164.
  std::vector<uint8_t> bytes = BuildModalTemplate(80.9f, 20.5f);
  LDialogTemplateInfo info;
  ASSERT_TRUE(PlatformParseDialogTemplate(bytes.data(), bytes.size(), &info));
  EXPECT_EQ(info.cx, 323);
  EXPECT_EQ(info.cy, 164);
  EXPECT_EQ(info.style, 0x92C820C4u);
  EXPECT_EQ(info.exStyle, 0x401u);
  EXPECT_EQ(info.face, u"MS Shell Dlg 2");
  EXPECT_EQ(info.pointSize, 8);
  EXPECT_EQ(GetDialogTemplateSize(bytes.data(), bytes.size()), bytes.size());
  EXPECT_EQ(GetDialogTemplateSize(nullptr, 0), 0u);
  // Not found is -1 and not 0, since the result is otherwise a byte offset.
  EXPECT_EQ(FindDialogTemplateFont(nullptr, 0), -1);
}

TEST(RunTimeTemplates, TheDropShadowClassAndTitleSitWhereTheFormSays) {
  std::vector<uint8_t> bytes = BuildDialogTemplate(10, 10, u"Seven c", 0x82800040, 0, true);
  // An 18 byte header and a 2 byte menu field put the class name at 20. Its 17 characters and
  // terminator take 36 bytes, so the title starts at 56; 8 units more lead to the point size at 72
  // and the face at 74.
  EXPECT_EQ(TextAt(bytes, 20), u"LDropShadowDialog");
  EXPECT_EQ(TextAt(bytes, 56), u"Seven c") << "right after the class name's 36 bytes";
  EXPECT_EQ(bytes[72], 8) << "then the point size";
  EXPECT_EQ(TextAt(bytes, 74), u"MS Shell Dlg 2");
  EXPECT_EQ(FindDialogTemplateFont(bytes.data(), bytes.size()), 72);
  // A title longer than any fixed block is written whole.
  std::u16string longTitle(2000, u'x');
  std::vector<uint8_t> big = BuildDialogTemplate(10, 10, longTitle.c_str(), 0, 0, true);
  LDialogTemplateInfo info;
  ASSERT_TRUE(PlatformParseDialogTemplate(big.data(), big.size(), &info));
  EXPECT_EQ(info.title, longTitle);
  EXPECT_EQ(info.className, u"LDropShadowDialog");
  // The class exists, so the template makes a window.
  PlatformWindow w = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, nullptr, 0);
  EXPECT_NE(w, 0u);
  PlatformDestroyWindow(w);
}

class LEndsAtFirstShow : public LWindow {
 public:
  // Sending IDOK from here ends the modal loop without scripted input. The width has to be read
  // first, while the window still exists.
  void OnFirstShow() override {
    LRect client;
    PlatformGetClientRect(hwnd, &client);
    width = client.right;
    PlatformSendMessage(hwnd, WM_COMMAND, IDOK, 0);
  }
  int32_t width = 0;
};

TEST(RunTimeTemplates, RunAndCreateTheWindowObjects) {
  PlatformStartVirtualTime();
  LEndsAtFirstShow modal;
  EXPECT_TRUE(RunModalTemplateDialog(&modal, 0, 10, 5));
  EXPECT_EQ(modal.width, 60) << "10 cells are 40 dialog units";
  LEndsAtFirstShow fixed;
  EXPECT_TRUE(RunModalFixedTemplateDialog(&fixed));
  EXPECT_EQ(fixed.width, 525);
  PlatformStopVirtualTime();
  LWindow modeless;
  ASSERT_TRUE(CreateModelessTemplateWindow(&modeless, 0));
  // The modeless call returns with its window still open, so the test can look at the property on
  // it and must destroy the window itself.
  EXPECT_EQ(PlatformGetProp(modeless.hwnd, u"LModelessWindow"), 0x7FFFFFFF);
  PlatformDestroyWindow(modeless.hwnd);
}

}  // namespace
