// The commands the user runs most that the tabbed toolbar does not show yet,
// from the usage counters "cmd<id>", offered for the toolbar.
#pragma once

#include <cstdint>

#include "base/system/SettingsKey.h"

struct LFrequentCommand {
  LFrequentCommand* next = nullptr;
  char16_t caption[260] = {};  // at most 259 characters
  int32_t command = 0;
  int32_t uses = 0;
};

// The tabbed toolbar as the list needs it; the toolbar implements it.
class LToolbarCatalog {
 public:
  virtual ~LToolbarCatalog() = default;
  // True when the toolbar shows the command already.
  virtual bool IsCommandShown(int32_t command) = 0;
  // The command's caption in the toolbar's catalogue of tabs and items, into
  // an array of 260; false when the catalogue does not have the command.
  virtual bool FindCaption(int32_t command, char16_t* caption) = 0;
};

// For each counter of the usage key named "...cmd<number>" with a count,
// whose command is neither in the toolbar's "Items" (section
// "TabbedToolBar") nor shown, and has a caption in the catalogue: prepends
// {caption, command, count} to *head. An entry that cannot be allocated is
// skipped (the failure is counted).
void CollectFrequentCommands(LToolbarCatalog* toolbar, LFrequentCommand** head, const LSettingsKey& usageKey);
// Frees the list.
void FreeFrequentCommands(LFrequentCommand* head);
