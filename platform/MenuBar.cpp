// The menu bar of top-level windows: which menu a window wears, where its
// items sit in the frame under the caption, how they are painted, and the
// default handling that opens the bar by the mouse, Alt, F10 and
// Alt+letter. The loop that tracks an open bar is Menu.cpp's.
#include <cairo.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/Dialog.h"
#include "platform/Menu.h"
#include "platform/MenuInternal.h"
#include "platform/WindowInput.h"
#include "platform/WindowInternal.h"
#include "platform/WindowPaint.h"

namespace {

// Room each side of an item's title; gap between an item bitmap and text.
constexpr int32_t kBarItemPadding = 8;
// The gap counts only for items with a bitmap: a 30 pixel title takes 8 + 30 + 8 = 46, and with a
// 16 pixel bitmap 46 + 16 + 4 = 66.
constexpr int32_t kBitmapGap = 4;
// The dark look of the bar: its face, the hot item and its frame, the
// line under the bar, the title text.
constexpr uint32_t kBarFace = 0x404040;
constexpr uint32_t kBarHot = 0x5C5C5C;
constexpr uint32_t kBarHotFrame = 0x7D7D7D;
constexpr uint32_t kBarLine = 0x646464;
constexpr uint32_t kBarText = 0xFFFFFF;
constexpr uint32_t kBarGreyText = 0x909090;

// Whether the last key-down was Alt alone: its release then opens the bar.
thread_local bool altAlone = false;

// Packs two 16-bit halves as mouse and size messages carry them: x 300, y 200 gives (200 << 16) |
// 300 = 13107500. The unsigned casts keep a negative x from spreading its sign bits over y.
int64_t PackPoint(int32_t x, int32_t y) {
  return (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x);
}

void SetRgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// GDI colours are 0x00BBGGRR.
uint32_t Gdi(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// The bar item whose "&" letter is the character; -1 for none.
int32_t BarItemOfLetter(const LMenuBarLayout& bar, char16_t c) {
  // Only a to z are folded, so "f" (0x66) is looked up as "F" (0x46); any other character is
  // compared as typed.
  const char16_t wanted = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  for (size_t i = 0; i < bar.items.size(); ++i) {
    const LMenuItem& item = bar.items[i];
    // An owner-drawn item's text is the program's own data value, not a title, so no letter is
    // looked for in it.
    if ((item.flags & (MF_SEPARATOR | MF_OWNERDRAW)) == 0 && PlatformMnemonicOf(MenuItemLabel(item.text)) == wanted)
      return static_cast<int32_t>(i);
  }
  return -1;
}

// Opens the bar for a typed letter: its item, or what the window answers
// to WM_MENUCHAR; a letter nobody has does nothing.
void OpenBarByLetter(PlatformWindow window, char16_t c) {
  LMenuBarLayout bar = LayOutMenuBar(window);
  if (bar.items.empty()) return;
  int32_t item = BarItemOfLetter(bar, c);
  if (item < 0) {
    const int64_t answer = PlatformSendMessage(window, WM_MENUCHAR, c, static_cast<int64_t>(bar.menu));
    // The answer's high word is the action and its low word a position counted from 0: 0x00020001
    // opens the second item. Any other action leaves the bar closed.
    if (((answer >> 16) & 0xFFFF) != MNC_EXECUTE) return;
    item = static_cast<int32_t>(answer & 0xFFFF);
  }
  // The position may come from the window's answer, so it is checked against the layout before
  // use.
  if (item < static_cast<int32_t>(bar.items.size())) TrackMenuBar(window, item, true, true);
}

// The width of a title in the menu font, kept: the bar is laid out for
// every paint and hit test, and its titles seldom change.
int32_t TitleWidth(PlatformDc* dc, PlatformGdiObject* font, PlatformGdiObject* old, const std::u16string& label) {
  // Kept per thread, so it needs no lock. The label alone is the key, which holds only as long as
  // the menu font stays the same.
  static thread_local std::map<std::u16string, int32_t> known;
  auto found = known.find(label);
  if (found != known.end()) return found->second;
  // The DC is made at the first title not yet known and shared through the pointers by the titles
  // after it. The caller must select the old font back and delete the DC.
  if (!*dc) {
    *dc = PlatformCreateDisplayDc();
    *font = MenuFont();
    *old = PlatformSelectObject(*dc, *font);
  }
  if (known.size() > 1024) known.clear();
  return known[label] = MenuTextWidth(*dc, label);
}

}  // namespace

// Rectangles are relative to the window's top left corner, frame included, not to the client area.
// A child, an unknown window or one without a menu gives a layout whose menu is 0. It takes the
// window lock itself, so a caller must not hold it.
LMenuBarLayout LayOutMenuBar(PlatformWindow window) {
  LMenuBarLayout bar;
  uint32_t style = 0, exStyle = 0;
  LRect rect;
  {
    // The record is read in one go and the lock let go before measuring, since owner-drawn items
    // are measured by the window's own code, which may call functions that take this lock.
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!r || r->parent || !r->menu) return bar;
    bar.menu = r->menu;
    style = r->style;
    exStyle = r->exStyle;
    rect = r->rect;
  }
  const LRect in = FrameInsets(style, exStyle);
  // The max keeps the band from turning inside out: with insets of 4, a window 100 wide has a band
  // from 4 to 96, while one 6 wide gets 4 to 4, which is empty.
  bar.band = {in.left, in.top, std::max(in.left, rect.Width() - in.right), in.top + kMenuBarHeight};
  bar.items = MenuItemsOf(bar.menu);
  PlatformDc dc = 0;
  PlatformGdiObject font = 0, old = 0;
  int32_t x = bar.band.left;
  for (const LMenuItem& item : bar.items) {
    int32_t width = 0;
    if (item.flags & MF_OWNERDRAW) {
      // The owner's width is taken as it is, with no padding added.
      width = MeasureOwnerDrawnItem(window, item).cx;
    } else if (item.flags & MF_SEPARATOR) {
      width = kBarItemPadding;
    } else {
      width = TitleWidth(&dc, &font, &old, MenuItemLabel(item.text)) + 2 * kBarItemPadding;
      LBitmapFacts facts;
      if (item.bitmap && PlatformGetBitmapFacts(item.bitmap, &facts)) width += facts.width + kBitmapGap;
    }
    // Items stop one pixel above the band's bottom, which leaves that row to the line under the
    // bar. They are not cut at the band's right edge; painting clips them.
    bar.rects.push_back({x, bar.band.top, x + width, bar.band.bottom - 1});
    x += width;
  }
  // There is no DC when each title's width was already known.
  if (dc) {
    PlatformSelectObject(dc, old);
    PlatformDeleteDc(dc);
  }
  return bar;
}

