/*
 * These tests check the records that a window keeps to translate its controls' messages into
 * commands, validate typed text and follow trackbars. Each test builds a small dialog, adds
 * records to its window object and sends the dialog or a control the raw message. The window
 * records every command that reaches it, so the list shows both what a record translated and what
 * passed through untouched. Records are matched by control and notice code, so the messages that
 * must not match matter as much as those that must.
 */
#include "ui/control/CommandMappings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ItemDialog.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Trackbar.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/EditPrompt.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kEdit = 70, kBar = 71, kTree = 72;

using item_dialog::LRecordingWindow;

// Only digits may stand.
bool DigitsOnly(LWindowBase*, const char16_t* text) {
  // An empty text passes, so the field can be cleared.
  for (; *text; ++text)
    if (*text < u'0' || *text > u'9') return false;
  return true;
}

class CommandMappings : public ::testing::Test {
 protected:
  void SetUp() override {
    static const LDialogTableItem items[] = {
        {kEditClassName, kEdit, u"", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 10, 10, 100, 12},
        {kTrackbarClassName, kBar, u"", WS_CHILD | WS_VISIBLE, 0, 10, 30, 100, 14},
        {kStaticClassName, kTree, u"tree", WS_CHILD | WS_VISIBLE, 0, 10, 50, 40, 10}};
    dialog = item_dialog::MakeItemDialog(&window, items, 3, 200, 80);
    ASSERT_NE(dialog, 0u);
    edit = PlatformGetDlgItem(dialog, kEdit);
    bar = PlatformGetDlgItem(dialog, kBar);
    // Commands recorded while the dialog was being built are dropped, so a test sees only those it
    // causes.
    window.commands.clear();
  }
  void TearDown() override { PlatformDestroyWindow(dialog); }
  std::u16string Text() {
    char16_t buffer[64] = {};
    PlatformSendMessage(edit, WM_GETTEXT, 64, reinterpret_cast<int64_t>(buffer));
    return buffer;
  }
  LRecordingWindow window;
  PlatformWindow dialog = 0, edit = 0, bar = 0;
};

TEST_F(CommandMappings, NoticesBecomeCommandsOnlyForTheirControlAndCode) {
  ASSERT_TRUE(AddCommandRangeMapping(&window, kEdit, EN_CHANGE, 2400));
  ASSERT_TRUE(AddNotifyRangeMapping(&window, kTree, -2, 2401));
  ASSERT_TRUE(AddContextMenuCommand(&window, kTree, 4002));
  // An edit notice with no record arrives as its plain wparam, id in the low word and code in the
  // high word. A WM_NOTIFY without a match produces no command. The row whose wparam names the
  // tree but whose header names the edit shows that the header's id decides. A context menu
  // command carries the control's id in its high word.
  struct Case {
    uint32_t message;
    uint64_t wparam;
    int32_t notifyId, notifyCode;
    std::vector<uint32_t> sent;
  } cases[] = {
      {WM_COMMAND, kEdit | uint64_t{EN_CHANGE} << 16, 0, 0, {2400}},
      {WM_COMMAND, kEdit | uint64_t{EN_KILLFOCUS} << 16, 0, 0, {uint32_t{kEdit} | uint32_t{EN_KILLFOCUS} << 16}},
      {WM_NOTIFY, kTree, kTree, -2, {2401}},
      {WM_NOTIFY, kTree, kTree, -5, {}},
      {WM_NOTIFY, kTree, kEdit, -2, {}},
      {WM_CONTEXTMENU, 0, 0, 0, {uint32_t{kTree} << 16 | 4002}},
  };
  for (const Case& c : cases) {
    window.commands.clear();
    LNotifyHeader header{PlatformGetDlgItem(dialog, c.notifyId), static_cast<uint64_t>(c.notifyId), c.notifyCode};
    // WM_CONTEXTMENU names its control by window handle, known only at run time, so the table
    // can't hold it.
    const uint64_t wparam = c.message == WM_CONTEXTMENU ? PlatformGetDlgItem(dialog, kTree) : c.wparam;
    PlatformSendMessage(dialog, c.message, wparam, c.message == WM_NOTIFY ? reinterpret_cast<int64_t>(&header) : 0);
    EXPECT_EQ(window.commands, c.sent) << c.message << " " << c.notifyCode;
  }
}

TEST_F(CommandMappings, ARefusedCharacterRestoresThePreviousText) {
  ASSERT_TRUE(AddEditValidator(&window, kEdit, &DigitsOnly));
  PlatformSendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<int64_t>(u"12a"));
  EXPECT_EQ(Text(), u"12a") << "text set by code is not validated";
  // Puts an acceptable text in place before typing starts, since a refusal goes back to the text
  // before it.
  PlatformSendMessage(edit, WM_SETTEXT, 0, reinterpret_cast<int64_t>(u"12"));
  PlatformSetFocus(edit);
  // The caret goes behind "12", so that typed characters are appended.
  PlatformSendMessage(edit, EM_SETSEL, 2, 2);
  PlatformSendMessage(edit, WM_CHAR, '3', 0);
  EXPECT_EQ(Text(), u"123");
  PlatformSendMessage(edit, WM_CHAR, 'x', 0);
  EXPECT_EQ(Text(), u"123") << "refused";
  PlatformSendMessage(edit, WM_CHAR, '4', 0);
  // The result is 1234 and not 123x4, so after a refusal typing continues from the restored text
  // at its end.
  EXPECT_EQ(Text(), u"1234");
  EXPECT_TRUE(window.commands.empty()) << "every notice of the edit is taken";
}

TEST_F(CommandMappings, ATrackbarRecordForOneCodeLeavesTheOthersToTheWindow) {
  PlatformSendMessage(bar, TBM_SETRANGEMAX, 0, 100);
  PlatformSendMessage(bar, TBM_SETPOS, 1, 50);
  ASSERT_TRUE(AddHScrollRangeMapping(&window, kBar, TB_THUMBTRACK, 2500));
  // The low word of wparam is the scroll code and the high word the position. The record moves the
  // bar from 50 to 70 and then sends its command.
  EXPECT_EQ(PlatformSendMessage(dialog, WM_HSCROLL, TB_THUMBTRACK | uint64_t{70} << 16, static_cast<int64_t>(bar)), 0)
      << "the dialog answers 0 for a handled scroll";
  EXPECT_EQ(PlatformSendMessage(bar, TBM_GETPOS, 0, 0), 70);
  EXPECT_EQ(window.commands, (std::vector<uint32_t>{2500}));
  window.commands.clear();
  // TB_LINEDOWN has no record yet, so the bar stays at 70 and nothing is sent.
  PlatformSendMessage(dialog, WM_HSCROLL, TB_LINEDOWN, static_cast<int64_t>(bar));
  EXPECT_EQ(PlatformSendMessage(bar, TBM_GETPOS, 0, 0), 70) << "another code is not this record's";
  EXPECT_TRUE(window.commands.empty());
  ASSERT_TRUE(AddHScrollRangeMapping(&window, kBar, 0, 2501));
  PlatformSendMessage(dialog, WM_HSCROLL, TB_THUMBTRACK | uint64_t{500} << 16, static_cast<int64_t>(bar));
  EXPECT_EQ(PlatformSendMessage(bar, TBM_GETPOS, 0, 0), 100) << "clamped to the range";
}

}  // namespace
