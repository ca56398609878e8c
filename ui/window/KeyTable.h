// Shortcut tables: a window's key codes (virtual key in the low word,
// kKey... modifier bits above) with the commands they send. The menus,
// toolbars and caption buttons read them for the key texts they show.
#pragma once

#include <cstdint>
#include <string>

struct LKeyTableEntry {
  uint32_t key = 0;
  uint16_t command = 0;
};

// The first entry for the command; null when it has none.
const LKeyTableEntry* FindCommandKey(const LKeyTableEntry* table, int32_t count, uint16_t command);

// "text\tkey" when the command has a key in the table, else the text; at
// most 259 characters.
std::u16string TextWithShortcut(const char16_t* text, uint16_t command, const LKeyTableEntry* table,
                                int32_t count);
