/*
 * Works out window positions and sizes against the monitors present. RestorePlacement reads a
 * saved rectangle and corrects it for the parent's monitor and for missing screens before applying
 * it. CenterOnParent keeps to the work area of the parent's monitor, while CenterOnScreen and
 * MoveWindowClamped use the primary monitor's whole rectangle. The client-size functions measure
 * the window's frame and add it to the size asked for.
 */
#include "ui/window/WindowPlacement.h"

#include <algorithm>

#include "base/system/SettingsAccess.h"
#include "platform/Monitors.h"

namespace {

// The desktop: the primary monitor's whole rectangle.
LRect DesktopRect() {
  LMonitorInfo info;
  if (PlatformGetMonitorInfo(PlatformPrimaryMonitor(), &info)) return info.monitor;
  // A fixed size stands in when the monitor cannot be read, so the callers' arithmetic never meets
  // an empty area.
  return {0, 0, 1920, 1080};
}

LRect WorkAreaOf(PlatformMonitor monitor) {
  LMonitorInfo info;
  if (PlatformGetMonitorInfo(monitor, &info)) return info.work;
  return DesktopRect();
}

bool MeetsSomeWorkArea(const LRect& rect) {
  const int32_t count = PlatformMonitorCount();
  for (PlatformMonitor m = 1; m <= static_cast<PlatformMonitor>(count); ++m) {
    LMonitorInfo info;
    if (!PlatformGetMonitorInfo(m, &info)) continue;
    const LRect& w = info.work;
    // The comparisons are strict: a window starting at 1920 does not meet a work area ending at
    // 1920, but one pixel of overlap is enough.
    if (rect.left < w.right && rect.right > w.left && rect.top < w.bottom && rect.bottom > w.top) return true;
  }
  return false;
}

LRect CentredIn(const LRect& area, int32_t w, int32_t h) {
  // In an area 0 to 1920, a width of 800 starts at 560. A width of 2000 starts at -40, hanging
  // over both sides alike.
  const int32_t x = area.left + (area.Width() - w) / 2;
  const int32_t y = area.top + (area.Height() - h) / 2;
  return {x, y, x + w, y + h};
}

// The window's non-client size: window rectangle minus client rectangle.
void NonClientSize(PlatformWindow window, int32_t* extraWidth, int32_t* extraHeight) {
  // Outer 816 x 639 with client 800 x 600 gives 16 and 39, covering borders, title bar and any
  // menu bar.
  LRect outer{}, client{};
  PlatformGetWindowRect(window, &outer);
  PlatformGetClientRect(window, &client);
  *extraWidth = outer.Width() - client.Width();
  *extraHeight = outer.Height() - client.Height();
}

}  // namespace

void RestorePlacement(PlatformWindow window, const char16_t* section, int32_t defaultWidth, int32_t defaultHeight) {
  LPlatformPlacement placement;
  // The current placement is read first, so fields not set below keep their values.
  if (!PlatformGetWindowPlacement(window, &placement)) return;
  placement.showCommand = ReadSettingBool(section, u"Maximized", false) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  const LRect work = WorkAreaOf(PlatformPrimaryMonitor());
  const int32_t w = ReadSettingInt(section, u"Width", std::min(defaultWidth, work.Width()));
  const int32_t h = ReadSettingInt(section, u"Height", std::min(defaultHeight, work.Height()));
  // Needs w as just read: a stored width without a stored X is still centred. A work area 0 to
  // 1920 and w 1200 give 360.
  const int32_t x = ReadSettingInt(section, u"X", work.left + (work.Width() - w) / 2);
  const int32_t y = ReadSettingInt(section, u"Y", work.top + (work.Height() - h) / 2);
  placement.normal = {x, y, x + w, y + h};
  PlatformWindow parent = PlatformGetParent(window);
  if (parent) {
    const PlatformMonitor parentMonitor = PlatformMonitorFromWindow(parent);
    if (parentMonitor != PlatformMonitorFromRect(placement.normal)) {
      // A stored size wins here too. The default is not cut to the primary work area as above,
      // since the window goes to another monitor.
      const int32_t pw = ReadSettingInt(section, u"Width", defaultWidth);
      const int32_t ph = ReadSettingInt(section, u"Height", defaultHeight);
      placement.normal = CentredIn(WorkAreaOf(parentMonitor), pw, ph);
    }
  }
  // A monitor that was unplugged would leave the window where nobody can
  // reach it: it comes back centred on the primary one, at its own size.
  if (!MeetsSomeWorkArea(placement.normal))
    placement.normal = CentredIn(work, placement.normal.Width(), placement.normal.Height());
  // A window shown maximised also receives the normal rectangle it returns to when restored.
  PlatformSetWindowPlacement(window, placement);
}

