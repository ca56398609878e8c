// Popup menus: the menu records, the windows that show them and the loop
// that tracks the mouse and the keys while one is open.
#include "platform/Menu.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/MenuInternal.h"
#include "platform/MenuEdit.h"
#include "platform/MenuSubmenu.h"
#include "platform/Resources.h"
#include "platform/SystemMetrics.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"

namespace {

// Menus are known by number, not by address, so a stale handle is simply not found. Numbers start
// at 1 and go up, which leaves 0 free to mean no menu and keeps a destroyed menu's number from
// being handed out again. The lock guards the map and the item lists in it. It is not recursive,
// so nothing that takes it may be called while it is held.
struct LMenuStore {
  std::mutex lock;
  std::map<PlatformMenu, std::vector<LMenuItem>> menus;
  PlatformMenu next = 1;
};

LMenuStore& Store() {
  static LMenuStore store;
  return store;
}

constexpr int32_t kItemHeight = 22;
constexpr int32_t kSeparatorHeight = 9;
constexpr int32_t kPadding = 3;
// Room at the left of an item for its bitmap or check mark; the label starts after it.
constexpr int32_t kTextIndent = 28;
constexpr int32_t kColumnGap = 24;
// Kept free at the right of the text even when the item has no submenu arrow.
constexpr int32_t kArrowRoom = 20;

// The list holding the item and its index there: by position in the menu
// itself (the index may be the end, where an item is inserted), or by
// command in the menu or its submenus; popup items are found by their id
// only when asked (one that had a submenu hung under it keeps its id).
// Submenus deeper than 16 levels are not searched, so a cycle ends.
std::vector<LMenuItem>* FindSlotLocked(LMenuStore& s, PlatformMenu menu, uint32_t item, uint32_t flags,
                                       size_t* index, bool popupsById = false, int depth = 0) {
  auto found = s.menus.find(menu);
  if (found == s.menus.end() || depth > 16) return nullptr;
  std::vector<LMenuItem>& items = found->second;
  // A position counts in the menu asked for, not in its submenus. The test lets item equal the
  // count: with three items, 3 comes back as the end slot and 4 fails, so callers that need a real
  // item check the index themselves.
  if (flags & MF_BYPOSITION) {
    if (item > items.size()) return nullptr;
    *index = item;
    return &items;
  }
  const uint32_t skipped = popupsById ? MF_SEPARATOR : MF_POPUP | MF_SEPARATOR;
  for (size_t i = 0; i < items.size(); ++i) {
    if (!(items[i].flags & skipped) && items[i].id == item) {
      *index = i;
      return &items;
    }
  }
  // The menu's own items were all tried first, so a command here wins over the same id deeper
  // down. Among the submenus, the first in item order that holds the id wins.
  for (const LMenuItem& it : items) {
    if (it.flags & MF_POPUP) {
      if (auto* deeper = FindSlotLocked(s, it.submenu, item, flags, index, popupsById, depth + 1)) return deeper;
    }
  }
  return nullptr;
}

// The item for an id (searching submenus) or a position; null for none.
LMenuItem* FindItemLocked(LMenuStore& s, PlatformMenu menu, uint32_t item, uint32_t flags,
                          bool popupsById = false) {
  size_t index = 0;
  std::vector<LMenuItem>* items = FindSlotLocked(s, menu, item, flags, &index, popupsById);
  // The end slot is a place but not an item, so it becomes null here. The pointer leads into the
  // store and is good only while the lock is held.
  return items && index < items->size() ? &(*items)[index] : nullptr;
}

// Greyed and disabled items pass, so they can be highlighted; MenuItemChoosable is the stricter
// test made before acting on one.
bool Selectable(const LMenuItem& item) { return !(item.flags & MF_SEPARATOR); }

// The part after the first tab, drawn at the right edge: "Open", a tab and "Ctrl+O" give "Ctrl+O".
// A text without a tab gives an empty string.
std::u16string Column(const std::u16string& text) {
  size_t tab = text.find(u'\t');
  return tab == std::u16string::npos ? std::u16string() : text.substr(tab + 1);
}

uint32_t OwnerDrawState(const LMenuItem& item, bool hot) {
  uint32_t state = hot ? ODS_SELECTED : 0;
  if (item.flags & MF_GRAYED) state |= ODS_GRAYED;
  if (item.flags & MF_DISABLED) state |= ODS_DISABLED;
  if (item.flags & MF_CHECKED) state |= ODS_CHECKED;
  return state;
}

// One open level of the menu being tracked.
struct LMenuLevel {
  PlatformMenu menu = 0;
  PlatformWindow window = 0;
  // A copy taken when the level opened, so later edits to the menu do not shift what is shown.
  // rects has an entry for each item at the same index.
  std::vector<LMenuItem> items;
  std::vector<LRect> rects;  // client coordinates
  int32_t highlight = -1;
};

// The state of one menu loop, living on the stack of PlatformTrackPopupMenu or TrackMenuBar.
// levels runs from the first popup to the deepest open submenu. The loop turns until ended is set;
// chosen is then the command id, or 0 for a cancelled menu. For a popup menu barWindow stays 0;
// for a bar, levels is empty while no popup is open.
struct LTracking {
  std::vector<LMenuLevel> levels;
  bool ended = false;
  int64_t chosen = 0;
  uint32_t flags = 0;
  PlatformWindow owner = 0;
  // The menu bar's loop: the bar's window and layout (window coordinates)
  // and its hot item.
  PlatformWindow barWindow = 0;
  LMenuBarLayout bar;
  int32_t barHot = -1;
};
// Set while a menu loop is set up or running on this thread. Helpers such as OpenLevel and End use
// it unchecked, so they may be called only in that time.
thread_local LTracking* tracking = nullptr;

LMenuLevel* LevelOfWindow(PlatformWindow w) {
  if (!tracking) return nullptr;
  for (LMenuLevel& l : tracking->levels) {
    if (l.window == w) return &l;
  }
  return nullptr;
}

void PaintLevel(PlatformWindow w) {
  LPaintStruct ps;
  PlatformBeginPaint(w, &ps);
  LMenuLevel* level = LevelOfWindow(w);
  if (ps.cairo && level) {
    LRect client;
    PlatformGetClientRect(w, &client);
    PlatformDc dc = PlatformCreateDcOverCairo(ps.cairo);
    PlatformGdiObject face = PlatformCreateSolidBrush(0xF2F2F2);
    PlatformGdiObject line = PlatformCreateSolidBrush(0xA0A0A0);
    PlatformGdiObject hot = PlatformCreateSolidBrush(0xF7E0C0);
    PlatformFillRect(dc, client, face);
    PlatformFrameRect(dc, client, line);
    // The thread shares this font, so it is not deleted with the brushes below.
    PlatformGdiObject font = MenuFont();
    PlatformGdiObject old = PlatformSelectObject(dc, font);
    PlatformSetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < level->items.size(); ++i) {
      const LMenuItem& item = level->items[i];
      LRect r = level->rects[i];
      const bool isHot = static_cast<int32_t>(i) == level->highlight;
      if (item.flags & MF_SEPARATOR) {
        LRect bar{r.left + 4, (r.top + r.bottom) / 2, r.right - 4, (r.top + r.bottom) / 2 + 1};
        PlatformFillRect(dc, bar, line);
        continue;
      }
      // Nothing is drawn here beyond the menu's face colour: the owner gets the state and the
      // rectangle and has to show the highlight itself.
      if (item.flags & MF_OWNERDRAW) {
        LDrawItemStruct dis;
        dis.itemId = item.id;
        dis.itemState = OwnerDrawState(item, isHot);
        dis.menu = level->menu;
        dis.dc = dc;
        dis.rcItem = r;
        dis.itemData = item.data;
        if (tracking->owner) PlatformSendMessage(tracking->owner, WM_DRAWITEM, 0, reinterpret_cast<int64_t>(&dis));
        continue;
      }
      if (isHot) PlatformFillRect(dc, r, hot);
      PlatformSetTextColor(dc, MenuItemChoosable(item) ? 0x000000 : 0x909090);
      std::u16string label = MenuItemLabel(item.text), column = Column(item.text);
      LRect text{r.left + kTextIndent, r.top, r.right - kArrowRoom, r.bottom};
      PlatformDrawText(dc, label.data(), static_cast<int32_t>(label.size()), &text, DT_SINGLELINE | DT_VCENTER);
      // Drawn in the label's rectangle but right-aligned; OpenLevel made room for the widest label
      // and the widest column side by side. DT_NOPREFIX keeps a '&' here literal.
      if (!column.empty())
        PlatformDrawText(dc, column.data(), static_cast<int32_t>(column.size()), &text,
                         DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
      LRect box{r.left + 2, r.top, r.left + kTextIndent - 2, r.bottom};
      // A bitmap takes the place of the check mark, so a checked item with a bitmap shows the
      // bitmap alone.
      if (item.bitmap) {
        DrawMenuItemBitmap(ps.cairo, item.bitmap, box);
      } else if (item.flags & MF_CHECKED) {
        char16_t mark[] = u"\u2713";
        LRect markBox{r.left + 6, r.top, r.left + kTextIndent, r.bottom};
        PlatformDrawText(dc, mark, 1, &markBox, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
      if (item.flags & MF_POPUP) {
        char16_t arrow[] = u"\u25B8";
        LRect arrowBox{r.right - kArrowRoom, r.top, r.right - 6, r.bottom};
        PlatformDrawText(dc, arrow, 1, &arrowBox, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
      }
    }
    PlatformSelectObject(dc, old);
    for (PlatformGdiObject o : {face, line, hot}) PlatformDeleteObject(o);
    PlatformDeleteDc(dc);
  }
  PlatformEndPaint(w, &ps);
}

int64_t MenuWindowProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_PAINT:
      PaintLevel(w);
      return 0;
    case WM_MOUSEACTIVATE:
      return 3;  // no activation
    default:
      return PlatformDefWindowProc(w, message, wparam, lparam);
  }
}

// Registers the class on first use; call_once keeps two threads that open their first menus
// together from registering it twice.
void EnsureMenuClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    LWindowClass c;
    c.name = kMenuClassName;
    c.proc = &MenuWindowProc;
    PlatformRegisterClass(c);
  });
}

