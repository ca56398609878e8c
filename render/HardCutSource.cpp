#include "render/HardCutSource.h"

#include <algorithm>

LHardCutSource::LHardCutSource(const LTransitionMix& mix)
    : a_(mix.a),
      b_(mix.b),
      start_(mix.clipAPosition + mix.clipADuration - mix.durationA),
      cut_(mix.durationA),
      aPos_(mix.clipAPosition),
      bPos_(mix.clipBPosition) {
  format = mix.format;
  length = mix.duration;
  if (a_->IsNull() && b_->IsNull()) BecomeNull(kFrameNullUnusable);
}

bool LHardCutSource::SeekSide(bool useB, int64_t t) {
  onB_ = useB || a_->IsNull();
  if (onB_) return b_->Seek(std::max<int64_t>(0, start_ + t - bPos_));
  return a_->Seek(std::max<int64_t>(0, start_ + t - aPos_));
}

bool LHardCutSource::Seek(int64_t timeMs) { return SeekSide(timeMs >= cut_, std::max<int64_t>(0, timeMs)); }

bool LHardCutSource::ReadA(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!a_->ReadFrame(sink, frame, waitMs)) return false;
  int64_t t = frame.time + aPos_ - start_;
  // A frame from before the transition is the one the track has just shown
  // up to here: it stands at the start only when no later frame of clip A
  // comes before the cut, else it would play twice, off the frame grid.
  while (t < 0) {
    LVideoFrame later;
    if (!a_->ReadFrame(sink, later, waitMs)) break;
    const int64_t u = later.time + aPos_ - start_;
    if (u >= cut_) break;
    frame.MoveFrom(later);
    t = u;
  }
  if (t >= cut_) return false;
  frame.time = std::max<int64_t>(0, t);
  return true;
}

bool LHardCutSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!onB_) {
    if (ReadA(sink, frame, waitMs)) return true;
    if (sink.IsCancelled()) return false;
    frame.Reset();
    if (!SeekSide(true, cut_)) return false;
  }
  if (!b_->ReadFrame(sink, frame, waitMs)) return false;
  frame.time = std::max<int64_t>(0, frame.time + bPos_ - start_);
  return true;
}