void CenterOnParent(PlatformWindow window) {
  PlatformWindow parent = PlatformGetParent(window);
  // A minimised parent's rectangle does not tell where the user last saw it.
  if (!parent || PlatformIsIconic(parent)) return CenterOnScreen(window);
  LRect p{}, r{};
  if (!PlatformGetWindowRect(parent, &p) || !PlatformGetWindowRect(window, &r)) return;
  const int32_t width = r.Width(), height = r.Height();
  // A parent from 100 to 900 has its middle at 500; a width of 300 then starts at 350.
  int32_t cx = ((p.left + p.right) >> 1) - (width >> 1);
  int32_t cy = ((p.top + p.bottom) >> 1) - (height >> 1);
  LMonitorInfo info;
  if (!PlatformGetMonitorInfo(PlatformMonitorFromWindow(parent), &info)) return;
  const LRect& work = info.work;
  if (cx < work.left) {
    cx = work.left;
  } else if (cx + width > work.right) {
    // The width is capped at the work area's, so a window wider than the area lands on its left
    // edge and not beyond it.
    cx = work.right - std::min(width, work.Width());
  }
  if (cy < work.top) {
    cy = work.top;
  } else if (cy + height > work.bottom) {
    cy = work.bottom - std::min(height, work.Height());
  }
  PlatformSetWindowPos(window, 0, cx, cy, 0, 0, SWP_NOSIZE | SWP_NOOWNERZORDER | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CenterOnScreen(PlatformWindow window) {
  LRect r{};
  if (!PlatformGetWindowRect(window, &r)) return;
  const LRect d = DesktopRect();
  const int32_t width = r.Width(), height = r.Height();
  // The halves are compared first: 1920 and 800 give 560. A width of 2000 gives 10, after which
  // the clamp cuts it to 1920 and moves it to 0.
  const int32_t x = (d.right >> 1) < (width >> 1) ? 10 : (d.right >> 1) - (width >> 1);
  const int32_t y = (d.bottom >> 1) < (height >> 1) ? 10 : (d.bottom >> 1) - (height >> 1);
  MoveWindowClamped(window, x, y, width, height, true);
}

void MoveWindowClamped(PlatformWindow window, int32_t x, int32_t y, int32_t width, int32_t height, bool clamp) {
  if (clamp) {
    const LRect d = DesktopRect();
    // The size is cut before the position is corrected; otherwise pulling an oversized window back
    // from the right or bottom edge would push its start off the screen.
    height = std::min(height, d.Height());
    width = std::min(width, d.Width());
    y = std::max(y, d.top);
    x = std::max(x, d.left);
    if (x + width > d.right) x = d.right - width;
    if (y + height > d.bottom) y = d.bottom - height;
  }
  PlatformMoveWindow(window, x, y, width, height, true);
}

void SetClientRectPos(PlatformWindow window, int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight) {
  int32_t extraWidth = 0, extraHeight = 0;
  NonClientSize(window, &extraWidth, &extraHeight);
  MoveWindowClamped(window, x, y, clientWidth + extraWidth, clientHeight + extraHeight, true);
}

void SetClientSize(PlatformWindow window, int32_t clientWidth, int32_t clientHeight) {
  LRect outer{};
  // Read for the top left corner, which the move below passes back unchanged so the window grows
  // or shrinks in place.
  if (!PlatformGetWindowRect(window, &outer)) return;
  int32_t extraWidth = 0, extraHeight = 0;
  NonClientSize(window, &extraWidth, &extraHeight);
  PlatformMoveWindow(window, outer.left, outer.top, clientWidth + extraWidth, clientHeight + extraHeight, true);
}

void SetClientSizeNoRedraw(PlatformWindow window, int32_t clientWidth, int32_t clientHeight) {
  LRect outer{};
  if (!PlatformGetWindowRect(window, &outer)) return;
  int32_t extraWidth = 0, extraHeight = 0;
  NonClientSize(window, &extraWidth, &extraHeight);
  // The last argument suppresses repainting, so the caller must see to the redraw.
  PlatformMoveWindow(window, outer.left, outer.top, clientWidth + extraWidth, clientHeight + extraHeight, false);
}

void SetNotTopmost(PlatformWindow window) {
  PlatformSetWindowPos(window, kWindowNoTopmost, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
