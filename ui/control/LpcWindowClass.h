// The window class "LPC" of custom-drawn controls: its procedure hands
// every message to the control object stored in the window's
// GWLP_USERDATA, or to the default procedure while there is none.
#pragma once

#include <cstdint>

#include "platform/Window.h"

inline constexpr const char16_t* kLpcClassName = u"LPC";

// Registers the class once per process; calling again is harmless.
void RegisterLpcWindowClass();
int64_t LpcWindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam);
