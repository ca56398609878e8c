// Start-up wiring of the export dialogs: the export dialog record checks
// portable preset names against the device table, and the built-in export
// presets are written (only the files whose values differ) before any
// export page can list them.
#pragma once

void RegisterExportDialogServices();
