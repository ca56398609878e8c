/*
 * Takes over the window procedure of a top-level window so that owner-drawn titles in its menu bar
 * are measured, painted and found by letter here, while other messages go on to the earlier
 * procedure. InstallDarkMenuBar swaps the procedures and keeps the earlier one in a window
 * property; MenuBarWndProc reads it back when it passes a message on and removes it at
 * WM_NCDESTROY. A title's item data is the pointer to its text, which measuring, painting and the
 * letter search read.
 */
#include "ui/window/DarkMenuBar.h"

#include <cairo.h>

#include <string>
#include <vector>

#include "base/system/SystemVersion.h"
#include "platform/DialogTemplate.h"
#include "platform/Menu.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"

namespace {

// Room each side of a bar title, as the system adds to owner-drawn bar items.
constexpr int32_t kTitlePadding = 8;

// GDI colours are 0x00BBGGRR.
uint32_t Gdi(uint32_t rgb) { return ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF); }

// Made on the first call and kept for the process, so callers must not delete it. Measuring and
// drawing share it; with two fonts the titles could outgrow their items.
PlatformGdiObject MenuTextFont() {
  static PlatformGdiObject font = [] {
    LLogFont lf;
    lf.height = -12;
    std::u16string face = kDialogFace;
    face.copy(lf.faceName, face.size());
    return PlatformCreateFontIndirect(lf);
  }();
  return font;
}

// The bar's face for items that are not hot, kept for the process and made
// again only when the bar height changes: flat on newer systems, a
// gradient with a light last row on older ones.
PlatformGdiObject BarBrush(int32_t height) {
  // The brush stays owned here: callers must not delete it, and a handle got earlier is dead once
  // another height is asked for.
  static PlatformGdiObject brush = 0;
  static int32_t madeFor = -1;
  if (brush && madeFor == height) return brush;
  if (brush) PlatformDeleteObject(brush);
  brush = 0;
  madeFor = height;
  if (IsWindows8OrLater() && !IsRunningUnderWine()) {
    brush = PlatformCreateSolidBrush(Gdi(kMenuBarFace));
    return brush;
  }
  const int32_t rows = height > 0 ? height : 1;
  uint8_t* bits = nullptr;
  // The negative height makes the bitmap top-down, so row 0 is the top of the bar.
  PlatformGdiObject pattern = PlatformCreateDibSection(1, -rows, &bits);
  LBitmapFacts facts;
  if (!pattern || !bits || !PlatformGetBitmapFacts(pattern, &facts)) {
    if (pattern) PlatformDeleteObject(pattern);
    brush = PlatformCreateSolidBrush(Gdi(kMenuBarFace));
    return brush;
  }
  for (int32_t y = 0; y < rows; ++y) {
    uint32_t rgb = kMenuBarHotFrame;
    if (y < rows - 1) {
      // The grey runs from 0x4B in the first row to 0x30 in the last but one. With 20 rows, row 9
      // has t = 9 / 18 = 0.5 and c = 75 - 13.5 + 0.5 = 62. With two rows the divisor would be
      // zero, so t stays 0.
      const double t = rows > 2 ? static_cast<double>(y) / (rows - 2) : 0.0;
      const auto c = static_cast<uint32_t>(0x4B + (0x30 - 0x4B) * t + 0.5);
      rgb = c << 16 | c << 8 | c;
    }
    auto* px = reinterpret_cast<uint32_t*>(bits + static_cast<int64_t>(y) * facts.stride);
    *px = 0xFF000000u | rgb;
  }
  brush = PlatformCreatePatternBrush(pattern);
  PlatformDeleteObject(pattern);
  return brush;
}

PlatformWindowProc PreviousProc(PlatformWindow window) {
  return reinterpret_cast<PlatformWindowProc>(PlatformGetProp(window, kMenuBarOldProcProp));
}

int64_t CallPrevious(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  PlatformWindowProc previous = PreviousProc(window);
  if (!previous) return PlatformDefWindowProc(window, message, wparam, lparam);
  return PlatformCallWindowProc(previous, window, message, wparam, lparam);
}