// Opens a level for the menu with its top-left (or top-right) corner at
// the screen point, kept on the screen.
void OpenLevel(PlatformMenu menu, LPoint at, bool rightAlign) {
  // Sent before the items are copied, so what the owner adds, greys or relabels in its handler is
  // what gets shown. lparam is the depth of the new level: 0 for the first, 1 for its submenu.
  if (!(tracking->flags & TPM_NONOTIFY) && tracking->owner)
    PlatformSendMessage(tracking->owner, WM_INITMENUPOPUP, menu, static_cast<int64_t>(tracking->levels.size()));
  LMenuLevel level;
  level.menu = menu;
  level.items = MenuItemsOf(menu);
  PlatformDc dc = PlatformCreateDisplayDc();
  PlatformGdiObject font = MenuFont();
  PlatformGdiObject old = PlatformSelectObject(dc, font);
  int32_t labels = 0, columns = 0, y = kPadding;
  std::vector<int32_t> heights;
  for (const LMenuItem& item : level.items) {
    int32_t h = (item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
    if (item.flags & MF_OWNERDRAW) {
      LSize asked = MeasureOwnerDrawnItem(tracking->owner, item);
      // The indent and the arrow room are taken off because the width sum below adds them to the
      // widest label again.
      labels = std::max(labels, asked.cx - kTextIndent - kArrowRoom);
      // An answer of 0 or less still gives a row one pixel high, so the item's rectangle is not
      // empty.
      h = std::max(asked.cy, 1);
    } else {
      labels = std::max(labels, MenuTextWidth(dc, MenuItemLabel(item.text)));
      columns = std::max(columns, MenuTextWidth(dc, Column(item.text)));
      if (item.bitmap) {
        LBitmapFacts facts;
        // A 24-pixel icon makes the row 28 high, which leaves two pixels clear above and below.
        if (PlatformGetBitmapFacts(item.bitmap, &facts)) h = std::max(h, facts.height + 4);
      }
    }
    heights.push_back(h);
  }
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  // Labels and columns are measured apart so that they cannot overlap between rows: a widest label
  // of 80 and a widest column of 40 give 28 + 80 + 24 + 40 + 20 + 3 = 195. The gap counts only
  // when some item has a column, and 120 is the least width.
  const int32_t width =
      std::max(120, kTextIndent + labels + (columns ? kColumnGap + columns : 0) + kArrowRoom + kPadding);
  // Stacks the rows from the top padding down. Two plain items and a separator get rows 3 to 25,
  // 25 to 47 and 47 to 56, in a window 59 high.
  for (int32_t h : heights) {
    level.rects.push_back({kPadding, y, width - kPadding, y + h});
    y += h;
  }
  const int32_t height = y + kPadding;
  int32_t x = rightAlign ? at.x - width : at.x;
  int32_t top = at.y;
  const int32_t screenW = PlatformGetSystemMetrics(SM_CXSCREEN), screenH = PlatformGetSystemMetrics(SM_CYSCREEN);
  // max comes last so that a menu larger than the screen starts at 0 and not at a negative place.
  // On a 1920-wide screen, a 200-wide menu asked for at 1800 opens at 1720.
  x = std::max(0, std::min(x, screenW - width));
  top = std::max(0, std::min(top, screenH - height));
  level.window = PlatformCreateWindow(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuClassName, u"",
                                      WS_POPUP, x, top, width, height, 0, 0, nullptr);
  // Added before the window is shown, since PaintLevel finds its items by looking the window up
  // among the levels.
  tracking->levels.push_back(level);
  PlatformShowWindow(level.window, SW_SHOWNOACTIVATE);
}

// Keeps the first depth levels and destroys the others from the deepest up; 0 closes them all.
// References to a closed level are dead afterwards.
void CloseLevelsFrom(size_t depth) {
  while (tracking->levels.size() > depth) {
    PlatformDestroyWindow(tracking->levels.back().window);
    tracking->levels.pop_back();
  }
}

// Redraws on a real change only, so mouse moves within one item do not repaint the level.
void SetHighlight(LMenuLevel& level, int32_t index) {
  if (level.highlight == index) return;
  level.highlight = index;
  PlatformInvalidateRect(level.window, nullptr, false);
}

// Just marks the end. RunTracking sees the mark after the current message and closes the windows
// then, so callers may go on using the levels. A chosen value of 0 means that nothing was picked.
void End(int64_t chosen) {
  tracking->chosen = chosen;
  tracking->ended = true;
}

// Used for menus opened by key, so that Return has an item to act on at once. A level holding
// nothing but separators gets no highlight.
void HighlightFirst(LMenuLevel& level) {
  for (size_t i = 0; i < level.items.size(); ++i) {
    if (Selectable(level.items[i])) {
      SetHighlight(level, static_cast<int32_t>(i));
      return;
    }
  }
}

// Opens the submenu of the level's item beside it.
void OpenSubmenu(size_t depth, int32_t index, bool highlightFirst) {
  // Deeper levels belong to an item opened earlier; they go first so that the new one lands at
  // depth + 1.
  CloseLevelsFrom(depth + 1);
  LMenuLevel& level = tracking->levels[depth];
  // Item and rectangle are copied because OpenLevel adds to the levels vector, which can move its
  // elements and leave references into them dangling.
  const LMenuItem item = level.items[static_cast<size_t>(index)];
  LRect r = level.rects[static_cast<size_t>(index)];
  // Raised by the padding so that the submenu's first row lines up with its parent item: an item
  // at 47 puts the window at 44, and the first row, 3 further down, at 47 again.
  LPoint corner{r.right, r.top - kPadding};
  PlatformClientToScreen(level.window, &corner);
  OpenLevel(item.submenu, corner, false);
  if (highlightFirst) HighlightFirst(tracking->levels.back());
}

bool InBar() { return tracking->barWindow != 0; }

// An index of -1 leaves no item hot. The value is stored before the redraw because
// TrackedMenuBarItem reports it to whoever asks during that call.
void SetBarHot(int32_t index) {
  if (tracking->barHot == index) return;
  tracking->barHot = index;
  PlatformDrawMenuBar(tracking->barWindow);
}

// Makes the bar item hot and, for a submenu, opens it under the item.
void OpenBarItem(int32_t index, bool highlightFirst) {
  // Popups are closed even when the new item has none, so moving on to a command or a greyed title
  // leaves just that title hot.
  CloseLevelsFrom(0);
  SetBarHot(index);
  if (index < 0) return;
  const LMenuItem& item = tracking->bar.items[static_cast<size_t>(index)];
  if (!(item.flags & MF_POPUP) || !MenuItemChoosable(item)) return;
  LRect r = tracking->bar.rects[static_cast<size_t>(index)];
  LRect w;
  PlatformGetWindowRect(tracking->barWindow, &w);
  // The bar's rectangles are relative to the window's outer corner, so adding the window's origin
  // gives screen points without a client conversion.
  OpenLevel(item.submenu, {w.left + r.left, w.top + r.bottom}, false);
  if (highlightFirst) HighlightFirst(tracking->levels.back());
}

void StepBar(int32_t direction, bool open) {
  const int32_t n = static_cast<int32_t>(tracking->bar.items.size());
  if (n == 0) return;
  int32_t i = tracking->barHot;
  for (int32_t k = 0; k < n; ++k) {
    // Adding n keeps the sum from going negative: with 4 items, left from 0 is (0 - 1 + 4) % 4 =
    // 3. With nothing hot, right begins at 0 and left at the last item. At most n places are
    // tried, so a bar of separators cannot loop for ever.
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (Selectable(tracking->bar.items[static_cast<size_t>(i)])) break;
  }
  if (open) {
    OpenBarItem(i, true);
  } else {
    SetBarHot(i);
  }
}

// Acts on the bar item: a submenu opens, a command item ends the loop.
void ActivateBarItem(int32_t index, bool byKey) {
  const LMenuItem& item = tracking->bar.items[static_cast<size_t>(index)];
  if (!MenuItemChoosable(item)) return;
  if (item.flags & MF_POPUP) {
    OpenBarItem(index, byKey);
  } else {
    End(item.id);
  }
}

// Acts on the item: a submenu opens, a choosable item ends the menu, a
// greyed one does nothing.
void Activate(size_t depth, int32_t index, bool byKey) {
  // The reference is good only up to the calls below: OpenSubmenu can move the levels.
  const LMenuItem& item = tracking->levels[depth].items[static_cast<size_t>(index)];
  if (!MenuItemChoosable(item)) return;
  if (item.flags & MF_POPUP) {
    OpenSubmenu(depth, index, byKey);
  } else {
    End(item.id);
  }
}

// Wraps around as StepBar does and stops at greyed items too. When nothing can be selected, the
// highlight stays as it was.
void Step(LMenuLevel& level, int32_t direction) {
  const int32_t n = static_cast<int32_t>(level.items.size());
  if (n == 0) return;
  int32_t i = level.highlight;
  for (int32_t k = 0; k < n; ++k) {
    i = i < 0 ? (direction > 0 ? 0 : n - 1) : (i + direction + n) % n;
    if (Selectable(level.items[static_cast<size_t>(i)])) {
      SetHighlight(level, i);
      return;
    }
  }
}

// The keys on the bar while no popup is open.
void BarKey(uint32_t vk) {
  switch (vk) {
    case VK_LEFT:
      StepBar(-1, false);
      break;
    case VK_RIGHT:
      StepBar(1, false);
      break;
    case VK_DOWN:
    case VK_UP:
    case VK_RETURN:
      // Up and Down open the hot title's popup with its first item highlighted, just as Return
      // does. When the title is a command, all three run it.
      if (tracking->barHot >= 0) ActivateBarItem(tracking->barHot, true);
      break;
    case VK_ESCAPE:
    case VK_MENU:
    case VK_F10:
      End(0);
      break;
    default:
      break;
  }
}

void Key(uint32_t vk) {
  // Keys go to the deepest open level. Only a bar's loop gets here with no level open, as a popup
  // menu keeps its first level until the loop ends.
  if (tracking->levels.empty()) {
    BarKey(vk);
    return;
  }
  const size_t depth = tracking->levels.size() - 1;
  LMenuLevel& level = tracking->levels[depth];
  const bool onSubmenu =
      level.highlight >= 0 && (level.items[static_cast<size_t>(level.highlight)].flags & MF_POPUP) != 0;
  switch (vk) {
    case VK_DOWN:
      Step(level, 1);
      break;
    case VK_UP:
      Step(level, -1);
      break;
    case VK_RIGHT:
      // On a submenu item the key stays with that item, even a greyed one that will not open; from
      // other items it moves along the bar.
      if (onSubmenu) {
        Activate(depth, level.highlight, true);
      } else if (InBar()) {
        StepBar(1, true);  // on to the next menu of the bar
      }
      break;
    case VK_LEFT:
      if (depth > 0) {
        CloseLevelsFrom(depth);
      } else if (InBar()) {
        StepBar(-1, true);
      }
      break;
    case VK_ESCAPE:
      // Escape goes back one level at a time; it ends the loop only at the first level of a popup
      // menu.
      if (depth > 0 || InBar()) {
        CloseLevelsFrom(depth);  // back to the bar with its item still hot
      } else {
        End(0);
      }
      break;
    case VK_RETURN:
      if (level.highlight >= 0) Activate(depth, level.highlight, true);
      break;
    case VK_MENU:
    case VK_F10:
      End(0);
      break;
    default:
      break;
  }
}

// A letter no item has goes to the owner as WM_MENUCHAR; its answer may
// choose or select an item of the menu.
void AskOwnerForLetter(char16_t c, PlatformMenu menu, bool isBar) {
  PlatformWindow owner = isBar ? tracking->barWindow : tracking->owner;
  if (!owner) return;
  // The low word is the letter. The high word is MF_POPUP for a popup and 0 for the bar, which
  // tells the owner what kind of menu is asking.
  const uint64_t wparam = c | (isBar ? 0 : (static_cast<uint64_t>(MF_POPUP) << 16));
  const int64_t answer = PlatformSendMessage(owner, WM_MENUCHAR, wparam, static_cast<int64_t>(menu));
  // The action is in the high word and a position in the low one, so MNC_EXECUTE with 3 acts on
  // the fourth item. A position taken from 16 bits cannot be negative, so its upper end is all
  // that needs checking.
  const int64_t what = (answer >> 16) & 0xFFFF;
  const auto index = static_cast<int32_t>(answer & 0xFFFF);
  if (what == MNC_CLOSE) {
    End(0);
    return;
  }
  if (what != MNC_EXECUTE && what != MNC_SELECT) return;
  if (isBar) {
    if (index >= static_cast<int32_t>(tracking->bar.items.size())) return;
    if (what == MNC_EXECUTE) {
      ActivateBarItem(index, true);
    } else {
      SetBarHot(index);
    }
    return;
  }
  const size_t depth = tracking->levels.size() - 1;
  LMenuLevel& level = tracking->levels[depth];
  // A separator cannot take the highlight, so an answer that names one is dropped.
  if (index >= static_cast<int32_t>(level.items.size()) || !Selectable(level.items[static_cast<size_t>(index)])) return;
  SetHighlight(level, index);
  if (what == MNC_EXECUTE) Activate(depth, index, true);
}

// The item of the items whose "&" letter is the character; -1 for none.
int32_t ItemOfLetter(const std::vector<LMenuItem>& items, char16_t c) {
  // ASCII letters are compared in upper case, 'a' (97) as 'A' (65); other characters are compared
  // as they came.
  const char16_t wanted = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  for (size_t i = 0; i < items.size(); ++i) {
    // Owner-drawn items are passed over because they have no label: what came as their text was
    // stored as data. When two items share a letter, the first one wins.
    if (Selectable(items[i]) && !(items[i].flags & MF_OWNERDRAW) &&
        PlatformMnemonicOf(MenuItemLabel(items[i].text)) == wanted)
      return static_cast<int32_t>(i);
  }
  return -1;
}

void Character(char16_t c) {
  if (tracking->levels.empty()) {
    if (!InBar()) return;
    const int32_t i = ItemOfLetter(tracking->bar.items, c);
    if (i >= 0) {
      ActivateBarItem(i, true);
    } else {
      AskOwnerForLetter(c, tracking->bar.menu, true);
    }
    return;
  }
  const size_t depth = tracking->levels.size() - 1;
  LMenuLevel& level = tracking->levels[depth];
  const int32_t i = ItemOfLetter(level.items, c);
  if (i < 0) {
    AskOwnerForLetter(c, level.menu, false);
    return;
  }
  // Highlighted before acting, so an opening submenu shows which item it belongs to. A greyed item
  // is marked as well, though Activate then does nothing.
  SetHighlight(level, i);
  Activate(depth, i, true);
}

// The level and item under the screen point (deepest level first); false
// when the point is outside every menu window.
bool ItemAt(LPoint screen, size_t* depth, int32_t* index) {
  // A submenu may overlap the level it came from and lies on top of it, so the deepest is asked
  // first.
  for (size_t d = tracking->levels.size(); d-- > 0;) {
    LMenuLevel& level = tracking->levels[d];
    LRect w;
    PlatformGetWindowRect(level.window, &w);
    if (screen.x < w.left || screen.x >= w.right || screen.y < w.top || screen.y >= w.bottom) continue;
    *depth = d;
    *index = -1;
    LPoint p = screen;
    PlatformScreenToClient(level.window, &p);
    // The index stays -1 on the padding around the rows. A separator has a row of its own and is
    // returned like an item, so callers must test for it.
    for (size_t i = 0; i < level.rects.size(); ++i) {
      const LRect& r = level.rects[i];
      if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) *index = static_cast<int32_t>(i);
    }
    return true;
  }
  return false;
}

