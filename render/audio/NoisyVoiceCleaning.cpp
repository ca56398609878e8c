/*
 * Runs the audio of one record through voice separation into a new cache entry and makes that
 * entry the output record's content. CleanNoisyVoice opens the input, resamples it if its rate is
 * not a processing rate, and pumps it block by block into the separation, which writes the voice
 * through a cache writer. The writer must be released before the entry is used, which is why the
 * separation lives in a block of its own. Afterwards the output takes the entry and, if needed, is
 * converted back to the input's rate.
 */
#include "render/audio/NoisyVoiceCleaning.h"

#include <new>
#include <vector>

#include "audio/ResampleSource.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioCacheWriter.h"
#include "audio/spectral/NoisyVoiceSeparator.h"
#include "audio/spectral/VoiceSeparation.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "platform/Processors.h"
#include "project/AudioInfo.h"
#include "render/audio/AudioInfoCache.h"

namespace {

// Cancellation and errors are looked at once per block, so this also bounds how much audio is read
// before a cancel is noticed.
constexpr int64_t kPumpFrames = 256;

// Pumps the stream to its end into the sink; 0, 1 cancelled, 2 failed.
int32_t PumpIntoSeparation(LProgressSink* progress, LAudioSource* stream, LSeparationSink* sink, double share) {
  const int64_t length = stream->GetLength();
  const int32_t channels = stream->channels;
  std::vector<float> block(static_cast<size_t>(kPumpFrames * channels));
  stream->Seek(0);
  // Starting below zero makes the first block report its progress, however small its fraction.
  double shown = -1.0;
  for (int64_t done = 0; done < length;) {
    if (progress && progress->IsCancelled()) return 1;
    const int64_t n = length - done < kPumpFrames ? length - done : kPumpFrames;
    stream->Read(block.data(), n);
    sink->Write(block.data(), n);
    // Status 1 is passed on as cancelled; any other stop counts as failed.
    if (sink->status() != 0 || sink->failed()) return sink->status() == 1 ? 1 : 2;
    done += n;
    const double fraction = share * static_cast<double>(done) / static_cast<double>(length);
    // Updates are at least half a percent apart. With a share of 0.75, the middle of the stream is
    // shown as 0.375.
    if (progress && fraction - shown >= 0.005) {
      progress->SetProgress(fraction);
      shown = fraction;
    }
  }
  return 0;
}

}  // namespace

int32_t NoisyVoiceProcessingRate(int32_t rate) { return rate == 48000 ? 48000 : 44100; }

int32_t CleanNoisyVoice(LProgressSink* progress, const LAudioInfo& input, LAudioInfo* output, bool* modelMissing) {
  if (modelMissing) *modelMissing = false;
  if (!output) return 2;
  LAudioSourceRef stream = OpenAudioInfoSource(input);
  if (!stream || stream->state != kAudioStateUsable) return 2;
  const int32_t rate = stream->sampleRate;
  const int32_t channels = stream->channels;
  if (progress) {
    progress->SetText(u"Cleaning Noisy Voice", 0);
    progress->SetText(u"Please wait...", 1);
  }
  const int32_t processing = NoisyVoiceProcessingRate(rate);
  const bool resampled = processing != rate;
  // A 96000 Hz input, for example, is processed at 44100 Hz and brought back to 96000 Hz at the
  // end.
  if (resampled) {
    LResampleEffect resample;
    resample.targetRate = processing;
    resample.approximateRatio = 1;
    LAudioSourceRef original = stream;
    resample.CreateProcessor(&stream, original);
    if (!stream || stream->state != kAudioStateUsable) return 2;
  }

  // This function keeps its own hold on the id until the last lines, so every path after this one
  // has to reach the release there.
  uint16_t id = AllocAudioCacheId();
  if (id == kAudioCacheNoId) return 2;
  int64_t frames = 0;
  int32_t code = 0;
  {
    auto* writer = new (std::nothrow) LAudioCacheWriter(processing, channels, id, &frames);
    if (!writer) ReportAllocationFailure();
    LSeparationConfig config;
    config.sampleRate = processing;
    config.channels = channels;
    config.separateChannels = true;
    config.skip = 0;
    config.voice = LAudioSinkRef(writer);
    const bool gpu = NoisyVoiceUsesGpu();
    // Separate threads are only considered when the network does not run on the GPU.
    config.threaded = !gpu && ChooseThreadedSeparation(channels, PlatformProcessorCount());
    LNoisyVoiceSeparator separator;
    separator.mode = kSeparateVoice;
    if (!writer || writer->failed()) {
      code = 2;
    } else {
      auto* sink = new (std::nothrow) LSeparationSink(config, progress, &separator);
      if (!sink) ReportAllocationFailure();
      LAudioSinkRef held(sink);
      config.voice.Clear();  // the separation holds the writer now
      if (!sink || sink->failed()) {
        code = 2;
      } else {
        code = PumpIntoSeparation(progress, stream.get(), sink, resampled ? 0.75 : 1.0);
        // Finish runs only after the whole stream went in; a cancelled or failed pump keeps its
        // own code.
        if (code == 0) code = sink->Finish();
      }
    }
    // Copied here because the separator ends with this block.
    if (modelMissing) *modelMissing = separator.modelMissing;
    // Releasing the separation releases the writer, which completes the entry.
  }
  if (code == 0) {
    // The segment takes a hold of its own on the id, and frames is read only now that the writer
    // is gone.
    SetAudioInfoSegments(output, {LAudioSegment{id, frames, 1.0f, 0}}, processing, channels);
    if (resampled) {
      if (progress) {
        LSubProgressSink last(progress, 0.9, 0.1);
        code = ConvertAudioInfoFormat(&last, output, rate, channels);
      } else {
        code = ConvertAudioInfoFormat(nullptr, output, rate, channels);
      }
    }
  }
  // On success the output's segments keep their own holds, so this gives back only the one taken
  // at allocation.
  ReleaseAudioCacheId(id);
  return code;
}
