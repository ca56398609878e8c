// "msctls_statusbar32": a bar of parts at the bottom of its parent, each
// with a text (or owner-drawn data) and an icon; clicks reach the parent as
// NM_CLICK and NM_RCLICK with the part. A WM_SIZE sent by the parent puts
// the bar back along the parent's bottom edge.
#pragma once

#include <cstdint>

#include "platform/controls/StandardControls.h"

inline constexpr const char16_t* kStatusBarClassName = u"msctls_statusbar32";

inline constexpr uint32_t CCS_TOP = 0x0001;
inline constexpr uint32_t CCS_NOMOVEY = 0x0002;
inline constexpr uint32_t CCS_NORESIZE = 0x0004;
inline constexpr uint32_t CCS_NOPARENTALIGN = 0x0008;
inline constexpr uint32_t SBARS_SIZEGRIP = 0x0100;
inline constexpr uint32_t SBARS_TOOLTIPS = 0x0800;

inline constexpr uint32_t SB_SETPARTS = 0x0404;  // wparam count, lparam int32_t right edges (-1: to the end)
inline constexpr uint32_t SB_GETPARTS = 0x0406;  // wparam count, lparam int32_t*; the number of parts
inline constexpr uint32_t SB_GETRECT = 0x040A;   // wparam part, lparam LRect*
inline constexpr uint32_t SB_SETTEXTW = 0x040B;  // wparam part | SBT_* flags, lparam text (owner-drawn: data)
inline constexpr uint32_t SB_GETTEXTLENGTHW = 0x040C;
inline constexpr uint32_t SB_GETTEXTW = 0x040D;  // length in the low word, flags in the high; owner-drawn: the data
inline constexpr uint32_t SB_SETICON = 0x040F;   // wparam part, lparam icon
// With SBARS_TOOLTIPS: a part's tip (shown over the part by the bar's
// tooltip window, SB_GETTOOLTIPS); SB_GETTIPTEXTW's wparam is the part in
// the low word and the buffer's size in the high word.
inline constexpr uint32_t SB_SETTIPTEXTW = 0x0411;
inline constexpr uint32_t SB_GETTIPTEXTW = 0x0413;
inline constexpr uint32_t SB_GETICON = 0x0414;      // wparam part; the icon
inline constexpr uint32_t SB_GETTOOLTIPS = 0x04F0;  // our own: the bar's tooltip window

inline constexpr uint32_t SBT_NOBORDERS = 0x0100;
inline constexpr uint32_t SBT_POPOUT = 0x0200;
inline constexpr uint32_t SBT_OWNERDRAW = 0x1000;

inline constexpr int32_t NM_CLICK = -2;
inline constexpr int32_t NM_RCLICK = -5;
// NM_CLICK and NM_RCLICK: the part in itemSpec, the point in client coordinates.
struct LNotifyMouse {
  LNotifyHeader header;
  uint64_t itemSpec = 0;
  int64_t itemData = 0;
  LPoint point;
  int64_t hitInfo = 0;
};

inline constexpr int32_t kStatusBarHeight = 22;