// The bar item under the screen point: -1 on the bar between items, -2
// off the bar.
int32_t BarItemAt(LPoint screen) {
  if (!InBar()) return -2;
  LRect w;
  PlatformGetWindowRect(tracking->barWindow, &w);
  // The band and the item rectangles of the bar are in window coordinates, so the point is brought
  // there too.
  const LPoint p{screen.x - w.left, screen.y - w.top};
  const LRect& band = tracking->bar.band;
  if (p.x < band.left || p.x >= band.right || p.y < band.top || p.y >= band.bottom) return -2;
  // Comparing x alone is enough: the band test above has settled the height, and an item counts
  // over the whole of it.
  for (size_t i = 0; i < tracking->bar.rects.size(); ++i) {
    const LRect& r = tracking->bar.rects[i];
    if (p.x >= r.left && p.x < r.right) return static_cast<int32_t>(i);
  }
  return -1;
}

void BarMouse(uint32_t message, int32_t index) {
  if (index < 0) return;
  switch (message) {
    case WM_MOUSEMOVE:
      // Moving along the bar with a menu open opens the one under the mouse.
      if (index != tracking->barHot && !tracking->levels.empty()) OpenBarItem(index, false);
      return;
    case WM_LBUTTONDOWN:
      // This needs an open popup: a title that is merely hot is opened by the click.
      if (index == tracking->barHot && !tracking->levels.empty()) {
        End(0);  // a second click on the open menu's title closes it
      } else {
        OpenBarItem(index, false);
      }
      return;
    case WM_LBUTTONUP: {
      // A command on the bar runs when the button is released, and only over the item that is hot,
      // so sliding to another title before letting go does not run it.
      const LMenuItem& item = tracking->bar.items[static_cast<size_t>(index)];
      if (!(item.flags & MF_POPUP) && index == tracking->barHot && MenuItemChoosable(item)) End(item.id);
      return;
    }
    default:
      return;
  }
}

