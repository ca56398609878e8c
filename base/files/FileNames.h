// Checking and repairing file names and paths: forbidden characters,
// reserved device names, lengths. Names are kept portable (the rules of the
// strictest file systems the system's files travel to), so a name accepted
// here can be written on any disk and read back on any system.
#pragma once

#include <cstdint>

// Results of CheckFileName.
enum LFileNameCheck : int32_t {
  kFileNameValid = 0,
  kFileNameEmpty = 1,
  kFileNameTooLong = 2,          // more than 259 characters
  kFileNameBadEnding = 3,        // ends with a space or a '.'
  kFileNameControlCharacter = 5, // a character below U+0020
  kFileNameForbiddenCharacter = 6, // one of : * ? " < > | \ /
  kFileNameReserved = 7,         // a device name, see IsReservedFileName
};

// The part before the first '.', without regard to case, is "aux", "con",
// "nul", "prn", or "com" or "lpt" with one digit 1 to 9.
bool IsReservedFileName(const char16_t* name);

// Tested in this order: empty, length, last character, each character (a
// control character before a forbidden one), reserved names.
LFileNameCheck CheckFileName(const char16_t* name);

// An absolute path of at most 259 characters: one leading separator, then
// components that each pass CheckFileName, separated by single '/' or '\'; a
// trailing separator is allowed. Drive-letter and network forms name no
// Linux file and are not valid.
bool IsValidPath(const char16_t* path);

// Copies source into out (an array of 260) without control and forbidden
// characters (at most 259 kept), then drops trailing spaces and dots. False
// when nothing remains or the result is a reserved name (out then empty).
bool MakeValidFileName(const char16_t* source, char16_t* out);
