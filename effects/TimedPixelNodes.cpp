/*
 * Holds the frame filters that carry something from one frame to the next: a curve worker pool, a
 * table of pixel offsets, a dot mask or the previous picture. BuildTimedPixelNode picks the filter
 * by effect type. The diffuse and dots filters rebuild their cached data when the values it
 * depends on change, so a still setting gives a still pattern. The interlace filter depends on
 * frames being read in order and drops its picture on a seek.
 */
#include "effects/TimedPixelNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/containers/CheckedAlloc.h"
#include "base/text/NumberText.h"
#include "effects/ColorCurvesEffect.h"
#include "effects/CurveWorkerPool.h"
#include "effects/EffectFilter.h"
#include "effects/EffectParam.h"
#include "effects/EffectTypes.h"
#include "effects/KernelEffectFilter.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageGraphics.h"
#include "frame/PixelFormat.h"
#include "platform/SurfacePath.h"
#include "project/Effect.h"

namespace {

// To be asked once the pixels are in CPU memory, since it also wants a pointer to them.
bool UsableBgra(LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.width > 0 && frame.height > 0 && frame.GetBits();
}

// Converts through a second buffer and replaces the frame's own after the conversion has
// succeeded.
bool ToBgra(LImageBuffer& frame) {
  if (frame.format == kPixelBgra32) return true;
  LImageBuffer converted;
  converted.Allocate(LImageFormat(kPixelBgra32, frame.width, frame.height));
  if (!converted.IsValid() || !converted.ConvertFrom(frame)) return false;
  frame.MoveFrom(converted);
  return true;
}

class LColorCurvesFilter final : public LEffectFilter {
 public:
  LColorCurvesFilter(const LFrameSourcePtr& upstream, const LColorCurvesEffect& effect)
      : LEffectFilter(upstream), pool_(effect.rgb, effect.red, effect.green, effect.blue) {}

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || !ReadUpstreamFrame(sink, frame, waitMs) || sink.IsCancelled()) return false;
    // The result of Apply does not decide the read: the frame is passed on either way.
    LQuietProgressSink quiet(&sink);
    (void)pool_.Apply(quiet, frame.buffer);
    return true;
  }

 private:
  LCurveWorkerPool pool_;
};

class LDiffuseFilter final : public LEffectFilter {
 public:
  LDiffuseFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()) {
    if (!effect_) BecomeNull(kFrameNullUnusable);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled() || !ReadUpstreamFrame(sink, frame, waitMs)) return false;
    if (!frame.buffer.EnsureCpuMemory() || !ToBgra(frame.buffer) || !UsableBgra(frame.buffer)) {
      BecomeNull(kFrameNullUnusable);
      return false;
    }
    const auto* own = dynamic_cast<const LEffectParam*>(effect_.get());
    // This effect is itself a single keyed parameter, so the amount is read from it directly. An
    // effect of another kind counts as 0 and changes nothing.
    const double v = RoundDouble(own ? own->ValueAt(GetProgress(frame.time)) : 0);
    // Written as a negation so that a NaN also leaves the frame as it is.
    if (!(v >= 1)) return true;
    LImageBuffer& image = frame.buffer;
    const int32_t w = image.width, h = image.height;
    // More than the frame's side reaches nothing new.
    const int32_t amount = static_cast<int32_t>(std::min<double>(v, std::min(w, h)));
    // The pattern is kept while amount and size hold, or the picture would flicker from frame to
    // frame. The width is compared besides the pixel count because the offsets are built on it:
    // 1920 x 1080 and 1080 x 1920 have the same count but need different tables.
    if (amount != cachedAmount_ || offsets_.size() != size_t(w) * size_t(h) || cachedWidth_ != w) {
      // Adding 1 keeps the first word from being 0, as a seed of four zeros would make the
      // generator return nothing but zeros.
      const uint32_t seed[4] = {uint32_t(std::rand()) + 1, uint32_t(std::rand()), uint32_t(std::rand()),
                                uint32_t(std::rand())};
      BuildDiffuseOffsets(w, h, amount, seed, offsets_);
      if (offsets_.size() != size_t(w) * size_t(h)) return false;
      cachedAmount_ = amount;
      cachedWidth_ = w;
    }
    uint8_t* bits = image.GetBits();
    size_t k = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x, ++k) {
        // Splits a linear offset into rows and columns. At width 100, 205 is 2 rows down and 5
        // columns right, and -205 is 2 up and 5 left, because division and remainder both truncate
        // towards zero.
        const int32_t dy = offsets_[k] / w, dx = offsets_[k] % w;
        const int32_t tx = x + dx, ty = y + dy;
        if (tx < 0 || tx >= w || ty < 0 || ty >= h) continue;
        uint32_t* a = reinterpret_cast<uint32_t*>(bits + uint64_t(y) * image.stride0) + x;
        uint32_t* b = reinterpret_cast<uint32_t*>(bits + uint64_t(ty) * image.stride0) + tx;
        // Exchanging instead of copying keeps each colour in the picture. The work is done in
        // place, so a pixel moved ahead of the scan can be moved again.
        std::swap(*a, *b);
      }
    return true;
  }

 private:
  std::unique_ptr<LEffect> effect_;
  int32_t cachedAmount_ = -1;
  int32_t cachedWidth_ = 0;
  std::vector<int32_t> offsets_;
};

