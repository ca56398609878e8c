// The user's private runtime folder, where the lock files of named mutexes
// and the sockets of instance pipes live, and the file names that the
// system's object names (any text) become there.
#pragma once

#include <cstddef>

// "$XDG_RUNTIME_DIR/roduvido" when XDG_RUNTIME_DIR is an absolute folder of
// ours closed to others, else "/tmp/roduvido-run-<uid>"; created mode 0700
// and used only when it is a real folder owned by us that nobody else may
// enter. UTF-8, no trailing '/', into n bytes. False when none can be had.
bool PlatformGetRuntimeFolder(char* out, size_t n);

// An object name as one safe file name: the UTF-8 bytes A-Z, a-z, 0-9, '-'
// and '_' stay, every other byte (also '/', '\', '.') becomes "%XX"; so
// distinct names stay distinct and no name can leave the folder. False when
// the result would pass limit bytes (with its NUL) or the name is empty.
bool PlatformEncodeObjectName(const char16_t* name, char* out, size_t limit);

// folder + '/' + encoded name + suffix into n bytes; false when it does not fit.
bool PlatformRuntimeObjectPath(const char16_t* name, const char* suffix, char* out, size_t n);
