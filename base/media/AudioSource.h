// LAudioSource: the pull-model audio stream every reader, cache, effect,
// mixer and resampler implements, and LAudioSourceRef, the counting handle
// that chains them. Samples are interleaved 32-bit floats, full scale ±1.0.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/containers/CountingRef.h"

// Values of LAudioSource::state besides 0 (usable); other subsystems add more.
enum : uint8_t {
  kAudioStateUsable = 0,
  kAudioStateSilentSubstitute = 1,  // nothing to play
  kAudioStateSourceMissing = 2,     // the wrapped source was missing or unusable
  kAudioStateFormatDefaulted = 3,   // the requested format was invalid; defaults put in
};

// Positions and lengths are in frames (one sample per channel). A stream
// starts with no references; the handle it is put into takes the first.
class LAudioSource {
 public:
  LAudioSource() = default;
  LAudioSource(const LAudioSource&) = delete;
  LAudioSource& operator=(const LAudioSource&) = delete;
  virtual ~LAudioSource() = default;

  // Fills frames × channels values; past the end or without data, zeros.
  virtual void Read(float* buffer, int64_t frames) = 0;
  virtual int64_t GetPosition() = 0;
  virtual int64_t GetLength() = 0;
  virtual void Seek(int64_t frame) {}
  // A request passed down a chain of streams; true when some stream took it.
  virtual bool Control(int32_t request, void* data, int64_t extra) { return false; }
  // An offset of `offset` frames counted from the consumer's `position`,
  // expressed in this stream's own position terms: a loop wraps it, a
  // processing delay adds itself. Streams that keep time return it unchanged.
  virtual int64_t MapPosition(int64_t offset, int64_t position) { return offset; }
  // True while the length is not final (a recording, a file still written).
  virtual bool IsLive() { return false; }
  // Lets a reader of a live stream wait for more data.
  virtual void Wait(int32_t milliseconds);

  // The check every constructor applies to the format it was given: a rate
  // of 0 or less becomes 44100 and 0 channels become 1, each with state 3.
  void DefaultInvalidFormat();

  // Filled in by every implementation's constructor.
  int32_t sampleRate = 44100;  // above 0
  uint8_t channels = 1;        // at least 1
  float peakBound = 16.0f;     // bound of |sample|; 16.0 when nothing is known
  uint8_t state = kAudioStateUsable;
  std::atomic<int32_t> refCount{0};
};

void AddReference(LAudioSource* source);
// Decrements the count; at 0 deletes the source, except the shared silent
// source, whose count is raised back so that it is never destroyed.
void ReleaseReference(LAudioSource* source);

// In use a handle is never empty: where it holds nothing else it holds the
// shared silent source. It is empty only when default-made, moved from or
// cleared.
class LAudioSourceRef : public LCountingRef<LAudioSource> {
 public:
  LAudioSourceRef() = default;
  // Takes a reference; a null stream gives the shared silent source.
  explicit LAudioSourceRef(LAudioSource* source);
  // The other's stream, or the shared silent source when the other is empty.
  LAudioSourceRef(const LAudioSourceRef& other) : LAudioSourceRef(other.get()) {}
  LAudioSourceRef(LAudioSourceRef&& other) noexcept = default;
  // Nothing changes when the other is empty or holds the same stream;
  // otherwise the other's stream is counted before the old one is released.
  LAudioSourceRef& operator=(const LAudioSourceRef& other);
  LAudioSourceRef& operator=(LAudioSourceRef&& other) noexcept;
  // Takes the shared silent source and releases the old stream.
  void Reset();
  // A new silent stream (11025 Hz, one channel, peak bound 16.0) carrying
  // the state byte; the shared silent source when memory runs out.
  static LAudioSourceRef CreateSilence(uint8_t state);
};

// The shared silent source (11025 Hz, one channel, peak bound 16.0, state 1,
// reads zeros, position and length 0): made on the first call (once, whatever
// the threads) with the process's own reference, never destroyed.
LAudioSource* GetSilentAudioSource();
