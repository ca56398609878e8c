/*
 * Holds the toolbar's model: the tabs, their items, and the operations that hide, enable, rename
 * or check items by command number. Create comes first, since it sets the owner, builds the tabs
 * and then puts the shortcuts on their items. One command may have an item in several tabs,
 * Favorites holding copies, so most setters walk all tabs and repaint an item only if its tab is
 * current. The setters also work without a window; they then change just the model and the
 * invalidation counter.
 */
#include "ui/toolbar/TabbedToolbar.h"

#include <algorithm>

#include "app/ProgramRun.h"
#include "app/SplitTests.h"
#include "base/system/SettingsAccess.h"
#include "base/system/SystemVersion.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/KeyInput.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/toolbar/TabbedToolbarHost.h"
#include "ui/toolbar/ToolbarTables.h"
#include "ui/window/WindowBase.h"

namespace {

uint32_t SystemTick() { return PlatformTickCount(); }
LToolbarTickSource tickSource = &SystemTick;

// Pixels for dialog units when there is no owner to map them.
int32_t FixedH(int32_t units) {
  // Only 1 differs from the default formula, which would truncate 3 / 2 to 1 where the table gives
  // 2.
  switch (units) {
    case 1: return 2;
    case 2: return 3;
    case 4: return 6;
    case 5: return 7;
    case 6: return 9;
    case 8: return 12;
    case 10: return 15;
    case 68: return 102;
    default: return units * 3 / 2;
  }
}

}  // namespace

uint32_t& LastDropDownTick() {
  static uint32_t tick = 0;
  return tick;
}

uint32_t& LastOverflowMenuTick() {
  static uint32_t tick = 0;
  return tick;
}

void SetToolbarTickSourceForTesting(LToolbarTickSource source) { tickSource = source ? source : &SystemTick; }
uint32_t ToolbarTick() { return tickSource(); }

LTabbedToolbar::LTabbedToolbar() { tabs.resize(0); }

// The toolbar's window is not destroyed here and may outlive the object, so its user data is
// cleared while hwnd is still known. The tooltip window may already be gone, hence the check
// before destroying it.
LTabbedToolbar::~LTabbedToolbar() {
  DestroyBalloonTip(&balloon.balloon);
  if (tipWindow && PlatformIsWindow(tipWindow)) PlatformDestroyWindow(tipWindow);
  if (font) PlatformDeleteObject(font);
  if (tabFont) PlatformDeleteObject(tabFont);
  if (hwnd) PlatformSetWindowLong(hwnd, GWLP_USERDATA, 0);
  hwnd = 0;
  FreeHooks();
}

int32_t LTabbedToolbar::H(int32_t units) const {
  if (!owner || !owner->hwnd) return FixedH(units);
  LRect r{0, 0, units, 0};
  PlatformMapDialogRect(owner->hwnd, &r);
  return r.right;
}

int32_t LTabbedToolbar::V(int32_t units) const {
  if (!owner || !owner->hwnd) return units * 16 / 10;
  LRect r{0, 0, 0, units};
  PlatformMapDialogRect(owner->hwnd, &r);
  return r.bottom;
}

bool LTabbedToolbar::Classic() const {
  // An override of 1 forces the classic look and 0 or any other positive value the flat one; a
  // negative value lets the system decide.
  if (lookOverride >= 0) return lookOverride == 1;
  return !IsWindows8OrLater() || IsRunningUnderWine();
}

LToolbarTab* LTabbedToolbar::CurrentTab() {
  return currentTab >= 0 && currentTab < TabCount() ? &tabs[static_cast<size_t>(currentTab)] : nullptr;
}

const LToolbarTab* LTabbedToolbar::CurrentTab() const {
  return currentTab >= 0 && currentTab < TabCount() ? &tabs[static_cast<size_t>(currentTab)] : nullptr;
}

