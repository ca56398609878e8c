// Ready-made registrations that turn control notifications, scroll bars,
// power and volume broadcasts and owner drawing into a window's own
// numbered commands and answers. Each appends one node to the window's
// handler list (AddResumeCommands two) and answers false when no node
// could be made, which is reported as an allocation failure. Commands go
// to the window as WM_COMMAND with SendMessage.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LWindowBase;
class LDrawContext;

// CBN_SELCHANGE of the combo box: its text becomes the selected item's,
// then the command (lparam 0).
bool AddComboSelectCommand(LWindowBase* window, int32_t controlId, int32_t commandId);
// LVN_ITEMCHANGED of the list whose LVIS_SELECTED bit changed: the
// command with 1 (now selected) or 0 (deselected) in the high word.
bool AddListItemChangedHandler(LWindowBase* window, PlatformWindow list, int32_t controlId, int32_t commandId);
// LVN_ITEMCHANGED that changes an item's check box (its state image).
bool AddListCheckCommand(LWindowBase* window, int32_t controlId, int32_t commandId);
// NM_RCLICK of the list sends the command, except a click on its column
// header, which is left alone.
bool AddRightClickHandler(LWindowBase* window, PlatformWindow list, int32_t controlId, int32_t commandId);
// WM_HSCROLL of the "ScrollBar" control: moves its position by the code
// (lines a quarter page, pages a page, thumb to where it was dragged,
// the ends) and sends the command.
bool AddScrollBarCommand(LWindowBase* window, int32_t controlId, int32_t commandId);
// Resuming from suspend (automatic or critical) sends command 0x0A01;
// while *refuse is non-zero the power query is refused instead.
inline constexpr uint16_t kResumeCommand = 0x0A01;
bool AddResumeCommands(LWindowBase* window, const uint8_t* refuse = nullptr);
// A volume removed or arrived (network volumes never; with mediaOnly only
// media in a drive) sends the command with the drive letter in the high
// word.
bool AddVolumeRemovedCommand(LWindowBase* window, int32_t commandId, bool mediaOnly);
bool AddVolumeArrivedCommand(LWindowBase* window, int32_t commandId, bool mediaOnly);
// WM_MEASUREITEM of the control answers the height (0 or less: 16
// vertical dialog units).
bool AddItemHeightHandler(LWindowBase* window, int32_t controlId, int32_t height);
// WM_DRAWITEM of the owner-drawn button paints it flat and dark by its
// style (text alignment).
bool AddOwnerDrawHandler(LWindowBase* window, int32_t controlId);

// Draws an owner-drawn item off screen, in a drawing context over a
// bitmap as large as the item.
class LOffscreenItemPainter {
 public:
  virtual ~LOffscreenItemPainter() = default;
  virtual void Draw(LDrawContext* context, int32_t controlId) = 0;
};
// WM_DRAWITEM of the control: the painter draws into a memory bitmap with
// a 12-pixel font, which is then copied to the item. Marks the control
// (bit 2 of its user data) as drawn this way.
bool AddOwnerDrawItemHandler(LWindowBase* window, int32_t controlId, LOffscreenItemPainter* painter);