void Mouse(const LWindowMessage& m) {
  // Both halves are sign-extended, since a point left of or above the window is negative: 0xFFFF
  // is -1, not 65535. The position is relative to the window that got the message, hence the
  // conversion before the levels are searched.
  LPoint at{static_cast<int16_t>(m.lparam & 0xFFFF), static_cast<int16_t>((m.lparam >> 16) & 0xFFFF)};
  PlatformClientToScreen(m.window, &at);
  size_t depth = 0;
  int32_t index = -1;
  const bool inside = ItemAt(at, &depth, &index);
  // The popups are asked before the bar, so one that covers part of the bar gets the mouse there.
  if (!inside) {
    const int32_t barItem = BarItemAt(at);
    if (barItem != -2) {
      BarMouse(m.message, barItem);
      return;
    }
  }
  const bool rightToo = (tracking->flags & TPM_RIGHTBUTTON) != 0;
  switch (m.message) {
    case WM_MOUSEMOVE:
      if (!inside || index < 0) return;
      // Only the level under the mouse changes, so the levels above go on marking the items whose
      // submenus are open. A separator clears the highlight.
      SetHighlight(tracking->levels[depth], Selectable(tracking->levels[depth].items[static_cast<size_t>(index)]) ? index : -1);
      {
        const LMenuItem& item = tracking->levels[depth].items[static_cast<size_t>(index)];
        if ((item.flags & MF_POPUP) && MenuItemChoosable(item)) {
          OpenSubmenu(depth, index, false);
        } else {
          // Moving on to an item that cannot open closes the submenu a neighbour had open.
          CloseLevelsFrom(depth + 1);
        }
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
      // A press outside the menu windows and off the bar cancels. A release there does nothing, so
      // letting go of the button that brought the menu up does not close it.
      if (!inside) End(0);
      return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      // Without TPM_RIGHTBUTTON the right button can still cancel by a press outside, but it
      // cannot choose.
      if (m.message == WM_RBUTTONUP && !rightToo) return;
      if (inside && index >= 0) {
        const LMenuItem& item = tracking->levels[depth].items[static_cast<size_t>(index)];
        if (item.flags & MF_POPUP) {
          if (MenuItemChoosable(item)) OpenSubmenu(depth, index, false);
        } else {
          Activate(depth, index, false);
        }
      }
      return;
    default:
      return;
  }
}

// Runs the loop of the menu being tracked until it ends; the window with
// the capture is the one whose loss of it cancels the menu.
void RunTracking(LTracking& state, PlatformWindow captured) {
  // With the capture this window also gets mouse messages from outside the menu, which is how a
  // press elsewhere is noticed.
  PlatformSetCapture(captured);
  while (!state.ended) {
    LWindowMessage m;
    if (!PlatformGetWindowMessage(&m)) {
      // The quit message was taken by this loop, so it is posted again for the loop that called
      // us. Nothing has been chosen at this point, so the menu counts as cancelled.
      PlatformPostQuitMessage(static_cast<int32_t>(m.wparam));
      break;
    }
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // The key is acted on here and not dispatched, so the window with the focus does not react
        // to it. Translating it makes letters come back as WM_CHAR, which Character handles.
        Key(static_cast<uint32_t>(m.wparam));
        PlatformTranslateMessage(m);
        break;
      case WM_CHAR:
      case WM_SYSCHAR:
        Character(static_cast<char16_t>(m.wparam));
        break;
      case WM_KEYUP:
      case WM_SYSKEYUP:
        // Dropped, as the matching presses were not passed on either.
        break;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
        Mouse(m);
        break;
      case WM_CAPTURECHANGED:
        // Another window taking the capture cancels the menu; lparam names the new holder, and a
        // change to the same window is ignored.
        if (m.window == captured && static_cast<PlatformWindow>(m.lparam) != captured) End(0);
        PlatformDispatchWindowMessage(m);
        break;
      default:
        PlatformDispatchWindowMessage(m);
        break;
    }
  }
  // Some other window may hold the capture by now, and it must keep it.
  if (PlatformGetCapture() == captured) PlatformReleaseCapture();
  // Closing needs tracking to be set still, so callers clear it only after this function returns.
  CloseLevelsFrom(0);
}

}  // namespace

