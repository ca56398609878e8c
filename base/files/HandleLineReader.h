// Text lines read from a raw file handle one byte per system call, for short
// text files read without a buffer (so the file pointer stays exactly after
// each line). A line ends at CR, LF, CR LF or LF CR.
#pragma once

#include "base/text/Strings.h"
#include "platform/File.h"

inline constexpr uint64_t kHandleLineSize = 1040;

// One line into an array of 1040 bytes (at most 1039 kept, the rest of a
// long line dropped), NUL-terminated. False at the end of the file when
// nothing was read.
bool ReadLineFromHandle(LFileHandle file, char* line);

// The same into a growing string (reserved at 260, growing fourfold, never
// beyond 536870912 bytes: the rest of such a line is dropped).
bool ReadLineFromHandleToString(LFileHandle file, LStringA* line);
