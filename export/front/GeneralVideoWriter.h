// The general writer family: the own container writers fed by the encoder
// programs (LEncodedFileWriter), handed out as a frame sink and an audio
// sink that share one output file. The file is completed when both sinks
// are gone, and renamed into place only when complete and not abandoned.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/media/AudioSink.h"
#include "base/containers/CountingRef.h"
#include "export/settings/ExportSettings.h"
#include "frame/FrameSink.h"

// What became of a writer's file: result -1 while a sink lives, then 0
// complete, 1 abandoned (nothing renamed into place), 2 failed. Setting
// abandon before the last sink goes drops the new file.
struct LWriterOutcome {
  std::atomic<bool> abandon{false};
  std::atomic<int32_t> result{-1};
  std::atomic<int32_t> refCount{0};
};
void AddReference(LWriterOutcome* outcome);
void ReleaseReference(LWriterOutcome* outcome);
using LWriterOutcomeRef = LCountingRef<LWriterOutcome>;

// True when the settings name a container and codecs the own writers serve.
bool GeneralWriterServes(const LExportSettings& settings);

// The audio stream a writer opens for a source: the rate and channels the
// output type fixes, else the source's (channels held to the chosen count);
// AAC within 1..6 channels at an AAC rate; the bit rate (kbit/s) from the
// audio quality step or the set bit rate, scaled from stereo to the channel
// count and, for AAC, held to what the rate can carry.
struct LWriterAudio {
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t kbps = 0;
};
LWriterAudio ChooseWriterAudio(const LExportSettings& settings, int32_t sourceRate, int32_t sourceChannels);

// Video only (rate 0 or channels 0) or video and audio. Failures give a null
// sink of kind 2 (9 when the encoder program is missing) and a discarding
// audio sink; an audio stream that cannot open leaves a discarding sink with
// its failed flag while the video goes on. outcome may be null.
void OpenGeneralVideoAudioWriter(const char16_t* path, const LVideoFormat& format, int32_t sampleRate,
                                 int32_t channels, const LExportSettings& settings, LFrameSinkRef* writer,
                                 LAudioSinkRef* audioSink, LWriterOutcomeRef* outcome);
