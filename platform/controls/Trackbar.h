// "msctls_trackbar32": a thumb on a channel between a minimum and a
// maximum, moved by mouse and keys; the parent hears WM_HSCROLL (WM_VSCROLL
// for TBS_VERT) with the TB_* codes and may custom-draw the channel, the
// thumb and the ticks (NM_CUSTOMDRAW with TBCD_*).
#pragma once

#include <cstdint>

inline constexpr const char16_t* kTrackbarClassName = u"msctls_trackbar32";

inline constexpr uint32_t TBS_AUTOTICKS = 0x0001;
inline constexpr uint32_t TBS_VERT = 0x0002;
inline constexpr uint32_t TBS_NOTICKS = 0x0010;
inline constexpr uint32_t TBS_FIXEDLENGTH = 0x0040;
inline constexpr uint32_t TBS_NOTHUMB = 0x0080;

inline constexpr uint32_t TBM_GETPOS = 0x0400;
inline constexpr uint32_t TBM_GETRANGEMIN = 0x0401;
inline constexpr uint32_t TBM_GETRANGEMAX = 0x0402;
inline constexpr uint32_t TBM_SETPOS = 0x0405;  // wparam redraw, lparam position
inline constexpr uint32_t TBM_SETRANGE = 0x0406;  // lparam: minimum low word, maximum high word
inline constexpr uint32_t TBM_SETRANGEMIN = 0x0407;
inline constexpr uint32_t TBM_SETRANGEMAX = 0x0408;
inline constexpr uint32_t TBM_SETTICFREQ = 0x0414;
inline constexpr uint32_t TBM_SETPAGESIZE = 0x0415;  // the old size
inline constexpr uint32_t TBM_GETPAGESIZE = 0x0416;
inline constexpr uint32_t TBM_SETLINESIZE = 0x0417;
inline constexpr uint32_t TBM_GETLINESIZE = 0x0418;
inline constexpr uint32_t TBM_GETTHUMBRECT = 0x0419;    // lparam LRect*
inline constexpr uint32_t TBM_GETCHANNELRECT = 0x041A;  // lparam LRect*
inline constexpr uint32_t TBM_SETTHUMBLENGTH = 0x041B;  // with TBS_FIXEDLENGTH
inline constexpr uint32_t TBM_GETTHUMBLENGTH = 0x041C;
inline constexpr uint32_t TBM_SETPOSNOTIFY = 0x0422;  // like TBM_SETPOS, and the parent hears TB_THUMBPOSITION

inline constexpr uint16_t TB_LINEUP = 0;
inline constexpr uint16_t TB_LINEDOWN = 1;
inline constexpr uint16_t TB_PAGEUP = 2;
inline constexpr uint16_t TB_PAGEDOWN = 3;
inline constexpr uint16_t TB_THUMBPOSITION = 4;
inline constexpr uint16_t TB_THUMBTRACK = 5;
inline constexpr uint16_t TB_TOP = 6;
inline constexpr uint16_t TB_BOTTOM = 7;
inline constexpr uint16_t TB_ENDTRACK = 8;

// NM_CUSTOMDRAW item specs.
inline constexpr uint64_t TBCD_TICS = 1;
inline constexpr uint64_t TBCD_THUMB = 2;
inline constexpr uint64_t TBCD_CHANNEL = 3;
