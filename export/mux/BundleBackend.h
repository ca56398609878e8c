// The export pipeline's side of the encoder bundle (audio/EncoderBundle.h):
// for MP4 and MOV (writer kind 1, own writers of types 4 and 5) the own
// MP4/MOV writer fed by the H.264/H.265 encoder programs and the AAC/MP3
// encoder programs. Other writer types are not served here (null).
#pragma once

// Registers the backend with the bundle; the program's start-up calls it.
void InstallExportBundleBackend();
