/*
 * Plays a source at a constant speed by converting between source time and output time. Forward
 * reads pass upstream frames on with new stamps, and slow motion may put a mixed frame between two
 * of them. Reverse play fills reverse_ with a block of frames read forward, hands them out from
 * the back, and moves cursor_ down towards 0 in source time. Seek resets both the mixing and the
 * block state, so the next read starts afresh.
 */
#include "render/SpeedSource.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "base/system/SettingsAccess.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "platform/MemoryStatus.h"
#include "project/Effect.h"
#include "project/clips/Clip.h"
#include "render/RenderHooks.h"

namespace {

constexpr double kSpeedEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr uint64_t kReverseReserve = 104857600;          // 100 MiB

// a * b / c rounded half away from zero, without overflow (c > 0).
int64_t MulDivRounded(int64_t a, int64_t b, int64_t c) {
  // The 128-bit product cannot overflow. Adding half of c with the sign of p rounds away from
  // zero: 7 * 1 / 2 gives 4, and -7 * 1 / 2 gives -4.
  const __int128 p = static_cast<__int128>(a) * b;
  return static_cast<int64_t>((p + (p >= 0 ? c / 2 : -(c / 2))) / c);
}

uint64_t AvailableMemory() {
  LMemoryStatus status{0, 0};
  QueryMemoryStatus(&status);
  // The smaller of the two figures is the limit that an allocation meets first.
  return std::min(status.availableVirtual, status.availablePageFile);
}

}  // namespace

// Finds the smallest power of two, at least 8, that reaches about three quarters of a 32nd of the
// sample rate; D is an eighth of it. At 48000, want is 1500 - 375 = 1125, count becomes 2048 and D
// is 256. Speed 1.5 then gives N = 384, and speed 0.3 gives N = 77, which is really 0.30078125.
LSpeedQuantum GetSpeedQuantum(double speed, int32_t sampleRate) {
  LSpeedQuantum q;
  if (sampleRate <= 0) return q;
  const int64_t r = sampleRate;
  const int64_t want = (r >> 5) - ((r >> 5) >> 2);
  int64_t count = 8;
  while (count < want) count <<= 1;
  q.d = count / 8;
  q.n = std::llround(std::fabs(speed) * static_cast<double>(q.d));
  return q;
}

double QuantizeSpeed(double speed, double fallback, int32_t sampleRate) {
  if (std::fabs(speed) <= kSpeedEpsilon) return fallback;
  if (sampleRate <= 0) return speed;
  const LSpeedQuantum q = GetSpeedQuantum(speed, sampleRate);
  // A very slow speed can round to N = 0, as 0.001 does with D = 256; it is kept as it is, since N
  // / D would stop playback.
  if (q.n == 0 || q.d == 0) return speed;
  const double v = static_cast<double>(q.n) / static_cast<double>(q.d);
  return speed < 0 ? -v : v;
}

// With steps the length is rounded, without them it is cut off: 10000 ms at speed 1.5 gives 6667
// at 48000 Hz but 6666 without a rate.
int64_t GetSpeededLength(double speed, int64_t length, int32_t sampleRate) {
  const LSpeedQuantum q = GetSpeedQuantum(speed, sampleRate);
  if (sampleRate > 0 && q.n > 0) return MulDivRounded(length, q.d, q.n);
  if (std::fabs(speed) <= kSpeedEpsilon) return length;
  return static_cast<int64_t>(static_cast<double>(length) / std::fabs(speed));
}

