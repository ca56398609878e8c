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

// Empties every trash of this user, as the recycle bin of every drive is
// emptied: the home trash, and on each mounted file system the trash folders
// "$top/.Trash/<uid>" (only under a real, sticky ".Trash") and
// "$top/.Trash-<uid>" when they are real folders of this user. Links inside
// are removed, never followed. False when something could not be deleted.
bool PlatformEmptyTrash();
// Test seam: the mount table read instead of /proc/self/mounts (null
// restores it); the path is kept, not copied.
void SetTrashMountTableForTesting(const char* path);
