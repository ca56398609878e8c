/*
 * Drives popup menus with scripted keys and clicks and checks what tracking returns or posts, then
 * checks the item calls and menus loaded from compiled tables. Input steps are queued before
 * tracking starts, because the tracking call returns only when the menu has closed. The steps run
 * while it is open, which lets a mouse step ask where an item is at that moment. The table tests
 * need no window: they compile rows to bytes, load those bytes as a menu, and compare the bytes
 * with what windres writes.
 */
#include "platform/Menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "WindresFile.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/testing/WindowRecorder.h"

namespace {

// Sends the key down and the key up in one call, so one scripted step is a whole keystroke.
void Press(uint32_t vk) {
  LInput in[2];
  in[0].virtualKey = in[1].virtualKey = vk;
  in[1].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(in, 2);
}

// Moves, presses and releases at one point. All three inputs carry MOUSEEVENTF_ABSOLUTE, so dx and
// dy are read as a position and not as a distance from the last one.
void ClickAt(LPoint at) {
  LInput in[3];
  for (LInput& i : in) {
    i.type = INPUT_MOUSE;
    i.dx = at.x;
    i.dy = at.y;
  }
  in[0].flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  in[1].flags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  in[2].flags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  PlatformSendInput(in, 3);
}

// A File menu: Open, a separator, a Recent submenu, a greyed item, Exit.
class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    owner = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 400, 300);
    PlatformSetFocus(owner);
    menu = PlatformCreatePopupMenu();
    recent = PlatformCreatePopupMenu();
    PlatformAppendMenu(recent, MF_STRING, 201, u"&One");
    PlatformAppendMenu(recent, MF_STRING, 202, u"&Two");
    PlatformAppendMenu(menu, MF_STRING, 101, u"&Open\tCtrl+O");
    PlatformAppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    PlatformAppendMenu(menu, MF_POPUP, recent, u"&Recent");
    PlatformAppendMenu(menu, MF_STRING | MF_GRAYED, 103, u"&Greyed");
    PlatformAppendMenu(menu, MF_STRING, 104, u"E&xit");
  }
  void TearDown() override {
    // Drops steps that a failed test left unplayed, so they cannot run in the next test's menu.
    PlatformClearInputScript();
    PlatformDestroyMenu(menu);
    PlatformDestroyWindow(owner);
    LWindowRecorder::Pump();
    PlatformStopVirtualTime();
  }
  // Queues every step first, since nothing after the tracking call runs until the menu closes.
  // TPM_RETURNCMD makes the result the chosen command id, or 0 when the menu is cancelled.
  int64_t Track(const std::vector<std::function<void()>>& steps) {
    for (const auto& step : steps) PlatformScriptInput(step);
    return PlatformTrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTBUTTON, 150, 150, owner);
  }
  // Meant to be called from inside a step, while m is on screen; the tests wrap it in lambdas so
  // that the rectangle is read then and not when the script is built.
  LPoint Middle(PlatformMenu m, int32_t position) {
    LRect r{};
    EXPECT_TRUE(PlatformGetMenuItemRect(m, position, &r)) << position;
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  LWindowRecorder recorder;
  PlatformWindow owner = 0;
  PlatformMenu menu = 0, recent = 0;
};

