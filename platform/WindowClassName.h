// GetClassName: the name of the class a window was made with.
#pragma once

#include <cstdint>

#include "platform/Window.h"

// Copies up to size - 1 characters and a terminator; the length copied, 0
// for a bad window or buffer.
int32_t PlatformGetClassName(PlatformWindow window, char16_t* buffer, int32_t size);
