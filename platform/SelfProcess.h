// What the running program knows of itself: the path of its own executable
// (to start helper copies of itself) and its command-line arguments.
#pragma once

#include <cstddef>

// The executable's path from /proc/self/exe into an array of n wide
// characters; false when it cannot be read or does not fit.
bool PlatformGetExecutablePath(char16_t* out, size_t n);

// The arguments the process was started with, argument 0 included, as the
// kernel keeps them: each UTF-8 text followed by a NUL, into n bytes;
// *length receives the bytes used. False when they cannot be read or do not fit.
bool PlatformGetCommandLine(char* out, size_t n, size_t* length);
