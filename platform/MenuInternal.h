// What the menu files share: the items of a menu, the menu font and the
// menu bar's geometry and tracking. Nothing outside platform/ includes this.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Menu.h"

struct _cairo;

struct LMenuItem {
  uint32_t flags = 0;
  uint32_t id = 0;
  PlatformMenu submenu = 0;
  std::u16string text;
  uint64_t data = 0;              // owner-drawn items
  PlatformGdiObject bitmap = 0;   // owned by the menu
};

// The items of a menu, copied (the store's lock is never held while
// windows are made or messages sent).
std::vector<LMenuItem> MenuItemsOf(PlatformMenu menu);
bool MenuItemChoosable(const LMenuItem& item);
// The label and the shortcut column of an item's text.
std::u16string MenuItemLabel(const std::u16string& text);
// The font of menus, made once per thread and kept (never deleted).
PlatformGdiObject MenuFont();
int32_t MenuTextWidth(PlatformDc dc, const std::u16string& text);
// Draws the bitmap (a DIB section) centred in the box, blending its alpha.
void DrawMenuItemBitmap(_cairo* cr, PlatformGdiObject bitmap, const LRect& box);
// The size the owner asks for an owner-drawn item (WM_MEASUREITEM).
LSize MeasureOwnerDrawnItem(PlatformWindow owner, const LMenuItem& item);

// MenuBar.cpp: the bar of the window, its items' rectangles in window
// coordinates (empty without a bar) and the bar's band.
struct LMenuBarLayout {
  PlatformMenu menu = 0;
  LRect band;
  std::vector<LMenuItem> items;
  std::vector<LRect> rects;
};
LMenuBarLayout LayOutMenuBar(PlatformWindow window);
// Menu.cpp: runs the bar's loop from the item (-1 none), its popup opened
// when asked; the choice is posted to the window as WM_COMMAND.
void TrackMenuBar(PlatformWindow window, int32_t item, bool open, bool byKey);
// The bar item hot in the loop now for the window; -1 when none.
int32_t TrackedMenuBarItem(PlatformWindow window, bool* popupOpen);
