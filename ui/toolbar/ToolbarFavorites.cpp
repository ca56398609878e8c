// The Favorites tab: its defaults, the commands the user chose (kept in
// "TabbedToolBar" / "Items" as "<command>," entries, "-1," a separator),
// the items offered for it, and the host's operations.
#include <algorithm>
#include <string>

#include "app/Settings.h"
#include "base/text/CsvReader.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "ui/KeyInput.h"
#include "ui/toolbar/CustomizeToolbarDialog.h"
#include "ui/toolbar/TabbedToolbar.h"
#include "ui/toolbar/TabbedToolbarHost.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kSection = u"TabbedToolBar";
constexpr const char16_t* kItems = u"Items";

// The entries of "Items": read whole, but at most kFavoritesTextMax
// characters and kFavoritesEntriesMax entries, so a damaged or hostile
// value cannot make the start-up slow.
std::vector<int32_t> ReadFavoriteEntries() {
  std::vector<int32_t> entries;
  LStringW value;
  if (!ReadSettingStringAlloc(kSection, kItems, u"", &value) || value.IsEmpty()) return entries;
  // The cut comes before parsing, so the work stays bounded however long the stored value is.
  std::u16string text = value.c_str();
  if (text.size() > kFavoritesTextMax) text.resize(kFavoritesTextMax);
  size_t start = 0;
  while (start < text.size() && text[start] <= 32) ++start;
  LCsvReader reader(text.c_str() + start);
  // The count is tested first, so no further field is read once the limit is reached. "95,-1,"
  // yields 95 and -1, and its last, empty field is skipped.
  while (static_cast<int32_t>(entries.size()) < kFavoritesEntriesMax && reader.NextField()) {
    // The empty field after the closing comma names nothing.
    if (reader.field.IsEmpty()) continue;
    const char16_t* f = reader.field.c_str();
    int64_t n = 0;
    bool negative = false;
    if (f && *f == u'-') negative = true, ++f;
    while (f && *f >= u'0' && *f <= u'9' && n < 0x7FFFFFFF) n = n * 10 + (*f++ - u'0');
    entries.push_back(static_cast<int32_t>(negative ? -n : n));
  }
  return entries;
}

// Puts a comma after every entry, the last included: 95 and -1 become "95,-1,".
// ReadFavoriteEntries accepts that form.
void WriteFavoriteEntries(const std::vector<int32_t>& entries) {
  std::u16string text;
  for (int32_t e : entries) {
    const std::string n = std::to_string(e);
    text.append(n.begin(), n.end());
    text += u',';
  }
  WriteSettingString(kSection, kItems, text.c_str());
}

// Decides both what the dialog offers and which Favorites items count as ticked, so the two uses
// must keep sharing it.
bool Customizable(const LToolbarItem& item) {
  return !item.label.empty() && !item.tooltip.empty() && item.command != kSuiteCommand && !item.hidden &&
         !item.IsSeparatorLike();
}

}  // namespace

