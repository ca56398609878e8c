// The audio of a media file as a stream: the platform role's source reader
// hands packets to its audio decoder, and the floats come out in order. The
// audio opener uses it for MPEG layer 1 and 2 files.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

// The first audio stream, or the audio stream of that index (-1 the first).
// A silent stream carrying a non-zero state when the file has no audio the
// role decodes. The length grows as the stream is decoded: a reader finds
// the end when the position reaches the length.
void OpenMfAudioStreamSource(LAudioSourceRef* out, const char16_t* path, int32_t streamIndex);
void OpenMfAudioSource(LAudioSourceRef* out, const char16_t* path);
