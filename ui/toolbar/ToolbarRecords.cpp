/*
 * Builds the toolbar's item records and defines how they are copied. ItemFromDef turns a
 * definition into a record, passing its texts through CutToolbarText and its flags through
 * ItemStyleFromDef. The remaining functions make the items that have no definition: separators and
 * the trailing group.
 */
#include "ui/toolbar/ToolbarRecords.h"

#include "ui/draw/InterfaceBitmap.h"

// The split point command wins over all flags, and a separator ignores the other flags. The rest
// combine.
uint32_t ItemStyleFromDef(const LToolbarItemDef& def) {
  if (def.command == kSplitPointCommand) return kItemSplitPoint;
  if (def.flags & kItemDefSeparator) return kItemSeparator;
  uint32_t style = 0;
  if (def.flags & kItemDefToggle) style |= kItemToggle;
  // Radio counts only together with toggle, and such an item carries both style bits. A definition
  // with the radio flag alone ends up as kItemPlain.
  if ((def.flags & (kItemDefToggle | kItemDefRadio)) == (kItemDefToggle | kItemDefRadio)) style |= kItemRadio;
  if (def.flags & kItemDefSplit) style |= kItemSplit;
  if (def.flags & kItemDefDropDown) style |= kItemDropDown;
  return style ? style : kItemPlain;
}

// Null gives an empty string, and longer text is cut to kToolbarTextMax UTF-16 units.
std::u16string CutToolbarText(const char16_t* text) {
  std::u16string s = text ? text : u"";
  if (s.size() > kToolbarTextMax) s.resize(kToolbarTextMax);
  return s;
}

LToolbarItem::LToolbarItem() = default;
LToolbarItem::~LToolbarItem() = default;
LToolbarItem::LToolbarItem(LToolbarItem&&) noexcept = default;
LToolbarItem& LToolbarItem::operator=(LToolbarItem&&) noexcept = default;

LToolbarItem::LToolbarItem(const LToolbarItem& other) { *this = other; }

// Fields are copied by hand, so a new field must be added here too or copies will lose it.
LToolbarItem& LToolbarItem::operator=(const LToolbarItem& other) {
  if (this == &other) return *this;
  command = other.command;
  menuCommand = other.menuCommand;
  image = other.image;
  label = other.label;
  tooltip = other.tooltip;
  x = other.x, width = other.width, y = other.y, height = other.height;
  // A copy does not take over the icon; clearing iconTried marks it as not yet tried for the copy.
  icon.reset();
  iconTried = false;
  style = other.style;
  hover = other.hover, pressed = other.pressed, arrowPressed = other.arrowPressed;
  tooltipShown = other.tooltipShown, laidOut = other.laidOut, hidden = other.hidden;
  overflowButton = other.overflowButton, activated = other.activated, checked = other.checked;
  disabled = other.disabled;
  shortcutKey = other.shortcutKey;
  shortcutText = other.shortcutText;
  labelWidth = other.labelWidth;
  labelHeight = other.labelHeight;
  labelHeightFor = other.labelHeightFor;
  return *this;
}

LToolbarItem ItemFromDef(const LToolbarItemDef& def) {
  LToolbarItem item;
  item.command = def.command;
  item.image = def.image;
  item.label = CutToolbarText(def.label);
  item.tooltip = CutToolbarText(def.tooltip);
  item.style = ItemStyleFromDef(def);
  return item;
}

// Adds three items on every call, in this order, the overflow button last and hidden at first.
void AppendTrailingItems(std::vector<LToolbarItem>* items) {
  LToolbarItem suite;
  suite.command = kSuiteCommand;
  suite.image = 322;
  suite.label = u"QVX Suite";
  suite.tooltip = u"Browse the other products that QVX produces";
  suite.style = kItemPlain;
  items->push_back(std::move(suite));
  LToolbarItem split;
  split.command = kSplitPointCommand;
  split.style = kItemSplitPoint;
  items->push_back(std::move(split));
  LToolbarItem overflow;
  overflow.tooltip = u"Show the hidden options";
  overflow.style = kItemPlain;
  overflow.hidden = true;
  overflow.overflowButton = true;
  items->push_back(std::move(overflow));
}

LToolbarItem MakeSeparatorItem() {
  LToolbarItem item;
  item.style = kItemSeparator;
  return item;
}
