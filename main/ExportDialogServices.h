// Start-up wiring of the export dialogs: the export dialog record checks
// portable preset names against the device table, and every export
// configuration is made with the full output settings the format panels
// edit. (The built-in export presets are written as the main window is
// made.)
#pragma once

#include <string>

#include "platform/Window.h"

class LExportConfig;

void RegisterExportDialogServices();
// The computer file page's format panel over the state, its preset chosen
// from the state; true when the choice was committed.
bool OpenExportFormatPage(PlatformWindow owner, LExportConfig* state, std::u16string* presetKey);
