/*
 * Turns flat tables of entries into nested menus by recursion over one shared cursor, and gives
 * each item its shortcut text and, where possible, an icon. The single-item functions address an
 * item by its command, wherever it sits in the window's menu. The dialog Help menu is one such
 * table, run through the same builder with its own small key table.
 */
#include "ui/window/MenuTable.h"

#include <iterator>
#include <string>

#include "base/system/SystemVersion.h"
#include "platform/MenuEdit.h"
#include "platform/WindowInput.h"
#include "ui/draw/InterfaceBitmap.h"
#include "ui/window/WindowBase.h"

namespace {

// A loaded icon whose bitmap is handed to the menu, which owns it after.
class LMenuIcon : public LAlphaBitmap {
 public:
  // Emptying bitmap_ ends this object's hold on the handle, so the menu's bitmap does not depend
  // on how long the icon object lives.
  PlatformGdiObject Release() {
    PlatformGdiObject b = bitmap_;
    bitmap_ = 0;
    return b;
  }
};

void GiveItemIcon(PlatformMenu menu, uint16_t command, int32_t bitmapId) {
  // The item simply stays without an icon when the table names none, under Wine, or before Windows
  // Vista.
  if (bitmapId == -1 || IsRunningUnderWine() || !IsWindowsVistaOrLater()) return;
  LMenuIcon icon;
  if (!icon.LoadFromResource(bitmapId)) return;  // missing: no icon
  PlatformGdiObject bitmap = icon.Release();
  // If the menu did not take the bitmap, it still belongs to this function and must be deleted.
  if (!PlatformSetMenuItemBitmap(menu, command, MF_BYCOMMAND, bitmap)) PlatformDeleteObject(bitmap);
}

constexpr LKeyTableEntry kHelpKeys[] = {{VK_F1, kHelpContentsCommand}, {VK_ESCAPE, kCloseDialogCommand}};

// The first entry opens the submenu and the last closes it. The outer call reads entry 0, the
// nested call consumes entries 1 to 11, and the outer call then finds the cursor at 12, the end.
constexpr LMenuTableEntry kHelpMenu[] = {
    {-1, u"&Help", -1},
    {kHelpContentsCommand, u"&Help Contents", -1},
    {0, nullptr, -1},
    {kHomePageCommand, u"Roduvido Video Editor Home Page", -1},
    {kSupportPageCommand, u"Technical Support Page", -1},
    {kForumCommand, u"Roduvido Community Forum", -1},
    {kSuggestionCommand, u"Send Improvement Suggestion or Feedback", -1},
    {kBugReportCommand, u"Send Bug Report", -1},
    {kMakerPageCommand, u"QVX Software Home Page", -1},
    {0, nullptr, -1},
    {static_cast<int16_t>(kAboutCommand), u"&About Roduvido Video Editor...", -1},
    {-1, nullptr, -1},
};

}  // namespace

void BuildMenuFromTable(PlatformMenu menu, const LMenuTableEntry* table, int32_t* cursor, int32_t end,
                        const LKeyTableEntry* keys, int32_t keyCount, bool nested) {
  if (!table || !cursor) return;
  while (*cursor < end) {
    // The cursor moves on before the entry is handled, so a nested call starts right after its
    // opening entry and leaves the cursor behind the closing one. The caller then continues there
    // without skipping or repeating entries.
    const LMenuTableEntry& entry = table[(*cursor)++];
    if (entry.id == -1) {
      if (!entry.text) return;  // the current submenu ends
      PlatformMenu popup = PlatformCreatePopupMenu();
      BuildMenuFromTable(popup, table, cursor, end, keys, keyCount, true);
      // The bar's own menus are drawn by the window (the dark menu bar).
      if (!PlatformAppendMenu(menu, MF_POPUP | (nested ? 0 : MF_OWNERDRAW), popup, entry.text))
        PlatformDestroyMenu(popup);
      continue;
    }
    // An id of -9005 gives command 9005. An id of -1 cannot get here, because the branch above
    // handles it.
    const auto command = static_cast<uint16_t>(entry.id < -1 ? -entry.id : entry.id);
    if (!entry.text) {
      PlatformAppendMenu(menu, MF_SEPARATOR, command, nullptr);
      continue;
    }
    const std::u16string text = TextWithShortcut(entry.text, command, keys, keyCount);
    if (PlatformAppendMenu(menu, MF_STRING, command, text.c_str())) GiveItemIcon(menu, command, entry.picture);
  }
}

bool SetMenuItemTextWithShortcut(LWindowBase* window, uint16_t command, const char16_t* text,
                                 const LKeyTableEntry* keys, int32_t keyCount) {
  if (!window) return false;
  const std::u16string shown = TextWithShortcut(text, command, keys, keyCount);
  return PlatformModifyMenu(window->GetMenu(), command, MF_BYCOMMAND | MF_STRING, command, shown.c_str());
}

void EnableMenuCommand(LWindowBase* window, uint16_t command, bool enable) {
  if (!window) return;
  PlatformEnableMenuItem(window->GetMenuOf(window->hwnd), command, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void EnableMenuCommandRange(LWindowBase* window, uint16_t first, uint16_t last, bool enable) {
  // The counter is wider than the ids: with last at 65535, a 16-bit counter would wrap to 0 and
  // the loop would not end.
  for (uint32_t id = first; id <= last; ++id) EnableMenuCommand(window, static_cast<uint16_t>(id), enable);
}

void AddDialogHelpMenu(LWindowBase* dialog) {
  if (!dialog || !dialog->hwnd) return;
  PlatformMenu bar = dialog->GetMenu();
  if (!bar) {
    bar = PlatformCreateMenu();
    // Until the window accepts the new bar, nothing else owns it, so a refusal destroys it.
    if (!PlatformSetMenu(dialog->hwnd, bar)) {
      PlatformDestroyMenu(bar);
      return;
    }
  }
  int32_t cursor = 0;
  BuildMenuFromTable(bar, kHelpMenu, &cursor, static_cast<int32_t>(std::size(kHelpMenu)), kHelpKeys,
                     static_cast<int32_t>(std::size(kHelpKeys)), false);
  // On a bar made above, position 0 is the Help popup. On a bar that already had menus it is the
  // first of those, and "Close" goes there instead.
  if (PlatformMenu first = PlatformGetSubMenu(bar, 0)) {
    PlatformAppendMenu(first, MF_SEPARATOR, 0, nullptr);
    // The 2 is the length of kHelpKeys and has to follow that table.
    const std::u16string close = TextWithShortcut(u"Close", kCloseDialogCommand, kHelpKeys, 2);
    PlatformAppendMenu(first, MF_STRING, kCloseDialogCommand, close.c_str());
  }
  PlatformDrawMenuBar(dialog->hwnd);
}
