// Unpredictable bytes from the operating system's random source, for
// nonces and other values an outsider must not guess.
#pragma once

#include <cstddef>

// Fills n bytes; false when the source failed (the bytes are then unusable).
bool SecureRandomBytes(void* out, size_t n);
