/*
 * Reshapes frames to another aspect ratio by cropping, stretching, letterboxing or laying the
 * picture over a blurred enlargement of itself. BuildAspectRatioNode checks the ratio, works out
 * the output size once and creates the filter, whose ReadFrame builds the result in a separate
 * image and moves it into the frame. The image functions take their target size from the
 * destination's width and height, so a caller must set these first.
 */
#include "effects/AspectRatioNodes.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/CropAspectEffects.h"
#include "effects/CropZoomNode.h"
#include "effects/EffectFilter.h"
#include "effects/EffectTypes.h"
#include "effects/GaussianBoxKernel.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

constexpr int32_t kMaxRatioNumber = 10000;

class LAspectRatioFilter final : public LEffectFilter {
 public:
  LAspectRatioFilter(const LFrameSourcePtr& upstream, int32_t typeId, int32_t width, int32_t height, double strength)
      : LEffectFilter(upstream), typeId_(typeId), strength_(strength) {
    if (!IsNull()) format.image.Set(kPixelBgra32, width, height);
  }

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override {
    if (IsNull() || !ReadUpstreamFrame(sink, frame, waitMs)) return false;
    LImageBuffer out;
    out.SetFormat(LImageFormat(frame.buffer.format, format.image.width, format.image.height));
    switch (typeId_) {
      case kEffectTypeCropToAspect:
        if (!CropImageCentered(out, frame.buffer)) {
          BecomeNull(kFrameNullUnusable);
          return false;
        }
        break;
      case kEffectTypeStretchToAspect:
        frame.buffer.ScaleTo(out, format.image.width, format.image.height, false, 1);
        break;
      case kEffectTypeLetterboxToAspect: LetterboxImage(out, frame.buffer); break;
      default: BlurPadImage(out, frame.buffer, strength_); break;
    }
    if (out.IsValid()) frame.buffer.MoveFrom(out);
    return true;
  }

 private:
  int32_t typeId_;
  double strength_;
};

}  // namespace

bool CropImageCentered(LImageBuffer& destination, const LImageBuffer& source) {
  if (!source.IsValid()) return false;
  const int32_t wd = destination.width, hd = destination.height;
  destination.SetFormat(LImageFormat(source.format, wd, hd));
  // A 1920 wide source cropped to 1080 starts at column 420. A destination larger than the source
  // gives a negative shift, which moves the picture inwards: 100 into 200 gives -50.
  return CopyShiftedRect(destination, source, (source.width - wd) / 2, (source.height - hd) / 2);
}

bool LetterboxImage(LImageBuffer& destination, const LImageBuffer& source) {
  const int32_t wd = destination.width, hd = destination.height, ws = source.width, hs = source.height;
  if (!source.IsValid() || wd <= 0 || hd <= 0) return false;
  const double m = static_cast<double>(ws) / hs;
  int32_t fw, fh;
  // A source narrower in shape than the destination is limited by the height, otherwise by the
  // width. 1080x1920 into 1920x1080 has m = 0.5625, so it becomes 608x1080 with bars of 656 on
  // both sides.
  if (m < static_cast<double>(wd) / hd) {
    fw = std::max(1, static_cast<int32_t>(hd * m + 0.5));
    fh = hd;
  } else {
    fw = wd;
    fh = std::max(1, static_cast<int32_t>(wd / m + 0.5));
  }
  LImageBuffer fitted;
  // A picture that already fits is copied, which spares it a resampling.
  if (fw == ws && fh == hs) {
    if (!fitted.CopyFrom(source)) return false;
  } else {
    source.ScaleTo(fitted, fw, fh, false, 1);
  }
  if (!fitted.IsValid()) return false;
  destination.SetFormat(LImageFormat(fitted.format, wd, hd));
  return CopyShiftedRect(destination, fitted, (fw - wd) / 2, (fh - hd) / 2);
}

