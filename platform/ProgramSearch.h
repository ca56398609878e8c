// Finding an installed program by name the way a program start does it, but
// without a shell: the absolute folders of PATH in order (relative entries
// such as "." are skipped, so the working folder never supplies a program).
#pragma once

#include <cstddef>

// The full path of the first executable regular file called name (a bare
// name, no '/') into an array of n wide characters; false when there is none.
bool PlatformFindProgram(const char16_t* name, char16_t* out, size_t n);
// The same in UTF-8, into n bytes.
bool PlatformFindProgramNative(const char* name, char* out, size_t n);

// True when path names a regular file (links followed) that we may execute.
bool PlatformIsExecutableFile(const char16_t* path);
