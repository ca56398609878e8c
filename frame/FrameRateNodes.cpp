#include "frame/FrameRateNodes.h"

#include <cstdint>
#include <limits>

#include "base/math/FrameRate.h"
#include "base/containers/CheckedAlloc.h"
#include "frame/LookAheadFilter.h"

namespace {

// Time sums that stick at the ends of the range, so that a wild time stamp
// cannot wrap around into a plausible one.
int64_t AddMs(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

int64_t SubMs(int64_t a, int64_t b) {
  int64_t difference;
  if (!__builtin_sub_overflow(a, b, &difference)) return difference;
  return b < 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Rate nodes need the upstream's next frame time; sources that cannot tell it
// get a look-ahead node in front (the shared null source when that cannot be
// made).
void EnsurePeekable(LFrameSourcePtr* upstream) {
  if ((*upstream)->Query(kQueryCanPeekTime, nullptr, 0)) return;
  upstream->Attach(CheckedNew<LLookAheadFilter>(*upstream));
}

}  // namespace

int64_t FrameRateIntervalMs(double rate) {
  int64_t interval = FramesToMilliseconds(1, UsableFrameRate(rate));
  return interval > 0 ? interval : 1;  // 0 would let a gap never close
}

// ---- at most one frame per interval ----

LMaxFrameRateFilter::LMaxFrameRateFilter(const LFrameSourcePtr& source, double rate)
    : LFrameFilter(source), intervalMs(FrameRateIntervalMs(rate)) {
  format.frameRate = UsableFrameRate(rate);
}

bool LMaxFrameRateFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (passThrough) {
    passThrough = false;
    return ReadUpstreamFrame(sink, frame, waitMs);
  }
  if (sink.IsCancelled()) return false;
  for (;;) {
    // A dropped frame's buffer is simply read over.
    if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
    int64_t next = UpstreamNextFrameTime(sink, waitMs);
    int64_t earliest = AddMs(lastMs, intervalMs);
    if (next > earliest || next == upstream->length) {
      if (frame.time < earliest) frame.time = earliest;
      lastMs = frame.time;
      return true;
    }
    if (sink.IsCancelled()) return false;
  }
}

bool LMaxFrameRateFilter::Seek(int64_t timeMs) {
  passThrough = true;
  lastMs = timeMs;
  return upstream->Seek(timeMs);
}

bool LMaxFrameRateFilter::Query(uint32_t code, void* data, uint64_t extra) {
  if (code != kQueryNextFrameTime) return LFrameFilter::Query(code, data, extra);
  auto* query = static_cast<LFrameQuery*>(data);
  if (!query || !upstream->Query(code, data, extra)) return false;
  int64_t earliest = AddMs(lastMs, intervalMs);
  if (query->nextTime < earliest) query->nextTime = earliest;
  return true;
}

// ---- no gap longer than the interval ----

LMinFrameRateFilter::LMinFrameRateFilter(const LFrameSourcePtr& source, double rate, int64_t windowStart,
                                         int64_t windowEnd)
    : LFrameFilter(source), intervalMs(FrameRateIntervalMs(rate)), windowStartMs(windowStart), windowEndMs(windowEnd) {
  if (!(rate > 0.0)) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  double usable = UsableFrameRate(rate);
  if (usable >= format.frameRate) format.frameRate = usable;
}

void LMinFrameRateFilter::DropHeld() {
  if (held.IsValid()) held.Reset();
}

bool LMinFrameRateFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (currentMs < windowStartMs || currentMs >= windowEndMs) {
    DropHeld();
    if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
    if (currentMs < frame.time) {
      currentMs = frame.time;
    } else {
      frame.time = currentMs;  // times never go backwards
    }
    return true;
  }
  // A frame just read is already in the caller's frame and equal to the held
  // copy, so it need not be copied or moved back.
  bool readNow = false;
  if (!held.IsValid()) {
    if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
    int64_t latest = AddMs(currentMs, intervalMs);
    if (frame.time > latest) frame.time = latest;
    if (!held.CopyFrom(frame)) return false;
    readNow = true;
  }
  int64_t next = UpstreamNextFrameTime(sink, waitMs);
  if (!held.IsValid()) return false;
  if (windowStartMs < next) {
    if (SubMs(next, held.time) > intervalMs) {
      // Shown again one interval later.
      if (!readNow && !frame.CopyFrom(held)) return false;
      held.time = AddMs(held.time, intervalMs);
    } else if (readNow) {
      held.Reset();
    } else {
      frame.MoveFrom(held);
    }
    // A frame far behind the current time catches up by whole intervals.
    int64_t behind = SubMs(currentMs, frame.time);
    if (behind >= intervalMs) {
      int64_t step = behind / intervalMs * intervalMs;
      frame.time = AddMs(frame.time, step);
      if (held.IsValid()) held.time = AddMs(held.time, step);
    }
  } else if (readNow) {
    held.Reset();
  } else {
    frame.MoveFrom(held);
  }
  currentMs = frame.time;
  return true;
}

