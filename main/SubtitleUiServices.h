// Start-up wiring of the subtitle editor: the main window's subtitle
// command reaches it through its opener seam.
#pragma once

void RegisterSubtitleUiServices();
