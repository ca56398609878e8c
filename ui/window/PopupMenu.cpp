/*
 * Builds popup menus, shows them at the cursor and edits items of a window's menu bar. In a
 * wrapper, menu and appendMenu start as the same handle: new items go to appendMenu, while check
 * marks and pictures are looked up by command in menu. Appending a submenu moves the duty to
 * destroy it from its wrapper to the parent menu.
 */
#include "ui/window/PopupMenu.h"

#include <cstring>
#include <string>

#include "base/system/SystemVersion.h"
#include "platform/MenuEdit.h"
#include "platform/WindowInput.h"
#include "platform/gdi/Gdi.h"
#include "ui/KeyInput.h"
#include "ui/window/WindowBase.h"

namespace {

// The menu owns the bitmaps its items show, so each gets its own copy of
// the caller's picture (a DIB section of 32 bits).
PlatformGdiObject CopyItemBitmap(PlatformGdiObject source) {
  LBitmapFacts facts;
  // Answers 0 unless the source is a 32-bit bitmap whose pixels can be read directly.
  if (!source || !PlatformGetBitmapFacts(source, &facts) || !facts.bits || facts.bitsPerPixel != 32) return 0;
  uint8_t* bits = nullptr;
  PlatformGdiObject copy = PlatformCreateDibSection(facts.width, facts.height, &bits);
  if (!copy || !bits) return copy;
  LBitmapFacts made;
  // The pixels are copied as one block, so both bitmaps need equal row lengths. A 32-bit picture
  // of 16 by 16 has a stride of 64 and takes 64 * 16 = 1024 bytes.
  if (!PlatformGetBitmapFacts(copy, &made) || made.stride != facts.stride) {
    PlatformDeleteObject(copy);
    return 0;
  }
  std::memcpy(bits, facts.bits, static_cast<size_t>(facts.stride) * static_cast<size_t>(facts.height));
  return copy;
}

}  // namespace

LPopupMenu::LPopupMenu() {
  menu = PlatformCreatePopupMenu();
  appendMenu = menu;
}

LPopupMenu::~LPopupMenu() {
  // A borrowed menu belongs to its parent by now; destroying it here would take it away from under
  // the parent's item.
  if (!borrowed && menu) PlatformDestroyMenu(menu);
  if (checkBitmap) PlatformDeleteObject(checkBitmap);
  for (const auto& adopted : adoptedMenus) {
    PlatformDestroyMenu(adopted.first);
    // Both halves of a pair are often the same handle, which must not be destroyed twice.
    if (adopted.second != adopted.first) PlatformDestroyMenu(adopted.second);
  }
}

void LPopupMenu::CheckItem(uint16_t command, bool checked) {
  PlatformCheckMenuItem(menu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void LPopupMenu::AppendSeparator() { PlatformAppendMenu(appendMenu, MF_SEPARATOR, 0, nullptr); }

void LPopupMenu::AppendMenuItemWithShortcut(uint16_t command, const char16_t* text) {
  ::AppendMenuItemWithShortcut(this, command, text);
}

void LPopupMenu::AppendItemEnabled(uint16_t command, const char16_t* text, bool enabled) {
  ::AppendMenuItemWithShortcut(this, command, text);
  // Greying finds the item by its command, so it has to follow the append.
  if (!enabled) PlatformEnableMenuItem(appendMenu, command, MF_BYCOMMAND | MF_GRAYED);
}

void LPopupMenu::AppendSubmenu(LPopupMenu* submenu, const char16_t* text) {
  if (!submenu) return;
  // The new item refers to the submenu's appendMenu.
  PlatformAppendMenu(appendMenu, MF_POPUP, submenu->appendMenu, text);
  submenu->borrowed = true;
  if (IsRunningUnderWine()) {
    // Wine's menus do not take their submenus down with them: the parent
    // destroys them itself.
    adoptedMenus.emplace_back(submenu->menu, submenu->appendMenu);
    // From here on the wrapper has no menu, so under Wine its items must be appended before it is
    // handed over.
    submenu->menu = 0;
    submenu->appendMenu = 0;
  }
}

void LPopupMenu::SetItemBitmaps(uint16_t command, PlatformGdiObject checked, PlatformGdiObject unchecked) {
  if (IsRunningUnderWine() || CurrentSystemVersion().major <= 5) return;
  // The layer shows one picture per item in place of the check mark: the
  // one for the item's state now.
  const int32_t state = PlatformGetMenuState(menu, command, MF_BYCOMMAND);
  // A negative state means that the menu has no item with this command.
  if (state < 0) return;
  // Picked once, from the present state: call CheckItem first, as it does not choose the picture
  // again.
  PlatformGdiObject shown = (state & MF_CHECKED) ? checked : unchecked;
  PlatformSetMenuItemBitmap(menu, command, MF_BYCOMMAND, CopyItemBitmap(shown));
}

bool LPopupMenu::ShowAtCursor(PlatformWindow owner) {
  LPoint at{};
  PlatformGetCursorPos(&at);
  return PlatformTrackPopupMenu(appendMenu, TPM_LEFTBUTTON, at.x, at.y, owner) != 0;
}

void AppendMenuItemWithKeyText(LPopupMenu* menu, uint16_t command, const char16_t* text, uint32_t key) {
  if (!menu) return;
  // A table of one entry is enough for TextWithShortcut to find this key for the command.
  const LKeyTableEntry entry{key, command};
  const std::u16string shown = TextWithShortcut(text, command, &entry, 1);
  PlatformAppendMenu(menu->appendMenu, MF_STRING, command, shown.c_str());
}

void AppendMenuItemWithShortcut(LPopupMenu* menu, uint16_t command, const char16_t* text) {
  if (!menu) return;
  const LKeyTableEntry* key = FindCommandKey(menu->shortcuts, menu->shortcutCount, command);
  if (key) {
    AppendMenuItemWithKeyText(menu, command, text, key->key);
  } else {
    PlatformAppendMenu(menu->appendMenu, MF_STRING, command, text);
  }
}

bool SetMenuItemText(LWindowBase* window, uint16_t command, const char16_t* text) {
  if (!window) return false;
  // The command is passed twice: first to find the item, then as the id it keeps.
  return PlatformModifyMenu(window->GetMenu(), command, MF_BYCOMMAND | MF_STRING, command, text);
}

bool InsertMenuItemBefore(LWindowBase* window, uint16_t before, uint16_t command, const char16_t* text) {
  if (!window) return false;
  return PlatformInsertMenu(window->GetMenuOf(window->hwnd), before, MF_BYCOMMAND | MF_STRING, command, text);
}

bool InsertVoiceChangerSeparator(LWindowBase* window) {
  if (!window) return false;
  // The separator gets an id of its own so that it can be addressed by command like other items.
  return PlatformInsertMenu(window->GetMenuOf(window->hwnd), 1808, MF_BYCOMMAND | MF_SEPARATOR, 1809, nullptr);
}
