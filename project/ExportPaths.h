// Output paths of the export dialogs: renaming a path in its folder, moving
// it to another folder, finding a free name, and the user's region.
#pragma once

// True in the countries whose television is NTSC.
bool IsNtscRegion();

// path := its folder part (before the last separator; "/" for a path of the
// root) joined with name and extension. False, path unchanged, when the
// result does not fit.
bool ReplaceFileNameKeepFolder(char16_t* path, const char16_t* name, const char16_t* extension);

// Moves the file name of path into folder, unless either is empty or the path
// already lies in that folder (letter case aside). False, path unchanged,
// when the result does not fit.
bool MovePathToFolder(char16_t* path, const char16_t* folder);

// A path that names nothing yet: when the path is free, its folder is created
// and true returned when the folder takes files. Otherwise "<base> <n><ext>"
// for n = 1, 2, ... replaces it (trailing blanks of the base dropped).
bool MakeUniqueFilePath(char16_t* path);
