// Context menus built on the fly: a wrapper of one popup menu whose items
// show their keyboard shortcuts, with submenus it hands over to the parent
// and tracking at the mouse cursor; and the operations that change items of
// a window's own menu bar.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/Menu.h"
#include "ui/window/KeyTable.h"

class LWindowBase;

class LPopupMenu {
 public:
  LPopupMenu();
  ~LPopupMenu();
  LPopupMenu(const LPopupMenu&) = delete;
  LPopupMenu& operator=(const LPopupMenu&) = delete;

  void CheckItem(uint16_t command, bool checked);
  void AppendSeparator();
  // A string item, "text\tkey" when the command is in `shortcuts`.
  void AppendMenuItemWithShortcut(uint16_t command, const char16_t* text);
  void AppendItemEnabled(uint16_t command, const char16_t* text, bool enabled);
  // The submenu becomes this menu's (borrowed: its wrapper no longer
  // destroys it). Under Wine this menu also adopts its handles.
  void AppendSubmenu(LPopupMenu* submenu, const char16_t* text);
  // Checked and unchecked item pictures, where the system shows them.
  void SetItemBitmaps(uint16_t command, PlatformGdiObject checked, PlatformGdiObject unchecked);
  // Tracks the menu at the cursor; the choice arrives at the owner as
  // WM_COMMAND. False when nothing was chosen.
  bool ShowAtCursor(PlatformWindow owner);

  PlatformMenu menu = 0;
  PlatformMenu appendMenu = 0;
  const LKeyTableEntry* shortcuts = nullptr;
  int32_t shortcutCount = 0;
  std::vector<std::pair<PlatformMenu, PlatformMenu>> adoptedMenus;
  PlatformGdiObject checkBitmap = 0;  // owned
  bool borrowed = false;
};

// "text\tkey" (the key's name) as a string item, at most 259 characters.
void AppendMenuItemWithKeyText(LPopupMenu* menu, uint16_t command, const char16_t* text, uint32_t key);
void AppendMenuItemWithShortcut(LPopupMenu* menu, uint16_t command, const char16_t* text);

// Items of the window's menu bar (its GetMenu / GetMenuOf slots).
bool SetMenuItemText(LWindowBase* window, uint16_t command, const char16_t* text);
bool InsertMenuItemBefore(LWindowBase* window, uint16_t before, uint16_t command, const char16_t* text);
// A separator 1809 before the "AI Voice Changer" entry 1808.
bool InsertVoiceChangerSeparator(LWindowBase* window);
