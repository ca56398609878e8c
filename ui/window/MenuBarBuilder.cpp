/*
 * Extends the menu bar that a window already has. A popup is built whole from its table by
 * BuildMenuFromTable and only then hung on the bar.
 */
#include "ui/window/MenuBarBuilder.h"

#include "platform/Menu.h"
#include "ui/window/MenuTable.h"

const char16_t* LTableMenuBarBuilder::Keep(const char16_t* text) {
  // A std::list never moves its elements, so pointers handed out earlier stay valid as titles are
  // added; a vector could relocate short strings. A null text is kept as an empty string.
  titles_.emplace_back(text ? text : u"");
  return titles_.back().c_str();
}

void LTableMenuBarBuilder::AppendPopup(const char16_t* title, const LMenuTableEntry* entries, int32_t count) {
  const PlatformMenu bar = PlatformGetMenu(window);
  if (!bar) return;
  PlatformMenu popup = PlatformCreatePopupMenu();
  int32_t cursor = 0;
  BuildMenuFromTable(popup, entries, &cursor, count, keys, keyCount, true);
  // Once appended, the popup belongs to the bar; after a failed append nothing owns it, so it is
  // destroyed here.
  if (!PlatformAppendMenu(bar, MF_POPUP | MF_OWNERDRAW, popup, Keep(title))) PlatformDestroyMenu(popup);
  PlatformDrawMenuBar(window);
}

void LTableMenuBarBuilder::AppendToFirstMenu(int16_t id, const char16_t* text, const char16_t* shortcut) {
  const PlatformMenu first = PlatformGetSubMenu(PlatformGetMenu(window), 0);
  if (!first) return;
  if (!text) {
    PlatformAppendMenu(first, MF_SEPARATOR, static_cast<uint16_t>(id), nullptr);
    return;
  }
  std::u16string shown = text;
  if (shortcut) shown += u"\t" + std::u16string(shortcut);
  PlatformAppendMenu(first, MF_STRING, static_cast<uint16_t>(id), shown.c_str());
}

void LTableMenuBarBuilder::AppendBarItem(int16_t id, const char16_t* text) {
  const PlatformMenu bar = PlatformGetMenu(window);
  if (!bar) return;
  PlatformAppendMenu(bar, MF_OWNERDRAW, static_cast<uint16_t>(id), Keep(text));
  PlatformDrawMenuBar(window);
}
