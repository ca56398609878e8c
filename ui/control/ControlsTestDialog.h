// A framework dialog that hosts the dialog controls together until the main
// window's status bar, header strip and option pages use them: a tab strip
// with close buttons, an edit with a prompt that reports typing, a link, a
// list whose rows drag and take colours, with a prompt while empty, and
// tooltips with shortcut texts.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Window.h"
#include "ui/control/ListDrag.h"
#include "ui/control/TabStrip.h"
#include "ui/window/WindowBase.h"

inline constexpr int32_t kTestStripId = 4300;
inline constexpr int32_t kTestPromptEditId = 4301;
inline constexpr int32_t kTestLinkId = 4302;

class LControlsTestDialog : public LWindow, public LListDragger {
 public:
  ~LControlsTestDialog() override;
  // Made modeless; false when the dialog could not be made.
  bool Create(PlatformWindow parent);
  void OnInitDialog() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  void OnDrop(int32_t listId, int32_t index) override;

  LTabStrip strip;
  PlatformWindow tooltip = 0;
  std::vector<uint32_t> commands;
  int32_t lastDrop = -2;
};
