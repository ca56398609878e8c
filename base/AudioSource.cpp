/*
 * Provides one process-wide silent stream, which Reset puts in place of a held stream and which
 * each release passes on to the shared counting code.
 */
#include "base/AudioSource.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

namespace {

class LSilentAudioSource final : public LAudioSource {
 public:
  LSilentAudioSource() {
    sampleRate = 11025;
    channels = 1;
    peakBound = 16.0f;
    state = kAudioStateSilentSubstitute;
  }
  void Read(float* buffer, int64_t frames) override {
    // The cast comes first so that the whole product is computed in size_t; 100 mono frames clear
    // 400 bytes.
    if (frames > 0) std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
  }
  int64_t GetPosition() override { return 0; }
  int64_t GetLength() override { return 0; }
};

}  // namespace

void LAudioSource::Wait(int32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LAudioSource* GetSilentAudioSource() {
  // Built in static storage and never destructed, so no exit-time order can
  // leave a handle pointing at a dead stream.
  alignas(LSilentAudioSource) static unsigned char storage[sizeof(LSilentAudioSource)];
  // The language initialises a function-local static once, even when several threads arrive
  // together.
  static LAudioSource* const silent = new (storage) LSilentAudioSource;
  return silent;
}

void AddReference(LAudioSource* source) { AddCountedReference(source); }

void ReleaseReference(LAudioSource* source) { ReleaseCountedReference(source, GetSilentAudioSource()); }

void LAudioSourceRef::Reset() {
  // A null handle stays null.
  if (get()) *this = LAudioSourceRef(GetSilentAudioSource());
}
