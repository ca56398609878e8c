/*
 * Builds menus from tables and popup wrappers through the platform layer, then reads them back by
 * item text, state, data and id. The table tests walk an entry array with a shared cursor, and the
 * window tests attach the result to a dialog's menu bar and change it by command id. The popup
 * tests follow who destroys a submenu's handle once it hangs under a parent, and play scripted
 * keys into an open menu. Menu titles on a bar are owner-drawn, so their text is read from the
 * item data and not from the menu string.
 */
#include "ui/window/MenuTable.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "base/system/SystemVersion.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/KeyInput.h"
#include "platform/WindowClassName.h"
#include "platform/controls/StatusBar.h"
#include "ui/window/DarkMenuBar.h"
#include "ui/window/DarkStatusBar.h"
#include "ui/window/MenuBarBuilder.h"
#include "ui/window/PopupMenu.h"
#include "ui/window/StatusBarAttach.h"
#include "ui/window/WindowBase.h"

namespace {

using namespace dialog_test;

// Looks the item up by command id unless MF_BYPOSITION is passed. The zeroed buffer makes an item
// that is not found come back as an empty string, so a failed lookup shows up as a text mismatch.
std::u16string ItemText(PlatformMenu menu, uint32_t item, uint32_t flags = MF_BYCOMMAND) {
  char16_t text[300] = {};
  PlatformGetMenuString(menu, item, text, 300, flags);
  return text;
}

// Expected shortcut texts go through the same formatter as the menus, so tests that use this
// helper do not depend on how a key is named.
std::u16string KeyName(uint32_t key) {
  char16_t name[kShortcutTextSize] = {};
  FormatShortcutKeyText(key, name);
  return name;
}

// The last entry pairs a key code of 0 with a real command. It is there so that a lookup by
// command does find an entry, yet must still add no shortcut text to the item.
constexpr LKeyTableEntry kKeys[] = {{kKeyCtrl | 'S', 1002}, {kKeyCtrl | 'O', 1001}, {0, 1003}};

// The entry kinds are told apart by id and text: a null text gives a separator, whether the id is
// 0 or -1006, and -1005 with a text becomes the plain command 1005.
TEST(MenuTables, ItemsShowTheirCommandsShortcutAfterATab) {
  const LMenuTableEntry table[] = {{1002, u"Save", -1}, {1001, u"Open...", -1}, {1004, u"Close", -1},
                                   {1003, u"Keyless", -1}, {0, nullptr, -1}, {-1005, u"Negative", -1},
                                   {-1006, nullptr, -1}};
  PlatformMenu menu = PlatformCreatePopupMenu();
  int32_t cursor = 0;
  // The cursor is both input and output: it starts at the first entry and comes back one past the
  // last entry read, here 7 for the seven entries.
  BuildMenuFromTable(menu, table, &cursor, static_cast<int32_t>(std::size(table)), kKeys, 3, true);
  EXPECT_EQ(cursor, 7);
  EXPECT_EQ(ItemText(menu, 1002), u"Save\tCtrl+S");
  EXPECT_EQ(ItemText(menu, 1001), u"Open...\tCtrl+O");
  EXPECT_EQ(ItemText(menu, 1004), u"Close") << "no key";
  EXPECT_EQ(ItemText(menu, 1003), u"Keyless") << "a key code of 0 is no key";
  EXPECT_EQ(PlatformGetMenuState(menu, 4, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(ItemText(menu, 1005), u"Negative") << "an id below -1 stands for its absolute value";
  EXPECT_EQ(PlatformGetMenuState(menu, 6, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  PlatformDestroyMenu(menu);
}

// An id of -1 with a text opens a submenu, and -1 with a null text closes the innermost one.
// Entries 6 and 7 close Deeper and then Recent, so Save at entry 8 lands in File again, and entry
// 9 closes File.
TEST(MenuTables, OnlyTheTopLevelSubmenusAreOwnerDrawnAndNestingEndsAtItsClosingEntry) {
  const LMenuTableEntry table[] = {
      {-1, u"&File", -1}, {1001, u"Open", -1}, {-1, u"Recent", -1}, {2001, u"One", -1}, {-1, u"Deeper", -1},
      {3001, u"Deep", -1}, {-1, nullptr, -1}, {-1, nullptr, -1}, {1002, u"Save", -1}, {-1, nullptr, -1},
      {-1, u"&Help", -1}, {9, u"Contents", -1}, {-1, nullptr, -1}, {-1, u"Trailing", -1}};
  PlatformMenu bar = PlatformCreateMenu();
  int32_t cursor = 0;
  // The table has 14 entries but the end is given as 13, so Trailing at index 13 must not reach
  // the bar. That leaves File and Help.
  BuildMenuFromTable(bar, table, &cursor, 13, kKeys, 3, false);
  EXPECT_EQ(cursor, 13) << "the end bounds the walk";
  ASSERT_EQ(PlatformGetMenuItemCount(bar), 2);
  // Both bits are compared together, since a title must open a submenu and be owner-drawn at once.
  // Nested submenus are checked below with the same mask and must show MF_POPUP alone.
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(PlatformGetMenuState(bar, i, MF_BYPOSITION) & (MF_OWNERDRAW | MF_POPUP), MF_OWNERDRAW | MF_POPUP) << i;
  }
  // An owner-drawn item's data is its text.
  EXPECT_EQ(PlatformGetMenuItemData(bar, 1, MF_BYPOSITION), reinterpret_cast<uint64_t>(table[10].text));
  PlatformMenu file = PlatformGetSubMenu(bar, 0);
  ASSERT_EQ(PlatformGetMenuItemCount(file), 3);
  EXPECT_EQ(PlatformGetMenuState(file, 1, MF_BYPOSITION) & (MF_OWNERDRAW | MF_POPUP), MF_POPUP);
  EXPECT_EQ(ItemText(file, 1, MF_BYPOSITION), u"Recent");
  PlatformMenu recent = PlatformGetSubMenu(file, 1);
  // Recent holds One and Deeper. Had the two closing entries been miscounted, Save would turn up
  // here or on the bar instead of in File.
  ASSERT_EQ(PlatformGetMenuItemCount(recent), 2);
  EXPECT_EQ(PlatformGetMenuState(recent, 1, MF_BYPOSITION) & (MF_OWNERDRAW | MF_POPUP), MF_POPUP);
  EXPECT_EQ(PlatformGetMenuItemCount(PlatformGetSubMenu(recent, 1)), 1);
  EXPECT_EQ(ItemText(file, 1002), u"Save\tCtrl+S") << "after the nested submenus closed";
  PlatformDestroyMenu(bar);
}

// Records the command ids in the order they arrive, so a test can compare the whole sequence and
// also notice a command that came twice.
class LCommandDialog : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t) override { commands.push_back(id); }
  std::vector<int> commands;
};

// The template has no controls of its own, and its caption and system menu make it an ordinary
// closable tool window to hang a menu bar on.
const LDialogTable kTool{9300, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 0, 10, 10, 300, 120, u"Tool", 0,
                         nullptr, 0};

// Gives each test a fresh dialog window whose procedure reaches the dialog member through the
// pointer passed at creation. The member therefore has to live until TearDown has destroyed the
// window.
class WindowMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureTestControls();
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTool);
    hwnd = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                             reinterpret_cast<int64_t>(&dialog));
    ASSERT_NE(hwnd, 0u);
  }
  void TearDown() override {
    SetSystemVersionForTesting(nullptr);
    // The check lets a test destroy the window itself without a second destroy here.
    if (PlatformIsWindow(hwnd)) PlatformDestroyWindow(hwnd);
  }
  LCommandDialog dialog;
  PlatformWindow hwnd = 0;
};

