// The window an element dialog is shown in: an own-loop dialog made from an
// in-memory template whose one child is the host's "LPC" control, filling
// the client area.
#pragma once

#include <cstdint>

#include "ui/window/LoopDialog.h"

class LElementDialog;

inline constexpr int32_t kElementDialogHostItem = 100;

class LElementDialogWindow : public LLoopDialog {
 public:
  explicit LElementDialogWindow(LElementDialog* shown) : dialog(shown) {}
  void OnInitDialog() override;
  void OnSize(int32_t width, int32_t height) override;

  LElementDialog* dialog;
};

// Makes the window, runs it in the framework's own loop (width and height
// in character cells) and returns when it has closed: true when it ended
// with 1.
bool CreateElementDialogWindow(LElementDialog* dialog, PlatformWindow parent, int32_t width, int32_t height);
