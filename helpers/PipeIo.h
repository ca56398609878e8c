// Standard input and output of the decoder programs: whole reads and writes
// that carry on after interruptions.
#pragma once

#include <cstddef>
#include <cstdint>

// Exactly n bytes from standard input; false at its end or on an error.
bool ReadInput(void* buffer, size_t n);
// All n bytes to standard output; false when the reader is gone.
bool WriteOutput(const void* data, size_t n);
