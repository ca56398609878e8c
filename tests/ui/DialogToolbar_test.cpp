/*
 * Tests a dialog toolbar that hides buttons as the dialog narrows and offers the hidden ones in a
 * More menu. The fixture makes a real dialog, fills the bar from a button table and a shortcut
 * table, then appends the suite, Help and More buttons. Tests change the client width, which lays
 * the bar out again, and ask the toolbar control which commands are hidden. One test clicks More
 * and follows the chosen item back to the dialog as a command.
 */
#include "ui/window/DialogToolbar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/Tooltip.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/KeyInput.h"
#include "ui/window/WindowBase.h"

namespace {

using namespace dialog_test;

// Logs commands in order of arrival. More is logged before its menu opens, so a choice made in
// that menu lands behind it in the list.
class LToolDialog : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t) override {
    commands.push_back(id);
    if (id == kMoreCommand) ShowMoreMenu(toolbar, this);
  }
  std::vector<int> commands;
  LDialogToolbar* toolbar = nullptr;
};

const LDialogTable kTable{9400, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, 10, 10, 400, 100,
                          u"Subtitles", 0, nullptr, 0};
// Cut and Delete have no entry here, which lets the tests compare texts with and without a
// shortcut.
constexpr LKeyTableEntry kKeys[] = {{kKeyCtrl | 'C', 1102}, {kKeyCtrl | 'V', 1104}};
// The separator counts as an entry, so the length passed to CreateDialogToolbar is 5 although
// there are four commands.
const LToolbarButtonDesc kButtons[] = {
    {1101, STD_CUT, u"Cut", u"Cut the line", BTNS_BUTTON},
    {1102, STD_COPY, u"Copy", u"Copy the line", BTNS_BUTTON},
    {0, 0, nullptr, nullptr, BTNS_SEP},
    {1104, STD_PASTE, u"Paste", u"Paste a line", BTNS_BUTTON},
    {1105, STD_DELETE, u"Delete", u"Delete the line", BTNS_DROPDOWN},
};

class DialogToolbars : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestControls();
    // Set before the window exists, because OnCommand passes this pointer on when More is pressed.
    dialog.toolbar = &toolbar;
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    hwnd = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                             reinterpret_cast<int64_t>(&dialog));
    ASSERT_NE(hwnd, 0u);
    ASSERT_TRUE(CreateDialogToolbar(&toolbar, &dialog, kButtons, 5, kKeys, 2));
    // The order of these three calls is the order on the bar: the suite, then Help, then More at
    // the end.
    AddSuiteButton(&toolbar);
    AddHelpButton(&toolbar);
    AddMoreButton(&toolbar, &dialog);
    Resize(700);
  }
  void TearDown() override {
    // Takes back the version override that the Wine test sets, so that it does not reach later
    // tests.
    SetSystemVersionForTesting(nullptr);
    // TearDown also runs when SetUp stopped early, and then there may be no window to destroy.
    if (PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
  }
  // Takes a client width. The difference between the outer and client widths is the frame, which
  // is added so that the client area comes out at the asked width. The bar is then laid out
  // explicitly.
  void Resize(int32_t width) {
    LRect outer, client;
    PlatformGetWindowRect(hwnd, &outer);
    PlatformGetClientRect(hwnd, &client);
    PlatformMoveWindow(hwnd, 50, 50, width + outer.Width() - client.Width(), 160, true);
    LayoutDialogToolbar(&toolbar);
  }
  bool Hidden(int32_t command) {
    return PlatformSendMessage(toolbar.window, TB_ISBUTTONHIDDEN, static_cast<uint64_t>(command), 0) != 0;
  }
  // Lists visible commands in bar order, left to right. Separators and the gap are left out, as
  // they have no command to ask for.
  std::vector<int32_t> Shown() {
    std::vector<int32_t> out;
    for (int32_t c : {1101, 1102, 1104, 1105, 98, 9, 94})
      if (!Hidden(c)) out.push_back(c);
    return out;
  }
  // Narrows until the command is hidden; the width reached.
  int32_t NarrowUntilHidden(int32_t command, int32_t from) {
    // A command that is hidden already returns from without a resize, so from should be the
    // current width. The loop also gives up at 40 pixels, so callers still check what is hidden.
    int32_t width = from;
    while (!Hidden(command) && width > 40) Resize(width -= 4);
    return width;
  }
  struct LListed {
    int32_t id;
    std::u16string text;
    bool grey;
  };
  // Builds the menu without opening it and copies its rows, so no menu loop is needed. The caller
  // of BuildMoreMenu owns the menu, hence the destroy at the end.
  std::vector<LListed> MoreMenu() {
    std::vector<LListed> out;
    PlatformMenu menu = BuildMoreMenu(&toolbar);
    for (int32_t i = 0; i < PlatformGetMenuItemCount(menu); ++i) {
      char16_t text[300] = {};
      PlatformGetMenuString(menu, static_cast<uint32_t>(i), text, 300, MF_BYPOSITION);
      const int32_t state = PlatformGetMenuState(menu, static_cast<uint32_t>(i), MF_BYPOSITION);
      // A separator is recorded with id 0, which no listed command uses.
      out.push_back({(state & MF_SEPARATOR) ? 0 : PlatformGetMenuItemID(menu, i), text, (state & MF_GRAYED) != 0});
    }
    PlatformDestroyMenu(menu);
    return out;
  }
  LToolDialog dialog;
  LDialogToolbar toolbar;
  PlatformWindow hwnd = 0;
};

