/*
 * Keeps one replaceable callback in an atomic and runs it on request.
 */
#include "ui/window/AudioCdImportHook.h"

#include <atomic>

namespace {
std::atomic<LLoadAudioCdDialog> g_loadAudioCd{nullptr};
}  // namespace

void SetLoadAudioCdDialog(LLoadAudioCdDialog dialog) { g_loadAudioCd.store(dialog); }

bool RunLoadAudioCdDialog(PlatformWindow owner, std::vector<LCdImportedTrack>* tracks) {
  // Loaded once, so the null test and the call use the same pointer.
  LLoadAudioCdDialog dialog = g_loadAudioCd.load();
  return dialog && dialog(owner, tracks);
}
