/*
 * Builds a menu tree entry by entry and works out where a menu opens. Entries are allocated singly
 * and owned by their menu, so returned pointers stay valid while the list grows.
 */
#include "ui/element/ElementMenu.h"

#include "ui/KeyInput.h"
#include "ui/element/TextElement.h"
#include "ui/window/KeyTable.h"

LElementMenuEntry* AddMenuItem(LElementMenu* model, int32_t command, const char16_t* text) {
  if (!model) return nullptr;
  auto entry = std::make_unique<LElementMenuEntry>();
  entry->kind = kMenuEntryCommand;
  entry->command = command;
  CopyShortText(entry->text, text);
  // The lookup uses the low 16 bits of the command; without a match the key text stays empty.
  if (const LKeyTableEntry* key =
          FindCommandKey(model->keys, model->keyCount, static_cast<uint16_t>(command)))
    FormatShortcutKeyText(key->key, entry->keyText);
  model->entries.push_back(std::move(entry));
  return model->entries.back().get();
}

LElementMenuEntry* AddMenuSeparator(LElementMenu* model) {
  if (!model) return nullptr;
  auto entry = std::make_unique<LElementMenuEntry>();
  entry->kind = kMenuEntrySeparator;
  model->entries.push_back(std::move(entry));
  return model->entries.back().get();
}

LElementMenu* AddNestedMenu(LElementMenu* model, int32_t nestedId, const char16_t* text) {
  if (!model) return nullptr;
  auto entry = std::make_unique<LElementMenuEntry>();
  entry->kind = kMenuEntryNested;
  entry->command = nestedId;
  CopyShortText(entry->text, text);
  entry->nested = std::make_unique<LElementMenu>();
  // The key table is taken over at this moment, so the parent's table must be set before nested
  // menus are added.
  entry->nested->keys = model->keys;
  entry->nested->keyCount = model->keyCount;
  LElementMenu* nested = entry->nested.get();
  model->entries.push_back(std::move(entry));
  return nested;
}

void EnableElementMenuItem(LElementMenu* model, int32_t id, bool enabled) {
  if (!model) return;
  for (auto& entry : model->entries) {
    if (entry->kind == kMenuEntrySeparator) continue;
    if (entry->command == id) {
      entry->enabled = enabled;
    } else if (entry->kind == kMenuEntryNested) {
      EnableElementMenuItem(entry->nested.get(), id, enabled);
    }
  }
}

LFloatRect PlaceMenuInWorkArea(float x, float y, float width, float height, const LFloatRect& work) {
  // With bottom 1040, y 900 and height 200 give 840. A start already at or beyond the edge is left
  // alone, and a menu taller than the area may start above its top.
  if (y < work.bottom && y + height > work.bottom) y = work.bottom - height;
  if (x < work.right && x + width > work.right) x = work.right - width;
  return {x, y, x + width, y + height};
}
