// The export presets the program ships: the general set written into every
// preset list that offers it, the 360-degree set, and the tables of preset
// names the format panels show (display name and stored key).
#pragma once

#include <cstdint>

struct LExportSettings;

// Saves the record as the preset name in the folder (a path) with its
// "Type"; the file is written anew and renamed, and only when a value
// changed. False when it cannot be written.
bool SaveExportPreset(const char16_t* folder, const char16_t* name, const LExportSettings& settings);

// Writes the general set (35 presets) into the list's folder through the
// preset store, which saves a file (a new file renamed over the old) only
// when one of its values changed. False when a folder or a file could not
// be written (the other presets are still written).
bool WriteBuiltInExportPresets(const char16_t* list);
// The six 360-degree presets into "360Presets", the same way.
bool Write360ExportPresets();
// The start-up pass: the general set into its eight lists, the portable
// device presets, and the 360-degree set.
bool WriteAllBuiltInPresets();

// One entry of a name table; an entry with a null display name marks a
// group boundary and two in a row end the table.
struct LExportPresetName {
  const char16_t* display;
  const char16_t* key;
};

// The tables the format panel's preset list is built from, in their order
// (the general lists ending in "Default" and "Custom"; the "Custom" list; the
// 360-degree list). Null past the last.
const LExportPresetName* GeneralPresetTable(int index);
const LExportPresetName* CustomOnlyPresetTable();
const LExportPresetName* Presets360Table();

// The stored key of a display name, and back; false (empty out) when the
// name is in no table. Portable device names are looked up too.
bool PresetDisplayToKey(const char16_t* display, char16_t* out);
bool PresetKeyToDisplay(const char16_t* key, char16_t* out);
