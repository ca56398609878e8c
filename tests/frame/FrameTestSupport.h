// Doubles shared by the frame-stream tests: a source that plays a list of
// frame times, and a sink that records what it is given.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ImageTestSupport.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"

// Small BGRA32 frames at the listed times; the first pixel's blue byte holds
// the index of the frame in the list, so that repeats can be told apart.
class ScriptedFrameSource : public LFrameSource {
 public:
  ScriptedFrameSource(std::vector<int64_t> times, int64_t lengthMs, bool canPeek = false, int* destroyed = nullptr)
      : times_(std::move(times)), canPeek_(canPeek), destroyed_(destroyed) {
    format.image = MakeFormat(kPixelBgra32, 2, 2);
    length = lengthMs;
  }
  ~ScriptedFrameSource() override {
    if (destroyed_) ++*destroyed_;
  }

  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    ++reads;
    if (next_ >= times_.size()) return false;
    frame.Prepare(format.image, times_[next_], true);
    const uint8_t colour[4] = {static_cast<uint8_t>(next_), 0, 0, 255};
    frame.buffer.FillColor(colour);
    ++next_;
    return true;
  }
  bool Seek(int64_t timeMs) override {
    seeks.push_back(timeMs);
    next_ = 0;
    while (next_ < times_.size() && times_[next_] < timeMs) ++next_;
    return true;
  }
  bool Query(uint32_t code, void* data, uint64_t) override {
    if (!canPeek_) return false;
    if (code == kQueryCanPeekTime) return true;
    if (code != kQueryNextFrameTime || !data) return false;
    static_cast<LFrameQuery*>(data)->nextTime = next_ < times_.size() ? times_[next_] : length;
    return true;
  }

  int reads = 0;
  std::vector<int64_t> seeks;

 private:
  std::vector<int64_t> times_;
  size_t next_ = 0;
  bool canPeek_;
  int* destroyed_;
};

// Which list entry a scripted frame came from.
inline int ScriptIndex(const LVideoFrame& frame) { return frame.buffer.store ? frame.buffer.store->data[0] : -1; }

// Records each frame's time and script index; writes succeed until
// failAfter frames were taken.
class RecordingSink : public LFrameSink {
 public:
  bool PutFrame(const LVideoFrame& frame) override {
    if (static_cast<int>(times.size()) >= failAfter) return false;
    times.push_back(frame.time);
    indices.push_back(ScriptIndex(frame));
    writtenTime = frame.time;
    return true;
  }
  std::vector<int64_t> times;
  std::vector<int> indices;
  int failAfter = 1 << 30;
};

// Reads a source to its end (at most limit frames); the times delivered.
inline std::vector<int64_t> ReadTimes(LFrameSource& source, LProgressSink& sink, int limit = 1000,
                                      std::vector<int>* indices = nullptr) {
  std::vector<int64_t> times;
  LVideoFrame frame;
  while (static_cast<int>(times.size()) < limit && source.ReadFrame(sink, frame, 0)) {
    times.push_back(frame.time);
    if (indices) indices->push_back(ScriptIndex(frame));
  }
  return times;
}

// The source's answer to kQueryNextFrameTime, or -1 when it gives none.
inline int64_t NextFrameTime(LFrameSource& source, LProgressSink& sink) {
  LFrameQuery query;
  query.sink = &sink;
  return source.Query(kQueryNextFrameTime, &query, 0) ? query.nextTime : -1;
}