TEST_F(Menus, KeysChooseThroughSubmenusAndNeverAGreyedItem) {
  // One menu session: the keys, each played as its own step, and the id that tracking returns,
  // with 0 for no choice.
  struct LCase {
    std::vector<uint32_t> keys;
    int64_t chosen;
  };
  // In the first row, Down selects Open, Down skips to Recent, Right opens it with One selected,
  // Down moves to Two and Enter returns 202. In the third, Up selects Exit and Up again selects
  // Greyed; Enter there leaves the menu open, so Escape is still needed to end it. In the sixth,
  // Escape returns to Recent, and two Downs pass through Greyed to Exit, 104.
  const LCase cases[] = {
      {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, 202},  // the separator is stepped over
      {{VK_ESCAPE}, 0},
      {{VK_UP, VK_UP, VK_RETURN, VK_ESCAPE}, 0},                          // Enter on the greyed item
      {{'G', 'X'}, 104},                                                 // letters; the greyed one's does nothing
      {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE}, 0},             // Left closes the submenu
      {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_DOWN, VK_DOWN, VK_RETURN}, 104},  // Esc closes one level
      {{'R', 'T'}, 202},
      {{VK_DOWN, VK_RETURN}, 101},
  };
  for (const LCase& c : cases) {
    std::vector<std::function<void()>> steps;
    for (uint32_t vk : c.keys) steps.push_back([vk] { Press(vk); });
    EXPECT_EQ(Track(steps), c.chosen) << c.keys.size() << " keys, first " << c.keys[0];
    // No step may be left over: that would mean the menu closed before taking all its keys, and
    // the rest would play into the next case.
    EXPECT_EQ(PlatformPendingInputSteps(), 0);
  }
}

TEST_F(Menus, TheMouseChoosesAndAClickOutsideCancels) {
  // The first click opens the submenu, so only the second step can find the rectangle of its item
  // 1, Two.
  EXPECT_EQ(Track({[&] { ClickAt(Middle(menu, 2)); }, [&] { ClickAt(Middle(recent, 1)); }}), 202);
  // A click on the greyed item neither chooses nor closes, so the second step still finds the menu
  // open and cancels it from outside.
  EXPECT_EQ(Track({[&] { ClickAt(Middle(menu, 3)); }, [&] { ClickAt({5, 5}); }}), 0) << "greyed, then outside";
  EXPECT_EQ(Track({[&] { ClickAt(Middle(menu, 0)); }}), 101);
}

TEST_F(Menus, WithoutReturnCmdTheChoiceIsPostedToTheOwner) {
  recorder.only = {WM_COMMAND, WM_ENTERMENULOOP, WM_EXITMENULOOP, WM_INITMENUPOPUP};
  // Clears what the recorder gathered while SetUp created and focused the window.
  recorder.messages.clear();
  PlatformScriptInput([] { Press(VK_DOWN); });
  PlatformScriptInput([] { Press(VK_RETURN); });
  // Without TPM_RETURNCMD the result is 1 for success and not the id; the id 101 travels in the
  // wparam of WM_COMMAND.
  EXPECT_EQ(PlatformTrackPopupMenu(menu, TPM_LEFTBUTTON, 150, 150, owner), 1);
  // The command is posted and not sent, so it reaches the owner only through this pump, after
  // WM_EXITMENULOOP.
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.MessagesOf(owner),
            (std::vector<uint32_t>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND}));
  EXPECT_EQ(recorder.messages.back().wparam, 101u);
}

TEST_F(Menus, ItemCallsReadAndChangeItems) {
  EXPECT_EQ(PlatformGetMenuItemCount(menu), 5);
  EXPECT_EQ(PlatformGetMenuItemID(menu, 0), 101);
  EXPECT_EQ(PlatformGetMenuItemID(menu, 2), -1);
  EXPECT_EQ(PlatformGetSubMenu(menu, 2), recent);
  // The call returns the state before the change: MF_GRAYED here, although the item is enabled
  // afterwards.
  EXPECT_EQ(PlatformEnableMenuItem(menu, 103, MF_ENABLED), static_cast<int32_t>(MF_GRAYED));
  EXPECT_EQ(PlatformGetMenuState(menu, 103, MF_BYCOMMAND) & MF_GRAYED, 0);
  EXPECT_EQ(PlatformCheckMenuItem(menu, 202, MF_CHECKED), 0) << "found in the submenu";
  EXPECT_EQ(PlatformGetMenuState(recent, 1, MF_BYPOSITION) & MF_CHECKED, static_cast<int32_t>(MF_CHECKED));
  char16_t text[32];
  // The length leaves out the terminator: 5 for "&Open", 1 for the tab and 6 for "Ctrl+O" make 12.
  EXPECT_EQ(PlatformGetMenuString(menu, 0, text, 32, MF_BYPOSITION), 12);
  EXPECT_EQ(std::u16string(text), u"&Open\tCtrl+O");
  // An unknown id gives -1, which keeps it apart from 0, the answer for an item that was enabled
  // before.
  EXPECT_EQ(PlatformEnableMenuItem(menu, 999, MF_GRAYED), -1);
  EXPECT_FALSE(PlatformAppendMenu(menu, MF_POPUP, menu, u"Self")) << "a menu cannot hold itself";
  EXPECT_FALSE(PlatformEndMenu()) << "no menu is open";
}

}  // namespace

