// The export's prompts over the window layer: its steps run inside a
// progress window, its questions are message boxes.
#pragma once

class LExportPrompts;

// The one object; it owns nothing.
LExportPrompts& WindowExportPrompts();
// Makes it the export's prompts (called once a display is open).
void RegisterWindowExportPrompts();