bool LMinFrameRateFilter::Seek(int64_t timeMs) {
  DropHeld();
  currentMs = timeMs;
  return upstream->Seek(timeMs);
}

bool LMinFrameRateFilter::SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) {
  DropHeld();
  currentMs = timeMs;
  return upstream->SeekWithMargin(timeMs, beforeMs, afterMs);
}

bool LMinFrameRateFilter::Query(uint32_t code, void* data, uint64_t extra) {
  if (code != kQueryNextFrameTime) return LFrameFilter::Query(code, data, extra);
  auto* query = static_cast<LFrameQuery*>(data);
  if (!query || !upstream->Query(code, data, extra)) return false;
  int64_t latest = AddMs(currentMs, intervalMs);
  if (windowEndMs >= latest && query->nextTime > latest) query->nextTime = latest;
  int64_t behind = SubMs(currentMs, query->nextTime);
  if (behind > intervalMs) query->nextTime = AddMs(query->nextTime, (behind - 1) / intervalMs * intervalMs);
  return true;
}

// ---- sink side ----

LMaxFrameRateSink::LMaxFrameRateSink(double rate, const LFrameSinkRef& sink) : LFrameSinkFilter(sink) {
  double usable = UsableFrameRate(rate);
  FpsToTimeBase(usable, &frameDuration);
  format.frameRate = usable;
}

bool LMaxFrameRateSink::PutFrame(const LVideoFrame& frame) {
  // The frame's time in output frame periods.
  int64_t slot = RescaleRounded(frame.time, frameDuration.denominator,
                                static_cast<int64_t>(frameDuration.numerator) * 1000, kRoundNearest);
  if (slot < nextSlot) return true;
  nextSlot = AddMs(slot, 1);
  return PutDownstream(frame);
}

LMinFrameRateSink::LMinFrameRateSink(double rate, const LFrameSinkRef& sink)
    : LFrameSinkFilter(sink), intervalMs(static_cast<int64_t>(1000.0 / UsableFrameRate(rate))) {}

bool LMinFrameRateSink::PutFrame(const LVideoFrame& frame) {
  // Before the first frame the gap from 0 is filled with that frame.
  if (!wroteFrame) held.CopyFrom(frame);
  if (intervalMs > 0 && held.IsValid()) {
    for (int32_t repeats = 0; repeats < kMaxRepeatedFrames && AddMs(lastMs, intervalMs) < frame.time; ++repeats) {
      lastMs += intervalMs;
      held.time = lastMs;
      if (!PutDownstream(held)) return false;
    }
  }
  held.CopyFrom(frame);
  lastMs = frame.time;
  wroteFrame = true;
  return PutDownstream(frame);
}

// ---- factories ----

void CreateMaxFrameRateFrameSource(LFrameSourcePtr* handle, LFrameSourcePtr* upstream, double rate) {
  if ((*upstream)->IsNull()) {
    handle->Clear();
    return;
  }
  EnsurePeekable(upstream);
  handle->Attach(CheckedNew<LMaxFrameRateFilter>(*upstream, rate));
}

void CreateMinFrameRateFrameSource(LFrameSourcePtr* handle, LFrameSourcePtr* upstream, double rate,
                                   int64_t windowStartMs, int64_t windowEndMs) {
  if ((*upstream)->IsNull()) {
    handle->Clear();
    return;
  }
  EnsurePeekable(upstream);
  handle->Attach(CheckedNew<LMinFrameRateFilter>(*upstream, rate, windowStartMs, windowEndMs));
}

void CreateMaxFrameRateSink(LFrameSinkRef* handle, double rate, const LFrameSinkRef& downstream) {
  if (downstream->IsNull()) {
    *handle = LFrameSinkRef::CreateNull(kFrameNullUnusable);
    return;
  }
  handle->Attach(CheckedNew<LMaxFrameRateSink>(rate, downstream));
}
