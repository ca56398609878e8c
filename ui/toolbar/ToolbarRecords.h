// The tabbed toolbar's records: the main window's static definitions, the
// item and tab records the toolbar copies them into, and the fixed items
// every tab ends with.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LStateBitmap;

// Definition flags.
inline constexpr uint8_t kItemDefSeparator = 0x01;
inline constexpr uint8_t kItemDefToggle = 0x02;
inline constexpr uint8_t kItemDefRadio = 0x04;  // with kItemDefToggle
inline constexpr uint8_t kItemDefSplit = 0x08;
inline constexpr uint8_t kItemDefDropDown = 0x80;

struct LToolbarItemDef {
  uint16_t command = 0;
  int16_t image = 0;  // the RCDATA picture |image|; 0 none
  const char16_t* label = u"";
  const char16_t* tooltip = u"";
  uint8_t flags = 0;
};

// A table of these ends with a null name.
struct LToolbarTabDef {
  int32_t id = 0;
  const char16_t* name = nullptr;
  const LToolbarItemDef* items = nullptr;
  int32_t count = 0;
};

// Item styles.
inline constexpr uint32_t kItemPlain = 0x01;
inline constexpr uint32_t kItemToggle = 0x02;
inline constexpr uint32_t kItemRadio = 0x04;
inline constexpr uint32_t kItemSplit = 0x08;
inline constexpr uint32_t kItemDropDown = 0x10;
inline constexpr uint32_t kItemSeparator = 0x20;
inline constexpr uint32_t kItemSplitPoint = 0x40;

// Commands with a fixed meaning on the toolbar.
inline constexpr int32_t kSplitPointCommand = 2;
inline constexpr int32_t kSuiteCommand = 98;
inline constexpr int32_t kCustomizeCommand = 95;
inline constexpr int32_t kFavoritesChangedCommand = 7300;
inline constexpr int32_t kBetaInfoCommand = 9011;
inline constexpr int32_t kToggleCollapsedCommand = 9999;
inline constexpr int32_t kSelectHiddenTabCommand = 9900;
inline constexpr int32_t kRemoveMenuBarCommand = 123;
inline constexpr int32_t kToolbarControlId = 2000;
inline constexpr int32_t kFavoritesTabId = 19;

uint32_t ItemStyleFromDef(const LToolbarItemDef& def);

// Texts are kept at most 259 characters.
inline constexpr size_t kToolbarTextMax = 259;
std::u16string CutToolbarText(const char16_t* text);

struct LToolbarItem {
  LToolbarItem();
  ~LToolbarItem();
  // Field by field; the copy loads its own pictures.
  LToolbarItem(const LToolbarItem& other);
  LToolbarItem& operator=(const LToolbarItem& other);
  LToolbarItem(LToolbarItem&&) noexcept;
  LToolbarItem& operator=(LToolbarItem&&) noexcept;

  int32_t command = 0;
  int32_t menuCommand = 0;
  int16_t image = 0;
  std::u16string label;
  std::u16string tooltip;
  int32_t x = 0, width = 0, y = 0, height = 0;
  std::unique_ptr<LStateBitmap> icon;  // loaded on first draw
  bool iconTried = false;
  uint32_t style = 0;
  bool hover = false, pressed = false, arrowPressed = false, tooltipShown = false, laidOut = false, hidden = false,
       overflowButton = false, activated = false, checked = false, disabled = false;
  uint32_t shortcutKey = 0;
  std::u16string shortcutText;
  // Measures of the label kept between paints (-1: not yet).
  int32_t labelWidth = -1;
  int32_t labelHeight = -1;
  int32_t labelHeightFor = -1;  // the width labelHeight was measured at

  bool IsSeparatorLike() const { return (style & (kItemSeparator | kItemSplitPoint)) != 0; }
};

LToolbarItem ItemFromDef(const LToolbarItemDef& def);
// "QVX Suite", the split point and the overflow button, in that order.
void AppendTrailingItems(std::vector<LToolbarItem>* items);
LToolbarItem MakeSeparatorItem();

// Tab flags.
inline constexpr uint8_t kTabNoRoom = 0x01;
inline constexpr uint8_t kTabHidden = 0x02;
inline constexpr uint8_t kTabPressed = 0x20;

struct LToolbarTab {
  int32_t id = 0;
  std::u16string name;
  std::u16string description;
  std::vector<LToolbarItem> items;
  int32_t x = 0, width = 0, shrink = 0;
  uint8_t flags = 0;
  int32_t nameWidth = -1;  // kept between paints

  bool Shown() const { return (flags & (kTabNoRoom | kTabHidden)) == 0; }
};
