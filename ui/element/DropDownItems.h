// The item list a drop-down shares with its pop-up list: texts with a value,
// an empty text standing for a separator, the current index and the row
// height the drop-down last painted with.
#pragma once

#include <cstdint>
#include <vector>

struct LDropItem {
  char16_t text[260] = {};
  int64_t value = 0;
  bool IsSeparator() const { return text[0] == 0; }
};

struct LDropItemList {
  std::vector<LDropItem> items;
  int32_t current = 0;
  float itemHeight = 0;
};

// The pop-up's content height: text rows count itemHeight, a separator
// counts separatorHeight, and a separator right after a separator nothing.
float DropItemsHeight(const LDropItemList& list, float itemHeight, float separatorHeight);
// The first index whose running row height reaches y; past the last row the
// last index; -1 for an empty list; 0 without a list.
int32_t DropIndexFromY(const LDropItemList* list, float y, float itemHeight, float separatorHeight);
// The work area part a pop-up may take: 0.4 of its height on a wide and tall
// work area, 0.9 otherwise.
float DropPopupHeightLimit(float workWidth, float workHeight, float wideEnough, float tallEnough);
