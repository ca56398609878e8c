// Window menus built from static tables instead of menu resources, so that
// each item shows the shortcut its window's key table gives its command and
// an icon from the program's resources; the single-item operations that
// keep shortcut texts; the Help menu of the tool dialogs.
#pragma once

#include <cstdint>

#include "app/HelpMenu.h"
#include "platform/Menu.h"
#include "ui/window/KeyTable.h"

class LWindowBase;

// Entries (app/HelpMenu.h): a command (id 0 or more, or below -1 for its
// absolute value) with a text is an item; -1 with a text opens a submenu,
// -1 without one closes it; no text and an id of 0 or more is a separator;
// picture: the item's icon resource, -1 for none.

// Appends the entries from *cursor up to end to the menu, advancing
// *cursor; a submenu's entries are consumed by a nested call. Submenus at
// the top level (nested false) are owner-drawn, deeper ones plain. The
// texts must outlive the menu (an owner-drawn item keeps the pointer).
void BuildMenuFromTable(PlatformMenu menu, const LMenuTableEntry* table, int32_t* cursor, int32_t end,
                        const LKeyTableEntry* keys, int32_t keyCount, bool nested);

// The item of the command in the window's menu gets "text\tkey" when the
// command has a key, else the text.
bool SetMenuItemTextWithShortcut(LWindowBase* window, uint16_t command, const char16_t* text,
                                 const LKeyTableEntry* keys, int32_t keyCount);
// Enables or greys the command's items in the window's menu.
void EnableMenuCommand(LWindowBase* window, uint16_t command, bool enable);
void EnableMenuCommandRange(LWindowBase* window, uint16_t first, uint16_t last, bool enable);

// The Help menu's commands.
inline constexpr uint16_t kHelpContentsCommand = 9;
inline constexpr uint16_t kHomePageCommand = 9005;
inline constexpr uint16_t kSupportPageCommand = 9006;
inline constexpr uint16_t kSuggestionCommand = 9007;
inline constexpr uint16_t kBugReportCommand = 9008;
inline constexpr uint16_t kMakerPageCommand = 9009;
inline constexpr uint16_t kForumCommand = 9014;
inline constexpr uint16_t kAboutCommand = 9090;
inline constexpr uint16_t kCloseDialogCommand = 801;

// Appends the owner-drawn "&Help" menu to the dialog's menu bar (made when
// it has none) and "Close" (Esc) under a separator to its first submenu.
void AddDialogHelpMenu(LWindowBase* dialog);
