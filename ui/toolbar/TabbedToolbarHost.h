// The main window's handle on its tabbed toolbar: every operation does
// nothing (and answers 0 or false) while there is no control.
#pragma once

#include <cstdint>

#include "ui/toolbar/ToolbarRecords.h"

class LTabbedToolbar;
class LWindow;

class LTabbedToolbarHost {
 public:
  virtual ~LTabbedToolbarHost() = default;
  // Runs the "Customize Toolbar" dialog (command 95).
  virtual void Customize();

  void Create(LWindow* mainWindow, const LToolbarTabDef* tabDefs);
  int32_t AddFavoritesTab();
  void AddFavoriteDefault(const LToolbarItemDef& def);
  void SelectTabById(int32_t id);
  void SelectTabIndex(int32_t index);
  void SetItemFlag(int32_t command, bool hidden);
  void SetItemHiddenFrom(int32_t tabIndex, int32_t command, bool hidden);
  void SetItemEnabled(int32_t command, bool enabled);
  void SetItemMenuCommand(int32_t command, int32_t menuCommand);
  void SetTabDescription(int32_t index, const char16_t* text);
  int32_t FindTabIndexById(int32_t id) const;
  void HideTab(int32_t index);

  LTabbedToolbar* toolbar = nullptr;  // not owned
};
