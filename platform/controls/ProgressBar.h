// "msctls_progress32": a bar filled from its minimum to its position, or
// with PBS_MARQUEE a block sliding along it on a timer of the layer; the
// error and paused states colour the fill.
#pragma once

#include <cstdint>

inline constexpr const char16_t* kProgressClassName = u"msctls_progress32";

inline constexpr uint32_t PBS_SMOOTH = 0x01;
inline constexpr uint32_t PBS_VERTICAL = 0x04;
inline constexpr uint32_t PBS_MARQUEE = 0x08;

inline constexpr uint32_t PBM_SETRANGE = 0x0401;  // lparam: minimum low word, maximum high word
inline constexpr uint32_t PBM_SETPOS = 0x0402;    // the old position
inline constexpr uint32_t PBM_DELTAPOS = 0x0403;
inline constexpr uint32_t PBM_SETSTEP = 0x0404;
inline constexpr uint32_t PBM_STEPIT = 0x0405;
inline constexpr uint32_t PBM_SETRANGE32 = 0x0406;  // wparam minimum, lparam maximum
inline constexpr uint32_t PBM_GETRANGE = 0x0407;    // wparam true: the minimum, else the maximum
inline constexpr uint32_t PBM_GETPOS = 0x0408;
inline constexpr uint32_t PBM_SETBARCOLOR = 0x0409;
inline constexpr uint32_t PBM_SETMARQUEE = 0x040A;  // wparam on, lparam milliseconds (0: 30)
inline constexpr uint32_t PBM_SETSTATE = 0x0410;    // the old state
inline constexpr uint32_t PBM_GETSTATE = 0x0411;

inline constexpr uint32_t PBST_NORMAL = 1;
inline constexpr uint32_t PBST_ERROR = 2;
inline constexpr uint32_t PBST_PAUSED = 3;
