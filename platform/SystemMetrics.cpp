/*
 * Answers queries for metrics, parameters and colours by index. Values that depend on the screen
 * are taken from the primary monitor or the virtual screen at the time of the call; the rest are
 * constants, mostly in small tables searched from the front. Unknown indexes give 0 or false, and
 * nothing is cached here.
 */
#include "platform/SystemMetrics.h"

#include "platform/Monitors.h"

int32_t PlatformGetSystemMetrics(int32_t index) {
  LMonitorInfo primary;
  PlatformGetMonitorInfo(PlatformPrimaryMonitor(), &primary);
  LRect all = PlatformVirtualScreen();
  switch (index) {
    case SM_CXSCREEN:
      return primary.monitor.Width();
    case SM_CYSCREEN:
      return primary.monitor.Height();
    case SM_CXFULLSCREEN:
      return primary.work.Width();
    case SM_CYFULLSCREEN:
      // The full-screen client height leaves out a caption, the same 23 as SM_CYCAPTION below: a
      // work area 1040 high gives 1017. Change both together.
      return primary.work.Height() - 23;
    case SM_CXVIRTUALSCREEN:
      return all.Width();
    case SM_CYVIRTUALSCREEN:
      return all.Height();
    case SM_CMONITORS:
      return PlatformMonitorCount();
    default:
      break;
  }
  struct LMetric {
    int32_t index;
    int32_t value;
  };
  // The standard look at 96 dpi.
  static constexpr LMetric kTable[] = {
      {SM_CXVSCROLL, 17},   {SM_CYHSCROLL, 17},   {SM_CYCAPTION, 23},   {SM_CXBORDER, 1},
      {SM_CYBORDER, 1},     {SM_CXDLGFRAME, 3},   {SM_CYDLGFRAME, 3},   {SM_CXICON, 32},
      {SM_CYICON, 32},      {SM_CXCURSOR, 32},    {SM_CYCURSOR, 32},    {SM_CYMENU, 20},
      {SM_CXMIN, 136},      {SM_CYMIN, 39},       {SM_CXSIZE, 36},      {SM_CYSIZE, 22},
      {SM_CXFRAME, 4},      {SM_CYFRAME, 4},      {SM_CXDOUBLECLK, 4},  {SM_CYDOUBLECLK, 4},
      {SM_CXEDGE, 2},       {SM_CYEDGE, 2},       {SM_CXSMICON, 16},    {SM_CYSMICON, 16},
      {SM_CXDRAG, 4},       {SM_CYDRAG, 4},       {SM_CXPADDEDBORDER, 4},
  };
  for (const LMetric& m : kTable) {
    if (m.index == index) return m.value;
  }
  return 0;
}

// The caller must pass storage of the type that belongs to the action, since the cast cannot check
// it. When the result is false, value is left untouched.
bool PlatformSystemParametersInfo(uint32_t action, void* value) {
  if (!value) return false;
  switch (action) {
    case SPI_GETWHEELSCROLLLINES:
      *static_cast<int32_t*>(value) = 3;
      return true;
    case SPI_GETSCREENREADER:
      *static_cast<int32_t*>(value) = 0;
      return true;
    case SPI_GETWORKAREA: {
      LMonitorInfo primary;
      if (!PlatformGetMonitorInfo(PlatformPrimaryMonitor(), &primary)) return false;
      *static_cast<LRect*>(value) = primary.work;
      return true;
    }
    default:
      return false;
  }
}

// Blue is the high byte: COLOR_HIGHLIGHT, 0xD77800, is red 0x00, green 0x78, blue 0xD7. An unknown
// index gives 0, which is also black, so callers cannot tell the two apart.
uint32_t PlatformGetSysColor(int32_t index) {
  struct LColour {
    int32_t index;
    uint32_t value;
  };
  static constexpr LColour kTable[] = {
      {COLOR_SCROLLBAR, 0xC8C8C8},     {COLOR_BACKGROUND, 0x000000},  {COLOR_WINDOW, 0xFFFFFF},
      {COLOR_WINDOWTEXT, 0x000000},    {COLOR_HIGHLIGHT, 0xD77800},   {COLOR_HIGHLIGHTTEXT, 0xFFFFFF},
      {COLOR_BTNFACE, 0xF0F0F0},       {COLOR_BTNSHADOW, 0xA0A0A0},   {COLOR_GRAYTEXT, 0x6D6D6D},
      {COLOR_BTNTEXT, 0x000000},       {COLOR_BTNHIGHLIGHT, 0xFFFFFF}, {COLOR_HOTLIGHT, 0xCC6600},
  };
  for (const LColour& c : kTable) {
    if (c.index == index) return c.value;
  }
  return 0;
}
