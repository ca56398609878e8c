/*
 * Merges two frame streams on one time line. ReadFrame compares position with the range to choose
 * the stream, while inB records that B has already been positioned, so B is sought on entry and
 * then read on. Leaving the range with inB set makes the next read seek A past it. Seek prepares
 * the same two fields for the following ReadFrame, and the factory settles the simple cases so
 * that the class works on an ordered, non-empty range.
 */
#include "render/SpliceFrameSource.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "render/PixelFormatSource.h"
#include "render/ResizeSource.h"

LSpliceFrameSource::LSpliceFrameSource(const LFrameSourcePtr& a, const LFrameSourcePtr& bSource, int64_t startMs,
                                       int64_t endMs)
    : LFrameFilter(a), b(bSource), start(startMs), end(endMs) {}

bool LSpliceFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (position > length) return false;
  for (;;) {
    if (position >= start && position < end) {
      if (!inB) b->Seek(std::min(position - start, b->length - 1));
      bool fromB = false;
      while (b->ReadFrame(sink, frame, waitMs)) {
        if (start + frame.time < start) continue;  // before B's start: read once more
        fromB = true;
        break;
      }
      // B's frame times are moved onto A's time line: with start 2000, B's frame at 500 goes out
      // at 2500. A B frame landing at or past end is not returned; control falls through to A with
      // inB set.
      if (fromB) {
        position = start + frame.time;
        inB = true;
        if (position < end) {
          frame.time = position;
          held.CopyFrom(frame);
          return true;
        }
      } else if (!b->IsNull()) {
        // When A finishes exactly at end, nothing follows the range, so the stream stops with B.
        if (upstream->length == end) return false;
        if (held.IsValid()) {
          // B ended early: its last frame once more at the end time.
          if (!frame.CopyFrom(held)) return false;
          frame.time = end;
          position = end;
          inB = true;
          return true;
        }
      }
    }
    bool fromBRange = inB;
    // A has stood still while B played, so it must jump over the range before it is read.
    if (inB) upstream->Seek(end + 1);
    if (!upstream->ReadFrame(sink, frame, waitMs)) return false;
    position = frame.time;
    if (fromBRange) {
      // The seek may still land on a frame inside the range, so such frames are dropped.
      while (frame.time >= start && frame.time < end) {
        if (!upstream->ReadFrame(sink, frame, waitMs)) return false;
        position = frame.time;
      }
      inB = false;
      return true;
    }
    if (frame.time < start || frame.time >= end) {
      inB = false;
      return true;
    }
    // A has reached the range. Going back to start, not keeping A's frame time, makes B begin at
    // its own time 0.
    position = start;
  }
}

bool LSpliceFrameSource::Seek(int64_t timeMs) {
  inB = false;
  if (timeMs < start || timeMs > end) {
    position = timeMs;
    return upstream->Seek(timeMs);
  }
  if (!b->Seek(timeMs - start)) return false;
  inB = true;
  // A seek to end itself goes to B. For 2000 to 5000, Seek(5000) puts B at 3000 and position at
  // 4999, so the next read still enters the B branch.
  position = std::min(timeMs, end - 1);
  return true;
}

bool LSpliceFrameSource::Query(uint32_t code, void* data, uint64_t extra) {
  if (code == kQueryNextFrameTime) {
    if (!b->Query(code, data, extra)) return false;
    if (data) static_cast<LFrameQuery*>(data)->nextTime += start;
    return true;
  }
  bool fromA = upstream->Query(code, data, extra);
  // Both sources are asked before the results are combined, so an answer from A does not keep the
  // query from B.
  bool fromB = b->Query(code, data, extra);
  return fromA || fromB;
}

LFrameSourcePtr CreateSplicedFrameSource(const LFrameSourcePtr& a, const LFrameSourcePtr& b, int64_t startMs,
                                         int64_t endMs) {
  int64_t s = std::max<int64_t>(startMs, 0), e = std::max<int64_t>(endMs, 0);
  if (s > e) std::swap(s, e);
  if (a->IsNull()) return LFrameSourcePtr();
  if (b->IsNull() || s == e) return a;
  if (s == 0 && e >= a->length) return b;
  LFrameSourcePtr fitted = b;
  const LImageFormat& fa = a->format.image;
  const LImageFormat& fb = b->format.image;
  if (fb.format != fa.format || fb.width != fa.width || fb.height != fa.height) {
    fitted = CreatePixelFormatSource(b, fa.format);
    fitted = CreateResizedFrameSource(fitted, fa.width, fa.height, false);
  }
  return LFrameSourcePtr(CheckedNew<LSpliceFrameSource>(a, fitted, s, e));
}
