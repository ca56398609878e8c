// One table of system metrics, parameters and colours: the standard look at
// 96 dpi, with the screen sizes from the monitors (platform/Monitors.h).
#pragma once

#include <cstdint>

inline constexpr int32_t SM_CXSCREEN = 0;
inline constexpr int32_t SM_CYSCREEN = 1;
inline constexpr int32_t SM_CXVSCROLL = 2;
inline constexpr int32_t SM_CYHSCROLL = 3;
inline constexpr int32_t SM_CYCAPTION = 4;
inline constexpr int32_t SM_CXBORDER = 5;
inline constexpr int32_t SM_CYBORDER = 6;
inline constexpr int32_t SM_CXDLGFRAME = 7;
inline constexpr int32_t SM_CYDLGFRAME = 8;
inline constexpr int32_t SM_CXICON = 11;
inline constexpr int32_t SM_CYICON = 12;
inline constexpr int32_t SM_CXCURSOR = 13;
inline constexpr int32_t SM_CYCURSOR = 14;
inline constexpr int32_t SM_CYMENU = 15;
inline constexpr int32_t SM_CXFULLSCREEN = 16;
inline constexpr int32_t SM_CYFULLSCREEN = 17;
inline constexpr int32_t SM_CXMIN = 28;
inline constexpr int32_t SM_CYMIN = 29;
inline constexpr int32_t SM_CXSIZE = 30;
inline constexpr int32_t SM_CYSIZE = 31;
inline constexpr int32_t SM_CXFRAME = 32;
inline constexpr int32_t SM_CYFRAME = 33;
inline constexpr int32_t SM_CXDOUBLECLK = 36;
inline constexpr int32_t SM_CYDOUBLECLK = 37;
inline constexpr int32_t SM_CXEDGE = 45;
inline constexpr int32_t SM_CYEDGE = 46;
inline constexpr int32_t SM_CXSMICON = 49;
inline constexpr int32_t SM_CYSMICON = 50;
inline constexpr int32_t SM_CXDRAG = 68;
inline constexpr int32_t SM_CYDRAG = 69;
inline constexpr int32_t SM_CXVIRTUALSCREEN = 78;
inline constexpr int32_t SM_CYVIRTUALSCREEN = 79;
inline constexpr int32_t SM_CMONITORS = 80;
inline constexpr int32_t SM_CXPADDEDBORDER = 92;

// 0 for an unknown index.
int32_t PlatformGetSystemMetrics(int32_t index);

// Parameters.
inline constexpr uint32_t SPI_GETSCREENREADER = 0x0046;
inline constexpr uint32_t SPI_GETWHEELSCROLLLINES = 0x0068;
inline constexpr uint32_t SPI_GETWORKAREA = 0x0030;
// Reads the parameter into value (an int32 for the two counts, an LRect for
// the work area); false for an unknown one.
bool PlatformSystemParametersInfo(uint32_t action, void* value);

// Colours (0x00BBGGRR) of the standard look.
inline constexpr int32_t COLOR_SCROLLBAR = 0;
inline constexpr int32_t COLOR_BACKGROUND = 1;
inline constexpr int32_t COLOR_WINDOW = 5;
inline constexpr int32_t COLOR_WINDOWTEXT = 8;
inline constexpr int32_t COLOR_HIGHLIGHT = 13;
inline constexpr int32_t COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int32_t COLOR_BTNFACE = 15;
inline constexpr int32_t COLOR_BTNSHADOW = 16;
inline constexpr int32_t COLOR_GRAYTEXT = 17;
inline constexpr int32_t COLOR_BTNTEXT = 18;
inline constexpr int32_t COLOR_BTNHIGHLIGHT = 20;
inline constexpr int32_t COLOR_HOTLIGHT = 26;
uint32_t PlatformGetSysColor(int32_t index);
