// Showing a file or folder in the desktop's file manager.
#pragma once

// Opens the folder that holds path (or path itself when it is a folder) in
// the file manager through PlatformOpenWithDesktop (xdg-open with an argument
// vector, never waited for). False when it could not be started.
bool PlatformShowInFileManager(const char16_t* path);
