/*
 * Tests a level control that joins an edit field and a bar, and its form with the bar alone. The
 * dialog holds one of each, and its window counts the EN_CHANGE notices that reach it. Levels come
 * in as typed text, as key presses or as a mouse release on the bar; the tests then compare the
 * stored level, the text shown and the number of notices. The level is held between -36 and 12.
 */
#include "ui/dark/DbLevelControl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kLevel = 60, kBarOnly = 61;

class LLevelWindow : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t code) override {
    // Other notification codes are left out, so the count holds level changes from these two
    // controls and nothing else.
    if (code == EN_CHANGE && (id == kLevel || id == kBarOnly)) ++notices;
  }
  int notices = 0;
};

const LDialogTableItem kItems[] = {
    {kDbEditClassName, kLevel, u"", WS_CHILD | WS_VISIBLE | 0x1000, 0, 5, 5, 150, 12},
    {kDbEditClassName, kBarOnly, u"", WS_CHILD | WS_VISIBLE | 0x1, 0, 5, 25, 150, 12},
};
const LDialogTable kTable = {0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 170, 45, u"", 0, kItems, 2};

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

class DbLevels : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    // The dialog creates its controls by class name, so both registrations have to come before it
    // is created.
    RegisterDBEditClass();
    window.DisableDarkTheme();  // the walk themes it
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&window));
    Pump();
    control = PlatformGetDlgItem(dialog, kLevel);
    // Creating and theming the controls may already have sent notices, so counting starts afresh
    // here.
    window.notices = 0;
  }
  void TearDown() override {
    if (dialog) PlatformDestroyWindow(dialog);
  }
  LLevelWindow window;
  PlatformWindow dialog = 0, control = 0;
};

TEST_F(DbLevels, TypedLevelsSetTheLevelAndNotifyOnce) {
  // The rows build on each other, since the control keeps its level between them. "-6dB" reads as
  // the -6 already set and gives no notice, "100" is held at 12, and empty text counts as 0. The
  // last row does notify although the level stays at -36, so an unchanged level after clamping
  // does not by itself silence the notice.
  const struct {
    const char16_t* typed;
    int32_t level;
    int notices;
  } cases[] = {
      {u"-6", -6, 1}, {u"-6dB", -6, 0}, {u"100", 12, 1}, {u"", 0, 1}, {u"-100", -36, 1}, {u"--5", -36, 1},  // read as -127, clamped again
  };
  PlatformWindow field = LDBEdit::Buddy(control);
  ASSERT_NE(field, 0u);
  for (const auto& c : cases) {
    window.notices = 0;
    // An edit reports a text change while the text is being set, so level and count can be checked
    // without pumping.
    PlatformSetWindowText(field, c.typed);
    EXPECT_EQ(LDBEdit::Level(control), c.level);
    EXPECT_EQ(window.notices, c.notices);
    char16_t text[64] = {};
    PlatformGetWindowText(field, text, 64);
    EXPECT_EQ(std::u16string(text), c.typed) << "the text stays as typed";
  }
}

TEST_F(DbLevels, TheBarOnlyFormStepsOnTheKeypadWithoutNotifying) {
  PlatformWindow bar = PlatformGetDlgItem(dialog, kBarOnly);
  EXPECT_EQ(LDBEdit::Buddy(bar), 0u);
  LDBEdit::SetLevel(bar, 11);
  // Key 0x6B steps up and 0x6D steps down by one. From 11 the two steps up give 12 and 12 again,
  // and the step down gives 11.
  PlatformSendMessage(bar, WM_KEYDOWN, 0x6B, 0);
  PlatformSendMessage(bar, WM_KEYDOWN, 0x6B, 0);
  EXPECT_EQ(LDBEdit::Level(bar), 12) << "never above the maximum";
  PlatformSendMessage(bar, WM_KEYDOWN, 0x6D, 0);
  EXPECT_EQ(LDBEdit::Level(bar), 11);
  // The queue is emptied before the count is checked, so that a posted notice would be seen too.
  Pump();
  EXPECT_EQ(window.notices, 0);
}

TEST_F(DbLevels, AReleaseOnTheBarSetsTheLevelFromItsX) {
  LRect c;
  PlatformGetClientRect(control, &c);
  // The field takes the left part of the client area and the bar the rest, so positions on the bar
  // start at kDbEditFieldWidth.
  const int32_t width = c.right - kDbEditFieldWidth;
  PlatformSendMessage(control, WM_LBUTTONDOWN, MK_LBUTTON, 0);
  // The button went down at x = 0, far from here, yet the level is the maximum: it comes from the
  // point of release.
  PlatformSendMessage(control, WM_LBUTTONUP, 0, kDbEditFieldWidth + width);  // the right end
  EXPECT_EQ(LDBEdit::Level(control), 12);
  char16_t text[64] = {};
  PlatformGetWindowText(LDBEdit::Buddy(control), text, 64);
  // A level set with the mouse is written into the field with its unit, unlike typed text, which
  // is left alone.
  EXPECT_EQ(std::u16string(text), u"12dB");
  Pump();
  EXPECT_GE(window.notices, 1);
  EXPECT_NE(PlatformGetProp(control, u"DarkDBEdit"), 0) << "the walk themed it";
}

}  // namespace
