// LSettingsValueStore: the three places an LExportSettings record is kept
// (the project-file line, its settings section, a preset file) seen as one
// store of text values by key, and LSettingsTransfer, which moves the
// record's keys to or from any of them with one list of keys, defaults and
// the limits that outside input is held to.
#pragma once

#include <cstdint>

#include "export/settings/ExportSettings.h"

enum class LSettingsStoreKind { kLine, kSection, kPreset };

class LSettingsValueStore {
 public:
  explicit LSettingsValueStore(LSettingsStoreKind kind) : kind(kind) {}
  virtual ~LSettingsValueStore() = default;
  const LSettingsStoreKind kind;

  // The stored text into out (260, cut at 259); false when the key is missing.
  virtual bool Get(const char16_t* key, char16_t* out) const = 0;
  virtual void Put(const char16_t* key, const char16_t* text) = 0;
};

class LSettingsTransfer {
 public:
  LSettingsTransfer(LSettingsValueStore* store, bool writing) : store(store), writing(writing) {}

  LSettingsValueStore* const store;
  const bool writing;

  bool Has(const char16_t* key) const;
  // Integers: decimal; missing or empty reads the default; the parse
  // saturates and the value is held to [lo, hi].
  void Int(const char16_t* key, int32_t* field, int32_t def, int32_t lo = INT32_MIN, int32_t hi = INT32_MAX);
  void Byte(const char16_t* key, uint8_t* field, uint8_t def, uint8_t lo = 0, uint8_t hi = 255);
  void Int64(const char16_t* key, int64_t* field, int64_t def);
  // Quality steps: outside 0..4 reads as 3.
  void Step(const char16_t* key, int32_t* field, int32_t def);
  // Booleans written "1"/"0"; read as each store reads them: the line by
  // its first character "1", the section unless it begins with "0", a
  // preset by its integer.
  void Bool(const char16_t* key, bool* field, bool def);
  // Rates in (0, 1000] frames per second, written with the decimals given;
  // a missing, empty, unreadable or non-positive value reads the default.
  void Rate(const char16_t* key, double* field, double def, int decimals);
  // Texts: the stored text (cut at 259); when missing the field is emptied
  // and the result is false.
  bool Text(const char16_t* key, char16_t* field);
  void PutText(const char16_t* key, const char16_t* text) { store->Put(key, text); }
};

// The keys every store carries for the record's type: the output-size
// group, the codec group of the FFmpeg-codec types and the group of
// groupType, with each store's own rules.
void TransferExportSettings(LExportSettings* settings, LSettingsTransfer* transfer, LOutputType groupType);
