/*
 * Runs a dark scroll bar control beside another control in place of its native bar.
 * CreateCompanionBar makes the bar with its "ShowScroll" property at 1; RectInParent gives
 * coordinates fit for LayCompanionBar, which places bar and overlay together, while
 * ParkCompanionBar takes both out of the way. The property is only a record: SetCompanionShown
 * moves nothing, so laying or parking the bar is a separate call.
 */
#include "ui/dark/DarkCompanionBars.h"

#include <cstring>

#include "platform/Dialog.h"
#include "platform/WindowConstants.h"
#include "ui/dark/DarkScrollBar.h"
#include "ui/window/DialogItems.h"
#include "ui/window/WindowBase.h"

PlatformWindow CreateCompanionBar(LWindowBase* window, int32_t id, bool vertical) {
  const uint32_t style = WS_CHILD | WS_VISIBLE | (vertical ? SBS_VERT : 0);
  PlatformWindow bar = CreateDialogControl(window, id, kScrollBarClassName, u"", style, 0);
  if (!bar) return 0;
  DarkThemeScrollBar(window, id, vertical);
  PlatformSendMessage(bar, SBM_SETRANGE, 0, 100);
  PlatformSetProp(bar, kShowScrollProp, 1);
  return bar;
}

LRect RectInParent(PlatformWindow control) {
  LRect r;
  PlatformGetWindowRect(control, &r);
  LPoint tl{r.left, r.top}, br{r.right, r.bottom};
  PlatformWindow parent = PlatformGetParent(control);
  PlatformScreenToClient(parent, &tl);
  PlatformScreenToClient(parent, &br);
  return {tl.x, tl.y, br.x, br.y};
}

void LayCompanionBar(PlatformWindow bar, PlatformWindow control, const LRect& r) {
  // The control paints its whole client area: the bar goes just above it,
  // and the overlay that stands for the bar right under the bar.
  PlatformWindow above = PlatformGetWindow(control, GW_HWNDPREV);
  // After an earlier layout the bar and its overlay are themselves the windows above the control,
  // and a window cannot be placed behind itself, so both are skipped.
  LDarkScrollBar* dark = DarkScrollBarOf(bar);
  while (above && (above == bar || (dark && above == dark->overlay))) above = PlatformGetWindow(above, GW_HWNDPREV);
  // The bar is placed below the window named here, so the order from the top becomes: above, bar,
  // overlay, control. With nothing above, the bar goes to the top.
  PlatformSetWindowPos(bar, above ? above : kWindowTop, r.left, r.top, r.Width(), r.Height(),
                       SWP_NOCOPYBITS | SWP_NOACTIVATE);
  if (!dark) return;
  PlatformSetWindowPos(dark->overlay, bar, r.left, r.top, r.Width(), r.Height(), SWP_NOCOPYBITS | SWP_NOACTIVATE);
  if (!PlatformIsWindowVisible(dark->overlay)) dark->ShowOverlay(true);
  else dark->Refresh();
}

void ParkCompanionBar(PlatformWindow bar) {
  PlatformSetWindowPos(bar, kWindowBottom, 0, 0, 0, 0, SWP_NOACTIVATE);
  if (LDarkScrollBar* dark = DarkScrollBarOf(bar)) {
    PlatformSetWindowPos(dark->overlay, kWindowBottom, 0, 0, 0, 0, SWP_NOACTIVATE);
    if (PlatformIsWindowVisible(dark->overlay)) dark->ShowOverlay(false);
  }
}

bool CompanionShown(PlatformWindow bar) { return bar && PlatformGetProp(bar, kShowScrollProp) != 0; }

bool SetCompanionShown(PlatformWindow bar, bool show) {
  if (CompanionShown(bar) == show) return false;
  PlatformSetProp(bar, kShowScrollProp, show ? 1 : 0);
  return true;
}

void CopyScrollInfo(PlatformWindow bar, const LScrollInfo& info) {
  LScrollInfo copy = info;
  // The caller's range, page and position must be valid whatever its own mask says, as all three
  // are sent.
  copy.mask = SIF_RANGE | SIF_PAGE | SIF_POS;
  copy.trackPos = copy.pos;
  PlatformSetScrollInfo(bar, SB_CTL, copy, true);
  PlatformSendMessage(bar, SBM_SETSCROLLINFO, 1, reinterpret_cast<int64_t>(&copy));
}

PlatformGdiObject MakeMaskIcon(const char* const* rows, int32_t height, uint32_t rgb) {
  // The first row sets the width for each row, so height must be at least 1 and a shorter row
  // would be read past its end.
  const auto width = static_cast<int32_t>(std::strlen(rows[0]));
  uint8_t* bits = nullptr;
  PlatformGdiObject bitmap = PlatformCreateDibSection(width, height, &bits);
  if (!bitmap || !bits) return 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = bits + (static_cast<size_t>(y) * width + x) * 4;
      const bool on = rows[y][x] == '#';
      // Bytes run blue, green, red, alpha: 0x3366CC is stored as CC 66 33 FF.
      p[0] = on ? static_cast<uint8_t>(rgb & 0xFF) : 0;
      p[1] = on ? static_cast<uint8_t>((rgb >> 8) & 0xFF) : 0;
      p[2] = on ? static_cast<uint8_t>((rgb >> 16) & 0xFF) : 0;
      p[3] = on ? 0xFF : 0;
    }
  }
  PlatformGdiObject icon = PlatformCreateIconFromBitmap(bitmap);
  PlatformDeleteObject(bitmap);
  return icon;
}
