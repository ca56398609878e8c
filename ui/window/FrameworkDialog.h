// LDialog: the framework's sizable dialogs made from dialog resource 1 (a
// frame with a menu bar), run modal in the framework's own loop (which
// also feeds the dialog's hover tracker) or shown modeless.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/KeyInput.h"
#include "ui/window/DialogToolbar.h"
#include "ui/window/SizableDialog.h"
#include "ui/window/WindowBase.h"

class LDialog : public LWindow, public LKeyInput, public LSizeRules {
 public:
  // Lays the toolbar out, then the client area below it.
  void OnSize(int32_t width, int32_t height) override;
  // The tool dialogs' common commands: "More..." (94) opens the menu of the
  // toolbar's hidden buttons, Esc's Close (801) cancels, and the Help menu's
  // web pages open in the browser.
  void OnCommand(uint16_t id, uint32_t code) override;
  void GetMinSize(int32_t* width, int32_t* height) override;
  // Re-enables the parent unless shown modeless and destroys the window;
  // the result is not kept.
  void End(int32_t result) override;
  // The height the dialog toolbar takes above the layout (none until one is
  // made with CreateDialogToolbar).
  virtual int32_t ToolbarHeight();

  // Sizes in character cells; the default and minimum heights each get 10
  // more lines. The parent's root window is disabled while the loop runs.
  void RunModal(PlatformWindow parent, const char16_t* sectionName, int32_t width, int32_t height,
                int32_t minimumWidth, int32_t minimumHeight);
  // Activates the window when it exists; otherwise makes it modeless.
  void ShowModeless(PlatformWindow parent, const char16_t* sectionName, int32_t width, int32_t height,
                    int32_t minimumWidth, int32_t minimumHeight);

  LDialogToolbar toolbar;
  int32_t minWidth = 0;  // pixels
  int32_t minHeight = 0;
  const char16_t* section = u"";
  uint8_t modeless = 0;
};
