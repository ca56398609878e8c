// The name a recording device is shown by: Core Audio names lose the
// "[CoreAudio] " prefix the device list gives them.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// The name as the device list holds it, for a device of the kind (2 = Core
// Audio): kind 2 drops the first 12 characters, unless the name is exactly
// "Record Streaming Audio" or shorter than 13 characters; other kinds keep
// the whole name.
void CaptureDeviceDisplayName(int32_t kind, const char16_t* listName, LStringW* out);
