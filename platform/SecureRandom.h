// Random bytes from the system's cryptographic source, for seeds and names
// that must not repeat between runs.
#pragma once

#include <cstddef>

// Fills n bytes; false when the source failed (the bytes are then unspecified).
bool PlatformSecureRandom(void* buffer, size_t n);