namespace {

const LMenuTableItem kRecentRows[] = {{MF_STRING, 201, u"&One", nullptr, 0}, {MF_STRING, 202, u"&Two", nullptr, 0}};
// The same menu as the fixture's. The Recent row becomes a submenu through its child rows and
// their count, without MF_POPUP in its flags.
const LMenuTableItem kFileRows[] = {
    {MF_STRING, 101, u"&Open\tCtrl+O", nullptr, 0},
    {MF_SEPARATOR, 0, u"", nullptr, 0},
    {MF_STRING, 0, u"&Recent", kRecentRows, 2},
    {MF_GRAYED, 103, u"&Greyed", nullptr, 0},
    {MF_STRING, 104, u"E&xit", nullptr, 0},
};

TEST(MenuTables, ATableCompilesToAMenuOfTheSameItems) {
  std::vector<uint8_t> bytes = PlatformCompileMenuTable(kFileRows, 5);
  PlatformMenu menu = PlatformLoadMenuIndirect(bytes.data(), bytes.size());
  ASSERT_NE(menu, 0u);
  EXPECT_EQ(PlatformGetMenuItemCount(menu), 5);
  EXPECT_EQ(PlatformGetMenuItemID(menu, 0), 101);
  EXPECT_NE(PlatformGetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, 0);
  PlatformMenu recent = PlatformGetSubMenu(menu, 2);
  ASSERT_NE(recent, 0u);
  EXPECT_EQ(PlatformGetMenuItemID(recent, 1), 202);
  EXPECT_NE(PlatformGetMenuState(menu, 103, MF_BYCOMMAND) & MF_GRAYED, 0);
  char16_t text[32];
  PlatformGetMenuString(menu, 4, text, 32, MF_BYPOSITION);
  EXPECT_EQ(std::u16string(text), u"E&xit");
  PlatformDestroyMenu(menu);
  // Tries each length short of the full table, from 0 up, so the cut falls at every byte of the
  // format. Each prefix gets its own vector, so the loader has only those n bytes to read.
  // Rejected lengths give 0, which is then passed to PlatformDestroyMenu as well.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    PlatformMenu partial = PlatformLoadMenuIndirect(cut.data(), cut.size());
    EXPECT_TRUE(partial == 0 || n == 4) << n;  // only the bare header is a (empty) menu
    PlatformDestroyMenu(partial);
  }
}

TEST(MenuTables, WindresWritesTheSameBytesForTheSameMenu) {
  if (!WindresInstalled()) GTEST_SKIP() << "windres is not installed";
  auto all = WindresCompile(
      "7 MENU\nBEGIN\n  MENUITEM \"&Open\\tCtrl+O\", 101\n  POPUP \"&Recent\"\n  BEGIN\n"
      "    MENUITEM \"&One\", 201\n    MENUITEM \"&Two\", 202\n  END\n"
      "  MENUITEM \"&Greyed\", 103, GRAYED\n  MENUITEM \"E&xit\", 104\nEND\n",
      nullptr);
  // The key pairs the resource type, 4 for a menu, with the id 7 given in the script.
  ASSERT_EQ(all.count({4, 7}), 1u);
  const std::vector<uint8_t>& windresBytes = all[{4, 7}];
  // Row 1, the separator, is left out because the script has none; the four remaining rows must
  // match it in order, flags and text for the bytes to be equal.
  const LMenuTableItem rows[] = {kFileRows[0], kFileRows[2], kFileRows[3], kFileRows[4]};
  EXPECT_EQ(PlatformCompileMenuTable(rows, 4), windresBytes);
}

}  // namespace
