// The path of the running program's own executable, to start helper copies
// of itself.
#pragma once

#include <cstddef>

// The executable's path from /proc/self/exe into an array of n wide
// characters; false when it cannot be read or does not fit.
bool PlatformGetExecutablePath(char16_t* out, size_t n);
