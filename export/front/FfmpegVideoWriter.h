// The FFmpeg writer family: LFfmpegWriter handed out as a frame sink and an
// audio sink sharing one file; the file is finished when both sinks are gone
// and put in place only when complete and not abandoned.
#pragma once

#include <cstdint>

#include "export/front/GeneralVideoWriter.h"

// Video only (rate 0 or channels 0) or video and audio. A writer that
// cannot open gives a null sink of kind 2 and a discarding audio sink; an
// audio stream that cannot open leaves a discarding sink with its failed
// flag while the video goes on.
void OpenFfmpegVideoAudioWriter(const char16_t* path, const LVideoFormat& format, int32_t sampleRate,
                                int32_t channels, const LExportSettings& settings, LFrameSinkRef* writer,
                                LAudioSinkRef* audioSink, LWriterOutcomeRef* outcome);
