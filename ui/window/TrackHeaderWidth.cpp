/*
 * Sums the header width in pixels, asking for the zoom setting on each call and keeping nothing
 * between calls.
 */
#include "ui/window/TrackHeaderWidth.h"

#include "base/system/SettingsAccess.h"
#include "ui/layout/LayoutCell.h"

int32_t GetTrackHeaderWidth(LWindow* window) {
  const bool zoom = ReadSettingBool(u"Settings", u"ShowWaveformZoom", false);
  return (zoom ? 9 : 8) * LayoutDluX(window, 2) + LayoutDluX(window, 52) + (zoom ? 6 : 5) * LayoutDluX(window, 13);
}
