// The one placement rule for dialog table items declared without a
// rectangle.
#include <algorithm>

#include "platform/DialogTemplate.h"

namespace {

constexpr int16_t kMargin = 7;
constexpr int16_t kGap = 4;
constexpr int16_t kButtonWidth = 50;
constexpr int16_t kRowHeight = 14;

bool Missing(const LDialogTableItem& item) { return item.cx == 0 && item.cy == 0; }

bool SameName(const char16_t* a, const char16_t* b) {
  for (; *a && *b; ++a, ++b) {
    char16_t x = (*a >= u'A' && *a <= u'Z') ? static_cast<char16_t>(*a + 32) : *a;
    char16_t y = (*b >= u'A' && *b <= u'Z') ? static_cast<char16_t>(*b + 32) : *b;
    if (x != y) return false;
  }
  return *a == *b;
}

// A plain or default push button (the button types 0 and 1).
bool IsPushButton(const LDialogTableItem& item) {
  return item.className && SameName(item.className, u"Button") && (item.style & 0xF) <= 1;
}

}  // namespace

std::vector<LDialogTableItem> PlatformPlaceMissingGeometry(const LDialogTable& table) {
  std::vector<LDialogTableItem> items(table.items, table.items + std::max(table.itemCount, 0));
  const bool laysOutItself = table.cx == 0 && table.cy == 0;
  const int16_t fullWidth = static_cast<int16_t>(std::max(table.cx - 2 * kMargin, 0));
  // The stack starts under the lowest item that has its own place.
  int16_t y = kMargin;
  for (const LDialogTableItem& item : items) {
    if (!Missing(item)) y = std::max<int16_t>(y, static_cast<int16_t>(item.y + item.cy + kGap));
  }
  // The buttons fill the bottom row from the right: the last one rightmost.
  int16_t right = static_cast<int16_t>(table.cx - kMargin);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!Missing(*it) || laysOutItself || !IsPushButton(*it)) continue;
    it->cx = kButtonWidth;
    it->cy = kRowHeight;
    it->x = static_cast<int16_t>(right - kButtonWidth);
    it->y = static_cast<int16_t>(table.cy - kMargin - kRowHeight);
    right = static_cast<int16_t>(it->x - kGap);
  }
  for (LDialogTableItem& item : items) {
    if (!Missing(item)) continue;
    item.x = kMargin;
    item.y = y;
    item.cx = laysOutItself ? kButtonWidth : fullWidth;
    item.cy = kRowHeight;
    y = static_cast<int16_t>(y + kRowHeight + kGap);
  }
  return items;
}
