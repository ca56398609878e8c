/*
 * Paints a gradient in BGRA and hands it out as frames. The constructor copies the stops and
 * settles the output format, or leaves the source null, so drawing can rely on at least one stop.
 * Draw works out a position t for each pixel centre, along the start-to-end line or from the rim
 * of a circle inwards, and ColourAt turns it into a colour. A source that plays at a rate keeps
 * the finished picture in drawn_ and copies it for later frames.
 */
#include "media/sources/GradientFrameSource.h"

#include <cmath>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageBuffer.h"

namespace {

struct LStopColour {
  double channel[4];  // blue, green, red, alpha
};

// The channels are put in the byte order of a BGRA pixel, so 0xFF0000FF becomes 0, 0, 255, 255, an
// opaque red.
LStopColour Unpack(uint32_t colour) {
  return {{static_cast<double>((colour >> 16) & 0xFF), static_cast<double>((colour >> 8) & 0xFF),
           static_cast<double>(colour & 0xFF), static_cast<double>(colour >> 24)}};
}

// The colour at t along stops at ascending positions (clamped at both ends).
void ColourAt(const uint32_t* colours, const float* positions, int32_t count, double t, uint8_t out[4]) {
  // The test is strict, so of two inner stops at the same position the first gives the colour at t
  // itself and the second just past it.
  int32_t k = 0;
  while (k + 1 < count && t > positions[k + 1]) ++k;
  LStopColour a = Unpack(colours[k]);
  double mix = 0.0;
  if (k + 1 < count && t > positions[k]) {
    const double span = positions[k + 1] - positions[k];
    mix = span > 0 ? (t - positions[k]) / span : 1.0;
  }
  const LStopColour b = Unpack(colours[k + 1 < count ? k + 1 : k]);
  for (int c = 0; c < 4; ++c) {
    const double v = a.channel[c] + (b.channel[c] - a.channel[c]) * mix;
    out[c] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : std::lround(v));
  }
}

}  // namespace

void ComputeRadialGradientPositions(const float* positions, int32_t count, double r, float* out) {
  out[0] = 0.0f;
  // With r = 0.5, stops at 0, 0.5 and 1 give 0, 0.5, 0.75 and 1; out needs room for count + 1
  // values.
  for (int32_t i = 0; i < count; ++i) out[i + 1] = static_cast<float>((1.0 - r) + r * positions[i]);
  if (count > 0) out[count] = 1.0f;
}

LGradientFrameSource::LGradientFrameSource(const LVideoFormat& output, const uint32_t* colours,
                                           const float* positions, int32_t count, const float start[2],
                                           const float end[2], int64_t duration, int32_t gradientType, bool still)
    : gradientType_(gradientType), still_(still) {
  frameMs_ = output.frameRate > 0.0 ? 1000.0 / output.frameRate : 0.0;
  format = output;
  length = duration;
  if (static_cast<uint32_t>(format.image.format) > 9) {
    format.image.planeTable = 0;
    format.image.Set(kPixelBgra32, output.image.width, output.image.height);
  }
  start_[0] = start[0];
  start_[1] = start[1];
  end_[0] = end[0];
  end_[1] = end[1];
  if (format.image.width < 1 || format.image.height < 1) {
    BecomeNull(kFrameNullEmptySize);
    return;
  }
  if (count < 1 || !colours || !positions) {
    BecomeNull(kFrameNullUnusable);
    return;
  }
  colours_ = static_cast<uint32_t*>(CheckedMalloc(sizeof(uint32_t) * static_cast<uint64_t>(count)));
  positions_ = static_cast<float*>(CheckedMalloc(sizeof(float) * static_cast<uint64_t>(count)));
  if (!colours_ || !positions_) {
    BecomeNull(kFrameNullOutOfMemory);
    return;
  }
  std::memcpy(colours_, colours, sizeof(uint32_t) * static_cast<uint64_t>(count));
  std::memcpy(positions_, positions, sizeof(float) * static_cast<uint64_t>(count));
  count_ = count;
}

LGradientFrameSource::~LGradientFrameSource() {
  CheckedFree(colours_);
  CheckedFree(positions_);
}

