// Named parameter sets in ".dat" files: one line of percent-encoded
// key=value pairs joined by '&', UTF-8. A set is loaded into an ordered list
// of entries, read and changed through accessors, and saved back with a merge
// that keeps what other writers put into the file meanwhile.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// The longest key, in characters; longer keys are cut.
inline constexpr int kDatKeyLength = 63;

struct LDatEntry {
  LDatEntry* next = nullptr;
  char16_t key[kDatKeyLength + 1] = {};
  bool fixed = false;    // refuses new values and reads as empty
  LStringW value;
  bool changed = false;  // set through the object since loading
  bool deleted = false;  // to disappear from the file at the next save
};

class LDatParamFile;

// Saves a set into the folder it was opened from; attached while the set is open.
class LDatSaver {
 public:
  explicit LDatSaver(const char16_t* folder) : folder_(folder) {}
  virtual ~LDatSaver() = default;
  // Writes the set into the folder; false when it could not be written.
  virtual bool Save(LDatParamFile* file);

 private:
  const char16_t* folder_;  // the caller's text, valid while the set is open
};

class LDatParamFile {
 public:
  LDatSaver* saver = nullptr;        // owned; null while closed
  char16_t currentName[260] = {};    // the set's name (file name without ".dat")
  char16_t storedName[260] = {};     // the name its file has on disk; empty before load or save
  LDatEntry* entries = nullptr;      // file order, new entries at the end
  bool changed = false;

  LDatParamFile() = default;
  LDatParamFile(const LDatParamFile&) = delete;
  LDatParamFile& operator=(const LDatParamFile&) = delete;
  // Closes (and so saves a changed set).
  ~LDatParamFile();

  // Sets the value: a fixed entry keeps its own, an unchanged text changes
  // nothing; otherwise the entry is marked changed (and no longer deleted) and
  // so is the set. A missing key gets a new entry at the end (key cut at 63
  // characters).
  void SetString(const char16_t* key, const char16_t* text);
  // Marks the entry to be left out of the file at the next save.
  void Delete(const char16_t* key);
  // The value into an array of 260 characters (at most 259 and the NUL): an
  // empty text for a fixed entry, the default for a deleted or missing one.
  void GetString(const char16_t* key, const char16_t* defaultText, char16_t* out) const;
  // The value's leading integer (0 when it has no digits); the default when
  // the entry is missing, fixed, deleted or empty.
  int32_t GetInt(const char16_t* key, int32_t defaultValue) const;
  void SetInt64(const char16_t* key, int64_t value);
  // Stores the value as "%f" text ("23.976000", '.' whatever the locale)
  // under "VIDEO_VFRMIN".
  void SetVideoVfrMin(double value);

  // Saves a changed set through its saver, detaches the saver, empties both
  // names and the entries. False only when a changed set could not be saved.
  bool Close();

  // The first entry with exactly this key, or null.
  LDatEntry* Find(const char16_t* key) const;
};

// Closes the set (saving it when changed), loads the named file when the name
// is not empty and attaches a saver for the folder. The name becomes the
// current name, and the stored name when the file was read; a name without a
// file gives an empty set that is created at the first save. False when the
// close could not save the previous set.
bool OpenDatParamFile(const char16_t* folder, LDatParamFile* file, const char16_t* name);
// The same, but false (the set left closed) when the name is empty or the
// file cannot be read.
bool OpenExistingDatParamFile(const char16_t* folder, LDatParamFile* file, const char16_t* name);
// Replaces the entries by the pairs of the named file; false when it cannot
// be read (entries unchanged). Waits up to 10 s while another writer holds it.
bool LoadDatParamFile(const char16_t* folder, const char16_t* name, LDatParamFile* file);
// Moves the file to the current name when the set was renamed (keeping the
// old name when the new one is taken), merges the values other writers put
// into the file for every entry not changed here, and replaces the file with
// the result. A set without a name is saved as the first free number. False
// when the file could not be written.
bool SaveDatParamFile(const char16_t* folder, LDatParamFile* file);

// The file of a set: folder, separator, name, ".dat". False for a name that
// is empty, ".", "..", holds a separator, or a path that does not fit.
bool GetDatFilePath(char16_t* out, const char16_t* folder, const char16_t* name);
