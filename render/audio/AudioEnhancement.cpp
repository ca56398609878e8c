/*
 * Runs a voice recording through a fixed chain of stages and stores the result in the audio cache.
 * One stream reference is passed along and wrapped or replaced from stage to stage; around the
 * voice cleaning, which works on records, the audio is rendered into the cache and opened again. A
 * non-zero code ends the run at once, except when the cleaning model is missing. The caller's
 * record is filled by the last stage alone, and a per-thread report tells which optional stages
 * took effect.
 */
#include "render/audio/AudioEnhancement.h"

#include <cmath>
#include <new>

#include "audio/ChannelConvertSource.h"
#include "audio/LimiterSource.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/cache/AudioCacheWriter.h"
#include "audio/cache/CachedAudioSource.h"
#include "audio/effects/Compressor.h"
#include "audio/effects/KeyedDynamics.h"
#include "audio/effects/Normalize.h"
#include "audio/spectral/Dereverb.h"
#include "audio/spectral/ReverbAnalysis.h"
#include "base/containers/CheckedAlloc.h"
#include "base/threads/ProgressSink.h"
#include "base/threads/SilentProgressSink.h"
#include "project/AudioEnhanceService.h"
#include "project/AudioInfo.h"
#include "render/audio/AudioInfoCache.h"
#include "render/audio/NoisyVoiceCleaning.h"

namespace {

constexpr int32_t kStages = 7;
thread_local LEnhancementReport t_report;

// The sink of stage k: k/7 to (k + 1)/7 of the bar; none without a sink.
class LStageSink {
 public:
  // Stage 3, for example, fills the bar from about 0.43 to 0.57.
  LStageSink(LProgressSink* progress, int32_t stage)
      : sub(progress, static_cast<double>(stage) / kStages, 1.0 / kStages), progress(progress) {}
  LProgressSink* get() { return progress ? &sub : nullptr; }

 private:
  LSubProgressSink sub;
  LProgressSink* progress;
};

// The loudness normalisation of stages 4 and 5 (method 4, 10^1.3), which
// brings its own -1 dB limiter.
int32_t NormalizeLoudness(LProgressSink* progress, LAudioSourceRef* work) {
  if (progress) progress->SetText(u"Normalizing", 0);
  LNormalizeSettings settings;
  // Read first, because the assignments below override part of the settings; fields not assigned
  // here keep what was read.
  ReadNormalizeSettings(&settings);
  settings.method = 4;
  settings.preset = 0;
  // About 1.4125 / 0.0708 = 19.95. The first power is rounded to float before the division, so
  // writing 10^1.3 directly could change the last bits.
  settings.targetPeak = static_cast<float>(static_cast<double>(static_cast<float>(std::pow(10.0, 0.15))) /
                                           std::pow(10.0, -1.15));
  settings.percentile = 95.0f;
  settings.stream = work;
  return NormalizeAudioStream(progress, &settings);
}

bool Usable(const LAudioSourceRef& stream) { return stream && stream->state == kAudioStateUsable; }

}  // namespace

const LEnhancementReport& LastEnhancementReport() { return t_report; }

void RegisterAudioEnhancement() { SetAudioEnhanceRun(&EnhanceAudio); }

int32_t IsDereverbNeeded(LProgressSink* progress, const LAudioSourceRef& stream, bool* needed) {
  *needed = false;
  LSilentProgressSink silent;
  if (!progress) progress = &silent;
  if (!Usable(stream)) return 2;
  LChannelConvertEffect mono;
  mono.targetChannels = 1;
  LAudioSourceRef mixed;
  mono.CreateProcessor(&mixed, stream);
  LReverbAnalysis analysis;
  analysis.stream = mixed.get();
  int32_t code = AnalyzeReverberation(progress, &analysis);
  // Rewinds before the code is checked, so the stream is back at its start after a cancel too;
  // ApplyDereverbStage reads the same stream next.
  stream->Seek(0);
  // Of the analysis codes, only a cancel is passed on. Another failing code returns 0 with *needed
  // false, so the stream is copied instead of ending the run. A score of 0.86 gives 0.91 and asks
  // for dereverberation, 0.80 gives 0.85 and does not.
  if (code == 1) return 1;
  *needed = code == 0 && analysis.score + 0.05f >= 0.9f;
  return 0;
}

