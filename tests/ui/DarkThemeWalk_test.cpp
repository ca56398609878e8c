/*
 * Tests how a child control is matched to its dark installer, how a dialog item is hidden together
 * with its companion scroll bar, and how static text is cut and its styles turned into draw flags.
 * The fixture supplies an invisible-to-the-user offscreen parent and a helper that adds children
 * of a given class and style. Destroying the parent removes the children, so the tests do not
 * destroy them one by one. The text test needs no window and draws into its own pixel buffer.
 */
#include "ui/dark/DarkThemeWalk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/controls/StandardControls.h"
#include "ui/dark/DarkScrollBar.h"

namespace {

// Stands in for an up-down control: only its class name matters here.
int64_t UpDownProc(PlatformWindow w, uint32_t m, uint64_t wp, int64_t lp) { return PlatformDefWindowProc(w, m, wp, lp); }

class DarkThemeWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    // A function-local static registers the class once per process, although SetUp runs again for
    // each test.
    static const uint16_t upDown = PlatformRegisterClass({u"msctls_updown32", &UpDownProc, 0, 0, kNoBackground, nullptr});
    (void)upDown;
    parent = PlatformCreateWindow(0, kStaticClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, 0, 0, nullptr);
  }
  void TearDown() override { PlatformDestroyWindow(parent); }
  PlatformWindow Child(const char16_t* cls, uint32_t style, int32_t id) {
    return PlatformCreateWindow(0, cls, u"x", WS_CHILD | WS_VISIBLE | style, 0, 0, 50, 20, parent, id, nullptr);
  }
  PlatformWindow parent = 0;
};

TEST_F(DarkThemeWalk, EachChildGetsTheInstallerOfItsClassAndStyle) {
  // The order of the rows matters. Each child is checked as soon as it is made and then stays, so
  // edit 13 is judged before an up-down exists, while edit 21 is created directly after up-down 20
  // and counts as its buddy. The first row spells the class in capitals to show that case does not
  // matter.
  const struct {
    const char16_t* cls;
    uint32_t style;
    int32_t id;
    LDarkInstaller expected;
  } cases[] = {
      {u"BUTTON", BS_AUTOCHECKBOX, 1, LDarkInstaller::kCheckBox},
      {u"Button", BS_AUTOCHECKBOX | BS_PUSHLIKE, 2, LDarkInstaller::kButton},
      {u"Button", BS_GROUPBOX, 3, LDarkInstaller::kGroupBox},
      {u"Button", BS_AUTORADIOBUTTON, 4, LDarkInstaller::kRadioButton},
      {u"Static", SS_ETCHEDFRAME, 5, LDarkInstaller::kSeparator},
      {u"Static", SS_NOTIFY | SS_ICON, 6, LDarkInstaller::kLinkStatic},
      {u"Static", SS_ICON, 7, LDarkInstaller::kNone},
      {u"Static", SS_RIGHT, 8, LDarkInstaller::kStatic},
      {u"ComboBox", CBS_DROPDOWN, 9, LDarkInstaller::kEditableComboBox},
      {u"ComboBox", CBS_DROPDOWNLIST, 10, LDarkInstaller::kComboBox},
      {u"ComboBox", CBS_SIMPLE, 11, LDarkInstaller::kNone},
      {u"Edit", ES_MULTILINE, 12, LDarkInstaller::kMultilineEdit},
      {u"Edit", 0, 13, LDarkInstaller::kEdit},
      {u"msctls_updown32", 0, 20, LDarkInstaller::kNone},
      {u"Edit", 0, 21, LDarkInstaller::kNone},  // the up-down's buddy
      {u"ScrollBar", 0, 22, LDarkInstaller::kNone},
  };
  for (const auto& c : cases) {
    PlatformWindow w = Child(c.cls, c.style, c.id);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(DarkInstallerFor(w), c.expected) << c.id;
  }
  // An edit marked to be skipped is passed over once.
  PlatformWindow marked = Child(u"Edit", 0, 100);
  PlatformSetProp(marked, u"SkipInputInit", 1);
  // The first question uses up the mark and the second gets the normal answer. Asking for a marked
  // edit's installer thus changes it, so a caller must not ask twice and expect the same result.
  EXPECT_EQ(DarkInstallerFor(marked), LDarkInstaller::kNone);
  EXPECT_EQ(DarkInstallerFor(marked), LDarkInstaller::kEdit);
}

