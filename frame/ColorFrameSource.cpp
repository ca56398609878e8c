/*
 * Generates frames of one colour on a clock of its own, without an upstream. The constructors fix
 * the format, length and frame duration, and a source made null there refuses every read. Each
 * read stamps the frame with the current time, fills it and moves the clock on by one frame
 * duration; Seek sets the clock or re-arms the single frame. The two generators differ in how they
 * round times and in whether a frame exactly at the length is delivered.
 */
#include "frame/ColorFrameSource.h"

#include <cmath>

#include "base/math/FrameRate.h"
#include "base/containers/CheckedAlloc.h"

namespace {

// A frame rate of 0 would give frames that never advance in time.
double FrameDuration(const LVideoFormat& videoFormat) { return FrameDurationMs(UsableFrameRate(videoFormat.frameRate)); }

double SeekTime(int64_t timeMs) { return timeMs < 0 ? 0.0 : static_cast<double>(timeMs); }

}  // namespace

LColorSourceBase::LColorSourceBase(const LVideoFormat& videoFormat, const LColorAlpha& colour, int64_t lengthMs,
                                   bool singleFrame)
    : colour_(colour), frameMs_(FrameDuration(videoFormat)), singleFrame_(singleFrame) {
  format = videoFormat;
  length = lengthMs;
  if (format.image.width <= 0 || format.image.height <= 0) BecomeNull(kFrameNullEmptySize);
}

LColorFrameSource::LColorFrameSource(const LVideoFormat& videoFormat, uint32_t color, int64_t lengthMs,
                                     bool singleFrame)
    : LColorSourceBase(videoFormat, LColorAlpha{color, 255}, lengthMs, singleFrame) {}

bool LColorFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone) return false;
  // The length itself is excluded: with 40 ms frames and a length of 80, frames come at 0 and 40.
  // The single frame is held to the length too.
  if (currentMs_ >= static_cast<double>(length) || (singleFrame_ && delivered_)) return false;
  delivered_ = true;
  // The format goes in before CreateFilled, which is given nothing but the colour.
  frame.buffer.SetFormat(format.image);
  frame.time = static_cast<int64_t>(currentMs_);
  frame.flags = 0;
  frame.buffer.CreateFilled(colour_);
  // The clock keeps its fraction and only the stamp is cut, so rounding errors do not add up from
  // frame to frame.
  currentMs_ += frameMs_;
  return true;
}

bool LColorFrameSource::Seek(int64_t timeMs) {
  delivered_ = false;
  currentMs_ = SeekTime(timeMs);
  return true;
}

LColorAlphaFrameSource::LColorAlphaFrameSource(const LVideoFormat& videoFormat, const LColorAlpha& colour,
                                               int64_t lengthMs, bool singleFrame)
    : LColorSourceBase(videoFormat, colour, lengthMs, singleFrame) {
  // A null source keeps its format as the base left it.
  if (nullKind != kFrameNullNone) return;
  format.image.planeTable = 0;
  format.image.Set(kPixelBgra32, videoFormat.image.width, videoFormat.image.height);
}

bool LColorAlphaFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (nullKind != kFrameNullNone) return false;
  frame.flags = 0;
  // This mode looks at neither the clock nor the length, so the picture comes even when the length
  // is 0.
  if (singleFrame_) {
    if (delivered_) return false;
    frame.Prepare(format.image, 0, true);
    delivered_ = true;
  } else {
    // The length is included here: 40 ms frames and a length of 80 give frames at 0, 40 and 80.
    if (currentMs_ > static_cast<double>(length)) return false;
    frame.Prepare(format.image, static_cast<int64_t>(std::trunc(currentMs_ + 0.5)), true);
    currentMs_ += frameMs_;
  }
  frame.buffer.CreateFilled(colour_);
  return true;
}

bool LColorAlphaFrameSource::Seek(int64_t timeMs) {
  if (singleFrame_) {
    delivered_ = false;
  } else {
    currentMs_ = SeekTime(timeMs);
  }
  return true;
}

void CreateColorFrameSource(LFrameSourcePtr* handle, const LVideoFormat& videoFormat, const uint32_t* color,
                            int64_t lengthMs, bool singleFrame) {
  handle->Attach(CheckedNew<LColorFrameSource>(videoFormat, *color, lengthMs, singleFrame));
}