// Adds the ellipse inside the box at x, y as four cubic quarter arcs, starting at its rightmost
// point. The factor k is the usual control point distance that makes a cubic follow a quarter
// circle closely.
void AddEllipse(LSurfacePath& path, float x, float y, float w, float h) {
  const float k = 0.5522848f, rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
  path.MoveTo(cx + rx, cy);
  path.CubicTo(cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry);
  path.CubicTo(cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy);
  path.CubicTo(cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry);
  path.CubicTo(cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy);
  path.Close();
}

class LDotsFilter final : public LEffectFilter {
 public:
  LDotsFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()) {
    if (!effect_) BecomeNull(kFrameNullUnusable);
  }

  // Shows the picture through the dots and fills the space between them with the colour. The mask
  // says where the dots are and is redrawn when the frame size or a compared value changes.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled() || !ReadUpstreamFrame(sink, frame, waitMs)) return false;
    if (!frame.buffer.EnsureCpuMemory() || !UsableBgra(frame.buffer)) return false;
    const double p = GetProgress(frame.time);
    const double size = EffectNumberAt(*effect_, "size", p), spacing = EffectNumberAt(*effect_, "spacing", p);
    auto byteOf = [&](const char* key) {
      const double v = std::trunc(EffectNumberAt(*effect_, key, p));
      // The clamp keeps the conversion to int64_t in range; the low byte is then taken, so 256
      // gives 0.
      return std::isfinite(v) ? uint8_t(int64_t(std::clamp(v, -1e15, 1e15)) & 0xFF) : uint8_t(0);
    };
    const uint8_t colour[3] = {byteOf("red"), byteOf("green"), byteOf("blue")};
    LImageBuffer& image = frame.buffer;
    // The shape is not compared because it is read without a clip position from the filter's own
    // copy of the effect. The new values are stored after a successful drawing, so a failed one is
    // tried again.
    if (!mask_.IsValid() || mask_.width != image.width || mask_.height != image.height || size != size_ ||
        spacing != spacing_ || std::memcmp(colour, colour_, 3) != 0) {
      if (!DrawMask(image.width, image.height, size, spacing, EffectIntOf(*effect_, "shape", 0))) return false;
      size_ = size, spacing_ = spacing;
      std::memcpy(colour_, colour, 3);
    }
    uint8_t* bits = image.GetBits();
    const uint8_t* mbits = mask_.GetBits();
    for (int32_t y = 0; y < image.height; ++y) {
      uint8_t* q = bits + uint64_t(y) * image.stride0;
      const uint8_t* m = mbits + uint64_t(y) * mask_.stride0;
      for (int32_t x = 0; x < image.width; ++x, q += 4, m += 4) {
        // Fully red in the mask is the inside of a dot, where the picture stays untouched.
        if (m[2] == 255) continue;
        // The mask's alpha is the picture's share: 0 between the dots gives the pure colour. At
        // alpha 51 the share is 0.2, so colour 200 over picture 100 gives 160 + 20 = 180.
        const double i = m[3] / 255.0;
        q[2] = uint8_t(int(colour[0] * (1 - i)) + int(q[2] * i));
        q[1] = uint8_t(int(colour[1] * (1 - i)) + int(q[1] * i));
        q[0] = uint8_t(int(q[0] * i) + int(colour[2] * (1 - i)));
      }
    }
    return true;
  }

 private:
  bool DrawMask(int32_t w, int32_t h, double size, double spacing, int32_t shape) {
    mask_.Reset();
    mask_.Allocate(LImageFormat(kPixelBgra32, w, h));
    uint8_t* bits = mask_.IsValid() ? mask_.GetBits() : nullptr;
    if (!bits) return false;
    // Pixels no dot reaches must have alpha 0, as that is what gives them the fill colour.
    for (int32_t y = 0; y < h; ++y) std::memset(bits + uint64_t(y) * mask_.stride0, 0, size_t(w) * 4);
    // The dot size is a percentage of the shorter side and the gap a percentage of the dot. On a
    // 1920 x 1080 frame, size 10 and spacing 50 give dots of 108 pixels with gaps of 54, so one
    // starts each 162 pixels.
    const float s = static_cast<float>(std::min(w, h) * size / 100);
    const float g = static_cast<float>(spacing / 100 * s);
    // An unknown shape or a size of 0 leaves the mask empty but valid, and the whole frame then
    // takes the colour.
    if ((shape != 1 && shape != 2) || !(s > 0) || !std::isfinite(g) || g < 0) return true;
    // Dots smaller than a hundredth of a pixel would be counted in billions.
    if (!(s + g >= 0.01f)) return true;
    LImageGraphics graphics(mask_);
    graphics.Open();
    LDrawingSurface* surface = graphics.Surface();
    if (!surface) return false;
    // Opaque red in BGRA order; ReadFrame tests the third byte for 255, so the two must stay in
    // step.
    const uint8_t red[4] = {0, 0, 255, 255};
    LSurfacePath path;
    for (float top = g; top < h; top += s + g)
      for (float left = g; left < w; left += s + g) {
        if (shape == 1) {
          path.MoveTo(left, top);
          path.LineTo(left + s, top);
          path.LineTo(left + s, top + s);
          path.LineTo(left, top + s);
          path.Close();
        } else {
          AddEllipse(path, left, top, s, s);
        }
      }
    surface->FillPath(path, red);
    graphics.Close();
    return true;
  }

  std::unique_ptr<LEffect> effect_;
  LImageBuffer mask_;
  double size_ = -1, spacing_ = -1;
  uint8_t colour_[3] = {};
};