// Rebuilds the Favorites tab from scratch in this order: defaults, a separator if there are any,
// Customize, the stored entries, the trailing items. Entries that match no item are dropped and
// the cleaned list is written back, so "95,9999,-1," becomes "95,-1," if 95 is known and 9999 is
// not. Items are copies; later changes to a source item reach them only through the setters or
// another rebuild.
void LTabbedToolbar::LoadFavorites() {
  if (favoritesTab <= 0 || favoritesTab >= TabCount()) return;
  std::vector<LToolbarItem> items = favoriteDefaults;
  if (!favoriteDefaults.empty()) items.push_back(MakeSeparatorItem());
  LToolbarItem customize;
  customize.command = kCustomizeCommand;
  customize.image = 458;
  customize.label = u"Customize";
  customize.tooltip = u"Show or hide toolbar items";
  customize.style = kItemPlain;
  items.push_back(std::move(customize));
  // Taken before the trailing items are added, so the user's entries land between Customize and
  // them.
  const size_t insertAt = items.size();
  AppendTrailingItems(&items);

  // Every entry is applied into one new array: the tab is rebuilt once.
  std::vector<int32_t> applied;
  std::vector<LToolbarItem> inserted;
  for (int32_t entry : ReadFavoriteEntries()) {
    if (entry == -1) {
      inserted.push_back(MakeSeparatorItem());
      applied.push_back(-1);
      continue;
    }
    const LToolbarItem* shown = nullptr;
    const LToolbarItem* hidden = nullptr;
    for (int32_t t = 0; t < TabCount() && !shown; ++t) {
      // For Favorites itself the new list is searched, not the old tab, whose items include the
      // entries applied last time.
      const std::vector<LToolbarItem>& source = t == favoritesTab ? items : tabs[static_cast<size_t>(t)].items;
      for (const LToolbarItem& item : source) {
        if (item.command != entry) continue;
        if (!item.hidden) {
          shown = &item;
          break;
        }
        // A hidden match is only a fallback: the search goes on through the other tabs for a shown
        // one. Using the hidden item keeps the entry in the setting instead of losing it.
        if (!hidden) hidden = &item;
      }
    }
    const LToolbarItem* found = shown ? shown : hidden;
    if (!found) continue;
    // Copied into a separate vector, because growing items here could move the element that found
    // points to.
    inserted.push_back(*found);
    applied.push_back(entry);
  }
  // With no stored value and nothing applied, nothing is written, so a fresh profile does not gain
  // an empty "Items".
  const bool hadValue = !applied.empty() || SettingExists(kSection, kItems);
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(insertAt), inserted.begin(), inserted.end());
  LToolbarTab& tab = tabs[static_cast<size_t>(favoritesTab)];
  tab.items = std::move(items);
  for (LToolbarItem& item : tab.items) {
    // Copies bring their shortcut along; this fills in those without one, such as defaults made
    // after ApplyShortcuts ran.
    if (!keys || item.shortcutKey) continue;
    if (const LKeyTableEntry* key = FindCommandKey(keys, keyCount, static_cast<uint16_t>(item.command))) {
      char16_t text[kShortcutTextSize] = {};
      FormatShortcutKeyText(key->key, text);
      item.shortcutKey = key->key;
      item.shortcutText = text;
    }
  }
  if (hadValue) WriteFavoriteEntries(applied);
  if (hwnd) Redraw();
}

// Returns copies in tab order, one for each command: the first customizable item wins and later
// duplicates are skipped. Favorites is left out, or its copies would be offered as sources.
std::vector<LToolbarItem> LTabbedToolbar::CollectCustomizableItems() const {
  std::vector<LToolbarItem> out;
  for (int32_t t = 0; t < TabCount(); ++t) {
    if (t == favoritesTab) continue;
    for (const LToolbarItem& item : tabs[static_cast<size_t>(t)].items) {
      if (!Customizable(item)) continue;
      if (std::any_of(out.begin(), out.end(), [&](const LToolbarItem& o) { return o.command == item.command; }))
        continue;
      out.push_back(item);
    }
  }
  return out;
}

// The stored list is rebuilt in the order of the offered items, not with the new command at the
// end. With 10, 20 and 30 offered and 30, -1, 10 stored, adding 20 gives 10, 20, 30; separators
// and commands not offered drop out. A command that is not offered is not added.
void LTabbedToolbar::AddToFavorites(int32_t command) {
  const std::vector<LToolbarItem> available = CollectCustomizableItems();
  const std::vector<int32_t> old = ReadFavoriteEntries();
  std::vector<int32_t> entries;
  for (const LToolbarItem& item : available) {
    if (item.command == command || std::find(old.begin(), old.end(), item.command) != old.end())
      entries.push_back(item.command);
  }
  WriteFavoriteEntries(entries);
  LoadFavorites();
  SendToOwner(kFavoritesChangedCommand);
}

void LTabbedToolbar::RunCustomizeDialog() {
  if (favoritesTab <= 0 || favoritesTab >= TabCount()) return;
  const std::vector<LToolbarItem> available = CollectCustomizableItems();
  std::vector<uint8_t> chosen(available.size(), 0);
  const std::vector<LToolbarItem>& current = tabs[static_cast<size_t>(favoritesTab)].items;
  for (size_t i = 0; i < available.size(); ++i) {
    // Compared by command, since Favorites holds copies and not the offered items themselves. The
    // flags line up with available by index, as the dialog and StoreCustomizedFavorites expect.
    chosen[i] = std::any_of(current.begin(), current.end(), [&](const LToolbarItem& c) {
      return Customizable(c) && c.command == available[i].command;
    });
  }
  // On Cancel the flags may already have changed, but they are local and simply dropped.
  if (!RunCustomizeToolbarDialog(owner, available, &chosen, favoritesTab)) return;
  StoreCustomizedFavorites(available, chosen);
}