// Returns a copy, so callers can measure, draw and send messages to the owner without holding the
// lock. An unknown menu gives an empty list, just as a menu without items does.
std::vector<LMenuItem> MenuItemsOf(PlatformMenu menu) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  auto found = s.menus.find(menu);
  return found == s.menus.end() ? std::vector<LMenuItem>() : found->second;
}

bool MenuItemChoosable(const LMenuItem& item) {
  return Selectable(item) && !(item.flags & (MF_GRAYED | MF_DISABLED));
}

std::u16string MenuItemLabel(const std::u16string& text) { return text.substr(0, text.find(u'\t')); }

// Made once per thread and shared by its users, so callers must not delete it.
PlatformGdiObject MenuFont() {
  // Every paint and layout of a menu wants it; making it costs a face
  // lookup.
  static thread_local PlatformGdiObject font = [] {
    LLogFont lf;
    lf.height = -12;
    std::u16string face = kDialogFace;
    face.copy(lf.faceName, face.size());
    return PlatformCreateFontIndirect(lf);
  }();
  return font;
}

int32_t MenuTextWidth(PlatformDc dc, const std::u16string& text) {
  std::u16string shown = PlatformShownText(text);
  LSize size{};
  PlatformGetTextExtentPoint(dc, shown.c_str(), static_cast<int32_t>(shown.size()), &size);
  return size.cx;
}

