// Doubles for the render node tests: a source playing a list of frame times
// in a chosen pixel format, size and alpha (or unallocated gap frames), with
// counts of its reads and seeks, and a sink that records what it is given.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "frame/FrameSink.h"
#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"

struct ScriptSpec {
  int32_t pixelFormat = kPixelBgra32;
  int32_t width = 4;
  int32_t height = 4;
  uint8_t alpha = 255;
  bool lazy = false;      // frames without memory (a gap)
  bool canPeek = true;    // answers the next-frame query
};

// Frame i fills every byte of plane 0 with the value i + 1 (and alpha for
// BGRA32), so repeats and layers can be told apart.
class ScriptedSource : public LFrameSource {
 public:
  ScriptedSource(std::vector<int64_t> times, int64_t lengthMs, ScriptSpec spec = {})
      : times_(std::move(times)), spec_(spec) {
    format.image.Set(spec.pixelFormat, spec.width, spec.height);
    length = lengthMs;
  }

  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    ++reads;
    if (next_ >= times_.size()) return false;
    LImageFormat f(spec_.pixelFormat, spec_.width, spec_.height);
    if (spec_.lazy) {
      frame.buffer.Reset();
      frame.buffer.WrapStore(f, NewLazyImageStore());
    } else {
      frame.buffer.Allocate(f);
      frame.buffer.EnsureCpuMemory();
      frame.buffer.Clear();
      uint8_t* bits = frame.buffer.GetBits();
      for (int32_t y = 0; y < f.height; ++y) {
        uint8_t* row = bits + y * frame.buffer.stride0;
        for (uint64_t x = 0; x < frame.buffer.rowBytes0; ++x) row[x] = static_cast<uint8_t>(next_ + 1);
        if (spec_.pixelFormat == kPixelBgra32)
          for (int32_t x = 0; x < f.width; ++x) row[4 * x + 3] = spec_.alpha;
      }
    }
    frame.time = times_[next_++];
    frame.flags = 0;
    return true;
  }
  bool Seek(int64_t timeMs) override {
    seeks.push_back(timeMs);
    next_ = 0;
    while (next_ < times_.size() && times_[next_] < timeMs) ++next_;
    if (next_ > 0 && (next_ == times_.size() || times_[next_] > timeMs)) --next_;  // the frame covering the time
    return true;
  }
  bool Query(uint32_t code, void* data, uint64_t) override {
    if (!spec_.canPeek) return false;
    if (code == kQueryCanPeekTime) return true;
    if (code != kQueryNextFrameTime || !data) return false;
    static_cast<LFrameQuery*>(data)->nextTime = next_ < times_.size() ? times_[next_] : length;
    return true;
  }

  std::atomic<int> reads{0};
  std::vector<int64_t> seeks;

 private:
  std::vector<int64_t> times_;
  size_t next_ = 0;
  ScriptSpec spec_;
};

inline std::vector<int64_t> EveryMs(int64_t step, int64_t end, int64_t from = 0) {
  std::vector<int64_t> t;
  for (int64_t v = from; v < end; v += step) t.push_back(v);
  return t;
}

// The first byte of plane 0: the scripted frame's index + 1.
inline int FirstByte(const LVideoFrame& frame) {
  const uint8_t* p = ImagePlane(frame.buffer, 0);
  return p ? p[0] : -1;
}

inline const uint8_t* PixelAt(const LImageBuffer& b, int32_t x, int32_t y, int bytes = 4) {
  return ImagePlane(b, 0) + y * b.stride0 + static_cast<uint64_t>(x) * bytes;
}