TEST_F(DarkThemeWalk, ShowDialogItemTakesTheCompanionBarAlong) {
  PlatformWindow edit = Child(u"Edit", ES_MULTILINE, 30);
  // The companion bar is found by its id, which is the item's id plus 10000: 30 gives 10030.
  PlatformWindow bar = Child(u"ScrollBar", SBS_VERT, 10030);
  LDarkScrollBar dark(bar, true);
  // The property is what links the control to its dark state, and so to the overlay that has to be
  // hidden with the edit.
  PlatformSetProp(bar, u"ScrollBarPointer", reinterpret_cast<int64_t>(&dark));
  // The last argument means hide: true hides the item and false shows it again.
  ShowDialogItem(parent, 30, true);
  EXPECT_FALSE(PlatformIsWindowVisible(edit));
  EXPECT_FALSE(PlatformIsWindowVisible(dark.overlay));
  ShowDialogItem(parent, 30, false);
  EXPECT_TRUE(PlatformIsWindowVisible(edit));
  EXPECT_TRUE(PlatformIsWindowVisible(dark.overlay));
  // The dark state is a local that ends before TearDown destroys the bar, so the property must not
  // go on pointing to it.
  PlatformRemoveProp(bar, u"ScrollBarPointer");
  // A plain scroll bar is left as it is.
  PlatformWindow plain = Child(u"ScrollBar", SBS_VERT, 31);
  // A bar without the property is not hidden, even when it is named directly in a hide request.
  ShowDialogItem(parent, 31, true);
  EXPECT_TRUE(PlatformIsWindowVisible(plain));
}

TEST_F(DarkThemeWalk, StaticTextIsCutAt259Characters) {
  std::u16string longText(300, u'i');
  std::vector<uint32_t> pixels(2000 * 20, 0xFFFFFFFFu);
  // The buffer starts out white, so any other value marks a drawn pixel. The row length is 2000
  // pixels of 4 bytes, which gives 8000.
  PlatformDc dc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), 2000, 20, 8000);
  LRect r{0, 0, 2000, 20};
  LSize full, cut;
  // Both lengths are measured with the same device context that draws, so the limits below follow
  // whatever font is selected.
  PlatformGetTextExtentPoint(dc, longText.c_str(), 300, &full);
  PlatformGetTextExtentPoint(dc, longText.c_str(), 259, &cut);
  DrawStaticText(dc, r, longText.c_str(), 0, SS_LEFTNOWORDWRAP | SS_ENDELLIPSIS);
  int32_t rightmost = 0;
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 2000; ++x)
      if (pixels[static_cast<size_t>(y) * 2000 + x] != 0xFFFFFFFFu) rightmost = std::max(rightmost, x);
  PlatformDeleteDc(dc);
  // The margins allow for the blank space beside the last glyph. If an i were 3 pixels wide, 259
  // of them would take 777, the last drawn pixel would have to lie from 772 to 778, and the full
  // 900 would be clearly longer.
  EXPECT_LE(rightmost, cut.cx + 1);
  EXPECT_GT(rightmost, cut.cx - 6);
  EXPECT_GT(full.cx, cut.cx + 20);
  EXPECT_EQ(StaticTextFlags(SS_CENTER | SS_NOPREFIX), DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
  // Vertical centring works only on a single line in DrawText, so DT_SINGLELINE has to come along
  // with DT_VCENTER, and word breaking is left out.
  EXPECT_EQ(StaticTextFlags(SS_CENTERIMAGE | SS_PATHELLIPSIS), DT_VCENTER | DT_SINGLELINE | DT_PATH_ELLIPSIS);
}

}  // namespace
