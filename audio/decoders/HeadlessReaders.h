// The audio opener's readers that this folder adds: headerless ".raw",
// ".snd" and ".vox" files read with their stored options (asking first when
// the caller may ask), and the dictation files ".dct" and ".ds2".
#pragma once

// Registers the readers with the opener (RegisterAudioExtensionReader).
void RegisterDictationAndRawReaders();
