/*
 * Looks up a command's shortcut by linear search and appends its name to a menu or tooltip text
 * after a tab.
 */
#include "ui/window/KeyTable.h"

#include "ui/KeyInput.h"

const LKeyTableEntry* FindCommandKey(const LKeyTableEntry* table, int32_t count, uint16_t command) {
  if (!table) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    if (table[i].command == command) return &table[i];
  }
  return nullptr;
}

std::u16string TextWithShortcut(const char16_t* text, uint16_t command, const LKeyTableEntry* table,
                                int32_t count) {
  std::u16string out = text ? text : u"";
  const LKeyTableEntry* key = FindCommandKey(table, count, command);
  if (key && key->key) {
    char16_t name[kShortcutTextSize] = {};
    FormatShortcutKeyText(key->key, name);
    out += u'\t';
    out += name;
  }
  // The cut comes last and takes the key first: 255 characters, a tab and a six-character key name
  // keep three characters of that name.
  if (out.size() > kShortcutTextSize - 1) out.resize(kShortcutTextSize - 1);
  return out;
}
