// Own-loop modal dialogs: the framework's message loop offers each message
// to the dialog's key input first, then to IsDialogMessage of whichever
// window is active, and deletes the dialog's deferred objects after each
// message. The owner's top-level window is disabled while the loop runs.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/KeyInput.h"
#include "ui/window/WindowBase.h"

class LLoopDialog : public LWindow, public LKeyInput {
 public:
  // Re-enables the parent, stores the result and destroys the window, which
  // ends the loop.
  void End(int32_t result) override;
  // Runs until the window is gone; a WM_QUIT destroys it (and is not posted
  // again).
  void RunLoop();

  int32_t result = 2;  // 1 means OK
};

// Each sets result to 2, makes the window (a resource that cannot be made
// fails before anything is disabled), disables the root window of parent,
// runs the loop, enables that root again when there is a parent, and
// answers whether the result is 1. Template sizes are dialog units (0: the
// dialog sizes itself).
bool RunDialogResource(LLoopDialog* dialog, PlatformWindow parent, int32_t resourceId);
bool RunDialogTemplate(LLoopDialog* dialog, PlatformWindow parent);
bool RunDialogTemplateSized(LLoopDialog* dialog, PlatformWindow parent, int16_t cx, int16_t cy);
