// Opening Sun/NeXT ".au" (".snd") files and the block files of Audacity
// projects as streams. An Audacity block file carries "AudacityBlockFile112"
// after the 24-byte header: its header and samples are little-endian; plain
// ".snd" files are big-endian.
#pragma once

#include "base/media/AudioSource.h"

// Always yields a stream; a silent one carries the reason: 4 the file cannot
// be opened, 3 a short header or a wrong magic, 5 an encoding without a
// reader here.
void OpenSndFileSource(LAudioSourceRef* out, const char16_t* path);
