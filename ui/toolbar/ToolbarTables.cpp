/*
 * Supplies a small built-in set of tabs, favourites and shortcut keys, and picks between it and a
 * set registered at run time. Readers go through one accessor that tests the registered pointer on
 * each call, so a change takes effect at the next call. The pointer is plain shared state with no
 * lock.
 */
#include "ui/toolbar/ToolbarTables.h"

#include <iterator>

#include "ui/control/Control.h"

namespace {

constexpr uint32_t kCtrl = kKeyFlagCtrl;

// A few of the editor's commands on three tabs, enough for every rule of
// the toolbar to show: groups, a split point, toggles, drop-downs.
constexpr LToolbarItemDef kHomeItems[] = {
    {1000, 2633, u"New", u"Create a new blank project", 0},
    {1001, 355, u"Open", u"Load media files or a project file", kItemDefSplit},
    {1002, 354, u"Save", u"Save Project File", 0},
    {0, 0, u"", u"", kItemDefSeparator},
    {1100, 352, u"Undo", u"Undo", 0},
    {1101, 353, u"Redo", u"Redo", 0},
    {0, 0, u"", u"", kItemDefSeparator},
    {2004, 0, u"Split", u"Split the clip at the cursor", 0},
    {2380, 0, u"Snap", u"Snap clips to each other", kItemDefToggle},
};
constexpr LToolbarItemDef kEditItems[] = {
    {2100, 0, u"Cut", u"Cut the selection", 0},
    {2101, 0, u"Copy", u"Copy the selection", 0},
    {2102, 0, u"Paste", u"Paste", kItemDefDropDown},
    {0, 0, u"", u"", kItemDefSeparator},
    {2308, 0, u"Ripple", u"Ripple edits move later clips", kItemDefToggle},
};
constexpr LToolbarItemDef kExportItems[] = {
    {3000, 0, u"Export Video", u"Export the sequence to a file", kItemDefDropDown},
    {3001, 0, u"Queue", u"Show the export queue", 0},
};
// The counts come from std::size, so a new item in an array above needs no second edit here. The
// entry with the null name must stay last, as it ends the table.
constexpr LToolbarTabDef kTabs[] = {
    {3, u"Home", kHomeItems, static_cast<int32_t>(std::size(kHomeItems))},
    {4, u"Edit", kEditItems, static_cast<int32_t>(std::size(kEditItems))},
    {5, u"Export", kExportItems, static_cast<int32_t>(std::size(kExportItems))},
    {0, nullptr, nullptr, 0},
};
// These repeat two Home entries in full, so a changed picture or text has to be changed in both.
constexpr LToolbarItemDef kFavoriteDefaults[] = {
    {1000, 2633, u"New", u"Create a new blank project", 0},
    {1002, 354, u"Save", u"Save Project File", 0},
};
// The Ctrl flag is or-ed onto the letter. The last entry has no flag, so a plain S runs command
// 2004, Split.
constexpr LKeyTableEntry kKeys[] = {
    {kCtrl | 'N', 1000}, {kCtrl | 'O', 1001}, {kCtrl | 'S', 1002},
    {kCtrl | 'Z', 1100}, {kCtrl | 'Y', 1101}, {kCtrl | 'X', 2100},
    {kCtrl | 'C', 2101}, {kCtrl | 'V', 2102}, {'S', 2004},
};

const LToolbarMainTables kStandIn{kTabs, kFavoriteDefaults, static_cast<int32_t>(std::size(kFavoriteDefaults)), kKeys,
                                  static_cast<int32_t>(std::size(kKeys))};

const LToolbarMainTables* registered = nullptr;

}  // namespace

const LToolbarMainTables& StandInToolbarTables() { return kStandIn; }

const LToolbarMainTables& ToolbarMainTables() { return registered ? *registered : kStandIn; }

// Keeps the pointer and copies nothing; a reference handed out earlier still refers to the former
// set.
void SetToolbarMainTables(const LToolbarMainTables* tables) { registered = tables; }
