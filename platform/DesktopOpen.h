// Opening a document, folder or web address with the desktop's default
// application (the shell's "open" verb), through xdg-open.
#pragma once

// Starts xdg-open with the text as its one argument (an argument vector, no
// shell) and does not wait for it; the child is reaped in the background.
// A text beginning with '-' is passed as "./-..." so that it can only name a
// file, never an option. False when xdg-open could not be started.
bool PlatformOpenWithDesktop(const char16_t* target);
