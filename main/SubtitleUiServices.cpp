/*
 * Installs the subtitle editor and speech-to-text dialog functions as callbacks, without running
 * either one here.
 */
#include "main/SubtitleUiServices.h"

#include "subtitleui/SpeechToTextSubtitleDialog.h"
#include "subtitleui/SubtitleEditorDesktop.h"
#include "ui/window/SubtitleEditorHook.h"

void RegisterSubtitleUiServices() {
  SetSubtitleEditorOpener(OpenSubtitleEditor);
  SetSpeechToTextStyleDialog(ShowSpeechToTextSubtitleDialog);
}
