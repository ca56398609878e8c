// The desktop's trash (the freedesktop.org Trash specification) in place of
// the recycle bin: a trashed file or folder can be restored from the file
// manager.
#pragma once

// Moves a file or folder to the trash of the file system that holds it: the
// user's trash under $XDG_DATA_HOME when it is on the same file system, else
// the trash folder at the top of that file system ("$top/.Trash/<uid>" when
// the administrator provides a sticky ".Trash", else "$top/.Trash-<uid>").
// Nothing is copied across file systems. False when it could not be trashed.
bool PlatformMoveToTrash(const char16_t* path);