// Whether the item data is the text of an owner-drawn item of the bar.
bool IsBarTitle(PlatformWindow window, uint64_t data) {
  // Matched against the bar's own items, because a measure request names no menu and popups may
  // hold owner-drawn items too. Zero data is refused, so callers can read it as text.
  const PlatformMenu bar = PlatformGetMenu(window);
  const int32_t count = bar ? PlatformGetMenuItemCount(bar) : 0;
  for (int32_t i = 0; i < count; ++i) {
    if ((PlatformGetMenuState(bar, static_cast<uint32_t>(i), MF_BYPOSITION) & MF_OWNERDRAW) &&
        PlatformGetMenuItemData(bar, static_cast<uint32_t>(i), MF_BYPOSITION) == data)
      return data != 0;
  }
  return false;
}

void DrawBarItem(PlatformWindow window, const LDrawItemStruct& dis) {
  const LRect& r = dis.rcItem;
  if (dis.itemState & (ODS_SELECTED | ODS_HOTLIGHT)) {
    PlatformGdiObject hot = PlatformCreateSolidBrush(Gdi(kMenuBarHot));
    PlatformGdiObject frame = PlatformCreateSolidBrush(Gdi(kMenuBarHotFrame));
    PlatformFillRect(dis.dc, r, hot);
    PlatformFrameRect(dis.dc, r, frame);
    PlatformDeleteObject(hot);
    PlatformDeleteObject(frame);
  } else {
    LMenuBarInfo info;
    // The gradient spans the whole bar, not the item; the item's height serves only when the bar's
    // rectangle can't be had.
    const int32_t height = PlatformGetMenuBarInfo(window, OBJID_MENU, 0, &info) ? info.bar.Height() : r.Height();
    PlatformFillRect(dis.dc, r, BarBrush(height));
  }
  auto* text = reinterpret_cast<const char16_t*>(dis.itemData);
  if (!text) return;
  std::u16string label = text;
  PlatformGdiObject old = PlatformSelectObject(dis.dc, MenuTextFont());
  PlatformSetBkMode(dis.dc, TRANSPARENT);
  PlatformSetTextColor(dis.dc, 0xFFFFFF);
  LRect box = r;
  // The access keys show only while the bar is used from the keyboard.
  const uint32_t prefix = (dis.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
  PlatformDrawText(dis.dc, label.data(), static_cast<int32_t>(label.size()), &box,
                   DT_SINGLELINE | DT_CENTER | DT_VCENTER | prefix);
  PlatformSelectObject(dis.dc, old);
}

void MeasureBarItem(LMeasureItemStruct* mis) {
  // IsBarTitle has already refused null text. Prefixes are hidden, so "&File" measures like
  // "File", and a text 30 pixels wide gives an item of 46.
  std::u16string label = reinterpret_cast<const char16_t*>(mis->itemData);
  PlatformDc dc = PlatformCreateDisplayDc();
  PlatformGdiObject old = PlatformSelectObject(dc, MenuTextFont());
  LRect box{0, 0, 0, 0};
  PlatformDrawText(dc, label.data(), static_cast<int32_t>(label.size()), &box,
                   DT_SINGLELINE | DT_CALCRECT | DT_HIDEPREFIX);
  PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  mis->itemWidth = static_cast<uint32_t>(box.Width() + 2 * kTitlePadding);
  mis->itemHeight = static_cast<uint32_t>(box.Height());
}

void DrawLineUnderBar(PlatformWindow window) {
  LMenuBarInfo info;
  if (!PlatformGetMenuBarInfo(window, OBJID_MENU, 0, &info)) return;
  LRect w;
  PlatformGetWindowRect(window, &w);
  cairo_t* cr = PlatformGetWindowFrameContext(window);
  if (!cr) return;
  cairo_set_source_rgb(cr, ((kMenuBarLine >> 16) & 0xFF) / 255.0, ((kMenuBarLine >> 8) & 0xFF) / 255.0,
                       (kMenuBarLine & 0xFF) / 255.0);
  // The bar's rectangle is in screen coordinates, so the window's top is taken off: a bar bottom
  // of 151 in a window at 100 puts the line in row 50.
  cairo_rectangle(cr, 0, info.bar.bottom - w.top - 1, w.Width(), 1);
  cairo_fill(cr);
  PlatformReleaseWindowContext(cr);
}

// The first item whose text has "&" before the character; -1 for none.
int32_t ItemOfLetter(PlatformMenu menu, char16_t typed) {
  auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
  const int32_t count = PlatformGetMenuItemCount(menu);
  for (int32_t i = 0; i < count; ++i) {
    // Only an owner-drawn item's data is known to be text, so reading another's as a pointer could
    // crash.
    if (!(PlatformGetMenuState(menu, static_cast<uint32_t>(i), MF_BYPOSITION) & MF_OWNERDRAW)) continue;
    auto* text = reinterpret_cast<const char16_t*>(PlatformGetMenuItemData(menu, static_cast<uint32_t>(i), MF_BYPOSITION));
    for (const char16_t* p = text; p && *p; ++p) {
      if (*p == u'&' && p[1] && lower(p[1]) == lower(typed)) return i;
    }
  }
  return -1;
}

}  // namespace