// A speed of practically 0 becomes 1, which keeps the later divisions valid. The cursor starts at
// the end of the source and blockStart_ lies beyond it, so the first reverse read finds no usable
// block and loads one.
LSpeedSource::LSpeedSource(const LFrameSourcePtr& up, double speed, bool blendWanted, int32_t sampleRate)
    : LFrameFilter(up), sourceLength_(up->length), cursor_(up->length), blockStart_(up->length + 1),
      speed_(std::fabs(speed) <= kSpeedEpsilon ? 1.0 : speed) {
  blend_ = blendWanted && speed_ > 0 && speed_ <= 0.6;
  quantum_ = GetSpeedQuantum(speed_, sampleRate);
  length = GetSpeededLength(speed_, sourceLength_, sampleRate);
  if (speed_ < 0) {
    frameRate_ = up->format.frameRate > 0 ? up->format.frameRate
                 : up->format.upperRate > 0 ? up->format.upperRate
                                           : 30.0;
    // A block spans 120 frames, which is 4000 ms at 30 frames per second. The threshold is the
    // memory for 120 such pictures plus the reserve; the saturating arithmetic keeps huge pictures
    // from wrapping round to a small threshold.
    blockDuration_ = static_cast<int32_t>(120000.0 / frameRate_);
    memoryThreshold_ = SaturatingAdd(SaturatingMul(up->format.image.GetPackedSize(), 120), kReverseReserve);
  }
}

LSpeedSource::~LSpeedSource() { ClearBlock(); }

// reverse_ owns its frames through raw pointers, so they have to be deleted before the list is
// emptied.
void LSpeedSource::ClearBlock() {
  for (LVideoFrame* f : reverse_) delete f;
  reverse_.clear();
}

// Reverse play counts from the end of the source: with a length of 10000 and speed -2, source time
// 10000 maps to 0 and 4000 maps to 3000.
int64_t LSpeedSource::SourceToOutput(int64_t t) const {
  const int64_t L = sourceLength_;
  if (quantum_.n > 0) return (speed_ < 0 ? L - t : t) * quantum_.d / quantum_.n;
  if (speed_ >= 0) return static_cast<int64_t>(static_cast<double>(t) / speed_);
  return -static_cast<int64_t>(static_cast<double>(L - t) / speed_);
}

// The inverse of SourceToOutput, apart from the fractions both cut off: at length 10000 and speed
// -2, output time 3000 leads back to 4000.
int64_t LSpeedSource::OutputToSource(int64_t t) const {
  const int64_t L = sourceLength_;
  if (quantum_.n > 0) {
    const int64_t s = t * quantum_.n / quantum_.d;
    return speed_ < 0 ? L - s : s;
  }
  if (speed_ >= 0) return static_cast<int64_t>(static_cast<double>(t) * speed_);
  return static_cast<int64_t>(static_cast<double>(t) * speed_) + L;
}

bool BlendFramesHalf(const LVideoFrame& a, const LVideoFrame& b, LVideoFrame& out) {
  const LImageBuffer& x = a.buffer;
  const LImageBuffer& y = b.buffer;
  if (!x.IsValid() || !y.IsValid() || x.format != y.format || x.width != y.width || x.height != y.height)
    return false;
  // out starts as a copy of b, and a is then averaged into it in place. The pointers are fetched
  // only after both buffers have CPU memory.
  if (!out.CopyFrom(b)) return false;
  LImageBuffer& xs = const_cast<LImageBuffer&>(x);
  if (!xs.EnsureCpuMemory() || !out.buffer.EnsureCpuMemory()) return false;
  // Every plane, byte by byte: the same layout on both sides.
  const uint64_t rows[3] = {static_cast<uint64_t>(x.LumaRows()),
                            IsPlanarPixelFormat(x.format) ? static_cast<uint64_t>(x.ChromaRows()) : 0,
                            x.format == kPixelNv12 || !IsPlanarPixelFormat(x.format)
                                ? 0
                                : static_cast<uint64_t>(x.ChromaRows())};
  const uint64_t widths[3] = {x.rowBytes0, x.rowBytes1 ? static_cast<uint64_t>(xs.GetPlane1Width()) : 0,
                              x.rowBytes2 ? static_cast<uint64_t>(xs.GetPlane2Width()) : 0};
  uint8_t* const src[3] = {xs.GetBits(), xs.GetPlane1Bits(), xs.GetPlane2Bits()};
  uint8_t* const dst[3] = {out.buffer.GetBits(), out.buffer.GetPlane1Bits(), out.buffer.GetPlane2Bits()};
  const uint64_t sstride[3] = {x.stride0, x.stride1, x.stride2};
  const uint64_t dstride[3] = {out.buffer.stride0, out.buffer.stride1, out.buffer.stride2};
  for (int p = 0; p < 3; ++p) {
    if (!src[p] || !dst[p] || widths[p] == 0) continue;
    // Limiting the width to both strides keeps each row's loop from running into the next row.
    const uint64_t w = std::min({widths[p], sstride[p], dstride[p]});
    for (uint64_t r = 0; r < rows[p]; ++r) {
      const uint8_t* s = src[p] + r * sstride[p];
      uint8_t* d = dst[p] + r * dstride[p];
      // The added 1 rounds halves up: 10 and 13 give 12.
      for (uint64_t i = 0; i < w; ++i) d[i] = static_cast<uint8_t>((s[i] + d[i] + 1) >> 1);
    }
  }
  return true;
}

