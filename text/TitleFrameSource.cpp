/*
 * Produces the timed frames of a title: each read takes the next frame index, derives time and
 * progress from it, clears the frame and has a derived class draw on a canvas. Reading and seeking
 * share the frame index. NextProgress advances it, so it must run once per frame, before
 * PrepareFrame uses the time it sets.
 */
#include "text/TitleFrameSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/math/FrameRate.h"
#include "base/media/PixelSizes.h"
#include "frame/PixelFormat.h"
#include "project/clips/TitleClips.h"

namespace {

// Written as a negated comparison so that NaN also counts as zero.
bool IsZeroRate(double rate) { return !(std::fabs(rate) > 2.220446049250313e-16); }

}  // namespace

double GetFrameDurationMs(const LVideoFormat& format) {
  if (!IsZeroRate(format.frameRate)) return 1000.0 / format.frameRate;
  const double second = format.upperRate * 2.0 / 3.0;
  if (!IsZeroRate(second)) return 1000.0 / second;
  return 1000.0 / 30.0;
}

// The size is a percentage of the frame height: 10 on 1080 lines gives 108 pixels.
double TitleFontPixels(const LTitleFont& font, int32_t frameHeight) {
  const double pixels = static_cast<double>(font.size) * 0.01 * frameHeight;
  if (!std::isfinite(pixels) || pixels <= 0) return 0;
  return std::min(pixels, 4.0 * frameHeight);
}

std::u16string::size_type CountTitleCharacters(const std::u16string& text) {
  std::u16string::size_type count = 0;
  for (size_t i = 0; i < text.size(); ++i, ++count) {
    // A surrogate pair counts as one character; an unpaired half counts as one by itself.
    if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] < 0xE000)
      ++i;
  }
  return count;
}

LTitleFrameSource::LTitleFrameSource(const LVideoFormat& requested, int64_t duration, int64_t animation) {
  format = requested;
  if (format.image.format != kPixelBgra32) {
    format.image.Set(kPixelBgra32, format.image.width, format.image.height);
    format.image.rowBytes0 =
        (static_cast<uint64_t>(std::max(0, format.image.width)) * BitsPerPixel(kPixelBgra32) / 8 + 3) & ~uint64_t{3};
  }
  frameDuration = GetFrameDurationMs(format);
  length = duration;
  animationDuration = animation;
  if (format.image.width <= 0 || format.image.height <= 0) {
    BecomeNull(kFrameNullUnusable);
    format = LVideoFormat();
    format.image.format = kPixelNone;
    format.frameRate = 30.0;
  }
}

double LTitleFrameSource::NextProgress() {
  const double t = std::trunc(frameIndex * frameDuration);
  currentTime = static_cast<int64_t>(t);
  ++frameIndex;
  const int64_t a = animationDuration, d = length;
  double effective = static_cast<double>(a);
  if (d >= a) {
    // Progress should reach 1 on the last frame, not at the clip's end. With 40 ms frames and 1000
    // ms for both clip and animation, the last frame is at 960, so 960 is the divisor. A clip
    // shorter than its animation keeps the full length and stops part way.
    const double last = std::trunc(std::trunc((d - 1) / frameDuration) * frameDuration);
    effective = std::min(static_cast<double>(a), last);
  }
  // A one-frame clip has no time to animate in (0 / 0): its frame shows the
  // final state.
  if (a <= 0 || effective <= 0) return 1.0;
  const double progress = t / effective;
  return progress > 1.0 ? 1.0 : progress;
}

bool LTitleFrameSource::PrepareFrame(LVideoFrame& frame) {
  frame.Prepare(format.image, currentTime, true);
  frame.flags = 0;
  if (!frame.buffer.IsValid()) return false;
  uint8_t* bits = frame.buffer.GetBits();
  if (!bits) return false;
  std::memset(bits, 0, static_cast<size_t>(frame.buffer.stride0) * static_cast<size_t>(format.image.height));
  return true;
}

bool LTitleFrameSource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) {
  // Leaving before NextProgress keeps the frame index, so a cancelled read skips no frame.
  if (IsNull() || sink.IsCancelled()) return false;
  const double progress = NextProgress();
  if (currentTime >= length) return false;
  if (!PrepareFrame(frame)) return false;
  LTitleCanvas canvas;
  if (!canvas.Open(frame.buffer)) return false;
  Draw(canvas, progress);
  canvas.Close();
  frame.time = currentTime;
  return true;
}

bool LTitleFrameSource::Seek(int64_t timeMs) {
  const int64_t t = std::max<int64_t>(timeMs, 0);
  const double index = std::trunc(static_cast<double>(t) / frameDuration);
  // The cap leaves room for the increment in NextProgress.
  frameIndex = static_cast<int32_t>(std::min(index, 2147483646.0));
  currentTime = t;
  // Seeking exactly to the end lands on the last frame: 1000 in a 1000 ms clip of 40 ms frames
  // gives index 25, then 24.
  if (FramesToMilliseconds(frameIndex, format.frameRate) >= length && frameIndex > 0) --frameIndex;
  return true;
}