bool PlatformSetMenu(PlatformWindow window, PlatformMenu menu) {
  if (menu && PlatformGetMenuItemCount(menu) < 0) return false;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    if (!r || r->parent || (r->style & WS_CHILD)) return false;
    // Setting the same menu again succeeds without a repaint or a WM_SIZE.
    if (r->menu == menu) return true;
    // The menu replaced here is only let go, not destroyed; it is the caller's again.
    r->menu = menu;
    // The client area moved: all of it and the frame are drawn again.
    InvalidateLocked(r, nullptr, true, true);
  }
  LRect client;
  PlatformGetClientRect(window, &client);
  // The outer size is unchanged, but the client height is not, so the window is told to lay out
  // its contents again. This is sent after the lock is released, because the handler may call back
  // into this layer.
  PlatformSendMessage(window, WM_SIZE, PlatformIsZoomed(window) ? SIZE_MAXIMIZED : SIZE_RESTORED,
                      PackPoint(client.right, client.bottom));
  return true;
}

PlatformMenu PlatformGetMenu(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  return r ? r->menu : 0;
}

bool PlatformDrawMenuBar(PlatformWindow window) {
  std::lock_guard<std::mutex> hold(WindowLock());
  LWindowRecord* r = FindWindowLocked(window);
  if (!r || !r->menu) return false;
  InvalidateFrameLocked(r);
  return true;
}

