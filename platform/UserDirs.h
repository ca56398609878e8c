// The user's well-known folders as the desktop names them (the XDG user
// folders of user-dirs.dirs), read the way `xdg-user-dir` reads them.
#pragma once

#include <cstddef>

// The folder of the key ("VIDEOS", "DOCUMENTS", "DESKTOP", ...): the
// XDG_<key>_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when unset
// or relative), else the variable of that name in the environment, else the
// home folder. No trailing separator. False when no home exists or the
// result does not fit n wide characters.
bool PlatformGetUserDir(const char* key, char16_t* out, size_t n);