// With mixing on, two upstream frames become three. A is handed out and a copy kept; the next call
// reads B and returns the mix while B waits in next_; the call after that returns B. Upstream A,
// B, C, D thus comes out as A, AB, B, C, CD, D. At speed 0.5, A at 0 and B at 40 give the stamps
// 0, 40 and 80.
bool LSpeedSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (std::fabs(speed_ - 1.0) <= kSpeedEpsilon) return ReadUpstreamFrame(sink, frame, waitMs);
  if (speed_ < 0) return ReadReverse(sink, frame, waitMs);
  if (!blend_) {
    if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
    frame.time = SourceToOutput(frame.time);
    return true;
  }
  // A waiting frame has to go out before anything else is read, or the order of frames would
  // break.
  if (hasNext_) {
    frame.MoveFrom(next_);
    hasNext_ = false;
    frame.time = SourceToOutput(frame.time);
    return true;
  }
  if (hasPrevious_) {
    // A failed read leaves hasPrevious_ set, so a later call can still make the mix.
    if (!ReadUpstreamFrame(sink, next_, waitMs)) return false;
    hasNext_ = true;
    hasPrevious_ = false;
    if (!BlendFramesHalf(previous_, next_, frame)) {
      // Frames that cannot be mixed: the new frame alone.
      frame.MoveFrom(next_);
      hasNext_ = false;
      frame.time = SourceToOutput(frame.time);
      return true;
    }
    frame.flags = next_.flags;
    // The midpoint is taken in source time and then converted, so it must be worked out before
    // previous_ is reset.
    frame.time = SourceToOutput((previous_.time + next_.time) / 2);
    previous_.Reset();
    return true;
  }
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  // If the copy fails, hasPrevious_ stays false and the next frame simply goes out unmixed.
  hasPrevious_ = previous_.CopyFrom(frame);
  frame.time = SourceToOutput(frame.time);
  return true;
}

// Loads the frames just before cursor_, in forward order, as the next block for reverse play. It
// replaces the old block, whose frames are freed first so that their memory can count as
// available.
bool LSpeedSource::ReadBlock(uint32_t waitMs) {
  ClearBlock();
  const uint64_t m = AvailableMemory();
  // The block shrinks with free memory: 120 frames above the threshold, 60 above the reserve,
  // otherwise about one. At 25 frames per second that is 4800, 2400 or 40 ms.
  double duration = 1000.0 / frameRate_ + 0.5;
  if (m > memoryThreshold_) duration = 120000.0 / frameRate_;
  else if (m > kReverseReserve) duration = 60000.0 / frameRate_;
  blockDuration_ = static_cast<int32_t>(duration);
  blockEnd_ = cursor_;
  blockStart_ = std::max<int64_t>(0, cursor_ - blockDuration_);
  if (!upstream->Seek(blockStart_)) return false;
  LSilentProgressSink never;
  std::vector<LVideoFrame*> block;
  for (;;) {
    auto* f = CheckedNew<LVideoFrame>();
    if (!f) break;
    if (!ReadUpstreamFrame(never, *f, waitMs)) {
      delete f;
      break;
    }
    if (!block.empty() && f->time >= blockEnd_) {
      delete f;
      break;
    }
    // Decoder-owned pictures are copied before they are held.
    if (f->buffer.store && !f->buffer.store->movable) {
      LVideoFrame own;
      if (!own.CopyFrom(*f)) {
        delete f;
        break;
      }
      f->MoveFrom(own);
    }
    block.push_back(f);
    if (f->time >= blockEnd_) break;
  }
  if (block.empty()) return false;
  // The first frame may not lie exactly at the time sought, so its real time is stored;
  // ReadReverse compares it with cursor_ to see when the block is used up.
  blockStart_ = block.front()->time;
  reverse_ = std::move(block);  // handed out from the back: latest first
  return true;
}

