// "tooltips_class32": tips shown over tools (a window, or a rectangle of
// one) after the pointer rests there, and tracking tips placed by their
// owner. Balloons draw a stem toward their point and may carry a title with
// an icon and a close button. Delays run on the layer's timers, so tests
// drive them with virtual time.
#pragma once

#include <cstdint>

#include "platform/Window.h"

inline constexpr const char16_t* kTooltipClassName = u"tooltips_class32";

inline constexpr uint32_t TTS_ALWAYSTIP = 0x01;
inline constexpr uint32_t TTS_NOPREFIX = 0x02;
inline constexpr uint32_t TTS_BALLOON = 0x40;
inline constexpr uint32_t TTS_CLOSE = 0x80;

inline constexpr uint32_t TTF_IDISHWND = 0x0001;
inline constexpr uint32_t TTF_CENTERTIP = 0x0002;
inline constexpr uint32_t TTF_SUBCLASS = 0x0010;
inline constexpr uint32_t TTF_TRACK = 0x0020;
inline constexpr uint32_t TTF_ABSOLUTE = 0x0080;

inline constexpr uint32_t TTM_ACTIVATE = 0x0401;
inline constexpr uint32_t TTM_SETDELAYTIME = 0x0403;
inline constexpr uint32_t TTM_RELAYEVENT = 0x0407;
inline constexpr uint32_t TTM_GETTOOLCOUNT = 0x040D;
inline constexpr uint32_t TTM_TRACKACTIVATE = 0x0411;
inline constexpr uint32_t TTM_TRACKPOSITION = 0x0412;
inline constexpr uint32_t TTM_GETDELAYTIME = 0x0415;
inline constexpr uint32_t TTM_SETMAXTIPWIDTH = 0x0418;
inline constexpr uint32_t TTM_GETMAXTIPWIDTH = 0x0419;
inline constexpr uint32_t TTM_POP = 0x041C;
inline constexpr uint32_t TTM_UPDATE = 0x041D;
inline constexpr uint32_t TTM_SETTITLEW = 0x0421;
inline constexpr uint32_t TTM_ADDTOOLW = 0x0432;
inline constexpr uint32_t TTM_DELTOOLW = 0x0433;
inline constexpr uint32_t TTM_NEWTOOLRECTW = 0x0434;
inline constexpr uint32_t TTM_GETTEXTW = 0x0438;
inline constexpr uint32_t TTM_UPDATETIPTEXTW = 0x0439;
inline constexpr uint32_t TTM_GETCURRENTTOOLW = 0x043B;

// TTM_SETDELAYTIME's wparam; lparam the milliseconds (-1: the default).
inline constexpr uint64_t TTDT_AUTOMATIC = 0;
inline constexpr uint64_t TTDT_RESHOW = 1;
inline constexpr uint64_t TTDT_AUTOPOP = 2;
inline constexpr uint64_t TTDT_INITIAL = 3;

// TTM_SETTITLEW's wparam (lparam the title).
inline constexpr uint64_t TTI_NONE = 0;
inline constexpr uint64_t TTI_INFO = 1;
inline constexpr uint64_t TTI_WARNING = 2;
inline constexpr uint64_t TTI_ERROR = 3;

// Sent to the tool's window as WM_NOTIFY (LNotifyHeader, id the tool's).
inline constexpr int32_t TTN_SHOW = -521;
inline constexpr int32_t TTN_POP = -522;

// A tool: with TTF_IDISHWND id is a window and the tool is all of it,
// otherwise rect (client coordinates of window) is. text is copied.
struct LToolInfo {
  uint32_t flags = 0;
  PlatformWindow window = 0;
  uint64_t id = 0;
  LRect rect;
  const char16_t* text = nullptr;
  // TTM_GETTEXTW and TTM_GETCURRENTTOOLW copy the text here when set.
  char16_t* textBuffer = nullptr;
  int32_t textBufferSize = 0;
};

// The shown time a tip's delays start from.
inline constexpr uint32_t kTooltipInitialMs = 500;
