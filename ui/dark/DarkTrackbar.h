// Dark trackbars: a standard "msctls_trackbar32" drawn through custom draw
// as a dark pill whose part up to the thumb is blue, with a white disc for
// a thumb; under the "VZPh" test a click on the track jumps there instead of
// paging.
#pragma once

#include <cstdint>

#include "platform/Window.h"
#include "ui/window/WindowBase.h"

// Colours as COLORREF (0x00BBGGRR).
inline constexpr uint32_t kDarkTrackBlue = 0xEE8A56;
inline constexpr uint32_t kDarkTrackChannel = 0x303030;
inline constexpr uint32_t kDarkTrackDisabledRing = 0xA0A0A0;
inline constexpr uint32_t kDarkTrackFace = 0x4B4B4B;

// The jump-to-click switch, asked once per process: the program registers
// the question (its split tests live above this folder); none: off.
void SetTrackbarJumpSwitch(bool (*isOn)());

// Nothing unless the window is dark. Otherwise the trackbar (a child of the
// window with that id) is drawn dark through three handler nodes on the
// window and a subclass on the control.
void DarkThemeTrackbar(LWindowBase* window, int32_t controlId);
// The channel's rectangle invalidated without erasing.
void InvalidateTrackbarChannel(PlatformWindow trackbar);

int64_t TrackbarCustomDrawHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
int64_t TrackbarScrollHandler(LWindowBase* window, LMessageArgs* args, LMessageHandlerData* data);
