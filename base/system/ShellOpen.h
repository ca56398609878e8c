// Opening documents, folders and web addresses with the desktop's default
// application, and starting a program as the desktop's user.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Opens the file, folder or address through xdg-open (argument vector, not
// waited for). The whole text is passed: there is no length cut here.
// False when xdg-open could not be started.
bool ShellOpen(const char16_t* target);
// The same for UTF-8 text.
bool ShellOpenA(const char* target);

// Starts file as the desktop's user. This program never runs elevated, so
// that is the user it runs as already: an executable file is started with
// the arguments (an argument vector, not waited for); any other file is
// opened with its default application, without arguments. False when the
// file does not exist or nothing could be started.
bool RunAsDesktopUser(const char16_t* file, const LStrList* arguments, int32_t showState);
