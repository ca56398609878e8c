// Start-up wiring of the subtitle editor and the speech-to-text subtitle
// settings: the main window's commands reach them through their seams.
#pragma once

void RegisterSubtitleUiServices();
