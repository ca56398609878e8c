// "Customize Toolbar": the user ticks which commands the Favorites tab shows
// and whether the Favorites tab is current at start-up.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/toolbar/ToolbarRecords.h"
#include "ui/window/WindowBase.h"

inline constexpr int32_t kCustomizeListId = 1000;
inline constexpr int32_t kCustomizeDefaultTabId = 1001;
inline constexpr int32_t kCustomizeRowsChanged = 2000;

class LCustomizeToolbarDialog : public LWindow {
 public:
  LCustomizeToolbarDialog(const std::vector<LToolbarItem>& offered, std::vector<uint8_t>* chosenFlags,
                          int32_t favoritesIndex)
      : items(offered), chosen(chosenFlags), favoritesTab(favoritesIndex) {}

  void OnInitDialog() override;
  bool OnOK() override;
  void OnHelp() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  // The layout box that arranges the list, the check box and the buttons.
  void BuildLayout();

  // "Name" and "Description" of a row.
  static std::u16string RowDescription(const LToolbarItem& item);

  const std::vector<LToolbarItem>& items;
  std::vector<uint8_t>* chosen;
  int32_t favoritesTab;
};

// The dialog's in-memory template.
std::vector<uint8_t> CustomizeToolbarTemplate();
// Runs it modally on the owner; true on OK (chosen then holds the choice).
bool RunCustomizeToolbarDialog(LWindow* owner, const std::vector<LToolbarItem>& offered,
                               std::vector<uint8_t>* chosen, int32_t favoritesTab);
