/*
 * Row arithmetic that the drop-down and its pop-up list share: total height, row under a point,
 * and height cap. Both walks count only the first of adjacent separators, so they have to change
 * together, along with the list's drawing.
 */
#include "ui/element/DropDownItems.h"

float DropItemsHeight(const LDropItemList& list, float itemHeight, float separatorHeight) {
  float total = 0;
  bool afterSeparator = false;
  for (const LDropItem& item : list.items) {
    if (item.IsSeparator()) {
      if (!afterSeparator) total += separatorHeight;
      afterSeparator = true;
    } else {
      total += itemHeight;
      afterSeparator = false;
    }
  }
  return total;
}

int32_t DropIndexFromY(const LDropItemList* list, float y, float itemHeight, float separatorHeight) {
  if (!list) return 0;
  if (list->items.empty()) return -1;
  float sum = 0;
  bool afterSeparator = false;
  const int32_t count = static_cast<int32_t>(list->items.size());
  for (int32_t i = 0; i < count; ++i) {
    if (list->items[i].IsSeparator()) {
      if (!afterSeparator) sum += separatorHeight;
      afterSeparator = true;
    } else {
      sum += itemHeight;
      afterSeparator = false;
    }
    // With rows of 20 and separators of 8, the items text, separator, separator, text reach 20,
    // 28, 28 and 48: y = 25 gives 1, y = 40 gives 3, and the second separator is never returned.
    if (sum >= y) return i;
  }
  return count - 1;
}

float DropPopupHeightLimit(float workWidth, float workHeight, float wideEnough, float tallEnough) {
  if (wideEnough < workWidth && workHeight > tallEnough) return 0.4f * workHeight;
  return 0.9f * workHeight;
}