// cursor_ is the source time of the frame handed out last, or the starting point after a seek.
// Once it has come down to blockStart_, the block holds nothing earlier and the next one is
// loaded.
bool LSpeedSource::ReadReverse(LProgressSink&, LVideoFrame& frame, uint32_t waitMs) {
  if (cursor_ <= 0) return false;
  if (blockStart_ >= cursor_ && !ReadBlock(waitMs)) return false;
  while (!reverse_.empty()) {
    LVideoFrame* f = reverse_.back();
    reverse_.pop_back();
    // A block may end with a frame at or after the cursor; that moment has already been played, so
    // the frame is dropped.
    if (f->time >= cursor_) {
      delete f;
      continue;
    }
    // The stamp uses the cursor before it moves, because played backwards a frame begins where it
    // ended in the source. With length 10000, speed -1 and 40 ms frames, the frame at 9960 is
    // stamped 0 and the one at 9920 is stamped 40.
    const int64_t stamp = static_cast<int64_t>(static_cast<double>(sourceLength_ - cursor_) / std::fabs(speed_));
    cursor_ = f->time;
    frame.MoveFrom(*f);
    delete f;
    frame.time = stamp;
    return true;
  }
  return false;
}

bool LSpeedSource::Seek(int64_t timeMs) {
  previous_.Reset();
  next_.Reset();
  hasPrevious_ = hasNext_ = false;
  const int64_t s = OutputToSource(timeMs);
  cursor_ = s;
  // Marks the block as used up, so the next reverse read loads one at the new cursor. In reverse
  // the upstream seek is left to ReadBlock, which knows where the block starts.
  blockStart_ = sourceLength_ + 1;
  blockEnd_ = 0;
  if (speed_ >= 0) {
    upstream->Seek(s);
  } else {
    ClearBlock();
    cursor_ = std::min(cursor_, blockStart_);
  }
  return true;
}

bool LSpeedSource::Query(uint32_t code, void* data, uint64_t extra) {
  if (code != kQueryNextFrameTime) return LFrameFilter::Query(code, data, extra);
  if (!data || !upstream->Query(code, data, extra)) return false;
  auto* q = static_cast<LFrameQuery*>(data);
  // The upstream answer is in source time, while callers work in output time.
  q->nextTime = SourceToOutput(q->nextTime);
  return true;
}

// Effects come before the speed, so they see frames with their source times. An active chain whose
// filter cannot be made gives a null source, not the picture without its effects.
LFrameSourcePtr ApplyClipEffectsAndSpeed(const LFrameSourcePtr& source, const LClip& clip,
                                         const LVideoFormat& format) {
  if (source->IsNull()) return LFrameSourcePtr();
  LFrameSourcePtr out = source;
  const LEffectChain& chain = clip.GetEffectChain();
  bool active = false;
  for (const LEffect* e = chain.effects; e && !active; e = e->next) active = e->IsActive();
  if (active) {
    out = CreateEffectChainFilter(out, chain, format);
    if (out->IsNull()) return LFrameSourcePtr();
  }
  const double speed = chain.GetSpeed();
  if (std::fabs(speed - 1.0) > kSpeedEpsilon) {
    // The setting is read only for slow speeds; LSpeedSource narrows the choice further to forward
    // speeds up to 0.6. The sample rate of 0 means the speed is used exactly, without audio steps.
    const bool blend = std::fabs(speed) < 1.0 && ReadSettingBool(u"Settings", u"InsertTransitionFrames", false);
    out = LFrameSourcePtr(CheckedNew<LSpeedSource>(out, speed, blend, 0));
  }
  return out;
}
