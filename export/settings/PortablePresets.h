// Export presets kept as preset files: the preset folders, loading a
// preset into a settings record, and the portable-device presets written
// at start-up.
#pragma once

#include "export/settings/ExportSettings.h"

// The folder of that name in the user data folder, created when missing,
// into out (260); false when it cannot be made.
bool GetPresetFolder(const char16_t* name, char16_t* out);

// Reads the preset's "Type" (-1 when missing) and the record from it;
// false when the file cannot be read.
bool LoadExportPreset(const char16_t* folder, const char16_t* name, LExportSettings* settings);

// Writes one preset file per portable device into "PortablePresets".
// False when the folder cannot be made or a file cannot be written.
bool CreatePortablePresets();
