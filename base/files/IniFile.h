// INI-style text files (a "[section]" line, then key=value lines) written by
// the system, and the process-wide list of them that is written out when the
// process ends.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"
#include "platform/FileSystem.h"

struct LIniEntry {
  LIniEntry* next = nullptr;
  char16_t key[260] = {};
  LStringW value;
};

struct LIniSection {
  LIniSection* next = nullptr;
  char16_t name[260] = {};
  LIniEntry* entries = nullptr;  // in the order they were added
};

class LIniFile {
 public:
  char16_t path[260] = {};
  bool changed = false;
  LFileTime writeTime;    // as noted after the last write
  bool readOnly = false;  // the file's attribute after the last write
  LIniSection* sections = nullptr;

  LIniFile() = default;
  LIniFile(const LIniFile&) = delete;
  LIniFile& operator=(const LIniFile&) = delete;
  ~LIniFile();

  // Sets the value of key in section (both added at the end when missing,
  // names cut at 259 characters) and marks the file changed. False when
  // memory runs out (nothing changed).
  bool Set(const char16_t* section, const char16_t* key, const char16_t* value);
};

// Writes the whole file: each section as "[name]", its "key=value" lines and
// an empty line, CR LF line ends, UTF-8, a longer line cut to 550 characters with its line end. The
// new text replaces the old file only once it is completely on disk. Then
// notes write time and attributes and clears the changed flag. False (file
// and flag untouched) when it cannot be written.
bool WriteIniFile(LIniFile* file);

// Takes ownership of the file and adds it to the process-wide list.
void RegisterIniFile(LIniFile* file);
// Writes each listed file whose changed flag is set, then frees them all and
// empties the list. Runs when the process ends; callable before.
void FlushIniFiles();
