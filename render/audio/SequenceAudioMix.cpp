/*
 * Sums the audio tracks of a sequence into one stream and builds a sequence's complete sound from
 * such mixes. CreateSequenceAudioMix makes one mix of the foreground clips and one of the
 * background clips, adds the second, ducked or plain, as an input of the first, and then applies
 * the sequence's speed. Each mix owns a project copy that its track streams point to, so the copy
 * has to outlive them. Read advances the inputs together and Seek moves them together, which keeps
 * the sum in time.
 */
#include "render/audio/SequenceAudioMix.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "app/Settings.h"
#include "audio/AudioStream.h"
#include "audio/SpeedChange.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "project/Project.h"
#include "project/clips/EffectChain.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "render/audio/ClipAudioSource.h"
#include "render/audio/TrackAudioSource.h"

namespace {

constexpr int64_t kRunFrames = 8192;
std::atomic<LDuckingStreamFactory> duckingFactory{nullptr};

}  // namespace

int8_t WholeDecibelSetting(double value, double fallback) {
  // NaN is replaced first because clamp would pass it through and casting it to an integer is
  // undefined. With a fallback of -40, NaN gives -40, while -300 becomes -127.
  if (std::isnan(value)) value = fallback;
  value = std::clamp(value, -127.0, 127.0);
  return static_cast<int8_t>(std::round(value));
}

LDuckingSettings ReadDuckingSettings() {
  LDuckingSettings s;
  s.threshold = WholeDecibelSetting(ReadSettingDouble(u"Settings", u"Audio_AutoDucking_Threshold", -40.0), -40.0);
  s.attenuation = WholeDecibelSetting(ReadSettingDouble(u"Settings", u"Audio_AutoDucking_Attenuation", -24.0), -24.0);
  s.applyMilliseconds = ReadSettingInt64(u"Settings", u"Audio_AutoDucking_LenghtApply", 100);
  s.releaseMilliseconds = ReadSettingInt64(u"Settings", u"Audio_AutoDucking_LenghtRelease", 200);
  return s;
}

void SetDuckingStreamFactory(LDuckingStreamFactory factory) { duckingFactory.store(factory); }

LSequenceAudioMix::LSequenceAudioMix(const LSequence& sequence, const LProject& source, bool fastSpeed, int32_t rate,
                                     uint8_t channelCount, bool background) {
  sampleRate = rate;
  channels = channelCount;
  DefaultInvalidFormat();
  project = CheckedNew<LProject>();
  if (project) project->CopyFrom(source, false);
  length = MillisecondsToSamples(sequence.GetLength(), sampleRate);
  mixBuffer = AllocFloatArray(static_cast<uint64_t>(kRunFrames) * channels);
  if (!mixBuffer || !project) {
    state = kAudioStateOutOfMemory;
    return;
  }
  // Solo is settled over the whole list first, since a solo track at the end also silences the
  // ones before it.
  bool anySolo = false;
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next)
    if (t->kind == kTrackAudio && t->solo) anySolo = true;
  for (const LTrack* t = sequence.GetTracks(); t; t = t->next) {
    if (t->kind != kTrackAudio || (anySolo && !t->solo) || !t->output || !t->HasClips()) continue;
    if (t->GetLastClipEnd() <= 0) continue;
    auto* track = CheckedNew<LTrackAudioSource>(*t, project, fastSpeed, sampleRate, channels, background);
    LAudioSourceRef stream(track);
    // A track without clips of the wanted background kind ends up in the source-missing state and
    // is left out here, so a mix can finish with no inputs.
    if (track && track->state == kAudioStateUsable) AddInput(stream);
  }
}

LSequenceAudioMix::~LSequenceAudioMix() {
  // The track streams hold a bare pointer to the project copy, so they are released before it is
  // deleted.
  delete[] inputs;
  CheckedFree(mixBuffer);
  delete project;
}

void LSequenceAudioMix::AddInput(const LAudioSourceRef& stream) {
  if (inputCount == inputRoom) {
    // Room grows 4, 8, 16 and so on. If the allocation fails, the old array stays in use and just
    // the new stream is left out.
    int32_t room = std::max(4, inputRoom * 2);
    auto* grown = new (std::nothrow) LAudioSourceRef[room];
    if (!grown) {
      ReportAllocationFailure();
      return;
    }
    // Growing and shifting happen in one pass: each input lands one slot higher, which leaves slot
    // 0 free.
    for (int32_t i = 0; i < inputCount; ++i) grown[i + 1] = std::move(inputs[i]);
    delete[] inputs;
    inputs = grown;
    inputRoom = room;
  } else {
    // Runs from the top down so that no input is overwritten before it has moved.
    for (int32_t i = inputCount; i > 0; --i) inputs[i] = std::move(inputs[i - 1]);
  }
  inputs[0] = stream;
  ++inputCount;
}

void LSequenceAudioMix::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  const int c = channels;
  while (frames > 0) {
    // mixBuffer holds 8192 frames, so a request for 20000 is done as 8192, 8192 and 3616.
    int64_t run = std::min(frames, kRunFrames);
    std::memset(buffer, 0, static_cast<size_t>(run * c) * sizeof(float));
    if (mixBuffer) {
      for (int32_t i = 0; i < inputCount; ++i) {
        // Cleared for each input, so frames an input leaves unwritten add silence and not the
        // previous input's samples.
        std::memset(mixBuffer, 0, static_cast<size_t>(run * c) * sizeof(float));
        inputs[i]->Read(mixBuffer, run);
        for (int64_t k = 0; k < run * c; ++k) buffer[k] += mixBuffer[k];
      }
    }
    position += run;
    buffer += run * c;
    frames -= run;
  }
}

void LSequenceAudioMix::Seek(int64_t frame) {
  for (int32_t i = 0; i < inputCount; ++i) inputs[i]->Seek(frame);
  position = frame;
}

bool LSequenceAudioMix::Control(int32_t request, void* data, int64_t extra) {
  return ControlInputs(inputs, inputCount, request, data, extra);
}

LAudioSourceRef CreateSequenceAudioMix(const LSequence& sequence, LProject* project, bool fastSpeed, int32_t rate,
                                         uint8_t channels) {
  if (!project) return LAudioSourceRef(nullptr);
  auto* foreground = CheckedNew<LSequenceAudioMix>(sequence, *project, fastSpeed, rate, channels, false);
  LAudioSourceRef result(foreground);
  auto* background = foreground ? CheckedNew<LSequenceAudioMix>(sequence, *project, fastSpeed, rate, channels, true)
                                : nullptr;
  LAudioSourceRef backgroundRef(background);
  if (background && background->InputCount() > 0) {
    int32_t audioTracks = 0;
    for (const LTrack* t = sequence.GetTracks(); t; t = t->next)
      if (t->kind == kTrackAudio) ++audioTracks;
    LDuckingStreamFactory factory = duckingFactory.load();
    LAudioSourceRef added = backgroundRef;
    if (audioTracks > 1 && factory) {
      // The side chain is a separate mix because reading a stream moves its position, and the
      // foreground is already being read for the output.
      LAudioSourceRef side(CheckedNew<LSequenceAudioMix>(sequence, *project, fastSpeed, rate, channels, false));
      added = factory(backgroundRef, side, ReadDuckingSettings());
    }
    // The background mix is made only when the foreground exists, so foreground is not null here.
    if (added && added->state == kAudioStateUsable) foreground->AddInput(added);
  }
  if (!IsNormalSpeed(ClampPlaybackSpeed(sequence.GetEffectChain().speed))) {
    ApplyClipSpeed(&result, sequence.GetEffectChain());
  }
  return result;
}
