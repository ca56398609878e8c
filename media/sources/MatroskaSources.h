// Matroska and WebM files opened as a frame source or an audio stream: our
// demultiplexer with the decoder its codec needs (AV1: dav1d; otherwise
// FFmpeg through the binding, and the platform decoder role for what FFmpeg
// has no mapping for or refuses, such as VP8).
#pragma once

#include "base/AudioSource.h"
#include "frame/FrameSource.h"

// A new source (no reference taken yet), or null when the file has no
// such track or no decoder takes it.
LFrameSource* OpenMatroskaVideoSource(const char16_t* path);
LAudioSource* OpenMatroskaAudioSource(const char16_t* path);
