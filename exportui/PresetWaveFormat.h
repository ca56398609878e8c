// The wave-format file a stored AVI preset keeps (the DirectShow audio
// compressor's choice): storing a "Custom" or "Default" preset copies the
// settings' ".wff" file to "<list>_Custom_AVI.wff" in the user data folder
// and points the settings at the copy.
#pragma once

#include <string>

// The copy's path for the preset list into out (260); false when it does
// not fit or the name is a reserved device name.
bool PresetWaveFormatPath(const char16_t* listName, char16_t* out);
// Copies the file at path (a regular file of at most 1028 bytes; anything
// else is refused) anew over the list's copy, then sets path to the copy.
// Nothing happens when path is the copy already (compared without case).
// False, path unchanged, when the source is refused or the copy fails.
bool CopyPresetWaveFormat(const char16_t* listName, char16_t* path);
