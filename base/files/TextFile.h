// Reading a whole small file into memory: as bytes, as UTF-16 units, or as
// text of any of the system's encodings (UTF-16 with its byte-order mark,
// UTF-8 with or without one, else the Windows-1252 code page of older
// Western files) into a wide string.
#pragma once

#include "base/text/Strings.h"

// Files above this size are refused.
inline constexpr uint64_t kWholeFileReadLimit = 3000000000ULL;

// The file's bytes, NUL-terminated, with one read into a buffer reserved at
// the final size. Waits up to 5000 ms while another handle holds the file.
// False when it cannot be opened, is too large or the buffer cannot be had.
bool ReadFileToStringA(const char16_t* path, LStringA* out);
// The file as UTF-16 units (size / 2 of them); no byte-order mark is read.
bool ReadFileToStringW(const char16_t* path, LStringW* out);
// The file as text, its encoding recognised by its byte-order mark or by
// being valid UTF-8; false when the file cannot be read.
bool ReadTextFileW(const char16_t* path, LStringW* out);
