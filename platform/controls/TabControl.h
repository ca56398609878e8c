// "SysTabControl32": a row of tabs over a page area; a click selects a tab
// after asking the parent (TCN_SELCHANGING, 1 refuses) and tells it
// (TCN_SELCHANGE). TCM_SETCURSEL selects without notifying.
#pragma once

#include <cstdint>

#include "platform/controls/StandardControls.h"

inline constexpr const char16_t* kTabControlClassName = u"SysTabControl32";

inline constexpr uint32_t TCM_GETITEMCOUNT = 0x1304;
inline constexpr uint32_t TCM_DELETEITEM = 0x1308;
inline constexpr uint32_t TCM_DELETEALLITEMS = 0x1309;
inline constexpr uint32_t TCM_GETITEMRECT = 0x130A;  // wparam index, lparam LRect*
inline constexpr uint32_t TCM_GETCURSEL = 0x130B;
inline constexpr uint32_t TCM_SETCURSEL = 0x130C;  // the previous selection
inline constexpr uint32_t TCM_ADJUSTRECT = 0x1328;  // wparam false: the page area inside lparam's LRect
inline constexpr uint32_t TCM_INSERTITEMW = 0x133E;  // wparam index, lparam LTabControlItem*; the index or -1

inline constexpr uint32_t TCIF_TEXT = 0x0001;
inline constexpr uint32_t TCIF_PARAM = 0x0008;
struct LTabControlItem {
  uint32_t mask = TCIF_TEXT;
  const char16_t* text = nullptr;
  int64_t param = 0;
};

// TCM_GETITEMW: wparam index, lparam LTabItemText*; the text's length, -1
// for no such tab.
inline constexpr uint32_t TCM_GETITEMW = 0x133C;
struct LTabItemText {
  char16_t* text = nullptr;
  int32_t textMax = 0;
  int64_t param = 0;
};

inline constexpr int32_t TCN_SELCHANGE = -551;
inline constexpr int32_t TCN_SELCHANGING = -552;