// The bar starts with a File menu of one item. Adding the help menu must append a second title and
// also extend the first menu with a separator and Close, which makes three items.
TEST_F(WindowMenus, TheHelpMenuOfAToolDialogCarriesItsKeysAndCloseGoesToTheFirstMenu) {
  const LMenuTableEntry table[] = {{-1, u"&File", -1}, {1001, u"Open", -1}, {-1, nullptr, -1}};
  PlatformMenu bar = PlatformCreateMenu();
  int32_t cursor = 0;
  BuildMenuFromTable(bar, table, &cursor, 3, kKeys, 3, false);
  // The bar has to be attached before AddDialogHelpMenu runs, because that call is given just the
  // dialog and finds the menu through its window.
  ASSERT_TRUE(PlatformSetMenu(hwnd, bar));
  AddDialogHelpMenu(&dialog);
  ASSERT_EQ(PlatformGetMenuItemCount(bar), 2);
  EXPECT_EQ(PlatformGetMenuState(bar, 1, MF_BYPOSITION) & (MF_OWNERDRAW | MF_POPUP), MF_OWNERDRAW | MF_POPUP);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(PlatformGetMenuItemData(bar, 1, MF_BYPOSITION))),
            u"&Help");
  PlatformMenu help = PlatformGetSubMenu(bar, 1);
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < PlatformGetMenuItemCount(help); ++i) ids.push_back(PlatformGetMenuItemID(help, i));
  // A separator reports id 0, so the two zeros also fix where the groups are divided.
  EXPECT_EQ(ids, (std::vector<int32_t>{9, 0, 9005, 9006, 9014, 9007, 9008, 9009, 0, 9090}));
  EXPECT_EQ(ItemText(help, 9), u"&Help Contents\t" + KeyName(VK_F1));
  EXPECT_EQ(ItemText(help, 9090), u"&About Roduvido Video Editor...");
  PlatformMenu file = PlatformGetSubMenu(bar, 0);
  ASSERT_EQ(PlatformGetMenuItemCount(file), 3);
  EXPECT_EQ(PlatformGetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(ItemText(file, 801), u"Close\t" + KeyName(VK_ESCAPE));
}

