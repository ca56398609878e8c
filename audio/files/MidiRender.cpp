/*
 * Renders a MIDI file block by block into a temporary 16-bit stereo WAV and hands back a source
 * that reads it. *out holds a silent placeholder from the beginning, so each early return leaves a
 * stream there, and it is replaced only at the very end. The clock class turns the time limit into
 * frames. The writer must be released before the WAV is opened for reading.
 */
#include "audio/files/MidiRender.h"

#include <memory>
#include <new>
#include <vector>

#include "audio/AudioStream.h"
#include "audio/TempFileAudioSource.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "audio/files/AudioFileOpener.h"
#include "audio/files/TempWavPath.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/Event.h"
#include "platform/MidiSynth.h"
#include "platform/NativePath.h"

namespace {

constexpr int32_t kMidiRate = 44100;
constexpr int64_t kRenderFrames = 4096;

}  // namespace

LMidiSynthSink::LMidiSynthSink(int32_t samplesPerSecond) : rate(samplesPerSecond) {
  startEvent = PlatformCreateEvent(true, false);
}

LMidiSynthSink::~LMidiSynthSink() { PlatformCloseHandle(startEvent); }

int64_t LMidiSynthSink::RefTimeToSample(int64_t referenceTime) {
  std::lock_guard<std::mutex> hold(lock);
  // Zero doubles as the mark for not started, so it cannot become the start. With start 1 at 44100
  // Hz, time 10000001 gives sample 44100.
  if (start == 0 && referenceTime != 0) {
    start = referenceTime;
    PlatformSetEvent(startEvent);
  }
  // In 128 bits: an hour of reference time times the rate passes 2^63.
  return static_cast<int64_t>(static_cast<__int128>(referenceTime - start) * rate / 10000000);
}

int32_t RenderMidiFile(LAudioSourceRef* out, const char16_t* path, LAudioOpenContext* context) {
  *out = LAudioSourceRef::CreateSilence(kAudioStateFileNotOpened);
  LSilentProgressSink silent;
  LProgressSink* progress = context && context->progress ? context->progress : &silent;
  progress->SetText(u"Decoding MIDI File", 0);
  char native[4096];
  if (!WideToNative(path, native, sizeof native)) return 0;
  std::unique_ptr<LMidiFileRenderer> renderer(PlatformOpenMidiFile(native, kMidiRate));
  if (!renderer) return 0;
  LTempWavPath temp;
  if (!temp.Reserve()) return 0;
  LAudioSinkRef sink;
  CreateWavFileWriter(&sink, temp.Path(), kMidiRate, 2, 16);
  if (!sink || (sink->flags & kAudioSinkFailed)) return 0;
  // The synthesizer's clock starts with the first block; the bound is an
  // hour of it.
  LMidiSynthSink clock(kMidiRate);
  // A time of 0 would leave the clock unstarted, hence 1. The limit then comes to 3600 * 44100 =
  // 158760000 frames.
  clock.RefTimeToSample(1);
  const int64_t limit = clock.RefTimeToSample(1 + kMidiMaxRenderSeconds * 10000000);
  std::vector<float> block(static_cast<size_t>(kRenderFrames * 2));
  for (int64_t done = 0; done < limit;) {
    if (progress->IsCancelled()) return 1;
    const int64_t n = renderer->Render(block.data(), std::min(kRenderFrames, limit - done));
    // A block without frames ends the loop, and what was written so far becomes the result.
    if (n <= 0) break;
    sink->Write(block.data(), n);
    done += n;
  }
  // The file is complete once the writer goes.
  sink = LAudioSinkRef();
  LAudioSourceRef wav;
  OpenWavFileSource(&wav, temp.Path());
  auto* owner = new (std::nothrow) LTempFileAudioSource(temp.Path(), &wav);
  // Without memory for the owner the silent placeholder stays in *out.
  if (owner) *out = LAudioSourceRef(owner);
  return 0;
}
