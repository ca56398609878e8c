/*
 * Passes the addresses of two dialog functions to their hook setters; neither dialog is opened
 * during registration.
 */
#include "main/AudioDialogServices.h"

#include "audio/decoders/AudioExtensionTables.h"
#include "audioui/LoadAudioCdDialog.h"
#include "audioui/RawAudioOptionsDialog.h"
#include "ui/window/AudioCdImportHook.h"

void RegisterAudioDialogServices() {
  SetRawAudioOptionsDialogHook(&AskRawAudioOptions);
  SetLoadAudioCdDialog(&ShowLoadAudioCdDialog);
}