// The owner is set before UpdateMetrics because H and V map dialog units through its window. The
// control is created with no size. Without an owner window the tabs and shortcuts are still built,
// but there is no control and no font.
void LTabbedToolbar::Create(LWindow* ownerWindow, LTabbedToolbarHost* toolbarHost, const LToolbarTabDef* tabDefs) {
  host = toolbarHost;
  owner = ownerWindow;
  betaBadge = IsBuildRecent();
  UpdateMetrics();
  BuildTabs(tabDefs);
  if (owner && owner->hwnd) {
    RegisterLpcWindowClass();
    const PlatformWindow made = PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0,
                                                     0, 0, owner->hwnd, kToolbarControlId, nullptr);
    if (made) Attach(owner, kToolbarControlId);
    LLogFont lf;
    const auto ownerFont = static_cast<PlatformGdiObject>(PlatformSendMessage(owner->hwnd, WM_GETFONT, 0, 0));
    if (!(ownerFont && PlatformGetLogFont(ownerFont, &lf))) {
      lf = LLogFont{};
      // 8 points at 96 dpi: 768 / 72 is 10.67, and adding 36, half the divisor, rounds it to 11.
      // The negative sign asks for character height rather than cell height.
      lf.height = -(8 * 96 + 36) / 72;
      std::char_traits<char16_t>::copy(lf.faceName, u"MS Shell Dlg 2", 15);
    }
    font = PlatformCreateFontIndirect(lf);
    ForgetTextMeasures();
    // Posted rather than sent, so it is handled from the message queue and not in the middle of
    // Create.
    if (hwnd) PlatformPostWindowMessage(hwnd, WM_COMMAND, kRemoveMenuBarCommand, 0);
  }
  const LToolbarMainTables& tables = ToolbarMainTables();
  ApplyShortcuts(tables.keys, tables.keyCount);
  // The variant is asked for only while "Runs" is 0 and a tab with index 1 exists.
  if (ReadSettingInt(u"Settings", u"Runs", 0) == 0 && TabCount() >= 2 &&
      PickSplitTestVariant(u"RODUVIDOSofttbson", u"RODUVIDOSofttbsoff"))
    softTab = 1;
}

// The table ends at the first entry without a name; a null table leaves just the Menu tab. Since
// Menu takes index 0, tabDefs[i] becomes tabs[i + 1]. Existing tabs are dropped, so tabs from
// AddTab must be added afterwards.
void LTabbedToolbar::BuildTabs(const LToolbarTabDef* tabDefs) {
  int32_t n = 0;
  while (tabDefs && tabDefs[n].name) ++n;
  tabs.clear();
  tabs.resize(static_cast<size_t>(n) + 1);
  LToolbarTab& menu = tabs[0];
  menu.id = 0;
  menu.name = u"Menu";
  char16_t alt[kShortcutTextSize] = {};
  FormatShortcutKeyText(VK_MENU, alt);
  menu.description = u"Show full menu (" + std::u16string(alt) + u")";
  for (int32_t i = 0; i < n; ++i) {
    const LToolbarTabDef& def = tabDefs[i];
    LToolbarTab& tab = tabs[static_cast<size_t>(i) + 1];
    tab.id = def.id;
    tab.name = CutToolbarText(def.name);
    tab.items.reserve(static_cast<size_t>(std::max(def.count, 0)) + 3);
    for (int32_t k = 0; k < def.count; ++k) tab.items.push_back(ItemFromDef(def.items[k]));
    AppendTrailingItems(&tab.items);
  }
}

int32_t LTabbedToolbar::AddTab(const char16_t* name) {
  LToolbarTab tab;
  tab.id = kFavoritesTabId;
  tab.name = CutToolbarText(name);
  AppendTrailingItems(&tab.items);
  tabs.push_back(std::move(tab));
  return TabCount() - 1;
}

// Walks the table backwards so that the earliest entry for a command is written last and wins:
// with entries 3 and 7 for one command, 7 is set first and 3 replaces it. In each tab only the
// first item with the command is updated. The table is kept by pointer for LoadFavorites, so it
// must stay alive.
void LTabbedToolbar::ApplyShortcuts(const LKeyTableEntry* table, int32_t count) {
  keys = table;
  keyCount = count;
  for (int32_t i = count - 1; i >= 0; --i) {
    char16_t text[kShortcutTextSize] = {};
    FormatShortcutKeyText(table[i].key, text);
    for (LToolbarTab& tab : tabs) {
      for (LToolbarItem& item : tab.items) {
        if (item.command != table[i].command) continue;
        item.shortcutKey = table[i].key;
        item.shortcutText = text;
        break;
      }
    }
  }
}

// Does nothing until the Favorites tab exists. Each call rebuilds that tab, since defaults stand
// before the user's choice.
void LTabbedToolbar::AddFavoriteDefault(const LToolbarItemDef& def) {
  if (favoritesTab <= 0) return;
  favoriteDefaults.push_back(ItemFromDef(def));
  LoadFavorites();
}

void LTabbedToolbar::Invalidate(const LRect& r) {
  ++invalidations;
  if (hwnd) PlatformInvalidateRect(hwnd, &r, false);
}

void LTabbedToolbar::InvalidateItem(const LToolbarItem& item) {
  Invalidate({item.x, item.y, item.x + item.width, item.y + item.height});
}

void LTabbedToolbar::InvalidateTab(int32_t index) {
  if (index < 0 || index >= TabCount()) return;
  const LToolbarTab& tab = tabs[static_cast<size_t>(index)];
  Invalidate({tab.x, metrics.tabTop, tab.x + tab.width + 1, metrics.tabRowHeight});
}

