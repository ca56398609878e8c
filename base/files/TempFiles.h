// The system's temporary folder and unique names: temporary folders and
// files, unique and numbered file names, the writability probe and the
// clean-up of old temporary files.
#pragma once

#include <cstdint>

class LProgressSink;

// The system's own temporary folder (private to the user, see
// platform/KnownFolders.h) with a trailing separator, into an array of 260.
bool GetTempFolder(char16_t* out);

// Creates a new folder "Roduvido-<thread id>-<n>" (n = 1, 2, ...) in the
// temporary folder, mode 0700, and gives its path.
bool MakeTempFolder(char16_t* out);
// A new empty file "<process>-<thread>-<counter>.tmp" in the temporary
// folder, created exclusively (mode 0600, never through a link) so the name
// is ours; its path goes to out.
bool MakeTempFileName(char16_t* out);
// folder + "<process id>-<thread id>-<counter>" + extension, the counter
// process-wide and atomic, taking the next value until no such name exists:
// names never repeat across threads and processes.
bool MakeUniqueFileName(const char16_t* folder, char16_t* out, const char16_t* extension);
// folder + name + extension, else name + "_0", "_1", ... until the name is free.
bool MakeNumberedFileName(char16_t* out, const char16_t* folder, const char16_t* name,
                          const char16_t* extension);

// Creates and deletes a probe file in the folder (waiting up to 5000 ms
// while a handle holds it); true when that worked.
bool IsFolderWritable(const char16_t* folder);

// Deletes files older than 30 days from the system's temporary folder (and
// only from it); see DeleteOldFilesInTree.
void DeleteOldTempFiles(LProgressSink* sink);
