// Opening an export's output: the writer of the output type, the video
// source fitted to what the writer takes, and the audio stream resampled,
// remapped and limited to what the audio sink takes.
#pragma once

#include <cstdint>

#include "base/media/AudioSink.h"
#include "base/media/AudioSource.h"
#include "base/threads/ProgressSink.h"
#include "export/front/GeneralVideoWriter.h"
#include "export/settings/ExportSettings.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"

// The audio source adapted to the sink: resampled to the sink's rate (44100
// when below 1), converted to its channel count, then limited to 16-bit full
// scale when its peak bound exceeds it. Nothing is wrapped where they agree.
void AdaptAudioToSink(LAudioSourceRef* source, const LAudioSink& sink);

// Creates the writer and audio sink for the output type (rate or channels 0:
// video only). Output types without a writer here fail; a failure shows the
// writer's failure text through the progress sink, except for types 8 and
// 14, which fail without one.
bool CreateExportWriter(LProgressSink& progress, const LVideoFormat& format, int32_t sampleRate, int32_t channels,
                        const char16_t* path, LFrameSinkRef* writer, LAudioSinkRef* audioSink,
                        const LExportSettings& settings, LWriterOutcomeRef* outcome);

// The video half: resize settings, the writer, then the source fitted to the
// writer's size, pixel format and rate.
bool OpenWriterForSource(LProgressSink& progress, LFrameSourcePtr* source, int32_t sampleRate, int32_t channels,
                         const char16_t* path, LFrameSinkRef* writer, LAudioSinkRef* audioSink,
                         const LExportSettings& settings, LWriterOutcomeRef* outcome);

// The push twin for callers that hand frames of frameFormat to the writer:
// the writer is adapted (resize settings, size, pixel format, rate) instead
// of the source. Output type 7 is not served this way.
bool OpenWriterForSink(LProgressSink& progress, const LVideoFormat& frameFormat, int32_t sampleRate,
                       int32_t channels, const char16_t* path, LFrameSinkRef* writer, LAudioSinkRef* audioSink,
                       const LExportSettings& settings, LWriterOutcomeRef* outcome);

// Both halves: an empty or missing audio stream opens a video-only writer;
// writers without sound (the no-audio flag) leave the audio as it is.
bool OpenExportWriters(LProgressSink& progress, LFrameSourcePtr* source, LAudioSourceRef* audio,
                       const char16_t* path, LFrameSinkRef* writer, LAudioSinkRef* audioSink,
                       const LExportSettings& settings, LWriterOutcomeRef* outcome = nullptr);
