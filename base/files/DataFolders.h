// The system's data folders: the per-user data folder and the folder for
// data that the system shares between its parts (components, stock content).
// Both are the user's own; nothing is made writable for every user.
#pragma once

// The per-user data folder "<XDG data home>/QVX Software/Roduvido" (no
// trailing separator), its levels created when missing, into an array of 260.
bool GetUserDataFolder(char16_t* out);
// The shared data folder: "Shared" inside the per-user data folder, created
// when missing.
bool GetSharedDataFolder(char16_t* out);
// A named folder inside the shared data folder, created when missing.
bool GetSharedDataSubfolder(const char16_t* name, char16_t* out);
// Deletes the shared data folder (used when the system is uninstalled), then
// removes the levels above it only if they are empty.
void RemoveSharedDataFolder();
