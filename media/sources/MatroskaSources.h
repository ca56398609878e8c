// Matroska and WebM files opened as a frame source or an audio stream: our
// demultiplexer with the decoder the container decoder choice gives its
// codec (open/ContainerDecoders.h).
#pragma once

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

// A new source (no reference taken yet), or null when the file has no
// such track or no decoder takes it.
LFrameSource* OpenMatroskaVideoSource(const char16_t* path);
LAudioSource* OpenMatroskaAudioSource(const char16_t* path);