// Fills the even rows of each frame with the odd rows of the frame before it, while the effect is
// on.
class LInterlaceFilter final : public LEffectFilter {
 public:
  LInterlaceFilter(const LFrameSourcePtr& upstream, const LEffect& effect)
      : LEffectFilter(upstream), effect_(effect.Clone()) {
    if (!effect_) BecomeNull(kFrameNullUnusable);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || sink.IsCancelled()) return false;
    const bool hadPrevious = previous_.IsValid();
    // At the start and after a seek, one extra upstream frame is read to serve as the previous
    // picture; the frame handed out is the one after it.
    if (!hadPrevious) {
      LVideoFrame first;
      if (!ReadUpstreamFrame(sink, first, waitMs) || !first.buffer.EnsureCpuMemory()) return false;
      if (!ToBgra(first.buffer)) {
        BecomeNull(kFrameNullUnusable);
        return false;
      }
      previous_.MoveFrom(first.buffer);
      previousTime_ = first.time;
    }
    if (!ReadUpstreamFrame(sink, frame, waitMs)) {
      // An upstream that has just one frame left still yields it, with its own time. Once a
      // previous picture existed, a failed read ends the sequence.
      if (hadPrevious || !frame.buffer.CopyFrom(previous_)) return false;
      frame.time = previousTime_;
    }
    if (!frame.buffer.EnsureCpuMemory() || !ToBgra(frame.buffer)) {
      BecomeNull(kFrameNullUnusable);
      return false;
    }
    if (EffectEnabledAt(*effect_, GetProgress(frame.time))) WeaveOddRows(frame.buffer, previous_);
    // Storing the woven frame is as good as storing the original: weaving writes even rows, and
    // the next weave reads odd ones.
    if (!previous_.CopyFrom(frame.buffer)) return false;
    previousTime_ = frame.time;
    return true;
  }

  bool Seek(int64_t timeMs) override {
    // Without this, the first frame after a jump would be woven with rows from before it.
    previous_.Reset();
    previousTime_ = 0;
    return LEffectFilter::Seek(timeMs);
  }

 private:
  std::unique_ptr<LEffect> effect_;
  LImageBuffer previous_;
  int64_t previousTime_ = 0;
};

}  // namespace

