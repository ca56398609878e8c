// The process's own command-line arguments, read once and kept: the count
// and each argument as wide text (argument 0, the program, included).
#pragma once

#include <cstdint>

// The number of arguments; the arguments are read on the first call of
// either function and kept for the rest of the run. 0 when they cannot be read.
int32_t GetArgumentCount();
// Argument i (0 is the program), or null when there is no such argument.
const char16_t* GetArgument(int32_t i);
