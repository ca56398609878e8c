// The desktop's default web browser, as the desktop entry that handles http
// addresses (for example "firefox-esr.desktop").
#pragma once

#include <cstddef>

// Reads the [Default Applications] of the mimeapps.list files in the order
// of the desktop's specification; false (and empty text) when none is set.
bool PlatformDefaultBrowser(char* desktopId, size_t capacity);
