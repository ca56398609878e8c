// Reading the kernel's small text files (/proc, /sys) without allocating or
// locking: only open, read and close, so a crash handler may use it too.
#pragma once

#include <cstddef>
#include <cstdint>

// Reads up to n - 1 bytes of the file into buffer and terminates it; the
// number of bytes read, or -1 when the file cannot be opened.
int64_t PlatformReadSmallFile(const char* path, char* buffer, size_t n);

// Calls onLine for each line of the file (without its '\n'; lines longer than
// 4095 bytes are cut) until it returns false. False when the file cannot be
// opened.
using PlatformLineVisitor = bool (*)(const char* line, size_t length, void* context);
bool PlatformForEachFileLine(const char* path, PlatformLineVisitor onLine, void* context);

// "Name:   1234 kB" lines (/proc/meminfo, /proc/self/status): each field
// found gets its number, times 1024 when the line ends in "kB".
struct LProcField {
  const char* name;
  uint64_t* value;
  bool found;
};
bool PlatformReadProcFields(const char* path, LProcField* fields, int count);

// The decimal number at text (after blanks); the end of the digits in *end
// when given. Saturates at UINT64_MAX.
uint64_t PlatformParseDecimal(const char* text, const char** end);
// The hexadecimal number at text; the end of the digits in *end when given.
uint64_t PlatformParseHex(const char* text, const char** end);
