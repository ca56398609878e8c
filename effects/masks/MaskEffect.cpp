/*
 * Holds what the mask shapes have in common: the text and comparison of the shared settings, and
 * the drawing helpers of their nodes. A node prepares a background, draws its shape into the hard
 * mask and calls Feather, which blurs that into the soft mask. To save work the blur is confined
 * to the shape's surroundings where it can be.
 */
#include "effects/masks/MaskEffect.h"

#include <algorithm>
#include <cmath>

#include "base/text/Format.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/GaussianBoxKernel.h"
#include "image/RectCopy.h"

LMaskEffect::LMaskEffect(int32_t typeId) : LEffect(typeId), feathering(typeId, 0, 0, 0, 1) {}

bool LMaskEffect::HasKeyframes() const {
  // GetParam is virtual, so this also covers the parameters a derived mask exposes; null entries
  // are skipped.
  for (int32_t i = 0; i < GetParamCount(); ++i)
    if (const LEffect* p = GetParam(i); p && p->HasKeyframes()) return true;
  return false;
}

void AppendMaskParam(LStringA* out, const char* key, const LEffect& param) {
  LStringA text;
  param.WriteParams(&text);
  AppendFormatStringA(out, "%s=%U", FormatArgs(key, text.c_str()).data());
  out->Terminate();
}

uint8_t ReadMaskFlag(const LParamMap& map, const char* key, uint8_t fallback) {
  const char* value = map.Get(key, "");
  if (!value[0]) return fallback;
  return value[0] == '1' ? 1 : 0;
}

void LMaskEffect::WriteMaskParams(LStringA* out) const {
  out->Clear();
  AppendMaskParam(out, "feathering", feathering);
  AppendFormatStringA(out, "&maskinside=%i&", FormatArgs(maskInside ? 1 : 0).data());
  out->Terminate();
}

void LMaskEffect::ReadMaskParams(const LParamMap& map) {
  feathering.ReadParams(map.Get("feathering", ""));
  maskInside = ReadMaskFlag(map, "maskinside", 1);
}

bool LMaskEffect::MaskEquals(const LMaskEffect& other) const {
  return typeId == other.typeId && maskInside == other.maskInside && feathering.Equals(other.feathering);
}

bool LMaskEffectFilter::PrepareMask(LImageBuffer& image, int32_t width, int32_t height) const {
  if (!image.IsValid() || image.format != kPixelBgra32 || image.width != width || image.height != height) {
    image.Reset();
    image.Allocate(LImageFormat(kPixelBgra32, width, height));
  }
  if (!image.IsValid() || !image.GetBits()) return false;
  const uint8_t black[4] = {0, 0, 0, 255};
  const uint8_t white[4] = {255, 255, 255, 255};
  // Runs for a reused buffer as well, which wipes the previous frame's shape.
  image.FillColor(Effect().maskInside ? black : white);
  return true;
}

int32_t LMaskEffectFilter::Feather(double position, double left, double top, double right, double bottom,
                                   LProgressSink& sink) {
  // Unfeathered, the soft mask is left untouched.
  if (!FeatheringActive()) return kMaskDone;
  const int32_t width = hardMask_.width;
  const int32_t height = hardMask_.height;
  // Full feathering on 1920 x 1080 gives a radius of 54 pixels.
  const double r = Effect().feathering.ValueAt(position) * 0.05 * std::min(width, height);
  if (!softMask_.IsValid() || softMask_.width != width || softMask_.height != height) {
    softMask_.Reset();
    softMask_.Allocate(LImageFormat(kPixelBgra32, width, height));
    if (!softMask_.IsValid()) return kMaskFailed;
  }
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -r, true);
  // A box as large as the frame gains nothing from cropping, so the whole mask is blurred at once.
  if (std::fabs(right - left - width) <= 0x1p-52 && std::fabs(bottom - top - height) <= 0x1p-52)
    return BlurFrame32(kernel, sink, softMask_, hardMask_);
  const double l = std::max(0.0, left - r);
  const double t = std::max(0.0, top - r);
  // Rounding the origin down and the size up never passes the frame's edge: l = 46.5 in a width of
  // 1920 gives x = 46 and w = 1874, together 1920.
  const int32_t w = static_cast<int32_t>(std::ceil(std::min<double>(width, right + r) - l));
  const int32_t h = static_cast<int32_t>(std::ceil(std::min<double>(height, bottom + r) - t));
  // The blurred box covers only part of the mask, so the rest needs its background first.
  if (!PrepareMask(softMask_, width, height)) return kMaskFailed;
  if (w < 1 || h < 1) return kMaskDone;  // the shape lies outside the frame
  const int32_t x = static_cast<int32_t>(l);
  const int32_t y = static_cast<int32_t>(t);
  LImageBuffer box;
  box.Allocate(LImageFormat(kPixelBgra32, w, h));
  if (!box.IsValid()) return kMaskFailed;
  // Target position comes before source position: here the box is cut out at (x, y), and the last
  // copy puts it back there.
  int32_t status = CopyImageRect(sink, hardMask_, box, 0, 0, x, y, w, h);
  if (status != 0) return status;
  LImageBuffer blurred;
  status = BlurFrame32(kernel, sink, blurred, box);
  if (status != 0) return status;
  return CopyImageRect(sink, blurred, softMask_, x, y, 0, 0, w, h);
}
