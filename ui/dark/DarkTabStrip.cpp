/*
 * Subclasses a tab control and paints its tabs dark, while the control's own procedure still does
 * the layout and input. DarkTabProc finds its LDarkTabStrip through the control's user data and
 * keeps the selected and hot indexes there in step with the messages passing through. Paint draws
 * from those indexes but asks the control for tab count, rectangles and texts. The state is
 * created by InstallDarkTabStrip and freed on WM_NCDESTROY.
 */
#include "ui/dark/DarkTabStrip.h"

#include <string>

#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/controls/TabControl.h"
#include "platform/gdi/Gdi.h"
#include "ui/dark/DarkThemeWalk.h"

namespace {

// These greys have three equal bytes, so they read the same in either byte order and go to the
// brushes without conversion.
constexpr uint32_t kFace = 0x4B4B4B;
constexpr uint32_t kTabFace = 0x3A3A3A;
constexpr uint32_t kSelectedFace = 0x626262;
constexpr uint32_t kHotFace = 0x505050;
constexpr uint32_t kEdge = 0x707070;

// Without the property, as in the moment before InstallDarkTabStrip has stored it, messages get
// the platform's default handling.
int64_t CallOld(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  auto old = reinterpret_cast<PlatformWindowProc>(PlatformGetProp(w, kOldTabProcProp));
  return old ? PlatformCallWindowProc(old, w, message, wparam, lparam) : PlatformDefWindowProc(w, message, wparam, lparam);
}

void Paint(PlatformWindow w, const LDarkTabStrip& s) {
  LPaintStruct ps;
  PlatformBeginPaint(w, &ps);
  if (PlatformDc dc = ps.cairo ? PlatformCreateDcOverCairo(ps.cairo) : 0) {
    LRect c;
    PlatformGetClientRect(w, &c);
    PlatformGdiObject face = PlatformCreateSolidBrush(kFace);
    PlatformFillRect(dc, c, face);
    PlatformDeleteObject(face);
    LRect page = c;
    // Wparam 0 turns the full client rectangle into the page area. The frame starts 3 pixels above
    // it and is drawn before the tabs, which cover it where they overlap.
    PlatformSendMessage(w, TCM_ADJUSTRECT, 0, reinterpret_cast<int64_t>(&page));
    DrawFrameRect(dc, {c.left, page.top - 3, c.right, c.bottom}, kEdge);
    PlatformGdiObject font = static_cast<PlatformGdiObject>(PlatformSendMessage(w, WM_GETFONT, 0, 0));
    PlatformGdiObject old = PlatformSelectObject(dc, font ? font : PlatformGetStockObject(DEFAULT_GUI_FONT));
    PlatformSetBkMode(dc, TRANSPARENT);
    PlatformSetTextColor(dc, 0xFFFFFF);
    const int64_t count = PlatformSendMessage(w, TCM_GETITEMCOUNT, 0, 0);
    for (int64_t i = 0; i < count; ++i) {
      LRect r;
      if (!PlatformSendMessage(w, TCM_GETITEMRECT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&r))) continue;
      // Selection wins over hover, so the selected tab keeps its colour under the mouse.
      const uint32_t fill = i == s.selected ? kSelectedFace : i == s.hot ? kHotFace : kTabFace;
      PlatformGdiObject brush = PlatformCreateSolidBrush(fill);
      PlatformFillRect(dc, r, brush);
      PlatformDeleteObject(brush);
      DrawFrameRect(dc, r, kEdge);
      char16_t text[128] = {};
      LTabItemText item;
      item.text = text;
      item.textMax = 128;
      PlatformSendMessage(w, TCM_GETITEMW, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&item));
      std::u16string shown(text);
      PlatformDrawText(dc, shown.data(), static_cast<int32_t>(shown.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    PlatformSelectObject(dc, old);
    PlatformDeleteDc(dc);
  }
  PlatformEndPaint(w, &ps);
}

// Right and bottom edges are exclusive: for tabs spanning 0 to 60 and 60 to 120, x = 60 hits the
// second. Returns -1 outside the tabs.
int32_t TabAt(PlatformWindow w, int32_t x, int32_t y) {
  const int64_t count = PlatformSendMessage(w, TCM_GETITEMCOUNT, 0, 0);
  for (int64_t i = 0; i < count; ++i) {
    LRect r;
    if (PlatformSendMessage(w, TCM_GETITEMRECT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(&r)) &&
        x >= r.left && x < r.right && y >= r.top && y < r.bottom)
      return static_cast<int32_t>(i);
  }
  return -1;
}

int64_t DarkTabProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  LDarkTabStrip* s = DarkTabStripOf(w);
  if (!s) return CallOld(w, message, wparam, lparam);
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      Paint(w, *s);
      return 0;
    case WM_MOUSEMOVE: {
      // The casts keep the sign, as coordinates can be negative while the mouse is captured.
      const int32_t hot = TabAt(w, static_cast<int16_t>(lparam & 0xFFFF), static_cast<int16_t>((lparam >> 16) & 0xFFFF));
      if (hot != s->hot) {
        s->hot = hot;
        // A leave request is used up once it fires. WM_MOUSELEAVE resets hot to -1, so entering a
        // tab again counts as a change and asks anew.
        PlatformTrackMouseEvent(w, TME_LEAVE, 0);
        PlatformInvalidateRect(w, nullptr, false);
      }
      break;
    }
    case WM_MOUSELEAVE:
      s->hot = -1;
      PlatformInvalidateRect(w, nullptr, false);
      break;
    case TCM_SETCURSEL:
      s->selected = static_cast<int32_t>(wparam);
      PlatformInvalidateRect(w, nullptr, false);
      break;
    case TCM_INSERTITEMW: {
      // The first tab inserted shows as the selected one.
      const int64_t result = CallOld(w, message, wparam, lparam);
      if (result >= 0 && s->selected < 0) s->selected = 0;
      PlatformInvalidateRect(w, nullptr, false);
      return result;
    }
    case TCM_DELETEITEM: {
      const int64_t result = CallOld(w, message, wparam, lparam);
      // Counted after the removal: deleting the last of three tabs while it is selected leaves
      // count 2 and moves the selection to 1. Deleting the sole tab gives -1.
      const auto count = static_cast<int32_t>(PlatformSendMessage(w, TCM_GETITEMCOUNT, 0, 0));
      if (s->selected >= count) s->selected = count - 1;
      if (s->hot >= count) s->hot = -1;
      PlatformInvalidateRect(w, nullptr, true);
      return result;
    }
    case TCM_DELETEALLITEMS:
      s->selected = -1;
      s->hot = -1;
      PlatformInvalidateRect(w, nullptr, true);
      break;
    case WM_KEYDOWN: {
      const auto count = static_cast<int32_t>(PlatformSendMessage(w, TCM_GETITEMCOUNT, 0, 0));
      // Follows the arrow keys one tab at a time and stops at both ends; the control still
      // receives the key afterwards.
      if (count > 0 && wparam == VK_LEFT && s->selected > 0) --s->selected;
      if (count > 0 && wparam == VK_RIGHT && s->selected < count - 1) ++s->selected;
      PlatformInvalidateRect(w, nullptr, false);
      break;
    }
    case WM_NCDESTROY: {
      // The old procedure runs first because CallOld needs the property. Both links are cleared
      // before the delete so that DarkTabStripOf cannot return freed state, and the case returns
      // directly because s is gone.
      const int64_t result = CallOld(w, message, wparam, lparam);
      PlatformSetWindowLong(w, GWLP_USERDATA, 0);
      PlatformRemoveProp(w, kOldTabProcProp);
      delete s;
      return result;
    }
    default:
      break;
  }
  const int64_t result = CallOld(w, message, wparam, lparam);
  if (message == WM_LBUTTONDOWN) {
    // A click the sheet allowed moved the strip's own selection.
    s->selected = static_cast<int32_t>(PlatformSendMessage(w, TCM_GETCURSEL, 0, 0));
    PlatformInvalidateRect(w, nullptr, false);
  }
  return result;
}

}  // namespace

