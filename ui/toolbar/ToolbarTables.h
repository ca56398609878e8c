// The main window's tables the tabbed toolbar is built from: its tabs with
// their items, the default Favorites items and its shortcut table. The main
// window registers its own; until then a small stand-in set answers, so the
// toolbar can be built, shown and tried on its own.
#pragma once

#include <cstdint>

#include "ui/toolbar/ToolbarRecords.h"
#include "ui/window/KeyTable.h"

struct LToolbarMainTables {
  const LToolbarTabDef* tabs = nullptr;  // ends with a null name
  const LToolbarItemDef* favoriteDefaults = nullptr;
  int32_t favoriteDefaultCount = 0;
  const LKeyTableEntry* keys = nullptr;
  int32_t keyCount = 0;
};

// The registered tables, else the stand-in set.
const LToolbarMainTables& ToolbarMainTables();
// The tables must stay valid while registered; null restores the stand-in.
void SetToolbarMainTables(const LToolbarMainTables* tables);
// The stand-in set itself.
const LToolbarMainTables& StandInToolbarTables();