bool PlatformGetMenuBarInfo(PlatformWindow window, int32_t object, int32_t item, LMenuBarInfo* info) {
  if (object != OBJID_MENU || !info || item < 0) return false;
  LMenuBarLayout bar = LayOutMenuBar(window);
  // Items count from 1 here, so with three items 3 is valid and reads rects[2], while 4 is
  // refused.
  if (!bar.menu || item > static_cast<int32_t>(bar.items.size())) return false;
  LRect w;
  PlatformGetWindowRect(window, &w);
  const LRect r = item == 0 ? bar.band : bar.rects[static_cast<size_t>(item - 1)];
  info->bar = {w.left + r.left, w.top + r.top, w.left + r.right, w.top + r.bottom};
  info->menu = bar.menu;
  bool open = false;
  const int32_t hot = TrackedMenuBarItem(window, &open);
  info->barFocused = hot >= 0;
  // The test for item > 0 matters: with the bar untracked hot is negative, and for item 0 a hot of
  // -1 would equal item - 1.
  info->focused = item > 0 && hot == item - 1;
  return true;
}

bool PlatformMenuBarHit(PlatformWindow window, LPoint screen) {
  LRect w;
  {
    std::lock_guard<std::mutex> hold(WindowLock());
    LWindowRecord* r = FindWindowLocked(window);
    // Windows without a bar are answered here, before any layout is worked out. The lock must be
    // released before LayOutMenuBar, which takes it again.
    if (!r || r->parent || !r->menu) return false;
  }
  PlatformGetWindowRect(window, &w);
  LMenuBarLayout bar = LayOutMenuBar(window);
  const int32_t x = screen.x - w.left, y = screen.y - w.top;
  // The right and bottom edges are outside. The empty stretch after the last title and the line
  // under the bar count as the bar.
  return x >= bar.band.left && x < bar.band.right && y >= bar.band.top && y < bar.band.bottom;
}

void PlatformPaintMenuBar(PlatformWindow window) {
  LMenuBarLayout bar = LayOutMenuBar(window);
  if (!bar.menu || bar.band.Empty()) return;
  cairo_t* cr = PlatformGetWindowFrameContext(window);
  if (!cr) return;
  const LRect& b = bar.band;
  cairo_rectangle(cr, b.left, b.top, b.Width(), b.Height());
  // Clipping also uses up the path, so the paint below fills just the band, and titles too long
  // for it are cut off.
  cairo_clip(cr);
  SetRgb(cr, kBarFace);
  cairo_paint(cr);
  SetRgb(cr, kBarLine);
  cairo_rectangle(cr, b.left, b.bottom - 1, b.Width(), 1);
  cairo_fill(cr);
  bool open = false;
  const int32_t hot = TrackedMenuBarItem(window, &open);
  // The DC draws into the same cairo context, so text and owner drawing land on top of the fills
  // made so far and keep to the clip.
  PlatformDc dc = PlatformCreateDcOverCairo(cr);
  PlatformGdiObject font = MenuFont();
  PlatformGdiObject old = PlatformSelectObject(dc, font);
  PlatformSetBkMode(dc, TRANSPARENT);
  for (size_t i = 0; i < bar.items.size(); ++i) {
    const LMenuItem& item = bar.items[i];
    const LRect r = bar.rects[i];
    const bool isHot = static_cast<int32_t>(i) == hot;
    if (item.flags & MF_SEPARATOR) continue;
    if (item.flags & MF_OWNERDRAW) {
      LDrawItemStruct dis;
      dis.itemId = item.id;
      // The hot item is selected while its popup is open and only hot-lit otherwise. With no hot
      // item, the owner is told to leave out the "&" cues.
      dis.itemState = (isHot ? (open ? ODS_SELECTED : ODS_HOTLIGHT) : 0) | (hot < 0 ? ODS_NOACCEL : 0) |
                      ((item.flags & MF_GRAYED) ? ODS_GRAYED : 0) | ((item.flags & MF_DISABLED) ? ODS_DISABLED : 0);
      dis.menu = bar.menu;
      dis.dc = dc;
      dis.rcItem = r;
      dis.itemData = item.data;
      PlatformSendMessage(window, WM_DRAWITEM, 0, reinterpret_cast<int64_t>(&dis));
      continue;
    }
    if (isHot) {
      SetRgb(cr, kBarHot);
      cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
      cairo_fill(cr);
      SetRgb(cr, kBarHotFrame);
      cairo_set_line_width(cr, 1);
      // A one pixel stroke is centred on its path, so the half pixel offset puts it on whole
      // pixels, and the size less one keeps it inside the item.
      cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
      cairo_stroke(cr);
    }
    LRect text = r;
    LBitmapFacts facts;
    if (item.bitmap && PlatformGetBitmapFacts(item.bitmap, &facts)) {
      LRect box{r.left + kBarItemPadding, r.top, r.left + kBarItemPadding + facts.width, r.bottom};
      DrawMenuItemBitmap(cr, item.bitmap, box);
      // Text is centred, so the padding is taken back on the left. In an item from 0 to 66 with a
      // 16 pixel bitmap, the box is 8 to 24 and the text area 20 to 66; a 30 pixel title then lies
      // at 28 to 58, 4 after the bitmap and 8 from the edge.
      text.left = box.right + kBitmapGap - kBarItemPadding;
    }
    PlatformSetTextColor(dc, Gdi(MenuItemChoosable(item) ? kBarText : kBarGreyText));
    std::u16string label = MenuItemLabel(item.text);
    // The "&" letters show only while the bar is in use, as keyboard cues.
    PlatformDrawText(dc, label.data(), static_cast<int32_t>(label.size()), &text,
                     DT_SINGLELINE | DT_VCENTER | DT_CENTER | (hot < 0 ? DT_HIDEPREFIX : 0));
  }
  // The font is deselected before the DC goes, and the DC goes before the cairo context it draws
  // on.
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  PlatformReleaseWindowContext(cr);
}

