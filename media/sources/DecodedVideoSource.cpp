/*
 * Feeds packets from the reader to the decoder and hands out the frames with times that do not run
 * backwards. DecodeNext pulls one frame, sending packets until one comes out. SeekTo repositions
 * the reader or leaves it where it is, and notes the target; the next ReadFrame then steps forward
 * to the frame that covers it. A frame decoded past the target waits in pending_ and goes out on
 * the following read.
 */
#include "media/sources/DecodedVideoSource.h"

#include <cstdlib>
#include <numeric>

#include "base/threads/ProgressSink.h"

LDecodedVideoSource::LDecodedVideoSource(LContainerReader* reader, LVideoDecoder* decoder, int32_t outputFormat)
    : reader_(reader), decoder_(decoder) {
  if (!reader_ || !decoder_) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  int32_t w = 0, h = 0, an = 0, ad = 0;
  reader_->GetPictureSize(&w, &h, &an, &ad);
  LImageFormat image(outputFormat, std::abs(w), std::abs(h));
  an = std::abs(an);
  ad = std::abs(ad);
  // The ratio is reduced, so 40:30 is stored as 4:3; with a zero in either part the image format
  // keeps its default.
  if (an > 0 && ad > 0) {
    int32_t g = std::gcd(an, ad);
    image.aspectNum = an / g;
    image.aspectDen = ad / g;
  }
  format.image = image;
  double rate = reader_->GetFrameRate();
  format.frameRate = rate > 0 ? rate : 30.0;
  length = reader_->GetDurationMs();
}

LDecodedVideoSource::~LDecodedVideoSource() {
  delete decoder_;
  delete reader_;
}

void LDecodedVideoSource::Break() {
  BecomeNull(kFrameNullConversion);
  format.image = LImageFormat();
  format.image.format = -1;
  format.frameRate = 30.0;
}

int64_t LDecodedVideoSource::NextTime(int64_t time) const { return decoder_->NextFrameTime(format.frameRate, time); }

bool LDecodedVideoSource::DecodeNext(LProgressSink& sink, LVideoFrame& frame) {
  if (IsNull()) return false;
  for (;;) {
    if (decoder_->ReceiveFrame(&sink, &frame)) {
      // A frame running backwards is put one frame after the last one.
      if (lastDelivered_ != INT32_MIN) {
        // At 25 frames a second, a frame at 960 after one at 1000 gives 40 + 40 and goes out at
        // 1040; equal times stay as they are.
        int64_t difference = lastDelivered_ - frame.time;
        int64_t step = format.frameRate > 0 ? static_cast<int64_t>(1000.0 / format.frameRate) : 0;
        correction_ = difference > 0 ? difference + step : 0;
      }
      frame.time += correction_;
      lastDelivered_ = frame.time;
      lastNextTime_ = NextTime(frame.time);
      return true;
    }
    if (endOfStream_) return false;
    packet_.pts = packet_.dts = kNoTimestamp;
    packet_.timeBaseNum = packet_.timeBaseDen = 1;
    if (!reader_->ReadPacket(packet_)) {
      endOfStream_ = true;
      // Draining lets the loop collect the frames the decoder still holds before the end is
      // reported.
      decoder_->Drain();
    } else if (!decoder_->SendPacket(&packet_)) {
      Break();
      return false;
    }
    if (sink.IsCancelled()) return false;
  }
}

bool LDecodedVideoSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) {
  int64_t tolerance = tolerance_;
  tolerance_ = 0;
  if (pending_.IsValid()) {
    frame.MoveFrom(pending_);
    return true;
  }
  int64_t t = requested_;
  requested_ = -1;
  bool decoded = DecodeNext(sink, frame);
  if (!decoded || t < 0) return decoded;
  auto within = [&](int64_t time) { return time >= t || (tolerance > 0 && t - time <= tolerance); };
  if (within(frame.time) || t < NextTime(frame.time)) return true;
  for (;;) {
    // The earlier frame is kept because a gap may follow it: for t = 100, if 140 comes after 60,
    // the frame at 60 is given and 140 waits.
    pending_.MoveFrom(frame);
    if (!DecodeNext(sink, frame)) {
      frame.MoveFrom(pending_);
      return true;
    }
    if (frame.time == t) {
      pending_.Reset();
      return true;
    }
    if (frame.time > t || (tolerance > 0 && frame.time - t <= tolerance && t - frame.time <= tolerance)) {
      // The frame before covers the time; this one comes next.
      frame.Swap(pending_);
      return true;
    }
    if (t < NextTime(frame.time)) {
      pending_.Reset();
      return true;
    }
  }
}

bool LDecodedVideoSource::SeekTo(int64_t timeMs, int64_t tolerance) {
  if (IsNull()) return false;
  pending_.Reset();
  requested_ = timeMs;
  tolerance_ = tolerance;
  int64_t nextKey = reader_->GetNextKeyFrameMs();
  // A target the last delivered frame still covers needs that frame again,
  // so only targets from the next frame's time on decode forward.
  if (!endOfStream_ && lastDelivered_ != INT32_MIN && timeMs >= lastNextTime_ &&
      timeMs - lastDelivered_ <= kDecodeForwardMs && nextKey >= 0 && timeMs < nextKey)
    return true;
  decoder_->Flush();
  endOfStream_ = false;
  // Without this, the first frame after a jump back from 5000 to 1000 would count as running
  // backwards and be moved past 5000.
  lastDelivered_ = INT32_MIN;
  correction_ = 0;
  if (tolerance > 0 && reader_->SeekWithMargin(timeMs, tolerance)) return true;
  return reader_->Seek(timeMs);
}

bool LDecodedVideoSource::Seek(int64_t timeMs) { return SeekTo(timeMs, 0); }

bool LDecodedVideoSource::SeekWithMargin(int64_t timeMs, int64_t, int64_t afterMs) {
  return SeekTo(timeMs, afterMs > 0 ? afterMs : 0);
}
