// The seam through which the main window's subtitle command opens the
// subtitle editor, which lives in a folder above the main window's.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LProject;

// Runs the editor over the project's current sequence for the owner, with
// the main window's preview aspect ratio; true when the project changed.
using LSubtitleEditorOpener = bool (*)(LProject& project, PlatformWindow owner, int32_t aspectX, int32_t aspectY);
void SetSubtitleEditorOpener(LSubtitleEditorOpener opener);
// Null until the program registered one.
LSubtitleEditorOpener GetSubtitleEditorOpener();
