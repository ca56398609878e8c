// Own-loop modal dialogs: the framework's message loop offers each message
// to the dialog's key input first, then to IsDialogMessage of whichever
// window is active, and deletes the dialog's deferred objects after each
// message. The owner's top-level window is disabled while the loop runs.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/KeyInput.h"
#include "ui/window/SizableDialog.h"
#include "ui/window/WindowBase.h"

// The framework's own loop over the dialog's window, until it is gone:
// each message goes to keys first (a taken one only refreshes the dialog's
// controls), then, with hoverStep, to the dialog's bound hover tracker, then
// to IsDialogMessage of the active window or to dispatch; the dialog's
// deferred objects are deleted after each dispatched message. A quit
// message destroys the window and is posted again, so the loop that owns
// the session still sees it.
void RunOwnDialogLoop(LWindowBase* dialog, LKeyInput* keys, bool hoverStep);

class LLoopDialog : public LWindow, public LKeyInput, public LSizeRules {
 public:
  // Re-enables the parent, stores the result and destroys the window, which
  // ends the loop.
  void End(int32_t result) override;
  void RunLoop();
  // Lays the whole client area out by default.
  void OnSize(int32_t width, int32_t height) override { Layout(0, 0, width, height); }
  void GetMinSize(int32_t* width, int32_t* height) override;

  // Modal in the own loop with the placement of section: true for OK.
  // Sizes in character cells.
  bool RunModal(PlatformWindow parent, const char16_t* section, int32_t width, int32_t height, int32_t minimumWidth,
                int32_t minimumHeight);
  // Activates the window when it exists; otherwise makes it sizable and
  // modeless with its placement from section.
  void ShowModeless(PlatformWindow parent, const char16_t* section, int32_t width, int32_t height,
                    int32_t minimumWidth, int32_t minimumHeight);

  int32_t result = 2;  // 1 means OK
  int32_t minWidth = 0;   // pixels
  int32_t minHeight = 0;
  const char16_t* section = u"";
};

// Each sets result to 2, makes the window (a resource that cannot be made
// fails before anything is disabled), disables the root window of parent,
// runs the loop, enables that root again when there is a parent, and
// answers whether the result is 1. Template sizes are dialog units (0: the
// dialog sizes itself).
bool RunDialogResource(LLoopDialog* dialog, PlatformWindow parent, int32_t resourceId);
bool RunDialogTemplate(LLoopDialog* dialog, PlatformWindow parent);
bool RunDialogTemplateSized(LLoopDialog* dialog, PlatformWindow parent, int16_t cx, int16_t cy);
// A panel that does not take activation.
bool RunDialogNoActivate(LLoopDialog* dialog, PlatformWindow parent, int16_t cx, int16_t cy);

// The resizable window of a loop dialog (sizes in character cells), with
// the program's icons.
bool CreateSizableDialog(LLoopDialog* dialog, PlatformWindow parent, int32_t width, int32_t height);

// Sizes in character cells become pixels (through the window's dialog
// units); the minimum is stored through the out pointers, a stored size
// below it is raised, the sizing nodes go on the window's list and the
// placement is restored from section.
void InitWindowSizing(LWindowBase* window, LSizeRules* rules, int32_t* minWidthOut, int32_t* minHeightOut,
                      const char16_t* section, int32_t width, int32_t height, int32_t minWidth, int32_t minHeight);
