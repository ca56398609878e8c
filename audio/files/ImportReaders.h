// The opener's readers of the import formats of this folder: Sun ".au"
// files, Audacity projects (".aup", through the audio cache), ".dart"
// dictation files (rewrapped as TrueSpeech WAV files in a reserved
// temporary file that goes with the stream) and MIDI files (".mid", ".midi",
// ".smf", rendered by the synthesizer into such a file).
#pragma once

// Registers the readers with the audio file opener; the program's start-up
// calls it.
void RegisterAudioImportReaders();