TEST_F(DialogToolbars, WideEverythingShowsButMoreAndTheGapPushesHelpToTheRight) {
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1101, 1102, 1104, 1105, 98, 9}));
  LRect help{}, client{};
  PlatformSendMessage(toolbar.window, TB_GETRECT, 9, reinterpret_cast<int64_t>(&help));
  PlatformGetClientRect(hwnd, &client);
  // TB_GETRECT answers in the toolbar's own coordinates, so the two right edges compare directly
  // only with the bar starting at the left client edge.
  EXPECT_EQ(help.right, client.right);
  EXPECT_EQ(toolbar.count, 10) << "five, the suite, separator, gap, Help and More";
  EXPECT_EQ(PlatformGetDlgItem(hwnd, kDialogToolbarId), toolbar.window);
  if (const char* out = std::getenv("RODUVIDO_DIALOG_TOOLBAR_PNG")) {
    PlatformRedrawWindow(hwnd, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PlatformSaveWindowScreenshot(hwnd, (std::string(out) + ".wide.png").c_str());
  }
}

TEST_F(DialogToolbars, NarrowingLosesTheSuiteFirstThenTheRightmostAndMoreListsExactlyThose) {
  // Disabled before narrowing, to show that the menu row takes over the button's state as grey.
  PlatformSendMessage(toolbar.window, TB_ENABLEBUTTON, 1104, 0);
  int32_t width = NarrowUntilHidden(98, 700);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1101, 1102, 1104, 1105, 9, 94})) << "the suite goes first";
  width = NarrowUntilHidden(9, width);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1101, 1102, 1104, 1105, 94}));
  width = NarrowUntilHidden(1104, width);
  EXPECT_EQ(Shown(), (std::vector<int32_t>{1101, 1102, 94})) << "from the right: Delete, then Paste";
  const std::vector<LListed> listed = MoreMenu();
  std::vector<int32_t> ids;
  for (const LListed& l : listed) ids.push_back(l.id);
  // The rows follow the bar, not the order of hiding: the suite went first but stands third. The
  // separator between Copy and Paste is not listed yet, because no row comes before it.
  EXPECT_EQ(ids, (std::vector<int32_t>{1104, 1105, 98, 0, 9})) << "with the hidden separator before the gap";
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(listed[0].text, u"Paste (Ctrl+V)");
  EXPECT_TRUE(listed[0].grey) << "disabled";
  EXPECT_EQ(listed[1].text, u"Delete");
  EXPECT_FALSE(listed[1].grey);
  EXPECT_EQ(listed[2].text, u"Suite");
  EXPECT_EQ(listed[4].text, u"Help (F1)") << "through the appended F1 entry";

  width = NarrowUntilHidden(1102, width);
  const std::vector<LListed> more = MoreMenu();
  ASSERT_GE(more.size(), 2u);
  EXPECT_EQ(more[0].text, u"Copy (Ctrl+C)");
  // With Copy listed, the separator behind it now has a row in front and appears, unlike in the
  // list above.
  EXPECT_EQ(more[1].id, 0) << "the hidden separator after a listed item";

  // Widening brings them back in the reverse order and hides More at last.
  std::vector<int32_t> returned;
  // Grows in the same 4 pixel steps. The step that hides More still has its buttons recorded,
  // since the condition is looked at again only on the next round.
  for (int32_t w = width; w <= 700 && !Hidden(94) == true; w += 4) {
    Resize(w);
    // Records a button on its first return. Buttons that come back in the same step are taken in
    // this order, so the check is as fine as the step.
    for (int32_t c : {1102, 1104, 1105, 9, 98})
      if (!Hidden(c) && std::find(returned.begin(), returned.end(), c) == returned.end()) returned.push_back(c);
  }
  EXPECT_EQ(returned, (std::vector<int32_t>{1102, 1104, 1105, 9, 98}));
  EXPECT_TRUE(Hidden(94));
}

