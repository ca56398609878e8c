// The opener's readers of the import formats of this folder: Sun ".au"
// files, Audacity projects (".aup", through the audio cache) and ".dart"
// dictation files (rewrapped as TrueSpeech WAV files in a reserved
// temporary file that goes with the stream).
#pragma once

// Registers the readers with the audio file opener; the program's start-up
// calls it.
void RegisterAudioImportReaders();
