/*
 * Supplies the fallbacks that keep audio streams usable: default formats, silence and handles that
 * resist becoming empty. One silent stream is shared by the whole process, and handles built from
 * a null pointer refer to it. Assigning an empty handle changes nothing, so Reset assigns the
 * silent stream instead.
 */
#include "base/media/AudioSource.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "base/containers/CheckedAlloc.h"

namespace {

class LSilentAudioSource final : public LAudioSource {
 public:
  explicit LSilentAudioSource(uint8_t silentState) {
    sampleRate = 11025;
    channels = 1;
    peakBound = 16.0f;
    state = silentState;
  }
  void Read(float* buffer, int64_t frames) override {
    // A count of 0 or less leaves the buffer untouched; 100 frames of one channel clear 400 bytes.
    if (frames > 0) std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
  }
  int64_t GetPosition() override { return 0; }
  int64_t GetLength() override { return 0; }
};

}  // namespace

// Writes state only when it replaces a value, so a caller sets its own state first and a valid
// format keeps it.
void LAudioSource::DefaultInvalidFormat() {
  if (sampleRate <= 0) {
    sampleRate = 44100;
    state = kAudioStateFormatDefaulted;
  }
  if (channels == 0) {
    channels = 1;
    state = kAudioStateFormatDefaulted;
  }
}

void LAudioSource::Wait(int32_t milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

LAudioSource* GetSilentAudioSource() {
  // Built in static storage and never destructed, so no exit-time order can
  // leave a handle pointing at a dead stream.
  alignas(LSilentAudioSource) static unsigned char storage[sizeof(LSilentAudioSource)];
  // A function-local static is initialised once even when several threads make the first call
  // together.
  static LAudioSource* const silent = [] {
    LAudioSource* made = new (storage) LSilentAudioSource(kAudioStateSilentSubstitute);
    // Balanced handles then never bring the count to 0; the object lies in static storage and must
    // not be deleted.
    made->refCount.store(1);  // the process's own reference
    return made;
  }();
  return silent;
}

void AddReference(LAudioSource* source) { AddCountedReference(source); }

void ReleaseReference(LAudioSource* source) { ReleaseCountedReference(source, GetSilentAudioSource()); }

LAudioSourceRef::LAudioSourceRef(LAudioSource* source)
    : LCountingRef(source ? source : GetSilentAudioSource()) {}

LAudioSourceRef& LAudioSourceRef::operator=(const LAudioSourceRef& other) {
  if (other) LCountingRef::operator=(other);
  return *this;
}

LAudioSourceRef& LAudioSourceRef::operator=(LAudioSourceRef&& other) noexcept {
  // The cast is needed because other, having a name, is an lvalue and would select the copying
  // assignment.
  if (other) LCountingRef::operator=(static_cast<LCountingRef&&>(other));
  return *this;
}

void LAudioSourceRef::Reset() { *this = LAudioSourceRef(GetSilentAudioSource()); }

LAudioSourceRef LAudioSourceRef::CreateSilence(uint8_t state) {
  // A null pointer from CheckedNew gives the shared silent source.
  return LAudioSourceRef(CheckedNew<LSilentAudioSource>(state));
}
