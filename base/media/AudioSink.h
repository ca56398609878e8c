// LAudioSink: the push-model counterpart of LAudioSource that receives
// interleaved float frames (WAV writers, cache writers, export audio), with
// its counting handle and the discarding null sink.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/containers/CountingRef.h"

enum : uint8_t {
  kAudioSinkFailed = 1,  // flags bit 0: the sink cannot store anything
};

class LAudioSink {
 public:
  LAudioSink() = default;
  LAudioSink(const LAudioSink&) = delete;
  LAudioSink& operator=(const LAudioSink&) = delete;
  virtual ~LAudioSink() = default;

  // Receives frames × channels values; implementations add frames to
  // framesWritten.
  virtual void Write(const float* buffer, int64_t frames) = 0;
  // Drops what was written from that frame on.
  virtual void Truncate(int64_t frame) {}

  // Truncate at a time converted to frames at the sink's rate.
  void TruncateMs(const int64_t& milliseconds);

  int64_t framesWritten = 0;
  int32_t sampleRate = 44100;
  uint8_t channels = 1;  // an implementation given 0 sets 1 and marks itself failed
  uint8_t flags = 0;
  std::atomic<int32_t> refCount{0};
};

void AddReference(LAudioSink* sink);
// Decrements the count; at 0 deletes the sink.
void ReleaseReference(LAudioSink* sink);

class LAudioSinkRef : public LCountingRef<LAudioSink> {
 public:
  using LCountingRef::LCountingRef;
  // Releases the sink and holds a new discarding sink (empty when memory
  // runs out).
  void ResetToNull();
};

// A sink of 44100 Hz, one channel, failed bit set, that drops everything.
// Empty (the failure counted and reported) when memory runs out.
LAudioSinkRef CreateNullAudioSink();
