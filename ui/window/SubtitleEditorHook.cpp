/*
 * Keeps two program-wide function pointers, null until set; the getters return them unchecked, so
 * a caller tests for null before calling through one.
 */
#include "ui/window/SubtitleEditorHook.h"

namespace {

LSubtitleEditorOpener g_opener = nullptr;
LSpeechToTextStyleDialog g_styleDialog = nullptr;

}  // namespace

void SetSubtitleEditorOpener(LSubtitleEditorOpener opener) { g_opener = opener; }
LSubtitleEditorOpener GetSubtitleEditorOpener() { return g_opener; }
void SetSpeechToTextStyleDialog(LSpeechToTextStyleDialog dialog) { g_styleDialog = dialog; }
LSpeechToTextStyleDialog GetSpeechToTextStyleDialog() { return g_styleDialog; }
