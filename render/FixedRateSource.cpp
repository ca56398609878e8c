/*
 * Puts frames on a regular time grid. LFixedRateSource repeats or drops upstream frames so that
 * there is one per grid point: nextIndex names the point to deliver, and held keeps a picture that
 * the next point needs again. It decides by peeking at the upstream's next frame time, so the
 * factory adds a look-ahead filter where the source cannot answer that. Seeks set nextIndex, and a
 * seek with margins also sets resyncIndex, which the first read afterwards uses up.
 * LTimeGridSource changes only the times of frames, not their number.
 */
#include "render/FixedRateSource.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "frame/LookAheadFilter.h"

int64_t FramesToMilliseconds(int64_t n, double rate) {
  if (std::fabs(rate) < 0x1p-52) return 0;
  return static_cast<int64_t>(std::floor(static_cast<double>(n) * 1000.0 / rate + 0.5));
}

LFixedRateSource::LFixedRateSource(const LFrameSourcePtr& upstream, double rate, int64_t offsetMs)
    : LFrameFilter(upstream), frameRate(rate) {
  format.frameRate = rate;
  // Shifts the grid so that its points fall on whole frames once the offset is added. An offset of
  // 50 at 25 fps gives k = 1, d = 10 and phase 30, and 50 + 30 = 80 is two frames.
  int64_t k = static_cast<int64_t>(static_cast<double>(offsetMs) * rate * 0.001);
  int64_t d = offsetMs - FramesToMilliseconds(k, rate);
  phase = d <= 0 ? d : FramesToMilliseconds(1, rate) - d;
}

int32_t LFixedRateSource::IndexAt(int64_t timeMs) const {
  return static_cast<int32_t>(static_cast<double>(timeMs - phase) * frameRate * 0.001);
}

bool LFixedRateSource::ReadSourceFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  if (!frame.buffer.store->movable) {
    // A decoder's memory may not be kept: a private copy instead.
    LImageBuffer own;
    if (!own.CopyFrom(frame.buffer)) return false;
    frame.buffer.MoveFrom(own);
  }
  return true;
}

void LFixedRateSource::DecideHold(const LVideoFrame& frame, int64_t h, int64_t g) {
  // The frame is kept when the upstream's next one comes after the next grid point g. A next frame
  // at most 1 ms after g counts as on time, except at the upstream's end, where the comparison is
  // exact.
  bool keep = h == upstream->length ? g < h : g < h - 1;
  if (keep)
    held.CopyFrom(frame);
  else
    held.Reset();
}

bool LFixedRateSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  // After a seek with margins the upstream may resume at another frame than asked. An earlier
  // frame stands in for point j; otherwise the grid jumps to the frame's own point e. Index 0
  // needs no such step and takes the normal path.
  if (resyncIndex > 0) {
    int32_t j = resyncIndex;
    resyncIndex = 0;
    if (!ReadSourceFrame(sink, frame, waitMs)) return false;
    int64_t h = UpstreamNextFrameTime(sink, waitMs);
    int32_t e = IndexAt(frame.time);
    if (e < j) {
      nextIndex = j + 1;
      DecideHold(frame, h, GridTime(j + 1));
      frame.time = GridTime(j);
      return true;
    }
    nextIndex = e + 1;
    while (h < GridTime(e + 1)) {
      if (!ReadSourceFrame(sink, frame, waitMs)) return false;
      h = UpstreamNextFrameTime(sink, waitMs);
    }
    DecideHold(frame, h, GridTime(e + 1));
    frame.time = GridTime(e);
    return true;
  }
  int32_t n = nextIndex;
  int64_t f = GridTime(n);
  if (upstream->length < f) return false;
  nextIndex = n + 1;
  int64_t g = GridTime(n + 1);
  if (held.IsValid()) {
    int64_t h = UpstreamNextFrameTime(sink, waitMs);
    // The next point needs the picture too, so it is copied; on its last use it is moved out.
    if (g < h) {
      if (!frame.CopyFrom(held)) return false;
    } else {
      frame.MoveFrom(held);
    }
  } else {
    int64_t h;
    // Skips frames that a later one replaces by time f. From 50 to 25 fps, at f = 40, the frame at
    // 20 is dropped because the next one is due at 40.
    do {
      if (!ReadSourceFrame(sink, frame, waitMs)) return false;
      h = UpstreamNextFrameTime(sink, waitMs);
      if (frame.time > f + 1 && n > 1) break;  // a gap in the source
    } while (h <= f);
    DecideHold(frame, h, g);
  }
  frame.time = f;
  return true;
}

