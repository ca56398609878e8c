// The seams through which the main window's commands open the subtitle
// editor and the speech-to-text subtitle settings, which live in a folder
// above the main window's.
#pragma once

#include <cstdint>

#include "platform/Window.h"

class LProject;
struct LTextStyle;

// Runs the editor over the project's current sequence for the owner, with
// the main window's preview aspect ratio; true when the project changed.
using LSubtitleEditorOpener = bool (*)(LProject& project, PlatformWindow owner, int32_t aspectX, int32_t aspectY);
void SetSubtitleEditorOpener(LSubtitleEditorOpener opener);
// Null until the program registered one.
LSubtitleEditorOpener GetSubtitleEditorOpener();

// "Speech to Text Subtitles" for the project's copy: true after Apply with
// *style the chosen look (its background opacity a percentage). The
// speech-to-text command passes transcriptButton; the options page not.
using LSpeechToTextStyleDialog = bool (*)(const LProject& project, PlatformWindow owner, bool transcriptButton,
                                          LTextStyle* style);
void SetSpeechToTextStyleDialog(LSpeechToTextStyleDialog dialog);
LSpeechToTextStyleDialog GetSpeechToTextStyleDialog();
