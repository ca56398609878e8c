// Whole-block reads and writes on the encoder programs' standard input and
// output, retried over short transfers and interrupted calls.
#pragma once

#include <cstddef>

// True when exactly n bytes arrived (false at the end of the input or on an error).
bool ReadAll(int fd, void* buffer, size_t n);
bool WriteAll(int fd, const void* data, size_t n);
// Reads up to n bytes, waiting only for the first; 0 at the end of the input.
size_t ReadSome(int fd, void* buffer, size_t n);