int32_t ApplyDereverbStage(LProgressSink* progress, const LAudioSourceRef& stream, float amountDb,
                           LAudioInfo* target, bool* applied) {
  if (applied) *applied = false;
  LSilentProgressSink silent;
  if (!progress) progress = &silent;
  progress->SetText(u"Applying Dereverb", 0);
  bool needed = false;
  int32_t code = IsDereverbNeeded(progress, stream, &needed);
  if (code != 0) return code;
  if (!needed) {
    if (progress) progress->SetText(u"Enhancing Audio", 0);
    return RenderAudioInfoToCache(progress, target, stream);
  }
  const int32_t rate = stream->sampleRate;
  const int32_t channels = stream->channels;
  uint16_t id = AllocAudioCacheId();
  if (id == kAudioCacheNoId) return 2;
  // The writer is given this address for the entry's length, so the value is read only after the
  // block below has let go of the writer and the processor.
  int64_t frames = 0;
  {
    auto* writer = new (std::nothrow) LAudioCacheWriter(rate, channels, id, &frames);
    if (!writer) ReportAllocationFailure();
    LAudioSinkRef sink(writer);
    if (!writer || writer->failed()) {
      code = 2;
    } else {
      // Decibels become an amplitude factor: -2 dB gives 10^-0.1, about 0.794.
      LDereverbProcessor dereverb(stream, sink, static_cast<float>(std::pow(10.0, amountDb * 0.05)));
      sink.Clear();  // the processor releases it at the end, which completes the entry
      code = dereverb.Run(progress);
    }
  }
  if (code == 0) {
    SetAudioInfoSegments(target, {LAudioSegment{id, frames, 1.0f, 0}}, rate, channels);
    if (applied) *applied = true;
  }
  // Gives back the reference from the allocation, on success and failure alike. It must follow
  // SetAudioInfoSegments, which takes the record's own; the other way round the entry would be
  // without a holder in between and could be deleted.
  ReleaseAudioCacheId(id);
  return code;
}

int32_t RenderToAudioCache(LProgressSink* progress, const LAudioSourceRef& stream, LAudioInfo* target) {
  if (progress) {
    progress->SetText(u"Normalizing", 0);
    progress->SetText(u"Please wait...", 1);
  }
  return RenderAudioInfoToCache(progress, target, stream);
}

int32_t EnhanceAudio(LProgressSink* progress, LAudioSourceRef input, LAudioInfo* output) {
  t_report = LEnhancementReport{};
  if (!output || !Usable(input)) return 2;
  // The stages report through a sink; a caller without one gets a silent one.
  LSilentProgressSink silent;
  if (!progress) progress = &silent;
  if (progress) progress->SetText(u"Enhancing Audio", 0);
  LAudioSourceRef work = input;
  // From here work is the only reference this run holds, so clearing or replacing it lets go of
  // the earlier stream.
  input.Clear();

  // 1: peak normalisation to full scale.
  int32_t code = 0;
  {
    LStageSink stage(progress, 0);
    if (stage.get()) stage.get()->SetText(u"Normalizing", 0);
    LNormalizeSettings settings;
    ReadNormalizeSettings(&settings);
    settings.method = 0;
    settings.preset = 0;
    settings.targetPeak = 1.0f;
    settings.percentile = 95.0f;
    settings.stream = &work;
    code = NormalizeAudioStream(stage.get(), &settings);
  }
  if (code != 0) return code;
  if (!work) return 2;

  // 2: dereverberation, or the copy, into the working record.
  LAudioInfo working;
  {
    LStageSink stage(progress, 1);
    code = ApplyDereverbStage(stage.get(), work, -2.0f, &working, &t_report.dereverbApplied);
  }
  work.Clear();
  if (code != 0) return code;

  // 3: voice cleaning; without its model the stage is left out.
  {
    LStageSink stage(progress, 2);
    LAudioInfo cleaned;
    code = CleanNoisyVoice(stage.get(), working, &cleaned, &t_report.modelMissing);
    if (code == 0) {
      working = cleaned;
      t_report.voiceCleaned = true;
    } else if (code == 2 && t_report.modelMissing) {
      // The working record still holds the audio of stage 2, so the run goes on without cleaning.
      // Code 2 for another reason keeps its value and ends the run below.
      code = 0;
    }
  }
  if (code != 0) return code;
  work = OpenAudioInfoSource(working);
  if (!Usable(work)) return 2;

  // 4: loudness, the downward expander, the compressor.
  {
    LStageSink stage(progress, 3);
    code = NormalizeLoudness(stage.get(), &work);
  }
  if (code != 0) return code;
  {
    LKeyedDynamicsEffect expander;
    expander.settings = EnhancementExpanderSettings();
    // Keeps the input stream alive while CreateProcessor writes its result into work, which would
    // otherwise be both input and output of the call.
    LAudioSourceRef in = work;
    expander.CreateProcessor(&work, in);
    LAudioSourceRef compressed(CheckedNew<LCompressorSource>(work, static_cast<int8_t>(-6), static_cast<int8_t>(0),
                                                             std::pow(10.0, -0.025), 20, 500));
    if (!compressed) return 2;
    work = compressed;
  }

  // 5: loudness again, then the final peak limiter.
  {
    LStageSink stage(progress, 4);
    code = NormalizeLoudness(stage.get(), &work);
  }
  if (code != 0) return code;
  {
    LAudioSourceRef limited(CheckedNew<LLimiterSource>(work, kLimit16Bit));
    if (!limited) return 2;
    work = limited;
  }

  // 6: into the caller's record.
  {
    LStageSink stage(progress, 5);
    if (stage.get()) stage.get()->SetText(u"Process Audio", 0);
    // The caller's record is touched here for the first time, and RenderAudioInfoToCache fills it
    // only on success, so a failed or cancelled run leaves its segments as they were.
    code = RenderToAudioCache(stage.get(), work, output);
  }
  return code;
}
