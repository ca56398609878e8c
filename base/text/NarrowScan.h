// Scanning 8-bit text: skipping blanks, taking one line, taking a field up to
// a delimiter. The copying routines reset the out string (keeping at least
// 260 bytes of room) and grow it by the builder rule, so an over-long line is
// cut at the builder limit rather than failing.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Moves the cursor past every byte from 1 to 32 (controls and space).
void SkipBlanks(const char** cursor);

// Copies the bytes before the first CR, LF or NUL and terminates the string;
// returns how many bytes were read (the index of that CR, LF or NUL).
uint64_t CopyLine(const char* text, LStringA* out);

// The same, stopping at the delimiter or the NUL.
uint64_t CopyUntilChar(const char* text, char delimiter, LStringA* out);

// Copies the rest of the line into the string and moves the cursor past one
// line ending: "\r\n", "\n\r", a lone "\r" or a lone "\n".
void ReadLineA(const char** cursor, LStringA* out);
