// The "Add CD Audio" entry of the import command reaches the Load Audio CD
// dialog through this hook: the dialog lives above the window layer and
// registers itself at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"

// One ripped track: a complete entry of the audio cache (the caller holds
// one use of its id and releases it with ReleaseAudioCacheId) and its name,
// fit for use in a file name.
struct LCdImportedTrack {
  uint16_t cacheId = 0;
  int64_t frames = 0;
  int32_t sampleRate = 44100;
  int32_t channels = 2;
  int32_t track = 0;  // 1-based position on the disc
  std::u16string name;
};

// True when the user loaded tracks (the list then holds them).
using LLoadAudioCdDialog = bool (*)(PlatformWindow owner, std::vector<LCdImportedTrack>* tracks);
void SetLoadAudioCdDialog(LLoadAudioCdDialog dialog);
// False (and nothing loaded) without a registered dialog.
bool RunLoadAudioCdDialog(PlatformWindow owner, std::vector<LCdImportedTrack>* tracks);