bool PlatformMenuBarDefault(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam,
                            int64_t* result) {
  *result = 0;
  switch (message) {
    case WM_NCLBUTTONDOWN:
      if (static_cast<int64_t>(wparam) != HTMENU) return false;
      PlatformSendMessage(window, WM_SYSCOMMAND, SC_MOUSEMENU, lparam);
      return true;
    case WM_KEYDOWN:
      // An ordinary key only ends the "Alt alone" state; the message stays unhandled for the
      // caller.
      altAlone = false;
      return false;
    case WM_SYSKEYDOWN:
      if (wparam == VK_MENU) {
        // Bit 30 is set on auto-repeat. Counting repeats would arm the state again after another
        // key had been pressed with Alt held down.
        if (!(lparam & (int64_t{1} << 30))) altAlone = true;
        return false;
      }
      altAlone = false;
      if (wparam != VK_F10) return false;
      // The key may have gone to a child with the focus, but the bar belongs to the top-level
      // window, so the command is sent there.
      if (PlatformWindow root = PlatformGetAncestor(window, GA_ROOT))
        PlatformSendMessage(root, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return true;
    case WM_SYSKEYUP:
      if (wparam != VK_MENU || !altAlone) return false;
      altAlone = false;
      if (PlatformWindow root = PlatformGetAncestor(window, GA_ROOT))
        PlatformSendMessage(root, WM_SYSCOMMAND, SC_KEYMENU, 0);
      return true;
    case WM_SYSCHAR:
      altAlone = false;
      if (PlatformWindow root = PlatformGetAncestor(window, GA_ROOT))
        PlatformSendMessage(root, WM_SYSCOMMAND, SC_KEYMENU, static_cast<int64_t>(wparam));
      return true;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are not part of its code, so 0xF103 also counts as
      // SC_KEYMENU.
      if ((wparam & 0xFFF0) == SC_KEYMENU) {
        if (lparam == 0) {
          TrackMenuBar(window, -1, false, true);
        } else {
          OpenBarByLetter(window, static_cast<char16_t>(lparam));
        }
        return true;
      }
      if ((wparam & 0xFFF0) == SC_MOUSEMENU) {
        LMenuBarLayout bar = LayOutMenuBar(window);
        LRect w;
        PlatformGetWindowRect(window, &w);
        // Screen x can be negative on a monitor left of the main one, so the half word is read as
        // signed: 0xFFF6 is -10, and with the window at -200 that is 190 in the bar.
        const int32_t x = static_cast<int16_t>(lparam & 0xFFFF) - w.left;
        for (size_t i = 0; i < bar.rects.size(); ++i) {
          if (x >= bar.rects[i].left && x < bar.rects[i].right) {
            TrackMenuBar(window, static_cast<int32_t>(i), true, false);
            break;
          }
        }
        // A click beyond the last title is still the bar's, though it opens nothing.
        return true;
      }
      return false;
    default:
      return false;
  }
}
