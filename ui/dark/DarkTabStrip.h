// The dark tab strip: a "SysTabControl32" subclassed to paint its tabs on
// the dark face. Its state sits on the tab control's GWLP_USERDATA, so the
// owner (a property sheet) can move the selection it shows.
#pragma once

#include <cstdint>

#include "platform/Window.h"

struct LDarkTabStrip {
  PlatformWindow tab = 0;
  int32_t pageCount = 0;
  int32_t selected = -1;
  int32_t hot = -1;
  uint8_t marker = 1;  // 1: this record
};

inline constexpr const char16_t* kOldTabProcProp = u"OldWndProc";

// Gives the tab control the state (owned by the control from now on; freed
// when it goes) and subclasses it. False when it is themed already or the
// window is gone.
bool InstallDarkTabStrip(PlatformWindow tab, int32_t pageCount, int32_t selected);
// The state of a dark strip, null for any other window.
LDarkTabStrip* DarkTabStripOf(PlatformWindow tab);
