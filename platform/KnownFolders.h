// The user's folders in place of the system's known folders: the XDG data
// folder for per-user application data and the system's own private
// temporary folder.
#pragma once

#include <cstddef>

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share (the
// home folder from the password database when HOME is unset); no trailing
// separator. False when it does not fit n wide characters or no home exists.
bool PlatformGetUserDataHome(char16_t* out, size_t n);

// The temporary folder, with a trailing '/': "roduvido-<uid>" inside
// $TMPDIR (when absolute) or /tmp, created with mode 0700 and used only when
// it is a real folder owned by us that nobody else may enter. When another
// user has taken that name, a fresh private folder from mkdtemp serves for
// the rest of the process. False when none can be had or it does not fit.
bool PlatformGetTempFolder(char16_t* out, size_t n);
