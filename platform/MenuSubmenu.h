// Hanging a popup menu under an existing item of a menu (SetMenuItemInfo
// with MIIM_SUBMENU): the item keeps its id and text.
#pragma once

#include <cstdint>

#include "platform/Menu.h"

// Searches the menu and its submenus for the item with the command id and
// makes submenu its popup (0 takes the popup away). The previous popup, not
// destroyed, goes to *previous when given. False when no item has the id or
// the submenu is not a menu.
bool PlatformSetMenuItemSubmenu(PlatformMenu menu, uint32_t id, PlatformMenu submenu, PlatformMenu* previous);