void DrawMenuItemBitmap(cairo_t* cr, PlatformGdiObject bitmap, const LRect& box) {
  LBitmapFacts facts;
  if (!PlatformGetBitmapFacts(bitmap, &facts) || !facts.bits || facts.width <= 0 || facts.height <= 0) return;
  // The surface borrows the bitmap's own pixels and does not copy them, so it must not outlive the
  // bitmap; it is released before returning.
  cairo_surface_t* image = cairo_image_surface_create_for_data(facts.bits, CAIRO_FORMAT_ARGB32, facts.width,
                                                               facts.height, static_cast<int32_t>(facts.stride));
  // Centres the bitmap: a 16-pixel icon in PaintLevel's 24-pixel box starts 4 pixels in. A bitmap
  // larger than the box gets a negative offset and sticks out on both sides.
  const int32_t x = box.left + (box.Width() - facts.width) / 2, y = box.top + (box.Height() - facts.height) / 2;
  cairo_save(cr);
  cairo_set_source_surface(cr, image, x, y);
  cairo_rectangle(cr, x, y, facts.width, facts.height);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

LSize MeasureOwnerDrawnItem(PlatformWindow owner, const LMenuItem& item) {
  LMeasureItemStruct mis;
  mis.itemId = item.id;
  mis.itemData = item.data;
  // The owner answers by writing into the struct during the call. With no owner, the struct's
  // initial size is what comes back.
  if (owner) PlatformSendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<int64_t>(&mis));
  return {static_cast<int32_t>(mis.itemWidth), static_cast<int32_t>(mis.itemHeight)};
}

// Bars and popups share one kind of record; the way a menu is used decides which it is.
PlatformMenu PlatformCreateMenu() { return PlatformCreatePopupMenu(); }

PlatformMenu PlatformCreatePopupMenu() {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  PlatformMenu menu = s.next++;
  // Indexing the map adds an empty item list, and that entry is what makes the number a known
  // menu.
  s.menus[menu];
  return menu;
}

// Destroys the submenus and the item bitmaps as well, so a submenu's handle is dead once its
// parent is gone. A menu leaves the store before its submenus are visited; one that is met a
// second time is no longer found, so shared or circular submenus end the recursion.
bool PlatformDestroyMenu(PlatformMenu menu) {
  std::vector<LMenuItem> items;
  {
    LMenuStore& s = Store();
    std::lock_guard<std::mutex> hold(s.lock);
    auto found = s.menus.find(menu);
    if (found == s.menus.end()) return false;
    items = std::move(found->second);
    s.menus.erase(found);
  }
  // Done outside the lock, because the recursive call takes it again and would block on itself.
  for (const LMenuItem& item : items) {
    if (item.flags & MF_POPUP) PlatformDestroyMenu(item.submenu);
    if (item.bitmap) PlatformDeleteObject(item.bitmap);
  }
  return true;
}

bool PlatformAppendMenu(PlatformMenu menu, uint32_t flags, uint64_t idOrSubmenu, const char16_t* text) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  auto found = s.menus.find(menu);
  if (found == s.menus.end()) return false;
  // The submenu must exist and may not be the menu itself. Attaching hands it over: destroying the
  // parent now destroys it too.
  if ((flags & MF_POPUP) && (idOrSubmenu == menu || !s.menus.count(idOrSubmenu))) return false;
  LMenuItem item;
  item.flags = flags;
  if (flags & MF_POPUP) {
    item.submenu = idOrSubmenu;
  } else {
    item.id = static_cast<uint32_t>(idOrSubmenu);
  }
  if (flags & MF_OWNERDRAW) {
    item.data = reinterpret_cast<uint64_t>(text);  // the owner's, never read here
  } else if (text && !(flags & MF_SEPARATOR)) {
    item.text = text;
  }
  found->second.push_back(std::move(item));
  return true;
}

int32_t PlatformGetMenuItemCount(PlatformMenu menu) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  auto found = s.menus.find(menu);
  return found == s.menus.end() ? -1 : static_cast<int32_t>(found->second.size());
}

int32_t PlatformGetMenuItemID(PlatformMenu menu, int32_t position) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  LMenuItem* item = position < 0 ? nullptr : FindItemLocked(s, menu, static_cast<uint32_t>(position), MF_BYPOSITION);
  // -1 stands for a popup as well as for a position with no item.
  return !item || (item->flags & MF_POPUP) ? -1 : static_cast<int32_t>(item->id);
}

PlatformMenu PlatformGetSubMenu(PlatformMenu menu, int32_t position) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  LMenuItem* item = position < 0 ? nullptr : FindItemLocked(s, menu, static_cast<uint32_t>(position), MF_BYPOSITION);
  return item && (item->flags & MF_POPUP) ? item->submenu : 0;
}

int32_t PlatformEnableMenuItem(PlatformMenu menu, uint32_t item, uint32_t flags) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  LMenuItem* it = FindItemLocked(s, menu, item, flags);
  if (!it) return -1;
  int32_t was = static_cast<int32_t>(it->flags & (MF_GRAYED | MF_DISABLED));
  // Both bits are replaced together, so flags with neither of them enable the item. The old pair
  // is returned: 0 means it was enabled, while -1 means there is no such item.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return was;
}

int32_t PlatformCheckMenuItem(PlatformMenu menu, uint32_t item, uint32_t flags) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  LMenuItem* it = FindItemLocked(s, menu, item, flags);
  if (!it) return -1;
  int32_t was = static_cast<int32_t>(it->flags & MF_CHECKED);
  it->flags = (it->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return was;
}

int32_t PlatformGetMenuState(PlatformMenu menu, uint32_t item, uint32_t flags) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  LMenuItem* it = FindItemLocked(s, menu, item, flags);
  return it ? static_cast<int32_t>(it->flags) : -1;
}

int32_t PlatformGetMenuString(PlatformMenu menu, uint32_t item, char16_t* buffer, int32_t size, uint32_t flags) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  LMenuItem* it = FindItemLocked(s, menu, item, flags);
  if (!it) return 0;
  // Without a buffer the full length is returned, not counting the terminator, so a caller can
  // size one.
  if (!buffer || size <= 0) return static_cast<int32_t>(it->text.size());
  // One place is kept for the terminator: "Open" into a buffer of 3 gives "Op" and returns 2.
  size_t n = std::min<size_t>(it->text.size(), static_cast<size_t>(size - 1));
  it->text.copy(buffer, n);
  buffer[n] = 0;
  return static_cast<int32_t>(n);
}

uint64_t PlatformGetMenuItemData(PlatformMenu menu, uint32_t item, uint32_t flags) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  LMenuItem* it = FindItemLocked(s, menu, item, flags);
  return it ? it->data : 0;
}

bool PlatformSetMenuItemBitmap(PlatformMenu menu, uint32_t item, uint32_t flags, PlatformGdiObject bitmap) {
  LBitmapFacts facts;
  // A bitmap must have readable bits, or DrawMenuItemBitmap could not show it. A refused one stays
  // the caller's; an accepted one belongs to the item and is deleted with it. Passing 0 takes the
  // bitmap off.
  if (bitmap && (!PlatformGetBitmapFacts(bitmap, &facts) || !facts.bits)) return false;
  PlatformGdiObject was = 0;
  {
    LMenuStore& s = Store();
    std::lock_guard<std::mutex> hold(s.lock);
    LMenuItem* it = FindItemLocked(s, menu, item, flags);
    if (!it) return false;
    was = it->bitmap;
    it->bitmap = bitmap;
  }
  // Setting the bitmap the item already has must not delete it.
  if (was && was != bitmap) PlatformDeleteObject(was);
  return true;
}

