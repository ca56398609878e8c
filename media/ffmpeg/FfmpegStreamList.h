// A file's video and audio streams as FFmpeg sees them, for the stream
// choice: audio streams numbered by their position among the file's audio
// streams, and the position of FFmpeg's best audio stream.
#pragma once

#include <cstdint>

#include "media/containers/StreamInfo.h"

// False when the file does not open or has no audio stream (the choice -1).
bool ListFfmpegStreams(const char16_t* path, LVideoStreamInfo*& video, LAudioStreamInfo*& audio,
                       int32_t* audioChoice);

// An ISO 639-2 terminological code as its bibliographic form ("deu" ->
// "ger"); other codes unchanged.
const char* BibliographicLanguageCode(const char* code);