TEST_F(DialogToolbars, UnderWineMoreNeverShowsYetButtonsAreStillHidden) {
  // Starts from the real version and changes one flag, so other version checks behave as before.
  // The override must be set before narrowing, which is when the layout decides about More.
  LSystemVersion wine = CurrentSystemVersion();
  wine.wine = true;
  SetSystemVersionForTesting(&wine);
  NarrowUntilHidden(1105, 700);
  EXPECT_TRUE(Hidden(98));
  EXPECT_TRUE(Hidden(94));
}

TEST_F(DialogToolbars, TooltipsNameTheShortcutsAndHelpKeepsItsFixedText) {
  // Asks the tooltip control itself; the toolbar window and the command id together name the tool
  // whose text is wanted.
  auto tip = [&](uint64_t id) {
    auto tips = static_cast<PlatformWindow>(PlatformSendMessage(toolbar.window, TB_GETTOOLTIPS, 0, 0));
    char16_t text[300] = {};
    LToolInfo info;
    info.window = toolbar.window;
    info.id = id;
    info.textBuffer = text;
    info.textBufferSize = 300;
    PlatformSendMessage(tips, TTM_GETTEXTW, 300, reinterpret_cast<int64_t>(&info));
    return std::u16string(text);
  };
  EXPECT_EQ(tip(1102), u"Copy the line (Ctrl+C)");
  EXPECT_EQ(tip(1101), u"Cut the line") << "no shortcut: the plain text";
  EXPECT_EQ(tip(9), u"Display the manual (F1)");
  EXPECT_EQ(tip(98), u"Open the QVX Suite");
  EXPECT_EQ(tip(94), u"More...");
}

TEST(ShortcutTips, TheTextTakesTheFirstKeyOfItsCommandWithinTheCapacity) {
  // Two keys share command 7 and the first one, Ctrl+S, must win. The capacity counts the
  // terminator: 3 leaves "Op" of "Open", and 8 leaves the seven characters "Save (C". An empty
  // text stays empty and gets no shortcut.
  const LKeyTableEntry keys[] = {{kKeyCtrl | 'S', 7}, {kKeyShift | 'S', 7}};
  struct LCase {
    uint16_t command;
    const char16_t* text;
    int32_t capacity;
    std::u16string expected;
  } cases[] = {
      {7, u"Save", 260, u"Save (Ctrl+S)"},
      {8, u"Open", 260, u"Open"},
      {7, u"", 260, u""},
      {8, u"Open", 3, u"Op"},
      {7, u"Save", 8, u"Save (C"},
  };
  for (const LCase& c : cases) {
    char16_t out[260];
    // A leftover character, so the case with an empty result passes only if the function really
    // writes a terminator.
    out[0] = u'x';
    ShortcutTipText(c.command, c.text, keys, 2, out, c.capacity);
    EXPECT_EQ(std::u16string(out), c.expected) << static_cast<int>(c.command) << " " << c.capacity;
  }
}