int64_t PlatformTrackPopupMenu(PlatformMenu menu, uint32_t flags, int32_t x, int32_t y, PlatformWindow owner) {
  // A thread runs one menu at a time: a call made while its loop is open returns 0 at once, and so
  // does an unknown menu.
  if (tracking || PlatformGetMenuItemCount(menu) < 0) return 0;
  EnsureMenuClass();
  LTracking state;
  state.flags = flags;
  state.owner = owner;
  tracking = &state;
  const bool notify = !(flags & TPM_NONOTIFY) && owner;
  if (notify) PlatformSendMessage(owner, WM_ENTERMENULOOP, 1, 0);
  OpenLevel(menu, {x, y}, (flags & TPM_RIGHTALIGN) != 0);
  RunTracking(state, state.levels.front().window);
  // Cleared before the messages that follow, so a handler of theirs can open another menu.
  tracking = nullptr;
  if (notify) PlatformSendMessage(owner, WM_EXITMENULOOP, 1, 0);
  // With TPM_RETURNCMD the id is the result and no command is sent. Otherwise the command is
  // posted, to be handled after this call, and the result says only whether something was chosen.
  if (flags & TPM_RETURNCMD) return state.chosen;
  if (state.chosen && owner) PlatformPostWindowMessage(owner, WM_COMMAND, static_cast<uint64_t>(state.chosen), 0);
  return state.chosen != 0;
}

void TrackMenuBar(PlatformWindow window, int32_t item, bool open, bool byKey) {
  if (tracking) return;
  LTracking state;
  state.bar = LayOutMenuBar(window);
  if (state.bar.items.empty()) return;
  EnsureMenuClass();
  state.owner = state.barWindow = window;
  tracking = &state;
  PlatformSendMessage(window, WM_ENTERMENULOOP, 0, 0);
  PlatformSendMessage(window, WM_INITMENU, state.bar.menu, 0);
  // An index outside the bar, such as -1, starts on the first selectable title with nothing open.
  if (item < 0 || item >= static_cast<int32_t>(state.bar.items.size())) {
    item = -1;
    StepBar(1, false);
  } else if (open) {
    ActivateBarItem(item, byKey);
  } else {
    SetBarHot(item);
  }
  // Acting on a command item has ended the menu already, and then there is no loop to run.
  if (!state.ended) RunTracking(state, window);
  tracking = nullptr;
  // Redrawn after tracking is cleared, so TrackedMenuBarItem answers -1 by then and no title
  // counts as hot.
  PlatformDrawMenuBar(window);
  PlatformSendMessage(window, WM_EXITMENULOOP, 0, 0);
  if (state.chosen) PlatformPostWindowMessage(window, WM_COMMAND, static_cast<uint64_t>(state.chosen), 0);
}

int32_t TrackedMenuBarItem(PlatformWindow window, bool* popupOpen) {
  if (popupOpen) *popupOpen = false;
  // -1 covers another window and a thread with no menu loop, as well as a bar with nothing hot.
  if (!tracking || tracking->barWindow != window) return -1;
  if (popupOpen) *popupOpen = !tracking->levels.empty();
  return tracking->barHot;
}

bool PlatformEndMenu() {
  // tracking is per thread, so a menu open on another thread is not seen and cannot be ended from
  // here.
  if (!tracking) return false;
  End(0);
  // Wakes the loop when it waits.
  PlatformWindow any = tracking->levels.empty() ? tracking->barWindow : tracking->levels.front().window;
  if (any) PlatformPostWindowMessage(any, WM_NULL, 0, 0);
  return true;
}

bool PlatformGetMenuItemRect(PlatformMenu menu, int32_t position, LRect* rect) {
  // Only a menu open as a popup on this thread has rectangles to give; the titles of a bar are not
  // searched. The result is in screen coordinates.
  if (!tracking || !rect) return false;
  for (const LMenuLevel& level : tracking->levels) {
    if (level.menu != menu || position < 0 || static_cast<size_t>(position) >= level.rects.size()) continue;
    LRect r = level.rects[static_cast<size_t>(position)];
    LPoint corner{r.left, r.top};
    PlatformClientToScreen(level.window, &corner);
    *rect = {corner.x, corner.y, corner.x + r.Width(), corner.y + r.Height()};
    return true;
  }
  return false;
}

namespace {

// Writes an item as 16-bit words, low byte first: flags, the id unless it is a popup, the text and
// a zero. A popup's children follow it directly. A last item with id 100 and text "Hi" gives
// MF_END, 100, 'H', 'i', 0, which is ten bytes.
void CompileLevel(const LMenuTableItem* items, int32_t count, std::vector<uint8_t>* out) {
  auto word = [out](uint16_t v) {
    out->push_back(static_cast<uint8_t>(v & 0xFF));
    out->push_back(static_cast<uint8_t>(v >> 8));
  };
  for (int32_t i = 0; i < count; ++i) {
    const LMenuTableItem& item = items[i];
    const bool popup = item.childCount > 0;
    // MF_POPUP and MF_END come from the shape of the table and not from the item's own flags,
    // because LoadLevel finds children and the end of a level by them alone.
    uint16_t flags = static_cast<uint16_t>((item.flags & ~(MF_POPUP | MF_END)) | (popup ? MF_POPUP : 0) |
                                           (i + 1 == count ? MF_END : 0));
    word(flags);
    if (!popup) word(item.id);
    for (const char16_t* t = item.text; t && *t; ++t) word(*t);
    word(0);
    if (popup) CompileLevel(item.children, item.childCount, out);
  }
}

// Reads one level into the menu; false when the bytes end first.
bool LoadLevel(const uint8_t* data, size_t size, size_t* at, PlatformMenu menu, int depth) {
  // Bounds the recursion, which the data would otherwise control. The top level is 0, so 16 levels
  // of submenus can lie below it.
  if (depth > 16) return false;
  auto word = [&](uint16_t* v) {
    // The offset does not pass size, so the subtraction cannot wrap. It is shared with the nested
    // calls, which go on where the parent stopped and leave it after their last item.
    if (size - *at < 2) return false;
    *v = static_cast<uint16_t>(data[*at] | (data[*at + 1] << 8));
    *at += 2;
    return true;
  };
  for (;;) {
    uint16_t flags = 0, id = 0;
    if (!word(&flags)) return false;
    if (!(flags & MF_POPUP) && !word(&id)) return false;
    std::u16string text;
    for (uint16_t c = 1;;) {
      if (!word(&c)) return false;
      if (c == 0) break;
      text.push_back(c);
    }
    // These two bits describe the layout of the data; MF_POPUP is added again below once the
    // submenu has loaded.
    const uint32_t itemFlags = flags & ~(MF_END | MF_POPUP);
    if (flags & MF_POPUP) {
      PlatformMenu sub = PlatformCreatePopupMenu();
      if (!LoadLevel(data, size, at, sub, depth + 1)) {
        // The half-read submenu is not attached to anything yet, so it has to be destroyed here.
        // The caller does the same with its own menu.
        PlatformDestroyMenu(sub);
        return false;
      }
      PlatformAppendMenu(menu, itemFlags | MF_POPUP, sub, text.c_str());
    } else if ((flags & MF_SEPARATOR) || (id == 0 && text.empty())) {
      // An item with neither id nor text becomes a separator even when the flag is missing.
      PlatformAppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      PlatformAppendMenu(menu, itemFlags, id, text.c_str());
    }
    // The mark sits on the last item of the level, so it is tested after that item and its
    // children have been added.
    if (flags & MF_END) return true;
  }
}

}  // namespace

