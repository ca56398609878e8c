// "Load Audio CD Track(s)": picks a CD drive, lists the audio tracks of the
// disc in it (named by the online lookup when the user allows it) and rips
// the chosen tracks into new entries of the audio cache for the command
// that opened it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Window.h"
#include "ui/window/AudioCdImportHook.h"

inline constexpr int32_t kCdDriveComboId = 103;
inline constexpr int32_t kCdRefreshId = 104;
inline constexpr int32_t kCdTrackListId = 106;
inline constexpr int32_t kCdLookupCheckId = 108;
// The drive combo's selection change, mapped to a command of its own.
inline constexpr uint16_t kCdDriveChangedCommand = 1001;

// Runs the dialog modally; true when tracks were loaded. On a failed or
// cancelled rip the dialog stays open; tracks loaded before it stay in the
// list, and the failed one leaves nothing in the cache.
bool ShowLoadAudioCdDialog(PlatformWindow owner, std::vector<LCdImportedTrack>* tracks);