void BuildDiffuseOffsets(int32_t width, int32_t height, int32_t amount, const uint32_t seed[4],
                         std::vector<int32_t>& offsets) {
  const int32_t w = std::max(1, width), h = std::max(1, height);
  // At least 1, because twice this value is the divisor of the remainders below.
  const int32_t a = std::max(1, std::min(amount, std::max(w, h)));
  offsets.resize(size_t(w) * size_t(h));
  uint32_t x = seed[0], y = seed[1], z = seed[2], v = seed[3];
  // A xorshift generator with 128 bits of state: the same seed and size give the same table.
  auto next = [&]() {
    const uint32_t t = x ^ (x << 11);
    x = y, y = z, z = v;
    v = v ^ (v >> 19) ^ t ^ (t >> 8);
    return static_cast<int32_t>(v);
  };
  size_t k = 0;
  for (int32_t row = 0; row < h; ++row)
    for (int32_t col = 0; col < w; ++col) {
      const int32_t u = next(), vv = next();
      // Clamping the target keeps it in the picture, so a move past an edge ends on the edge.
      const int32_t tx = std::clamp(col + (u % (2 * a)) - a, 0, w - 1);
      const int32_t ty = std::clamp(row + (vv % (2 * a)) - a, 0, h - 1);
      // Stored as a distance in pixels: from row 10, column 20 to row 12, column 25 at width 100
      // is 2 * 100 + 5 = 205. The reader must divide by the same width.
      offsets[k++] = (ty - row) * w + tx - col;
    }
}

// Pictures that differ in size or are not BGRA32 leave the output as it is, so a change of frame
// size just skips one weave.
void WeaveOddRows(LImageBuffer& output, const LImageBuffer& previous) {
  if (!output.IsValid() || !previous.IsValid() || output.format != kPixelBgra32 ||
      previous.format != kPixelBgra32 || output.width != previous.width || output.height != previous.height)
    return;
  uint8_t* dst = output.GetBits();
  const uint8_t* src = ImagePlane(previous, 0);
  if (!dst || !src) return;
  const size_t bytes = size_t(output.width) * 4;
  // The bound keeps the row below inside the picture. With height 5, rows 0 and 2 take rows 1 and
  // 3, and row 4 keeps its own pixels.
  for (int32_t y = 0; y + 1 < previous.height; y += 2)
    std::memcpy(dst + uint64_t(y) * output.stride0, src + uint64_t(y + 1) * previous.stride0, bytes);
}

bool BuildTimedPixelNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  switch (effect.typeId) {
    case kEffectTypeColorCurves: {
      // The filter needs the four curves of the concrete type, so an effect that merely carries
      // this type id is refused.
      const auto* curves = dynamic_cast<const LColorCurvesEffect*>(&effect);
      if (!curves) return false;
      out = LFrameSourcePtr(CheckedNew<LColorCurvesFilter>(upstream, *curves));
      return true;
    }
    case kEffectTypeDiffuse:
      out = LFrameSourcePtr(CheckedNew<LDiffuseFilter>(upstream, effect));
      return true;
    case kEffectTypeDots:
      out = LFrameSourcePtr(CheckedNew<LDotsFilter>(upstream, effect));
      return true;
    case kEffectTypeInterlace:
      out = LFrameSourcePtr(CheckedNew<LInterlaceFilter>(upstream, effect));
      return true;
    default:
      return false;
  }
}
