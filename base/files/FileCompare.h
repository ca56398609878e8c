// Whether two files hold the same bytes.
#pragma once

#include "base/threads/ProgressSink.h"

// Compares in blocks of 64 KiB; the sink (may be null) is asked to cancel
// before each block. False when either file cannot be opened, the sizes
// differ, a byte differs, a read fails or the sink cancels.
bool FilesAreIdentical(LProgressSink* sink, const char16_t* pathA, const char16_t* pathB);
