// Menus drawn with elements: the model a caller builds item by item (command
// items with the key text of their shortcut, separators, nested menus), and
// the placement of a menu inside the work area.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/draw/DrawContext.h"

struct LKeyTableEntry;
struct LElementMenu;

inline constexpr int32_t kMenuEntryCommand = 0;
inline constexpr int32_t kMenuEntrySeparator = 1;
inline constexpr int32_t kMenuEntryNested = 2;

struct LElementMenuEntry {
  int32_t kind = kMenuEntryCommand;
  int32_t command = 0;  // a command's id, or a nested menu's own id
  char16_t text[260] = {};
  char16_t keyText[260] = {};
  bool enabled = true;
  std::unique_ptr<LElementMenu> nested;
};

struct LElementMenu {
  std::vector<std::unique_ptr<LElementMenuEntry>> entries;
  const LKeyTableEntry* keys = nullptr;
  int32_t keyCount = 0;
  // Posted to the opener when the menu closes without a choice; 0 = none.
  int32_t dismissCommand = 0;
};

// Appends a command item; its key text comes from the model's key table.
LElementMenuEntry* AddMenuItem(LElementMenu* model, int32_t command, const char16_t* text);
LElementMenuEntry* AddMenuSeparator(LElementMenu* model);
// Appends a nested menu with its own id; the model returned is owned by it.
LElementMenu* AddNestedMenu(LElementMenu* model, int32_t nestedId, const char16_t* text);
// Sets the flag of every command item with the id and of every nested menu
// whose own id it is, searching nested menus of other ids too.
void EnableElementMenuItem(LElementMenu* model, int32_t id, bool enabled);

// The menu's rectangle at (x, y): moved up and left so that it ends at the
// work area's bottom and right edges when it would pass them.
LFloatRect PlaceMenuInWorkArea(float x, float y, float width, float height, const LFloatRect& work);