int64_t MenuBarWndProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  switch (message) {
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<LDrawItemStruct*>(lparam);
      if (wparam != 0 || !dis || dis->ctlType != ODT_MENU || dis->menu != PlatformGetMenu(window) ||
          !IsBarTitle(window, dis->itemData))
        break;
      DrawBarItem(window, *dis);
      return 1;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<LMeasureItemStruct*>(lparam);
      if (!mis || mis->ctlType != ODT_MENU || !IsBarTitle(window, mis->itemData)) break;
      MeasureBarItem(mis);
      return 1;
    }
    case WM_NCPAINT: {
      const int64_t result = CallPrevious(window, message, wparam, lparam);
      // The earlier procedure has painted the frame by now and can't cover the line. Children are
      // ruled out first, since for them the menu call gives a control identifier.
      if ((PlatformGetWindowLong(window, GWL_STYLE) & WS_CHILD) || !PlatformGetMenu(window)) return result;
      DrawLineUnderBar(window);
      return 0;
    }
    case WM_MENUCHAR: {
      const int32_t item = ItemOfLetter(static_cast<PlatformMenu>(lparam), static_cast<char16_t>(wparam & 0xFFFF));
      // The low word is the item's position, the high word the action; 0 leaves the character
      // unused.
      return item < 0 ? 0 : (MNC_EXECUTE << 16) | item;
    }
    case WM_NCDESTROY: {
      // The procedure is read before its property goes, since CallPrevious would then find none
      // and skip it.
      PlatformWindowProc previous = PreviousProc(window);
      PlatformRemoveProp(window, kMenuBarOldProcProp);
      PlatformSetWindowLong(window, GWLP_WNDPROC, reinterpret_cast<int64_t>(previous));
      return previous ? PlatformCallWindowProc(previous, window, message, wparam, lparam)
                      : PlatformDefWindowProc(window, message, wparam, lparam);
    }
    default:
      break;
  }
  return CallPrevious(window, message, wparam, lparam);
}

bool InstallDarkMenuBar(PlatformWindow window) {
  if (!PlatformIsWindow(window)) return false;
  const int64_t current = PlatformGetWindowLong(window, GWLP_WNDPROC);
  // Swapping again would store MenuBarWndProc as its own predecessor, and the first message passed
  // on would call itself without end.
  if (current == reinterpret_cast<int64_t>(&MenuBarWndProc)) return true;
  if (PlatformGetProp(window, kMenuBarOldProcProp)) return false;
  const int64_t previous = PlatformSetWindowLong(window, GWLP_WNDPROC, reinterpret_cast<int64_t>(&MenuBarWndProc));
  PlatformSetProp(window, kMenuBarOldProcProp, previous);
  PlatformDrawMenuBar(window);
  return true;
}
