// "msctls_updown32": two arrow buttons stepping a 32-bit position within a
// range, optionally shown as the number in a buddy window. Held buttons
// repeat on the layer's timers, stepping faster as the acceleration table
// says; the parent may refuse a step through UDN_DELTAPOS.
#pragma once

#include <cstdint>

#include "platform/controls/StandardControls.h"

inline constexpr const char16_t* kUpDownClassName = u"msctls_updown32";

inline constexpr uint32_t UDS_WRAP = 0x0001;
inline constexpr uint32_t UDS_SETBUDDYINT = 0x0002;
inline constexpr uint32_t UDS_ALIGNRIGHT = 0x0004;
inline constexpr uint32_t UDS_ALIGNLEFT = 0x0008;
inline constexpr uint32_t UDS_AUTOBUDDY = 0x0010;
inline constexpr uint32_t UDS_ARROWKEYS = 0x0020;
inline constexpr uint32_t UDS_HORZ = 0x0040;
inline constexpr uint32_t UDS_NOTHOUSANDS = 0x0080;
inline constexpr uint32_t UDS_HOTTRACK = 0x0100;

inline constexpr uint32_t UDM_SETRANGE = 0x0465;  // lparam: maximum low word, minimum high word
inline constexpr uint32_t UDM_GETRANGE = 0x0466;
inline constexpr uint32_t UDM_SETPOS = 0x0467;
inline constexpr uint32_t UDM_GETPOS = 0x0468;
inline constexpr uint32_t UDM_SETBUDDY = 0x0469;  // wparam the buddy; the old one
inline constexpr uint32_t UDM_GETBUDDY = 0x046A;
inline constexpr uint32_t UDM_SETACCEL = 0x046B;  // wparam count, lparam LUpDownAccel*
inline constexpr uint32_t UDM_GETACCEL = 0x046C;
inline constexpr uint32_t UDM_SETRANGE32 = 0x046F;  // wparam minimum, lparam maximum
inline constexpr uint32_t UDM_GETRANGE32 = 0x0470;  // wparam int32_t* minimum, lparam int32_t* maximum
inline constexpr uint32_t UDM_SETPOS32 = 0x0471;    // lparam the position; the old one
inline constexpr uint32_t UDM_GETPOS32 = 0x0472;    // lparam bool*: set when the buddy's text is no number

// After seconds held, each step moves by increment.
struct LUpDownAccel {
  uint32_t seconds = 0;
  uint32_t increment = 1;
};

// WM_NOTIFY before each step; an answer of 1 keeps the position.
inline constexpr int32_t UDN_DELTAPOS = -722;
struct LNotifyUpDown {
  LNotifyHeader header;
  int32_t pos = 0;
  int32_t delta = 0;
};

// The width an up-down takes beside its buddy.
inline constexpr int32_t kUpDownWidth = 17;
