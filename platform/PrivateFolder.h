// Keeping a folder to its owner: what a key's security descriptor that
// grants only the current user stood for.
#pragma once

// Removes every group and other permission bit of a folder the current user
// owns (a missing folder is made, mode 0700). True when afterwards only the
// owner can reach what is inside; false for a folder of another user or a
// path that is not a folder.
bool MakeFolderPrivate(const char* folder);
