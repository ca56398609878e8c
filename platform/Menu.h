// Menus: popup menus of string, separator and submenu items, greyed and
// checked, shown by TrackPopupMenu in windows of the class "#32768" and
// driven by the mouse or the keys (arrows, Enter, Esc, "&" letters); a
// "\t" in an item's text starts its right-aligned shortcut column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Window.h"

// 0 is "no menu".
using PlatformMenu = uint64_t;

inline constexpr const char16_t* kMenuClassName = u"#32768";

inline constexpr uint32_t MF_STRING = 0x0000;
inline constexpr uint32_t MF_BYCOMMAND = 0x0000;
inline constexpr uint32_t MF_ENABLED = 0x0000;
inline constexpr uint32_t MF_GRAYED = 0x0001;
inline constexpr uint32_t MF_DISABLED = 0x0002;
inline constexpr uint32_t MF_UNCHECKED = 0x0000;
inline constexpr uint32_t MF_CHECKED = 0x0008;
inline constexpr uint32_t MF_POPUP = 0x0010;
inline constexpr uint32_t MF_BYPOSITION = 0x0400;
inline constexpr uint32_t MF_SEPARATOR = 0x0800;

inline constexpr uint32_t TPM_LEFTBUTTON = 0x0000;
inline constexpr uint32_t TPM_RIGHTBUTTON = 0x0002;
inline constexpr uint32_t TPM_RIGHTALIGN = 0x0008;
inline constexpr uint32_t TPM_NONOTIFY = 0x0080;
inline constexpr uint32_t TPM_RETURNCMD = 0x0100;

inline constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
inline constexpr uint32_t WM_MENUSELECT = 0x011F;
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_EXITMENULOOP = 0x0212;

PlatformMenu PlatformCreatePopupMenu();
// Destroys the menu and its submenus.
bool PlatformDestroyMenu(PlatformMenu menu);
// With MF_POPUP, idOrSubmenu is a submenu the menu then owns.
bool PlatformAppendMenu(PlatformMenu menu, uint32_t flags, uint64_t idOrSubmenu, const char16_t* text);
int32_t PlatformGetMenuItemCount(PlatformMenu menu);
// The id at the position; -1 for a submenu or no item.
int32_t PlatformGetMenuItemID(PlatformMenu menu, int32_t position);
PlatformMenu PlatformGetSubMenu(PlatformMenu menu, int32_t position);
// The previous MF_GRAYED / MF_DISABLED state; -1 for no such item. item is
// an id, or a position with MF_BYPOSITION (submenus are found by id too).
int32_t PlatformEnableMenuItem(PlatformMenu menu, uint32_t item, uint32_t flags);
int32_t PlatformCheckMenuItem(PlatformMenu menu, uint32_t item, uint32_t flags);
// The item's flags; -1 for no such item.
int32_t PlatformGetMenuState(PlatformMenu menu, uint32_t item, uint32_t flags);
int32_t PlatformGetMenuString(PlatformMenu menu, uint32_t item, char16_t* buffer, int32_t size, uint32_t flags);

// Menus as tables: a row's children make it a submenu; the table of the
// program's menus compiles to the menu resource form (a header of two zero
// words, then per item its flags, its id unless it opens a submenu, its
// text; MF_END marks each level's last item).
inline constexpr uint32_t MF_END = 0x0080;
struct LMenuTableItem {
  uint32_t flags = 0;
  uint16_t id = 0;
  const char16_t* text = nullptr;
  const LMenuTableItem* children = nullptr;
  int32_t childCount = 0;
};
std::vector<uint8_t> PlatformCompileMenuTable(const LMenuTableItem* items, int32_t count);
// A popup menu from the resource form; 0 for bytes that end early or nest
// too deep.
PlatformMenu PlatformLoadMenuIndirect(const uint8_t* data, size_t size);
// From the program's RT_MENU resource of that id.
PlatformMenu PlatformLoadMenu(int32_t id);

// Shows the menu at the screen point (its right edge there with
// TPM_RIGHTALIGN) and runs until an item is chosen or the menu is
// cancelled (Esc at the top level, a click outside, EndMenu). With
// TPM_RETURNCMD the chosen id (0 when cancelled); otherwise the choice is
// posted to the owner as WM_COMMAND and the result is whether one was made.
// Greyed and disabled items cannot be chosen.
int64_t PlatformTrackPopupMenu(PlatformMenu menu, uint32_t flags, int32_t x, int32_t y, PlatformWindow owner);
// Cancels the menu being tracked on this thread.
bool PlatformEndMenu();
// The screen rectangle of the item of a menu being shown; false otherwise.
bool PlatformGetMenuItemRect(PlatformMenu menu, int32_t position, LRect* rect);
