// The flat toolbar at the top of some tool windows: command buttons with
// images and labels, the suite button, a flexible gap, Help and a hidden
// "More..." chevron. Tooltips name the buttons' shortcuts; the bar paints
// a light or dark background through custom draw, greys its own disabled
// images, and on every resize hides the buttons that no longer fit (the
// suite button first, then from the right), offering them in the menu
// behind "More...".
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/controls/Toolbar.h"
#include "ui/window/KeyTable.h"

class LWindowBase;

inline constexpr uint16_t kDialogToolbarId = 89;
inline constexpr uint16_t kSuiteCommand = 98;
inline constexpr uint16_t kToolbarGapCommand = 2;
inline constexpr uint16_t kToolbarHelpCommand = 9;
inline constexpr uint16_t kMoreCommand = 94;
inline constexpr int32_t kDialogToolbarMaxButtons = 30;
inline constexpr int32_t kToolbarTextSize = 260;

// One button of a toolbar's table. image: 0 or more a standard large
// image; negative the program's bitmap -image. Command 2 is a placeholder,
// added disabled and without an image.
struct LToolbarButtonDesc {
  uint16_t command = 0;
  int16_t image = -1;
  const char16_t* label = nullptr;
  const char16_t* tooltip = nullptr;
  uint8_t style = BTNS_BUTTON;
};

struct LDialogToolbarSlot {
  const char16_t* name = nullptr;
  char16_t text[kToolbarTextSize] = {};
  LTbButton button;
  int16_t image = -1;  // as the table gave it, for the greyed copy
};

class LDialogToolbar {
 public:
  LDialogToolbar() = default;
  ~LDialogToolbar();
  LDialogToolbar(const LDialogToolbar&) = delete;
  LDialogToolbar& operator=(const LDialogToolbar&) = delete;

  LDialogToolbarSlot buttons[kDialogToolbarMaxButtons];
  int64_t count = 0;
  // The dialog's table with F1 for Help appended.
  std::vector<LKeyTableEntry> shortcuts;
  PlatformWindow window = 0;
  PlatformDc backgroundDc = 0;
  PlatformGdiObject backgroundBitmap = 0;
  PlatformGdiObject previousBitmap = 0;
  bool laidOut = false;
  bool smallIcons = false;  // set before building
  LWindowBase* dialog = nullptr;
};

// Makes the bar (control 89) in the dialog from the table; false when the
// control could not be made.
bool CreateDialogToolbar(LDialogToolbar* toolbar, LWindowBase* dialog, const LToolbarButtonDesc* descs,
                         int32_t count, const LKeyTableEntry* shortcuts, int32_t shortcutCount);
// "text (key)" with the command's first key in the table, else the text, cut
// to capacity - 1; an empty text gives an empty output.
void ShortcutTipText(uint16_t command, const char16_t* text, const LKeyTableEntry* table, int32_t count,
                     char16_t* out, int32_t capacity);
void AddSuiteButton(LDialogToolbar* toolbar);
void AddToolbarGap(LDialogToolbar* toolbar);
void AddHelpButton(LDialogToolbar* toolbar);
void AddMoreButton(LDialogToolbar* toolbar, LWindowBase* dialog);
// The arrow of the button sends the dialog the command.
bool AddDropDownCommand(LDialogToolbar* toolbar, LWindowBase* dialog, uint16_t button, uint16_t command);
// After every resize of the dialog and every state change of a button.
void LayoutDialogToolbar(LDialogToolbar* toolbar);
// The menu of the hidden buttons (the caller destroys it).
PlatformMenu BuildMoreMenu(LDialogToolbar* toolbar);
// Opens that menu under "More..."; the choice comes to the dialog as a
// command.
void ShowMoreMenu(LDialogToolbar* toolbar, LWindowBase* dialog);