// Entries follow the offered order, and flags beyond the shorter vector are ignored. The setting
// is written before LoadFavorites, which reads it back, and the owner is told last, when the tab
// already shows the new choice.
void LTabbedToolbar::StoreCustomizedFavorites(const std::vector<LToolbarItem>& available,
                                              const std::vector<uint8_t>& chosen) {
  std::vector<int32_t> entries;
  for (size_t i = 0; i < available.size() && i < chosen.size(); ++i)
    if (chosen[i]) entries.push_back(available[i].command);
  WriteFavoriteEntries(entries);
  LoadFavorites();
  SendToOwner(kFavoritesChangedCommand);
}

// The host.

void LTabbedToolbarHost::Customize() {
  if (toolbar) toolbar->RunCustomizeDialog();
}

void LTabbedToolbarHost::Create(LWindow* mainWindow, const LToolbarTabDef* tabDefs) {
  if (toolbar) toolbar->Create(mainWindow, this, tabDefs);
}

// The index must be stored before LoadFavorites, which returns at once while favoritesTab is 0.
// Call it after Create: with no tabs yet the new one would get index 0, which stands for no
// Favorites tab, and BuildTabs would drop it.
int32_t LTabbedToolbarHost::AddFavoritesTab() {
  if (!toolbar) return 0;
  const int32_t index = toolbar->AddTab(u"Favorites");
  toolbar->favoritesTab = index;
  toolbar->LoadFavorites();
  return index;
}

void LTabbedToolbarHost::AddFavoriteDefault(const LToolbarItemDef& def) {
  if (toolbar) toolbar->AddFavoriteDefault(def);
}

// Picks the first tab with the id; an unknown id changes nothing. Menu, at index 0, is never made
// current here, only repainted.
void LTabbedToolbarHost::SelectTabById(int32_t id) {
  if (!toolbar) return;
  for (int32_t i = 0; i < toolbar->TabCount(); ++i) {
    if (toolbar->tabs[static_cast<size_t>(i)].id != id) continue;
    if (i != 0) toolbar->SelectTab(i);
    if (toolbar->hwnd) toolbar->Redraw();
    return;
  }
}

void LTabbedToolbarHost::SelectTabIndex(int32_t index) {
  if (!toolbar) return;
  if (index != 0) toolbar->SelectTab(index);
  if (toolbar->hwnd) toolbar->Redraw();
}

void LTabbedToolbarHost::SetItemFlag(int32_t command, bool hidden) {
  if (toolbar) toolbar->SetItemFlag(command, hidden);
}

void LTabbedToolbarHost::SetItemHiddenFrom(int32_t tabIndex, int32_t command, bool hidden) {
  if (toolbar) toolbar->SetItemHiddenFrom(tabIndex, command, hidden);
}

void LTabbedToolbarHost::SetItemEnabled(int32_t command, bool enabled) {
  if (toolbar) toolbar->SetItemEnabled(command, enabled);
}

// Unlike the hide and enable operations, this updates every matching item in a tab, and it asks
// for no repaint.
void LTabbedToolbarHost::SetItemMenuCommand(int32_t command, int32_t menuCommand) {
  if (!toolbar) return;
  for (LToolbarTab& tab : toolbar->tabs)
    for (LToolbarItem& item : tab.items)
      if (item.command == command) item.menuCommand = menuCommand;
}

void LTabbedToolbarHost::SetTabDescription(int32_t index, const char16_t* text) {
  if (toolbar && index >= 0 && index < toolbar->TabCount())
    toolbar->tabs[static_cast<size_t>(index)].description = CutToolbarText(text);
}

// An id not found gives 0, the same answer as for the Menu tab, so callers can't tell the two
// apart.
int32_t LTabbedToolbarHost::FindTabIndexById(int32_t id) const {
  if (!toolbar) return 0;
  for (int32_t i = 0; i < toolbar->TabCount(); ++i)
    if (toolbar->tabs[static_cast<size_t>(i)].id == id) return i;
  return 0;
}

void LTabbedToolbarHost::HideTab(int32_t index) {
  if (!toolbar || index < 0 || index >= toolbar->TabCount()) return;
  // The tab is only flagged and stays in the vector, so the indexes of the others, favoritesTab
  // among them, remain valid.
  toolbar->tabs[static_cast<size_t>(index)].flags |= kTabHidden;
  if (toolbar->hwnd) toolbar->Redraw();
}
