#include "frame/ConvertBgraToYuv.h"

#include "frame/RgbToYuvFamilies.h"

template <>
bool ConvertRgbToYuy2<kPixelBgra32>(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToYuy2<kPixelBgra32>(dst, src);
}

template <>
bool ConvertRgbToI420Limited<kPixelBgra32>(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToI420<kPixelBgra32, kBt601LimitedFromRgb>(dst, src);
}

template <>
bool ConvertRgbToI420Full<kPixelBgra32>(LImageBuffer& dst, const LImageBuffer& src) {
  return RgbToI420<kPixelBgra32, kBt601FullFromRgb>(dst, src);
}

bool ConvertBgra32ToYuy2(LImageBuffer& dst, const LImageBuffer& src) {
  return ConvertRgbToYuy2<kPixelBgra32>(dst, src);
}

bool ConvertBgra32ToI420Limited(LImageBuffer& dst, const LImageBuffer& src) {
  return ConvertRgbToI420Limited<kPixelBgra32>(dst, src);
}

bool ConvertBgra32ToI420Full(LImageBuffer& dst, const LImageBuffer& src) {
  return ConvertRgbToI420Full<kPixelBgra32>(dst, src);
}

namespace {

constexpr float kBlackLuma = 0.0627451f;     // 16 / 255
constexpr float kNeutralChroma = 0.5019608f;  // 128 / 255

}  // namespace

void ColorToNormalizedChroma(int r, int g, int b, float* cb, float* cr) {
  *cb = static_cast<float>(886 * (b + 256) - 299 * r - 587 * g) * 2.2130748e-6f;
  *cr = static_cast<float>(701 * (r + 256) - 114 * b - 587 * g) * 2.7971246e-6f;
}

void ColorToNormalizedYuv(int r, int g, int b, float* y, float* cb, float* cr) {
  if (r == 0 && g == 0 && b == 0) {
    *y = kBlackLuma;
    *cb = *cr = kNeutralChroma;
    return;
  }
  *y = static_cast<float>(299 * r + 587 * g + 114 * b) * 3.921569e-6f * 0.85882354f + kBlackLuma;
  if (r == g && g == b) {
    *cb = *cr = kNeutralChroma;
    return;
  }
  float fullCb, fullCr;
  ColorToNormalizedChroma(r, g, b, &fullCb, &fullCr);
  *cb = fullCb * 224.0f * 0.003921569f + kBlackLuma;
  *cr = fullCr * 224.0f * 0.003921569f + kBlackLuma;
}