// Works on a bar that is already attached. The calls name a command and not a menu, so they must
// find items one level down, in the Clip submenu.
TEST_F(WindowMenus, ItemsOfTheBarAreRelabelledEnabledAndInsertedByCommand) {
  const LMenuTableEntry table[] = {{-1, u"&Clip", -1}, {1214, u"Rename...", -1}, {1287, u"Split", -1},
                                   {1288, u"Join", -1}, {1808, u"AI Voice Changer", -1}, {-1, nullptr, -1}};
  PlatformMenu bar = PlatformCreateMenu();
  int32_t cursor = 0;
  BuildMenuFromTable(bar, table, &cursor, static_cast<int32_t>(std::size(table)), kKeys, 3, false);
  ASSERT_TRUE(PlatformSetMenu(hwnd, bar));
  PlatformMenu clip = PlatformGetSubMenu(bar, 0);

  const LKeyTableEntry keys[] = {{kKeyCtrl | 'R', 1214}};
  EXPECT_TRUE(SetMenuItemTextWithShortcut(&dialog, 1214, u"Rename Clip...", keys, 1));
  EXPECT_EQ(ItemText(clip, 1214), u"Rename Clip...\tCtrl+R");
  // The key list holds an entry for 1214 alone, so 1287 gets the bare text without a tab.
  EXPECT_TRUE(SetMenuItemTextWithShortcut(&dialog, 1287, u"Split Here", keys, 1));
  EXPECT_EQ(ItemText(clip, 1287), u"Split Here");
  EXPECT_TRUE(SetMenuItemText(&dialog, 1288, u"Join Clips"));
  EXPECT_EQ(ItemText(clip, 1288), u"Join Clips");
  // An id that is in no menu is reported as false and not as an error.
  EXPECT_FALSE(SetMenuItemText(&dialog, 4242, u"Nowhere"));

  // Both ends of the range count: 1214 and 1288 are greyed along with 1287 between them, and the
  // ids in the range that have no item do no harm.
  EnableMenuCommandRange(&dialog, 1214, 1288, false);
  for (uint32_t id : {1214u, 1287u, 1288u}) EXPECT_EQ(PlatformGetMenuState(clip, id, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EnableMenuCommand(&dialog, 1287, true);
  EXPECT_EQ(PlatformGetMenuState(clip, 1287, MF_BYCOMMAND) & MF_GRAYED, 0u);

  // The separator has a command id of its own, 1809, and goes directly before 1808. After
  // Properties is put in front of 1214 it sits at position 4.
  EXPECT_TRUE(InsertVoiceChangerSeparator(&dialog));
  EXPECT_TRUE(InsertMenuItemBefore(&dialog, 1214, 1213, u"Properties..."));
  std::vector<int32_t> ids;
  for (int32_t i = 0; i < PlatformGetMenuItemCount(clip); ++i) ids.push_back(PlatformGetMenuItemID(clip, i));
  EXPECT_EQ(ids, (std::vector<int32_t>{1213, 1214, 1287, 1288, 1809, 1808}));
  EXPECT_EQ(PlatformGetMenuState(clip, 4, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
}

// The builder adds each popup to the window's existing bar. The help menu must follow Tools, and a
// Beta item must stand on the bar itself, which gives three entries.
TEST_F(WindowMenus, TheMainWindowsHelpMenuIsBuiltIntoTheBarThroughTheBuilder) {
  ASSERT_TRUE(PlatformSetMenu(hwnd, PlatformCreateMenu()));
  ASSERT_TRUE(InstallDarkMenuBar(hwnd));
  // The handle is read back from the window after the dark bar is installed, so the checks look at
  // the menu the window has at that point.
  PlatformMenu bar = PlatformGetMenu(hwnd);
  {
    LTableMenuBarBuilder builder;
    builder.window = hwnd;
    builder.keys = kKeys;
    builder.keyCount = 3;
    char16_t title[] = u"&Tools";
    // The nested submenu shows that the builder keeps the rule of the plain table walk: the title
    // is owner-drawn and the submenu inside it is not.
    const LMenuTableEntry tools[] = {{1002, u"Save", -1}, {-1, u"More", -1}, {1003, u"Deep", -1}, {-1, nullptr, -1}};
    builder.AppendPopup(title, tools, 4);
    title[1] = u'X';  // the builder kept its own copy of the title
    BuildHelpMenu(&builder, true, 0);
    ASSERT_EQ(PlatformGetMenuItemCount(bar), 3);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(PlatformGetMenuItemData(bar, 0, MF_BYPOSITION))),
              u"&Tools");
    PlatformMenu first = PlatformGetSubMenu(bar, 0);
    EXPECT_EQ(ItemText(first, 1002), u"Save\tCtrl+S");
    EXPECT_EQ(PlatformGetMenuState(first, 1, MF_BYPOSITION) & (MF_POPUP | MF_OWNERDRAW), MF_POPUP);
    EXPECT_EQ(ItemText(first, 801), u"E&xit\tAlt+F4") << "Exit ends the first menu";
    EXPECT_EQ(PlatformGetMenuState(bar, 1, MF_BYPOSITION) & (MF_POPUP | MF_OWNERDRAW), MF_POPUP | MF_OWNERDRAW);
    EXPECT_EQ(PlatformGetMenuState(bar, 9011, MF_BYCOMMAND) & MF_OWNERDRAW, MF_OWNERDRAW) << "Beta on the bar";
    EXPECT_EQ(PlatformGetMenuItemCount(PlatformGetSubMenu(bar, 1)), kHelpMenuTableCount - 8 - 1)
        << "the table less the two submenus' entries and the related programs' item";
    // The dark bar sizes the owner-drawn titles from their kept texts.
    LMenuBarInfo tools1, help2;
    // Menu bar items count from 1 here, since index 0 stands for the bar as a whole, so 1 is Tools
    // and 2 is Help.
    ASSERT_TRUE(PlatformGetMenuBarInfo(hwnd, OBJID_MENU, 1, &tools1));
    ASSERT_TRUE(PlatformGetMenuBarInfo(hwnd, OBJID_MENU, 2, &help2));
    EXPECT_GT(tools1.bar.Width(), 16);
    // The titles lie side by side without a gap, so the left edge of one equals the right edge of
    // the one before.
    EXPECT_EQ(help2.bar.left, tools1.bar.right);
    // The bar's titles point at texts the builder keeps, so the bar is taken off the window before
    // the builder goes out of scope and nothing draws from them later.
    PlatformSetMenu(hwnd, 0);
  }
  // A detached menu is no longer destroyed with its window, so the test has to destroy it.
  PlatformDestroyMenu(bar);
}

// Attaching makes a child window, stores the bar object's address in its user data, keeps the old
// window procedure as a property and adds a draw handler to the dialog. Each of these is checked
// separately.
TEST_F(WindowMenus, AnAttachedStatusBarIsMadeInTheWindowSubclassedAndItsPartsDrawn) {
  LStatusBar bar;
  ASSERT_TRUE(AttachStatusBar(&bar, &dialog));
  ASSERT_NE(bar.window, 0u);
  EXPECT_EQ(PlatformGetParent(bar.window), hwnd);
  std::u16string cls(64, u'\0');
  // The class name call returns the length it wrote, and the string is cut to it; otherwise the
  // padding zeros would make the comparison unequal.
  cls.resize(static_cast<size_t>(PlatformGetClassName(bar.window, cls.data(), 64)));
  EXPECT_EQ(cls, kStatusBarClassName);
  EXPECT_EQ(PlatformGetWindowLong(bar.window, GWLP_USERDATA), reinterpret_cast<int64_t>(&bar));
  EXPECT_NE(PlatformGetProp(bar.window, kStatusOldProcProp), 0);
  bool drawing = false;
  for (LMessageHandler* h = dialog.Handlers(); h; h = h->next)
    drawing = drawing || (h->message == WM_DRAWITEM && h->handler == &StatusBarPartDrawHandler);
  EXPECT_TRUE(drawing);
  // The bar object goes before the window: its control and node go first.
  PlatformDestroyWindow(bar.window);
  // The handler list belongs to the dialog, which outlives the local bar, so the entry is removed
  // before the bar goes.
  dialog.RemoveMessageHandler(WM_DRAWITEM, &StatusBarPartDrawHandler);
}

// Appending marks the submenu's wrapper as borrowed, so its destructor leaves the handle alone and
// the parent menu destroys it. The two nested scopes end one wrapper at a time to show each step.
TEST(PopupMenus, ASubmenuIsDestroyedOnceWithItsParentAndNeverByItsOwnWrapper) {
  PlatformMenu subHandle = 0;
  {
    LPopupMenu parent;
    {
      LPopupMenu sub;
      sub.AppendMenuItemWithShortcut(201, u"One");
      subHandle = sub.menu;
      parent.AppendSubmenu(&sub, u"Recent");
      EXPECT_TRUE(sub.borrowed);
    }
    EXPECT_EQ(PlatformGetMenuItemCount(subHandle), 1) << "the submenu's wrapper destroyed nothing";
    EXPECT_EQ(PlatformGetSubMenu(parent.menu, 0), subHandle);
  }
  // A count of -1 means the handle is no longer a menu, while an empty menu would give 0. The
  // failed destroy below confirms it.
  EXPECT_EQ(PlatformGetMenuItemCount(subHandle), -1) << "gone with its parent";
  EXPECT_FALSE(PlatformDestroyMenu(subHandle));
}

// With the Wine flag set, ownership moves the other way: the submenu's wrapper gives its handles
// up and is left with zeros, and the parent keeps them in a list and destroys them itself.
TEST(PopupMenus, UnderWineTheParentAdoptsTheSubmenusHandles) {
  LSystemVersion wine = CurrentSystemVersion();
  wine.wine = true;
  SetSystemVersionForTesting(&wine);
  PlatformMenu subHandle = 0;
  {
    // The parent is declared first and so destroyed last. The submenu's wrapper goes while the
    // parent still holds the adopted handle.
    LPopupMenu parent;
    LPopupMenu sub;
    subHandle = sub.menu;
    parent.AppendSubmenu(&sub, u"Recent");
    EXPECT_EQ(sub.menu, 0u);
    EXPECT_EQ(sub.appendMenu, 0u);
    ASSERT_EQ(parent.adoptedMenus.size(), 1u);
    EXPECT_EQ(parent.adoptedMenus[0].first, subHandle);
    uint8_t* bits = nullptr;
    PlatformGdiObject bitmap = PlatformCreateDibSection(8, 8, &bits);
    parent.AppendMenuItemWithShortcut(5, u"Five");
    parent.SetItemBitmaps(5, bitmap, bitmap);
    char16_t text[8] = {};
    // The result is the length of the text, 4 for Five, because this wrapper was given no shortcut
    // table.
    EXPECT_EQ(PlatformGetMenuString(parent.menu, 5, text, 8, MF_BYCOMMAND), 4);
    PlatformDeleteObject(bitmap);
  }
  // The override is lifted after the inner scope, so the destructors above still run under the
  // Wine rules.
  SetSystemVersionForTesting(nullptr);
  EXPECT_EQ(PlatformGetMenuItemCount(subHandle), -1);
}

// The wrapper looks shortcuts up by command in the table set on it, for enabled and disabled items
// alike. The table is set before the first append because the text is made up at that moment.
TEST(PopupMenus, ItemsShowShortcutsFromTheWrappersTableAndDisabledOnesAreGreyed) {
  LPopupMenu menu;
  menu.shortcuts = kKeys;
  menu.shortcutCount = 3;
  menu.AppendMenuItemWithShortcut(1002, u"Save");
  menu.AppendItemEnabled(1001, u"Open", false);
  menu.AppendSeparator();
  menu.AppendItemEnabled(1004, u"Close", true);
  // This item's key is passed in directly, so 1010 shows a shortcut although the table has no
  // entry for it.
  AppendMenuItemWithKeyText(&menu, 1010, u"Record", kKeyShift | VK_F4);
  menu.CheckItem(1004, true);
  EXPECT_EQ(ItemText(menu.menu, 1002), u"Save\tCtrl+S");
  EXPECT_EQ(ItemText(menu.menu, 1001), u"Open\tCtrl+O");
  EXPECT_EQ(PlatformGetMenuState(menu.menu, 1001, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
  EXPECT_EQ(PlatformGetMenuItemID(menu.menu, 1), 1001) << "the same command id";
  EXPECT_EQ(PlatformGetMenuState(menu.menu, 1004, MF_BYCOMMAND) & (MF_GRAYED | MF_CHECKED), MF_CHECKED);
  EXPECT_EQ(ItemText(menu.menu, 1010), u"Record\tShift+" + KeyName(VK_F4));
}

// ShowAtCursor runs until the menu closes, so each key press has to be scripted before the call.
// Esc must give false, and the mnemonic C must give true and choose Close.
TEST(PopupMenus, ShowAtCursorTracksTheMenuAndTheOwnerGetsTheCommand) {
  EnsureTestControls();
  PlatformStartVirtualTime();
  LCommandDialog owner;
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTool);
  PlatformWindow hwnd = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                          reinterpret_cast<int64_t>(&owner));
  ASSERT_NE(hwnd, 0u);
  PlatformSetCursorPos(60, 60);
  LPopupMenu menu;
  menu.AppendMenuItemWithShortcut(1002, u"&Save");
  menu.AppendMenuItemWithShortcut(1003, u"&Close");
  auto press = [](uint32_t vk) {
    LInput in[2];
    in[0].virtualKey = in[1].virtualKey = vk;
    in[1].flags = KEYEVENTF_KEYUP;
    PlatformSendInput(in, 2);
  };
  PlatformScriptInput([&] { press(VK_ESCAPE); });
  EXPECT_FALSE(menu.ShowAtCursor(hwnd));
  PlatformScriptInput([&] { press('C'); });
  EXPECT_TRUE(menu.ShowAtCursor(hwnd));
  // The queue is emptied before the check, so a command posted by the menu gets to the owner's
  // OnCommand. Exactly one entry shows that the Esc round sent nothing.
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) PlatformDispatchWindowMessage(m);
  EXPECT_EQ(owner.commands, (std::vector<int>{1003}));
  PlatformClearInputScript();
  PlatformDestroyWindow(hwnd);
  PlatformStopVirtualTime();
}

}  // namespace
