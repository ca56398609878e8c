// Start-up wiring of the export dialogs: the export dialog record checks
// portable preset names against the device table. (The built-in export
// presets are written as the main window is made.)
#pragma once

void RegisterExportDialogServices();
