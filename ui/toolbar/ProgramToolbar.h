// The program's tabbed toolbar, once the main window has made it: the main
// loop offers it the key messages first (a lone Alt opens the full menu).
#pragma once

#include <cstdint>

class LTabbedToolbar;

// Null when the main window goes.
void SetProgramToolbar(LTabbedToolbar* toolbar);
LTabbedToolbar* ProgramToolbar();
// WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN and WM_SYSKEYUP go to the toolbar's
// HandleKey; true when it took the key.
bool OfferKeyToProgramToolbar(uint32_t message, uint64_t wparam);
