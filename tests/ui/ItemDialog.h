// Dialogs for the control-function tests: a visible pop-up dialog made from
// a table of items around a framework window, and a window that records the
// commands it gets (id | code << 16).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/window/WindowBase.h"

namespace item_dialog {

class LRecordingWindow : public LWindow {
 public:
  void OnCommand(uint16_t id, uint32_t code) override { commands.push_back(id | code << 16); }
  std::vector<uint32_t> commands;
};

// Sizes in dialog units; 0 when the dialog could not be made.
inline PlatformWindow MakeItemDialog(LWindow* window, const LDialogTableItem* items, int32_t count, int16_t width,
                                     int16_t height) {
  dialog_test::EnsureTestControls();
  LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, width, height, u"Test", 0, items, count};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  return PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                           reinterpret_cast<int64_t>(window));
}

}  // namespace item_dialog
