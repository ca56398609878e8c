// The small services around audio import: which extensions name audio
// files, which decoder component serves an extension, and the once-per-
// import question for the format of headerless audio (".vox", ".raw",
// ".snd"), whose dialogs live above this library and are registered here.
#pragma once

#include <cstdint>

#include "audio/decoders/RawAudioOptions.h"

// True when the extension (dot included, any case) is in the audio list.
bool IsAudioFileExtension(const char16_t* extension);

// The decoder component of the extension (any case) into out (260
// characters); empty when the extension has none.
void GetDecoderComponentName(char16_t* out, const char16_t* extension);

// The options dialogs: shows the dialog of the section ("RawAudio" or
// "VoxAudio") over options; true when the user chose OK (the options are
// then changed and saved). Registered by the dialogs' subsystem.
using LRawAudioOptionsDialog = bool (*)(LRawAudioOptions* options, const char16_t* section, void* parentWindow);
void SetRawAudioOptionsDialogHook(LRawAudioOptionsDialog dialog);
LRawAudioOptionsDialog GetRawAudioOptionsDialogHook();

// The section whose options a headerless extension reads ("VoxAudio" for
// ".vox", "RawAudio" for ".raw" and ".snd"), or null.
const char16_t* RawAudioSectionOf(const char16_t* extension);

// Reads the section's options into *options and, when a dialog is
// registered and the caller may ask, shows it. False when the user
// cancelled. Without a dialog the stored options stand.
bool GetRawAudioOptionsAsking(LRawAudioOptions* options, const char16_t* section, bool mayAsk, void* parentWindow);

// Once per import: for a ".vox", ".raw" or ".snd" path while *ask is set,
// clears *ask and asks for that kind's options. 1 when the user cancelled,
// else 0 (also for every other extension and once *ask is clear).
int32_t AskRawAudioImportOptions(const char16_t* path, bool* ask, void* parentWindow);
