// The audio of any file the FFmpeg libraries read, as a stream: libavformat
// demultiplexes, libavcodec decodes (dropping the encoder delay and padding
// the container marks), and the floats come out in order. The audio file
// opener's last resort decodes through it into a temporary WAV file.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

// The audio stream of that index among the file's audio streams (-1: the
// one libavformat finds best). A silent stream carrying state 4 (no audio
// stream or unreadable) or 5 (no decoder) on failure. The length grows as
// the stream is decoded: a reader finds the end when the position reaches
// the length.
void OpenFfmpegFallbackAudioSource(LAudioSourceRef* out, const char16_t* path, int32_t streamIndex);
// In the shape of the opener's FFmpeg step: no further codec component is
// ever needed, the libraries carry their decoders.
void OpenFfmpegAudioForOpener(LAudioSourceRef* out, const char16_t* path, int32_t streamIndex,
                              char16_t* codecComponent);
