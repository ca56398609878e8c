/*
 * Computes a centred default window rectangle and stores it once per settings section, tests words
 * against a comma list, and grades a monitor by its shorter side.
 */
#include "mainwindow/WindowServices.h"

#include "app/Settings.h"
#include "app/TextCompare.h"
#include "base/system/SettingsAccess.h"
#include "base/text/CsvReader.h"


// An area from 1920 to 3840 across and 0 to 1080 down gives 1536 x 864 at x 2112, y 108.
LDefaultPlacement DefaultPlacementIn(const LRect& area) {
  LDefaultPlacement p;
  const int32_t w = area.right - area.left;
  const int32_t h = area.bottom - area.top;
  p.width = static_cast<int32_t>(0.8 * w);
  p.height = static_cast<int32_t>(0.8 * h);
  p.x = area.left + (w - p.width) / 2;
  p.y = area.top + (h - p.height) / 2;
  return p;
}

bool InitDefaultWindowPlacement(const char16_t* section, const LRect& area) {
  // Only "X" decides, so a section that has it keeps its other values, even missing ones.
  if (SettingExists(section, u"X")) return false;
  const LDefaultPlacement p = DefaultPlacementIn(area);
  WriteSettingInt(section, u"Width", p.width);
  WriteSettingInt(section, u"Height", p.height);
  WriteSettingInt(section, u"X", p.x);
  WriteSettingInt(section, u"Y", p.y);
  return true;
}

bool CommaListContains(const char16_t* list, const char16_t* word) {
  if (!list || !word) return false;
  while (*list && *list <= u' ') ++list;
  LCsvReader reader(list);
  while (reader.NextField()) {
    if (EqualsNoCaseW(reader.field.c_str(), word)) return true;
  }
  return false;
}

int32_t MonitorSizeClass(int32_t width, int32_t height, const LSizeClassMeasures& m) {
  if (width <= 0 || height <= 0) return 3;
  // A portrait monitor is judged by its width in text columns, a landscape or square one by its
  // height in rows.
  if (height > width) {
    if (width < m.narrowWidth) return 0;
    if (width < m.columns60) return 1;
    return width >= m.columns153 ? 3 : 2;
  }
  if (height < m.lowHeight) return 0;
  if (height < m.rows30) return 1;
  return height >= m.rows51 ? 3 : 2;
}