double BlurPadRadius(double strength, int32_t width, int32_t height) {
  // The strength is a percentage of the shorter side: 5 at 1920x1080 gives 54 pixels.
  return strength * std::min(width, height) * 0.01;
}

bool BlurPadImage(LImageBuffer& destination, const LImageBuffer& source, double strength) {
  const int32_t wd = destination.width, hd = destination.height, ws = source.width, hs = source.height;
  if (!source.IsValid() || wd <= 0 || hd <= 0) return false;
  // The larger ratio makes the enlargement cover both sides. 640x480 on 1920x1080 has ratios 3 and
  // 2.25, so it grows to 1920x1440 and loses 180 rows at top and bottom.
  const double c = std::max(static_cast<double>(wd) / ws, static_cast<double>(hd) / hs);
  const int32_t wc = static_cast<int32_t>(ws * c), hc = static_cast<int32_t>(hs * c);
  LImageBuffer enlarged;
  source.ScaleTo(enlarged, wc, hc, true, 0);
  if (!enlarged.IsValid() || enlarged.format != kPixelBgra32) return false;
  destination.SetFormat(LImageFormat(kPixelBgra32, wd, hd));
  if (!CopyShiftedRect(destination, enlarged, (enlarged.width - wd) / 2, (enlarged.height - hd) / 2)) return false;
  const double r = BlurPadRadius(strength, wd, hd);
  if (std::isfinite(r) && r > 0) {
    LGaussianBoxKernel kernel;
    // BlurFrame32 blurs for a negative radius and sharpens for a positive one, hence the minus.
    InitGaussianBoxKernel(kernel, -r, false);
    LSilentProgressSink never;
    LImageBuffer blurred;
    // If the blur fails, the unblurred enlargement stays as the background.
    if (BlurFrame32(kernel, never, blurred, destination) == 0) destination.MoveFrom(blurred);
  }
  // The sharp picture on top, centred.
  LImageBuffer top;
  top.SetFormat(LImageFormat(kPixelBgra32, wd, hd));
  if (!CopyShiftedRect(top, source, (ws - wd) / 2, (hs - hd) / 2)) return true;
  // The part of the output that the source covers: 640x480 on 1920x1080 gives columns 640 to 1279
  // and rows 300 to 779. Copying top outside it would wipe out the blurred background.
  const int32_t x0 = std::max(0, (wd - ws) / 2), y0 = std::max(0, (hd - hs) / 2);
  const int32_t x1 = std::min(wd, x0 + ws), y1 = std::min(hd, y0 + hs);
  uint8_t* d = destination.GetBits();
  const uint8_t* s = top.GetBits();
  for (int32_t y = y0; y < y1; ++y)
    std::copy_n(s + static_cast<uint64_t>(y) * top.stride0 + 4ull * x0, 4ull * (x1 - x0),
                d + static_cast<uint64_t>(y) * destination.stride0 + 4ull * x0);
  return true;
}

bool BuildAspectRatioNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream, const LEffect& effect) {
  const auto* ratio = dynamic_cast<const LAspectRatioEffect*>(&effect);
  if (!ratio) return false;
  if (ratio->numerator <= 0 || ratio->denominator <= 0 || ratio->numerator > kMaxRatioNumber ||
      ratio->denominator > kMaxRatioNumber)
    return false;
  int32_t w = upstream->format.image.width, h = upstream->format.image.height;
  if (w <= 0 || h <= 0) return false;
  if (!ratio->NodeSize(&w, &h)) return false;
  if (w <= 0 || h <= 0 || (w == upstream->format.image.width && h == upstream->format.image.height)) return false;
  double strength = 0;
  // Read once at position 0, so the blur stays the same for the node's whole life.
  if (effect.typeId == kEffectTypeBlurPadToAspect) strength = ratio->strength.ValueAt(0.0);
  out = LFrameSourcePtr(CheckedNew<LAspectRatioFilter>(upstream, effect.typeId, w, h, strength));
  return true;
}
