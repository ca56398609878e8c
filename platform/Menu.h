// Menus: popup menus of string, separator, submenu and owner-drawn items,
// greyed and checked, with item bitmaps, shown by TrackPopupMenu in windows
// of the class "#32768" and driven by the mouse or the keys (arrows, Enter,
// Esc, "&" letters); a "\t" in an item's text starts its right-aligned
// shortcut column. A top-level window's menu bar sits in its frame under
// the caption; Alt, F10, Alt+letter and clicks open it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Window.h"
#include "platform/gdi/Gdi.h"

// 0 is "no menu".
using PlatformMenu = uint64_t;

inline constexpr const char16_t* kMenuClassName = u"#32768";

inline constexpr uint32_t MF_STRING = 0x0000;
inline constexpr uint32_t MF_OWNERDRAW = 0x0100;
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
inline constexpr uint32_t WM_INITMENU = 0x0116;
// A typed letter no item of the open menu has: wparam the character with
// MF_POPUP in the high word, lparam the menu. The answer's high word says
// what to do with the item at its low word.
inline constexpr uint32_t WM_MENUCHAR = 0x0120;
inline constexpr int64_t MNC_IGNORE = 0;
inline constexpr int64_t MNC_CLOSE = 1;
inline constexpr int64_t MNC_EXECUTE = 2;
inline constexpr int64_t MNC_SELECT = 3;
// WM_SYSCOMMAND's menu commands: the bar by the keyboard (lparam the
// typed letter, 0 for Alt or F10) and by the mouse.
inline constexpr uint64_t SC_KEYMENU = 0xF100;
inline constexpr uint64_t SC_MOUSEMENU = 0xF090;

// Owner-drawn items: the menu's owner is asked for each item's size
// (WM_MEASUREITEM) and draws it (WM_DRAWITEM), both with wparam 0 and the
// record in lparam. The item data is the value given as the item's text.
inline constexpr uint32_t WM_DRAWITEM = 0x002B;
inline constexpr uint32_t WM_MEASUREITEM = 0x002C;
inline constexpr uint32_t ODT_MENU = 1;
inline constexpr uint32_t ODA_DRAWENTIRE = 0x1;
inline constexpr uint32_t ODS_SELECTED = 0x0001;
inline constexpr uint32_t ODS_GRAYED = 0x0002;
inline constexpr uint32_t ODS_DISABLED = 0x0004;
inline constexpr uint32_t ODS_CHECKED = 0x0008;
inline constexpr uint32_t ODS_HOTLIGHT = 0x0040;
inline constexpr uint32_t ODS_NOACCEL = 0x0100;
struct LMeasureItemStruct {
  uint32_t ctlType = ODT_MENU;
  uint32_t ctlId = 0;
  uint32_t itemId = 0;
  uint32_t itemWidth = 0;
  uint32_t itemHeight = 0;
  uint64_t itemData = 0;
};
struct LDrawItemStruct {
  uint32_t ctlType = ODT_MENU;
  uint32_t ctlId = 0;
  uint32_t itemId = 0;
  uint32_t itemAction = ODA_DRAWENTIRE;
  uint32_t itemState = 0;
  uint64_t menu = 0;  // the item's menu (a control's window for controls)
  PlatformDc dc = 0;
  LRect rcItem;
  uint64_t itemData = 0;
};

PlatformMenu PlatformCreatePopupMenu();
// A menu for a window's bar (the same kind of menu, laid out in a row).
PlatformMenu PlatformCreateMenu();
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
// The item data of an owner-drawn item; 0 for others and no such item.
uint64_t PlatformGetMenuItemData(PlatformMenu menu, uint32_t item, uint32_t flags);
// Gives the item a bitmap (a DIB section, premultiplied alpha), shown left
// of its text; the menu owns it from then on (0 takes it away).
bool PlatformSetMenuItemBitmap(PlatformMenu menu, uint32_t item, uint32_t flags, PlatformGdiObject bitmap);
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

// The menu bar of a top-level window. Setting one (0 removes it) makes the
// client area that much lower and repaints the frame; the window does not
// own the menu until then, and destroys it with itself after.
inline constexpr int32_t kMenuBarHeight = 20;
bool PlatformSetMenu(PlatformWindow window, PlatformMenu menu);
PlatformMenu PlatformGetMenu(PlatformWindow window);
// Repaints the bar after its items changed.
bool PlatformDrawMenuBar(PlatformWindow window);
// The bar (item 0) or its item (1 on) in screen coordinates; the bar's
// menu; whether the bar is being tracked and the item is its hot one.
inline constexpr int32_t OBJID_MENU = -3;
struct LMenuBarInfo {
  LRect bar;
  PlatformMenu menu = 0;
  bool barFocused = false;
  bool focused = false;
};
bool PlatformGetMenuBarInfo(PlatformWindow window, int32_t object, int32_t item, LMenuBarInfo* info);
// The window layer's defaults for the bar: whether the screen point is on
// it (WM_NCHITTEST answers HTMENU there), its painting after the frame's
// (WM_NCPAINT), and the handling of HTMENU clicks, Alt, F10, Alt+letter
// and SC_KEYMENU / SC_MOUSEMENU. True when the message was the bar's;
// *result then holds the answer.
bool PlatformMenuBarHit(PlatformWindow window, LPoint screen);
void PlatformPaintMenuBar(PlatformWindow window);
bool PlatformMenuBarDefault(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam,
                            int64_t* result);