std::vector<uint8_t> PlatformCompileMenuTable(const LMenuTableItem* items, int32_t count) {
  // The header PlatformLoadMenuIndirect expects: two zero words, the second saying that no further
  // header bytes follow.
  std::vector<uint8_t> out = {0, 0, 0, 0};
  CompileLevel(items, count, &out);
  return out;
}

PlatformMenu PlatformLoadMenuIndirect(const uint8_t* data, size_t size) {
  if (!data || size < 4) return 0;
  // The second word counts extra header bytes: 0 puts the first item at offset 4, and 6 would put
  // it at 10.
  const size_t header = 4 + static_cast<size_t>(data[2] | (data[3] << 8));
  if (header > size) return 0;
  size_t at = header;
  PlatformMenu menu = PlatformCreatePopupMenu();
  // A header with nothing after it is an empty menu and not an error; compiling a table of no
  // items gives exactly that.
  if (size == header) return menu;
  if (!LoadLevel(data, size, &at, menu, 0)) {
    PlatformDestroyMenu(menu);
    return 0;
  }
  return menu;
}

PlatformMenu PlatformLoadMenu(int32_t id) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!PlatformFindResource(RT_MENU, id, &data, &size)) return 0;
  return PlatformLoadMenuIndirect(data, size);
}

namespace {

LMenuItem MakeItem(uint32_t flags, uint64_t idOrSubmenu, const char16_t* text) {
  LMenuItem made;
  // MF_BYPOSITION tells how the call names its item and is no state of the item itself, so it is
  // not stored.
  made.flags = flags & ~MF_BYPOSITION;
  if (flags & MF_POPUP) {
    made.submenu = idOrSubmenu;
  } else {
    made.id = static_cast<uint32_t>(idOrSubmenu);
  }
  if (flags & MF_OWNERDRAW) {
    made.data = reinterpret_cast<uint64_t>(text);
  } else if (text && !(flags & MF_SEPARATOR)) {
    made.text = text;
  }
  return made;
}

}  // namespace

bool PlatformModifyMenu(PlatformMenu menu, uint32_t item, uint32_t flags, uint64_t idOrSubmenu,
                        const char16_t* text) {
  PlatformMenu dropped = 0;
  PlatformGdiObject bitmap = 0;
  {
    LMenuStore& s = Store();
    std::lock_guard<std::mutex> hold(s.lock);
    // Checked before anything changes, so a refused call leaves the old item with its submenu and
    // bitmap.
    if ((flags & MF_POPUP) && (idOrSubmenu == menu || !s.menus.count(idOrSubmenu))) return false;
    size_t index = 0;
    std::vector<LMenuItem>* items = FindSlotLocked(s, menu, item, flags, &index);
    if (!items || index >= items->size()) return false;
    LMenuItem& old = (*items)[index];
    // The old submenu is destroyed unless the same one is being put back, as when a popup is only
    // relabelled.
    if ((old.flags & MF_POPUP) && !((flags & MF_POPUP) && old.submenu == idOrSubmenu)) dropped = old.submenu;
    // A string item keeps its bitmap, as a relabelled command keeps its icon.
    bitmap = old.bitmap;
    old = MakeItem(flags, idOrSubmenu, text);
    // MakeItem sets no bitmap, so a plain item gets the old one back here, and clearing the
    // variable keeps it from being deleted below. For a separator or a popup it stays set and is
    // deleted.
    if (!(flags & (MF_SEPARATOR | MF_POPUP))) {
      old.bitmap = bitmap;
      bitmap = 0;
    }
  }
  // Left until the lock is released, because PlatformDestroyMenu takes it.
  if (dropped) PlatformDestroyMenu(dropped);
  if (bitmap) PlatformDeleteObject(bitmap);
  return true;
}

bool PlatformInsertMenu(PlatformMenu menu, uint32_t item, uint32_t flags, uint64_t idOrSubmenu,
                        const char16_t* text) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  if ((flags & MF_POPUP) && (idOrSubmenu == menu || !s.menus.count(idOrSubmenu))) return false;
  size_t index = 0;
  std::vector<LMenuItem>* items = FindSlotLocked(s, menu, item, flags, &index);
  if (!items) return false;
  // Goes in before the item found, in the submenu that holds it when it was named by command. A
  // position equal to the count appends: with two items, 2 adds a third and 3 fails.
  items->insert(items->begin() + static_cast<ptrdiff_t>(index), MakeItem(flags, idOrSubmenu, text));
  return true;
}

bool PlatformRemoveMenu(PlatformMenu menu, uint32_t item, uint32_t flags) {
  PlatformGdiObject bitmap = 0;
  {
    LMenuStore& s = Store();
    std::lock_guard<std::mutex> hold(s.lock);
    size_t index = 0;
    std::vector<LMenuItem>* items = FindSlotLocked(s, menu, item, flags, &index);
    if (!items || index >= items->size()) return false;
    bitmap = (*items)[index].bitmap;
    // A submenu hung under the item is not destroyed: it stays in the store under its number, for
    // the caller to attach again or destroy. The bitmap does go with the item.
    items->erase(items->begin() + static_cast<ptrdiff_t>(index));
  }
  if (bitmap) PlatformDeleteObject(bitmap);
  return true;
}

bool PlatformSetMenuItemSubmenu(PlatformMenu menu, uint32_t id, PlatformMenu submenu, PlatformMenu* previous) {
  LMenuStore& s = Store();
  std::lock_guard<std::mutex> hold(s.lock);
  if (submenu && (submenu == menu || !s.menus.count(submenu))) return false;
  // Popups are matched by id here, so an item given a submenu earlier can be found again to change
  // it or take it off.
  LMenuItem* item = FindItemLocked(s, menu, id, 0, true);
  if (!item) return false;
  // The replaced submenu is not destroyed but handed back, and it is then the caller's to destroy.
  // It is read before the next line overwrites it.
  if (previous) *previous = (item->flags & MF_POPUP) ? item->submenu : 0;
  item->submenu = submenu;
  if (submenu) {
    item->flags |= MF_POPUP;
  } else {
    item->flags &= ~MF_POPUP;
  }
  return true;
}