bool LGradientFrameSource::Draw(LImageBuffer& bgra) const {
  uint8_t* bits = bgra.GetBits();
  if (!bits) return false;
  const int32_t w = bgra.width;
  const int32_t h = bgra.height;
  const double x0 = w * static_cast<double>(start_[0]);
  const double y0 = h * static_cast<double>(start_[1]);
  const double x1 = w * static_cast<double>(end_[0]);
  const double y1 = h * static_cast<double>(end_[1]);
  if (gradientType_ == kGradientLinear) {
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double lengthSquared = dx * dx + dy * dy;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = bits + bgra.stride0 * static_cast<uint64_t>(y);
      for (int32_t x = 0; x < w; ++x) {
        // The pixel centre is projected onto the line: in a frame 100 wide with a horizontal line
        // from 0 to 1, x = 24 gives 0.245. Coinciding end points would divide by zero, so they
        // give t = 0.
        double t = lengthSquared > 0 ? ((x + 0.5 - x0) * dx + (y + 0.5 - y0) * dy) / lengthSquared : 0.0;
        t -= std::floor(t);  // the brush repeats past its end points
        ColourAt(colours_, positions_, count_, t, row + 4 * x);
      }
    }
    return true;
  }
  // a and b reach from the start point to the farther side, so the circle passes through the
  // farthest corner: at width 50 and x0 = 20, a is 5 + 25 = 30.
  const double a = std::fabs(x0 - w / 2.0) + w / 2.0;
  const double b = std::fabs(y0 - h / 2.0) + h / 2.0;
  const double radius = std::sqrt(a * a + b * b);
  const double r = radius > 0 ? std::hypot(x1 - x0, y1 - y0) / radius : 0.0;
  auto* spots = static_cast<float*>(CheckedMalloc(sizeof(float) * (static_cast<uint64_t>(count_) + 1)));
  auto* colours = static_cast<uint32_t*>(CheckedMalloc(sizeof(uint32_t) * (static_cast<uint64_t>(count_) + 1)));
  if (!spots || !colours) {
    CheckedFree(spots);
    CheckedFree(colours);
    return false;
  }
  ComputeRadialGradientPositions(positions_, count_, r, spots);
  // The first colour is doubled so that the ring between the circle and the first stop is one flat
  // colour.
  colours[0] = colours_[0];
  std::memcpy(colours + 1, colours_, sizeof(uint32_t) * static_cast<uint64_t>(count_));
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bits + bgra.stride0 * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < w; ++x) {
      const double d = radius > 0 ? std::hypot(x + 0.5 - x0, y + 0.5 - y0) / radius : 0.0;
      const double t = d >= 1.0 ? 0.0 : 1.0 - d;
      ColourAt(colours, spots, count_ + 1, t, row + 4 * x);
    }
  }
  CheckedFree(spots);
  CheckedFree(colours);
  return true;
}

bool LGradientFrameSource::ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) {
  if (nullKind != kFrameNullNone) return false;
  if (still_ && delivered_) return false;
  // A frame duration of 0 would never advance the time, so such a source gives no frames.
  if (!still_ && (currentMs_ >= static_cast<double>(length) || frameMs_ <= 0.0)) return false;
  frame.flags = 0;
  if (!still_ && drawn_.IsValid()) {
    frame.Prepare(format.image, static_cast<int64_t>(currentMs_), false);
    if (!frame.buffer.CopyFrom(drawn_)) return false;
    frame.time = static_cast<int64_t>(currentMs_);
    // The sum keeps its fraction and is cut only for the frame's time, so 30 frames a second give
    // 0, 33, 66 without drift.
    currentMs_ += frameMs_;
    return true;
  }
  frame.Prepare(format.image, still_ ? 0 : static_cast<int64_t>(currentMs_), true);
  if (!frame.buffer.IsValid()) return false;
  bool ok;
  if (format.image.format == kPixelBgra32) {
    ok = Draw(frame.buffer);
  } else {
    LImageBuffer bgra;
    bgra.Allocate(LImageFormat(kPixelBgra32, format.image.width, format.image.height));
    ok = bgra.IsValid() && Draw(bgra) && frame.buffer.ConvertFrom(bgra);
  }
  if (!ok) return false;
  // Set only after success, so a failed draw can be tried again without a seek.
  delivered_ = true;
  if (!still_) {
    drawn_.CopyFrom(frame.buffer);
    currentMs_ += frameMs_;
  }
  return true;
}

bool LGradientFrameSource::Seek(int64_t timeMs) {
  delivered_ = false;
  // The time is not aligned to a frame grid: at 25 frames a second, a seek to 50 gives frames at
  // 50 and 90.
  if (!still_) currentMs_ = timeMs < 0 ? 0.0 : static_cast<double>(timeMs);
  return true;
}
