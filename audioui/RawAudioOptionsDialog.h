// The dialogs that ask for the format of headerless audio: "Raw Encoder
// Options" for ".raw" and ".snd" files, "VOX Encoder Options" for Dialogic
// VOX files. Each edits the stored options of its kind and saves them on OK.
#pragma once

#include <cstdint>

#include "audio/decoders/RawAudioOptions.h"
#include "platform/Window.h"

// Controls of the options page.
inline constexpr int32_t kRawFormatComboId = 10001;
inline constexpr int32_t kRawRateComboId = 10003;
inline constexpr int32_t kRawChannelsComboId = 10005;
inline constexpr int32_t kRawRestoreDefaultsId = 104;

// Runs the dialog of the section ("RawAudio" or "VoxAudio") over *options;
// true when closed with OK (the options are then changed and saved).
bool ShowRawAudioOptionsDialog(LRawAudioOptions* options, const char16_t* section, PlatformWindow owner);
bool ShowRawAudioOptions(LRawAudioOptions* options, PlatformWindow owner);
bool ShowVoxAudioOptions(LRawAudioOptions* options, PlatformWindow owner);
// The opener's hook (SetRawAudioOptionsDialogHook) over the dialog.
bool AskRawAudioOptions(LRawAudioOptions* options, const char16_t* section, void* parentWindow);
