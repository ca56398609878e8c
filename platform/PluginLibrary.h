// Loading outside code (filter plug-in modules) only from a private copy:
// the copy is made inside a new folder only this user can reach, created
// exclusively and never through a link, and the loader reads it through the
// descriptor that wrote it, so no other process can swap the file between
// the check of its content and the load. Unlike PlatformLoadLibrary these
// libraries are unloaded again.
#pragma once

#include <cstddef>
#include <cstdint>

// A private copy of a library file. folder and path are native (UTF-8).
struct LPluginCopy {
  int fd = -1;           // the copy, open for reading and writing
  char folder[4096] = {};  // the 0700 folder that holds it
  char path[4096] = {};    // folder + "/module.so"
};

// Called with each piece of the source as it is copied (for a digest).
using LPluginCopyObserver = void (*)(void* context, const uint8_t* bytes, size_t count);

// Makes a new 0700 folder (mkdtemp) under the temporary folder, creates the
// copy in it (O_EXCL | O_NOFOLLOW, mode 0700) and copies the source file's
// bytes into it, handing each piece to the observer. The source must be a
// regular file. False (nothing left behind) on any failure.
bool PlatformMakePluginCopy(const char* sourcePath, LPluginCopy* copy, LPluginCopyObserver observer,
                            void* context);
// Loads the copy through its descriptor; null when it does not load.
void* PlatformLoadPluginCopy(const LPluginCopy& copy);
// Closes the descriptor, deletes the copy and its folder.
void PlatformDiscardPluginCopy(LPluginCopy* copy);
// Unloads a library loaded by PlatformLoadPluginCopy; null does nothing.
void PlatformUnloadPlugin(void* library);
// The loaded library's symbol; null when it has none.
void* PlatformPluginSymbol(void* library, const char* name);
// Sets an environment variable of this process (overwriting).
void PlatformSetEnvironmentVariable(const char* name, const char* value);
