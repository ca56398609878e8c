// The FFmpeg step of the media open chain: a file opened through FFmpeg
// into a frame source and an audio source, with the "ffmpeg23x64" component
// made sure of first. Each returns the null result on any failure.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "frame/FrameSource.h"

class LProgressSink;

// An audio result of a file that has no audio stream at all, as opposed to
// one whose audio failed.
inline constexpr uint8_t kAudioStateNoAudioStream = 18;

// Without the installed component, the null source.
LFrameSourcePtr OpenFfmpegVideoSource(const char16_t* path);
// Installs the component through the sink when it is missing.
LFrameSourcePtr OpenFfmpegVideoSourceEnsured(LProgressSink& sink, const char16_t* path);
// stream: -1 the best audio stream, else a stream id. durationMs (may be
// null) receives the file's duration. A file without audio streams gives a
// silent source of kind kAudioStateNoAudioStream.
LAudioSourceRef OpenFfmpegAudioSource(LProgressSink& sink, const char16_t* path, int64_t* durationMs, int32_t stream);
// One reader for both; true only with a valid video (both handles are the
// null results otherwise).
bool OpenFfmpegVideoAndAudio(LProgressSink& sink, const char16_t* path, LFrameSourcePtr* video, LAudioSourceRef* audio,
                             int64_t* durationMs);
// FFmpeg's codec id of the best video stream; 0 when the file does not open
// or has none.
int32_t ProbeFfmpegVideoCodec(const char16_t* path);
