// Where the export commands find the window layer's progress windows and
// message boxes: registered at start-up once a display is open; null
// before (and in programs without a display).
#pragma once

class LExportPrompts;

void SetExportPrompts(LExportPrompts* prompts);
LExportPrompts* GetExportPrompts();