LDarkTabStrip* DarkTabStripOf(PlatformWindow tab) {
  // The property is tested before the user data is used as a pointer, since another kind of window
  // may keep anything there. The marker and the handle then confirm the record.
  if (!tab || PlatformGetProp(tab, kOldTabProcProp) == 0) return nullptr;
  auto* s = reinterpret_cast<LDarkTabStrip*>(PlatformGetWindowLong(tab, GWLP_USERDATA));
  return s && s->marker == 1 && s->tab == tab ? s : nullptr;
}

bool InstallDarkTabStrip(PlatformWindow tab, int32_t pageCount, int32_t selected) {
  if (!PlatformIsWindow(tab) || DarkTabStripOf(tab)) return false;
  auto* s = new LDarkTabStrip;
  s->tab = tab;
  s->pageCount = pageCount;
  s->selected = selected;
  // The state is stored before the procedure is switched, but DarkTabStripOf accepts it only once
  // the property is set as well. The final invalidation then repaints the whole strip dark.
  PlatformSetWindowLong(tab, GWLP_USERDATA, reinterpret_cast<int64_t>(s));
  const int64_t old = PlatformSetWindowLong(tab, GWLP_WNDPROC, reinterpret_cast<int64_t>(&DarkTabProc));
  PlatformSetProp(tab, kOldTabProcProp, old);
  PlatformInvalidateRect(tab, nullptr, true);
  return true;
}