bool LFixedRateSource::SeekCore(int64_t t, int64_t before, int64_t after) {
  int64_t floorTime = std::max<int64_t>(phase, 0);
  int64_t f = t <= floorTime ? floorTime : std::min(t, length);
  int64_t total = static_cast<int64_t>(static_cast<double>(length) * frameRate * 0.001);
  int64_t n = std::min<int64_t>(total, IndexAt(f));
  if (GridTime(n) >= length && n > 0) --n;
  // Grid times are rounded but IndexAt truncates. At 30 fps with phase 0, 33 ms gives 0.99 and so
  // index 0, although point 1 lies at 33; this step corrects it.
  if (GridTime(n) < f && GridTime(n + 1) == f) ++n;
  nextIndex = static_cast<int32_t>(n);
  bool ok = before || after ? upstream->SeekWithMargin(GridTime(n), before, after) : upstream->Seek(GridTime(n));
  // The held picture belongs to the old position.
  if (ok) held.Reset();
  return ok;
}

bool LFixedRateSource::Seek(int64_t timeMs) {
  resyncIndex = 0;
  return SeekCore(timeMs, 0, 0);
}

bool LFixedRateSource::SeekWithMargin(int64_t t, int64_t before, int64_t after) {
  if (before == 0 && after == 0) return Seek(t);
  int32_t j = t - before <= 0 ? static_cast<int32_t>(static_cast<double>(-phase) * frameRate * 0.001)
                              : IndexAt(t - before);
  resyncIndex = j;
  // Margins are moved onto grid points. At 25 fps with phase 0, t = 1000 and 100 ms on both sides,
  // the start 900 falls back to 880 and the end 1100 to 1080, so b is 120 and a is 80.
  int64_t b = std::max<int64_t>(0, t - GridTime(j));
  int64_t a = std::max<int64_t>(0, GridTime(IndexAt(t + after)) - t);
  return SeekCore(t, b, a);
}

bool LFixedRateSource::Query(uint32_t code, void* data, uint64_t extra) {
  if (code != kQueryNextFrameTime) return upstream->Query(code, data, extra);
  if (!data) return false;
  // Answered from the grid, because the upstream's next time is not the time the next frame will
  // carry.
  static_cast<LFrameQuery*>(data)->nextTime = GridTime(nextIndex);
  return true;
}

LFrameSourcePtr CreateFixedRateFrameSource(const LFrameSourcePtr& source, double rate, int64_t offsetMs) {
  if (source.get() == GetSharedNullFrameSource()) return source;
  LFrameSourcePtr timed = source;
  if (!source->Query(kQueryCanPeekTime, nullptr, 0)) timed = LFrameSourcePtr(CheckedNew<LLookAheadFilter>(source));
  return LFrameSourcePtr(CheckedNew<LFixedRateSource>(timed, rate, offsetMs));
}

LTimeGridSource::LTimeGridSource(const LFrameSourcePtr& upstream, bool add, int64_t offsetMs, int32_t start,
                                 int32_t denominator, int32_t numerator)
    : LFrameFilter(upstream), addOffset(add), offset(offsetMs), startFrame(start), rateDen(denominator),
      rateNum(numerator) {}

bool LTimeGridSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  if (addOffset) {
    frame.time += offset;
    return true;
  }
  if (rateNum <= 0 || rateDen <= 0) return true;
  // i = time * c / (b * 1000) rounded to nearest; then the ceiling of
  // b * (i + start) * 1000 / c.
  __int128 divisor = static_cast<__int128>(rateDen) * 1000;
  // The products are made in 128 bits so that they cannot overflow. With rateNum 30000, rateDen
  // 1001, startFrame 0 and time 33, i is 1 and the result is 1001000 / 30000 rounded up, 34.
  __int128 scaled = static_cast<__int128>(frame.time) * rateNum;
  __int128 i = (scaled >= 0 ? scaled + divisor / 2 : scaled - divisor / 2) / divisor;
  __int128 e = static_cast<__int128>(rateDen) * (i + startFrame) * 1000;
  __int128 t = e >= 0 ? (e + rateNum - 1) / rateNum : e / rateNum;
  frame.time = static_cast<int32_t>(static_cast<int64_t>(t));
  return true;
}