void LTabbedToolbar::SetItemFlag(int32_t command, bool hidden) {
  for (size_t t = 0; t < tabs.size(); ++t) {
    for (LToolbarItem& item : tabs[t].items) {
      if (item.command != command) continue;
      if (item.hidden != hidden && static_cast<int32_t>(t) == currentTab) InvalidateItem(item);
      item.hidden = hidden;
      break;
    }
  }
  // Hiding or showing an item moves its neighbours, so the whole control is repainted. This call
  // bypasses Invalidate and is not counted.
  if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
}

// Changes just one item, the first match at or after tabIndex: from 2, with the command in tabs 1,
// 3 and 4, only tab 3 changes. SetItemFlag changes one in each tab.
void LTabbedToolbar::SetItemHiddenFrom(int32_t tabIndex, int32_t command, bool hidden) {
  if (tabIndex < 0 || tabIndex >= TabCount()) return;
  for (int32_t t = tabIndex; t < TabCount(); ++t) {
    for (LToolbarItem& item : tabs[static_cast<size_t>(t)].items) {
      if (item.command != command) continue;
      const bool changed = item.hidden != hidden;
      item.hidden = hidden;
      if (changed && t == currentTab) InvalidateItem(item);
      if (hwnd) PlatformInvalidateRect(hwnd, nullptr, false);
      return;
    }
  }
}

void LTabbedToolbar::SetItemEnabled(int32_t command, bool enabled) {
  for (size_t t = 0; t < tabs.size(); ++t) {
    for (LToolbarItem& item : tabs[t].items) {
      if (item.command != command) continue;
      // The two flags have opposite senses, so equality means a change: disabled true and enabled
      // true is an item about to be enabled.
      if (item.disabled == enabled && static_cast<int32_t>(t) == currentTab) {
        item.disabled = !enabled;
        InvalidateItem(item);
      }
      item.disabled = !enabled;
      break;
    }
  }
}

// The first match in tab order decides, even if a later tab has a copy in another state. An
// unknown command counts as hidden, and in IsItemEnabled as disabled.
bool LTabbedToolbar::IsItemHidden(int32_t command) const {
  for (const LToolbarTab& tab : tabs)
    for (const LToolbarItem& item : tab.items)
      if (item.command == command) return item.hidden;
  return true;
}

bool LTabbedToolbar::IsItemEnabled(int32_t command) const {
  for (const LToolbarTab& tab : tabs)
    for (const LToolbarItem& item : tab.items)
      if (item.command == command) return !item.disabled;
  return false;
}

void LTabbedToolbar::SetItemLabel(int32_t command, const char16_t* text) {
  const std::u16string label = CutToolbarText(text);
  for (size_t t = 0; t < tabs.size(); ++t) {
    for (LToolbarItem& item : tabs[t].items) {
      if (item.command != command || item.label == label) continue;
      item.label = label;
      // The -1 values discard the measures taken for the old text.
      item.labelWidth = item.labelHeight = item.labelHeightFor = -1;
      // Repaints up to the control's right edge, because a label of another width shifts the items
      // after it.
      if (static_cast<int32_t>(t) == currentTab) Invalidate({item.x, item.y, width, item.y + item.height});
    }
  }
}

void LTabbedToolbar::SetToggleState(bool checked) {
  constexpr int32_t kToggleCommand = 2308;
  for (size_t t = 0; t < tabs.size(); ++t) {
    LToolbarTab& tab = tabs[t];
    for (LToolbarItem& item : tab.items) {
      if (item.command != kToggleCommand) continue;
      if (!(item.style & kItemToggle)) return;
      // A radio item can't be unchecked directly; it is cleared when another radio item in its tab
      // is checked.
      if ((item.style & kItemRadio) && !checked) return;
      if (item.style & kItemRadio) {
        item.checked = true;
        // Stops at the first other checked radio item, which relies on a tab having at most one
        // checked at a time.
        for (LToolbarItem& other : tab.items) {
          if (&other != &item && (other.style & kItemRadio) && other.checked) {
            other.checked = false;
            break;
          }
        }
        if (hwnd) Redraw();
      } else {
        item.checked = checked;
        if (static_cast<int32_t>(t) == currentTab) InvalidateItem(item);
      }
      break;
    }
  }
}

void LTabbedToolbar::AppendToolbarCommands(std::vector<LSearchEntry>* catalogue) const {
  for (const LToolbarTab& tab : tabs) {
    for (const LToolbarItem& item : tab.items) {
      // Disabled items are still listed, and a command shown in two tabs gives two entries that
      // differ in category.
      if (item.hidden) continue;
      catalogue->push_back({item.command, item.label, item.tooltip, u"Toolbar - " + tab.name});
    }
  }
}
