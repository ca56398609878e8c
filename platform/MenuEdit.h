// Changing the items of a menu in place (ModifyMenu, InsertMenu): by
// command (found in submenus too) or with MF_BYPOSITION by position.
#pragma once

#include <cstdint>

#include "platform/Menu.h"

// The item becomes a new one of the flags' kind (MF_STRING, MF_SEPARATOR,
// MF_OWNERDRAW, with MF_GRAYED / MF_CHECKED) with the id and text; a
// submenu it held is destroyed unless MF_POPUP hands the same one back.
// False when there is no such item.
bool PlatformModifyMenu(PlatformMenu menu, uint32_t item, uint32_t flags, uint64_t idOrSubmenu,
                        const char16_t* text);
// A new item before the one named (at the end for a position one past the
// last); false when there is no such item.
bool PlatformInsertMenu(PlatformMenu menu, uint32_t item, uint32_t flags, uint64_t idOrSubmenu,
                        const char16_t* text);
// Takes the item out; a submenu it opened is not destroyed (RemoveMenu).
// False when there is no such item.
bool PlatformRemoveMenu(PlatformMenu menu, uint32_t item, uint32_t flags);
