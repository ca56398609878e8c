/*
 * Serves one stored picture as a run of timed frames. The constructor copies the picture through
 * SetImage or leaves a null source; ReadFrame derives each time from a frame index that Seek can
 * move.
 */
#include "frame/StillFrameSource.h"

#include <cmath>

LStillFrameSource::LStillFrameSource(const LImageBuffer& picture, double rate, int64_t durationMs) {
  format.frameRate = 30.0;
  if (SetImage(picture)) {
    format.frameRate = rate != 0.0 ? rate : 30.0;
    length = durationMs;
  } else {
    nullKind = kFrameNullUnusable;
    format.image.format = kPixelNone;
    image_.Reset();
  }
}

bool LStillFrameSource::SetImage(const LImageBuffer& picture) {
  if (!picture.IsValid() || !image_.CopyFrom(picture) || !image_.EnsureCpuMemory()) return false;
  format.image.Set(image_.format, image_.width, image_.height);
  format.image.aspectNum = picture.aspectNum;
  format.image.aspectDen = picture.aspectDen;
  return true;
}

bool LStillFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (IsNull()) return false;
  // Computed from the index rather than accumulated, so rounding does not drift: 0, 33, 67, 100 ms
  // at rate 30.
  int64_t time = static_cast<int64_t>(std::floor(index_ * 1000.0 / format.frameRate + 0.5));
  if (time >= length) return false;
  if (!frame.buffer.CopyFrom(image_)) return false;
  frame.time = time;
  frame.flags = 0;
  ++index_;
  return true;
}

bool LStillFrameSource::Seek(int64_t timeMs) {
  // At rate 30, 50 ms gives 1.5, hence index 1.
  index_ = static_cast<int32_t>(static_cast<double>(timeMs) * format.frameRate / 1000.0);
  return true;
}