TEST_F(DialogToolbars, ClickingMoreOpensItsMenuAndAChoiceComesBackAsACommand) {
  PlatformStartVirtualTime();
  NarrowUntilHidden(1104, 700);
  ASSERT_FALSE(Hidden(94));
  LRect more{};
  PlatformSendMessage(toolbar.window, TB_GETRECT, 94, reinterpret_cast<int64_t>(&more));
  LPoint at{(more.left + more.right) / 2, (more.top + more.bottom) / 2};
  // Mouse input is given in screen coordinates, while TB_GETRECT answered in the toolbar's.
  PlatformClientToScreen(toolbar.window, &at);
  auto press = [](uint32_t vk) {
    LInput in[2];
    in[0].virtualKey = in[1].virtualKey = vk;
    in[1].flags = KEYEVENTF_KEYUP;
    PlatformSendInput(in, 2);
  };
  const char* out = std::getenv("RODUVIDO_DIALOG_TOOLBAR_PNG");
  // Runs while the More menu is open and waiting for input. Down selects the first row and Return
  // chooses it; the first hidden button is Paste, 1104.
  PlatformScriptInput([&] {
    // Set RODUVIDO_DIALOG_TOOLBAR_PNG to look at the bar and its open menu.
    if (out) {
      PlatformSaveWindowScreenshot(hwnd, out);
      LRect r{};
      PlatformSendMessage(toolbar.window, TB_GETRECT, 94, reinterpret_cast<int64_t>(&r));
      // A point just under the bar near More's right edge, which should fall on the open menu, so
      // the window found there is the one to save.
      LPoint below{r.right - 4, r.bottom + 6};
      PlatformClientToScreen(toolbar.window, &below);
      PlatformSaveWindowScreenshot(PlatformWindowFromPoint(below), (std::string(out) + ".more.png").c_str());
    }
    press(VK_DOWN);
    press(VK_RETURN);
  });
  LInput click[3];
  for (LInput& i : click) {
    i.type = INPUT_MOUSE;
    i.dx = at.x;
    i.dy = at.y;
  }
  // The move comes first so that the button press finds the pointer over More.
  click[0].flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  click[1].flags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  click[2].flags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  PlatformSendInput(click, 3);
  // Ends when the script is used up and both commands have arrived. The limit of 64 rounds keeps a
  // lost command from hanging the test.
  for (int i = 0; i < 64 && (PlatformPendingInputSteps() > 0 || dialog.commands.size() < 2); ++i) {
    LWindowMessage m;
    if (!PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
      // The blocking get below is reached only while scripted steps are pending; with an empty
      // queue and no steps it could wait forever.
      if (PlatformPendingInputSteps() == 0) break;
      if (!PlatformGetWindowMessage(&m)) break;
    }
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
  ASSERT_GE(dialog.commands.size(), 2u);
  EXPECT_EQ(dialog.commands[0], kMoreCommand);
  EXPECT_EQ(dialog.commands[1], 1104) << "the first hidden button";
  EXPECT_EQ(PlatformSendMessage(toolbar.window, TB_ISBUTTONCHECKED, 94, 0), 0) << "More unchecked after";
  // The scripted lambda refers to locals of this test, so it is dropped before they end. The clock
  // was started here and not in SetUp, so it is stopped here too.
  PlatformClearInputScript();
  PlatformStopVirtualTime();
}

}  // namespace
