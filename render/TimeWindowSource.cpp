/*
 * Shifts times between a window and its upstream: seeks add start, while frame times and the
 * answer about the next frame subtract it. The started flag makes the first read seek to the
 * window's start unless a seek came earlier.
 */
#include "render/TimeWindowSource.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"

LTimeWindowSource::LTimeWindowSource(const LFrameSourcePtr& upstream, int64_t startMs, int64_t endMs)
    : LFrameFilter(upstream), start(startMs), end(endMs) {
  length = end - start;
}

bool LTimeWindowSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!started) {
    started = true;
    upstream->Seek(start);
  }
  if (!upstream->ReadFrame(sink, frame, waitMs) || frame.time >= end) return false;
  // The upstream may deliver the frame that was already showing at the start: with start 5000, one
  // at 4980 comes out at 0, not -20.
  frame.time = std::max<int64_t>(frame.time - start, 0);
  return true;
}

bool LTimeWindowSource::Seek(int64_t timeMs) {
  started = true;
  // The inner max keeps the upper bound at 0 or more, which clamp needs when length is negative.
  return upstream->Seek(std::clamp<int64_t>(timeMs, 0, std::max<int64_t>(length, 0)) + start);
}

bool LTimeWindowSource::SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) {
  started = true;
  return upstream->SeekWithMargin(std::clamp<int64_t>(timeMs, 0, std::max<int64_t>(length, 0)) + start, beforeMs,
                                  afterMs);
}

bool LTimeWindowSource::Query(uint32_t code, void* data, uint64_t extra) {
  if (!upstream->Query(code, data, extra)) return false;
  if (code == kQueryNextFrameTime && data) static_cast<LFrameQuery*>(data)->nextTime -= start;
  return true;
}

LFrameSourcePtr CreateTimeWindowSource(const LFrameSourcePtr& source, int64_t startMs, int64_t endMs) {
  if (startMs == 0 && endMs == source->length) return source;
  return LFrameSourcePtr(CheckedNew<LTimeWindowSource>(source, std::min(startMs, endMs), std::max(startMs, endMs)));
}
