// Whole folder trees: creating a path of folders, copying a tree, measuring
// its size, deleting it (plain, retrying, forced, files only) and deleting
// old files with progress. None of them follows a symbolic link into
// another folder: a link inside a tree is handled as the link itself, so
// nothing outside the tree is touched and a link loop cannot recurse.
#pragma once

#include <cstdint>

class LProgressSink;

// Creates the folder and any missing parents; true only when the folder
// itself was created by this call (an existing folder gives false).
bool CreateDirectoryTree(const char16_t* path);
// Copies every file and folder of source into destination (made when
// missing), replacing files there. A destination inside the source is not
// copied into itself. False when anything could not be copied.
bool CopyDirectoryTree(const char16_t* source, const char16_t* destination);
// The sum of the sizes of all files below the folder; 0 for an empty path.
uint64_t GetFolderSize(const char16_t* folder);

// Deletes every file and sub-folder, then the folder; true when it is gone.
bool DeleteDirectoryTree(const char16_t* folder);
// The same, each file delete waiting out sharing violations for up to
// timeoutMs, and the final folder removal retried (one budget) on anything
// but a missing folder. False at once when the folder does not exist.
bool DeleteDirectoryTreeRetrying(const char16_t* folder, uint32_t timeoutMs);
// The same as DeleteDirectoryTree, but read-only entries and folders are
// made writable first, so they go too.
bool DeleteDirectoryTreeForced(const char16_t* folder);
// Deletes the files directly in the folder (sub-folders stay), then tries
// to remove the folder; true when it is gone.
bool DeleteFolderFiles(const char16_t* folder);

// Deletes the files below folder last written at least ageSeconds ago and
// the sub-folders that end up empty; young files and their folders stay.
// Progress and "Please wait..." go to the sink (a sub-folder reports one
// line lower). *result: 0 done, 1 cancelled, 2 no such folder.
void DeleteOldFilesInTree(int32_t* result, LProgressSink* sink, const char16_t* folder, int64_t ageSeconds);
