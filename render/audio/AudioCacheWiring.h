// Start-up wiring of the audio cache: the audio file opener reads ".aud"
// cache files, analysis jobs open their sources through the audio file
// opener or the media readers, the project model's audio records hold
// their cache ids in the cache store, and the project's sound cache folder
// is the cache store's folder. main() calls RegisterAudioCacheServices once.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

void RegisterAudioCacheServices();

// Places the cache in its working folder ("RoduvidoSoundCache" inside the
// program's cache folder, private to the user), carrying over the files of
// the older "soundcache" folder of the user data folder when one is left.
// Reads the settings, so it runs once the program runs (the main window's
// construction), not at registration. False when no folder could be formed.
bool SetUpAudioCacheFolder();

// How analysis jobs open their source: through the media readers with the
// stream index for media files, else through the audio file opener. A
// stream with a non-zero state when it cannot be opened.
LAudioSourceRef OpenAnalysisSource(const char16_t* path, int32_t streamIndex, bool mediaFile);
