// Start-up wiring of the audio import dialogs: the raw and VOX options
// question of the audio opener and the Load Audio CD dialog behind the
// import command's CD entry.
#pragma once

void RegisterAudioDialogServices();
