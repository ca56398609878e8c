// The folders the VST folders dialog remembers: at most nine, the newest
// first, in settings section "VSTFolders" ("Item 1" to "Item 9", "Count").
#pragma once

#include "platform/Window.h"

// Puts the window's text (a folder) first; one already first changes
// nothing else, one further down moves to the top, a tenth drops the oldest.
void AddVstFolderToHistory(PlatformWindow window);
// The same for a text (the window-free core).
void AddVstFolderTextToHistory(const char16_t* folder);
