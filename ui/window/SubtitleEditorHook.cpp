#include "ui/window/SubtitleEditorHook.h"

namespace {

LSubtitleEditorOpener g_opener = nullptr;

}  // namespace

void SetSubtitleEditorOpener(LSubtitleEditorOpener opener) { g_opener = opener; }
LSubtitleEditorOpener GetSubtitleEditorOpener() { return g_opener; }
