// Effect presets: named parameter texts of one effect type, kept in the
// settings store under "EffectPresets\<type id>\<name>" with the value
// "Value" (the text) and, in the presets the program installs, "BuiltIn"
// set to "1". Built-in presets can be applied but not overwritten or
// renamed. LEffect::ApplyPreset is defined with these.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Names are user text: inside a key path '%', '\' and '/' are written as
// %25, %5C and %2F, and the dots of a name made only of dots as %2E, so no
// name reaches another key. A name whose key path would not fit 259
// characters is refused (it would be cut into another name).

// A node of a preset list; the caller owns the nodes (FreeList).
struct LPresetName {
  LPresetName* next = nullptr;
  char16_t name[kMaxPath] = {};
};

// True when the type and the preset exist; text receives the whole "Value"
// (empty when there is none). False, text untouched, otherwise.
bool LoadEffectPreset(int32_t typeId, const char16_t* name, LStringW* text);
bool EffectPresetExists(int32_t typeId, const char16_t* name);
// Built-in: the "BuiltIn" value exists, is not empty and does not begin
// with '0'.
bool IsBuiltInEffectPreset(int32_t typeId, const char16_t* name);

// Puts one node per preset of the type in front of the list, then sorts the
// whole list by UTF-16 code units; "Default Preset" (exact case) goes first.
// Nothing is added when the type has no presets.
void ListEffectPresets(int32_t typeId, LPresetName** list);
// Ascending by UTF-16 code units (upper-case ASCII before lower-case).
void SortPresetNameList(LPresetName** list);

// Stores the text as the preset's "Value", making the keys it needs; does
// nothing when a built-in preset has that name, or for an empty name.
void SaveEffectPreset(int32_t typeId, const char16_t* name, const char16_t* text);
// For the installer of the program's presets: stores the text even over a
// built-in preset and marks the preset built-in.
void SaveBuiltInEffectPreset(int32_t typeId, const char16_t* name, const char16_t* text);
// Moves a user preset, with everything under its key, to the new name.
// False, nothing changed, for a built-in preset, a missing type or preset,
// names equal but for ASCII case, or a new name already in use.
bool RenameEffectPreset(int32_t typeId, const char16_t* oldName, const char16_t* newName);
