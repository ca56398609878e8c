/*
 * Shows one clip through the dark parts of a grey mask and the other through its light parts,
 * while the mask grows or shrinks around a chosen centre. ParseCustomMaskParams turns the settings
 * text into numbers and a mask name. The first Render for a frame shape calls PrepareMask, which
 * builds mask_ in the frames' own format and size from a drawn preset or a picture file; later
 * calls with that shape reuse it. BlendThroughMask then scales the mask by looking up, for each
 * output pixel, the mask pixel that lands there.
 */
#include "transitions/CustomMaskRenderer.h"

#include <algorithm>
#include <cmath>

#include "base/text/NumberParse.h"
#include "effects/FrameBlendKernels.h"
#include "effects/InvertImageColours.h"
#include "frame/ImageScaling.h"
#include "transitions/BuiltInMasks.h"
#include "transitions/FadeRenderers.h"
#include "transitions/FrameRows.h"
#include "transitions/MaskImageFiles.h"

namespace {

constexpr char16_t kPresetMarker[] = u"?PRESETMASK";
// Counts the characters without the terminator, because the preset's number follows directly.
constexpr int32_t kPresetMarkerLength = 11;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f'; }

// "%Ns": skips white space, takes up to n non-blank characters.
bool ScanWord(const char16_t*& p, char16_t* out, int32_t n) {
  while (*p && IsSpace(*p)) ++p;
  // out needs room for n + 1 characters. A longer word is split: with n = 31, a word of 40 leaves
  // 9 characters for the next scan.
  int32_t i = 0;
  while (*p && !IsSpace(*p) && i < n) out[i++] = *p++;
  out[i] = 0;
  return i > 0;
}

// "%d": skips white space, an optional sign and decimal digits.
bool ScanInt(const char16_t*& p, int64_t* out) {
  while (*p && IsSpace(*p)) ++p;
  const char16_t* q = p;
  bool negative = false;
  if (*q == u'-' || *q == u'+') negative = *q++ == u'-';
  // On failure p stays before the sign and *out is untouched.
  if (*q < u'0' || *q > u'9') return false;
  int64_t v = 0;
  while (*q >= u'0' && *q <= u'9') {
    // Beyond 2^40 further digits are read but no longer added, so a long number cannot overflow.
    if (v < (int64_t{1} << 40)) v = v * 10 + (*q - u'0');
    ++q;
  }
  *out = negative ? -v : v;
  p = q;
  return true;
}

void TakeNumber(const char16_t* word, double* field, double lo, double hi) {
  double v = 0;
  // A word that is no finite number leaves the field at its default; any other is forced into the
  // range.
  if (ParseDoubleW(word, &v) && std::isfinite(v)) *field = std::clamp(v, lo, hi);
}

// Rounds both signs alike, 2.5 to 3 and -2.5 to -3, so the scaled mask is stepped evenly on both
// sides of its centre.
double RoundHalfAway(double x) { return x >= 0 ? std::floor(x + 0.5) : -std::floor(-x + 0.5); }

// Copies a BGRA32 picture into a BGRA32 canvas at (left, top), clipped.
void PasteBgra(LImageBuffer& canvas, const LImageBuffer& picture, int32_t left, int32_t top) {
  LConstRows from(picture);
  LRows to(canvas);
  if (!from || !to) return;
  for (int32_t y = 0; y < picture.height; ++y) {
    const int32_t cy = y + top;
    if (cy < 0 || cy >= canvas.height) continue;
    // The source columns that fall inside the canvas. A picture 10 wide at left = -3 on a canvas 8
    // wide gives 3..10, and those 7 pixels go to columns 0..6.
    const int32_t x0 = std::max(0, -left), x1 = std::min(picture.width, canvas.width - left);
    if (x1 <= x0) continue;
    std::copy_n(from.Row(y) + 4 * x0, 4 * static_cast<int64_t>(x1 - x0), to.Row(cy) + 4 * (left + x0));
  }
}

// White is the neutral filling: a mask value of 255 leaves the base clip unchanged in
// BlendThroughMask.
bool WhiteCanvas(LImageBuffer& canvas, int32_t w, int32_t h) {
  canvas.Allocate(LImageFormat(kPixelBgra32, w, h));
  static const uint8_t white[4] = {255, 255, 255, 255};
  return canvas.IsValid() && canvas.FillColor(white) == 0;
}

// Any picture as opaque grey BGRA32: each colour the mean of the three.
bool GreyBgra(LImageBuffer& grey, const LImageBuffer& picture) {
  grey.Allocate(LImageFormat(kPixelBgra32, picture.width, picture.height));
  if (!grey.IsValid() || !grey.ConvertFrom(picture)) return false;
  LRows rows(grey);
  if (!rows) return false;
  for (int32_t y = 0; y < grey.height; ++y) {
    uint8_t* p = rows.Row(y);
    for (int32_t x = 0; x < grey.width; ++x, p += 4) {
      p[0] = p[1] = p[2] = static_cast<uint8_t>((p[0] + p[1] + p[2]) / 3);
      p[3] = 255;
    }
  }
  return true;
}

// The mask byte of a pixel: red, widened for the 16-bit layouts.
struct LLayout {
  // Pixel size, used as the step for frames and mask alike.
  int bytes;
  int maskByte;   // index of red in 8-bit layouts
  int channels;   // blended bytes (8-bit layouts)
};

bool LayoutOf(int32_t format, LLayout* layout) {
  switch (format) {
    case kPixelBgra32: *layout = {4, 2, 4}; return true;
    // The fourth byte is left out of the blend, so a blended pixel keeps the one out already had.
    case kPixelBgrx32: *layout = {4, 2, 3}; return true;
    case kPixelRgba32: *layout = {4, 0, 4}; return true;
    case kPixelRgbx32: *layout = {4, 0, 3}; return true;
    case kPixelBgr24: *layout = {3, 2, 3}; return true;
    case kPixelRgb24: *layout = {3, 0, 3}; return true;
    // Only the pixel size counts here; the 16-bit formats have their own branch in the blend.
    case kPixelRgb565: case kPixelArgb1555: case kPixelRgb555: *layout = {2, 0, 0}; return true;
    default: return false;
  }
}

// Weighs base by m and other by 255 - m, then divides by 255 without a division. Other 100, base
// 200 and m = 51 give 30600 and so 120; m = 255 returns base exactly and m = 0 returns other.
inline uint32_t Mix(uint32_t other, uint32_t base, uint32_t m) {
  return (((other * (255 - m) + base * m + 1) * 257) >> 16) & 0xFF;
}

// Widened R, G, B (and alpha 0/255) of a 16-bit pixel.
void Widen16(int32_t format, uint32_t w, uint32_t* c) {
  if (format == kPixelRgb565) {
    // The five or six bits of a colour go to the top of its byte; 0xFFFF widens to 255 in all
    // three colours and 0 to 0, so a white or black mask pixel selects one clip completely.
    c[0] = ((w >> 8) | (w >> 13)) & 0xFF;
    c[1] = ((w >> 3) | ((w >> 9) & 3)) & 0xFF;
    c[2] = ((w << 3) | ((w >> 2) & 7)) & 0xFF;
    c[3] = 0;
  } else {
    c[0] = ((w >> 7) | ((w >> 12) & 7)) & 0xFF;
    c[1] = ((w >> 2) | ((w >> 7) & 7)) & 0xFF;
    c[2] = ((w << 3) | ((w >> 2) & 7)) & 0xFF;
    // The single alpha bit is stretched to 0 or 255 so that it can pass through Mix like a colour.
    c[3] = (w & 0x8000) ? 255 : 0;
  }
}

uint16_t Mix16(int32_t format, uint16_t other, uint16_t base, uint16_t outWas, uint32_t m) {
  uint32_t o[4], b[4], r[4];
  Widen16(format, other, o);
  Widen16(format, base, b);
  for (int i = 0; i < 4; ++i) r[i] = Mix(o[i], b[i], m);
  if (format == kPixelRgb565) return static_cast<uint16_t>(((r[0] >> 3) << 11) | ((r[1] >> 2) << 5) | (r[2] >> 3));
  uint32_t w = ((r[0] >> 3) << 10) | ((r[1] >> 3) << 5) | (r[2] >> 3);
  // The mixed alpha is cut back to one bit at 128: between a clear other and an opaque base, the
  // pixel is opaque from m = 128 on.
  if (format == kPixelArgb1555) w |= (r[3] & 0x80) << 8;
  // The top bit carries no colour in this format, so out keeps its own.
  if (format == kPixelRgb555) w |= outWas & 0x8000u;
  return static_cast<uint16_t>(w);
}

}  // namespace

// Reads three numbers, two flags and the mask name in that order, as in "2 0.5 0.5 1 0
// ?PRESETMASK1". Each item is tried only when all before it were found, and what is not reached
// keeps its default. A null text gives the defaults.
LCustomMaskParams ParseCustomMaskParams(const char16_t* text) {
  LCustomMaskParams params;
  if (!text) return params;
  const char16_t* p = text;
  // Room for the 31 characters ScanWord may take and the terminator.
  char16_t words[3][32];
  int32_t matched = 0;
  for (int i = 0; i < 3 && ScanWord(p, words[i], 31); ++i) ++matched;
  int64_t flags[2] = {0, 0};
  if (matched == 3 && ScanInt(p, &flags[0])) ++matched;
  if (matched == 4 && ScanInt(p, &flags[1])) ++matched;
  if (matched == 5) {
    while (*p && IsSpace(*p)) ++p;
    int32_t i = 0;
    // The name runs to the end of the line and may contain blanks, as file paths do; it is cut at
    // 259 characters.
    while (p[i] && p[i] != u'\n' && i < 259) {
      params.mask[i] = p[i];
      ++i;
    }
    params.mask[i] = 0;
    if (i > 0) ++matched;
  }
  if (matched >= 1) TakeNumber(words[0], &params.zoom, 0.0, kCustomZoomMax);
  if (matched >= 2) TakeNumber(words[1], &params.centreX, -kCustomCentreReach, 1.0 + kCustomCentreReach);
  if (matched >= 3) TakeNumber(words[2], &params.centreY, -kCustomCentreReach, 1.0 + kCustomCentreReach);
  // Only the number 1 switches a flag on; 2 or -1 counts as off.
  if (matched >= 4) params.zoomIn = flags[0] == 1;
  if (matched >= 5) params.invert = flags[1] == 1;
  return params;
}

// Gives the number behind the marker, or -1 when the text does not start with it. "?PRESETMASK2"
// gives 2 and the bare marker 0. The comparison stops at the first difference, so a shorter name
// is not read past its terminator.
int32_t PresetMaskIndexOf(const char16_t* mask) {
  for (int32_t i = 0; i < kPresetMarkerLength; ++i) {
    if (mask[i] != kPresetMarker[i]) return -1;
  }
  int32_t index = 0;
  // The limit ends the loop after seven significant digits at most, well within 32 bits.
  for (const char16_t* q = mask + kPresetMarkerLength; *q >= u'0' && *q <= u'9' && index < 1000000; ++q) {
    index = index * 10 + (*q - u'0');
  }
  return index;
}

bool LCustomMaskRenderer::LoadPresetMask(const LImageFormat& frame, int32_t resourceId) {
  const int32_t W = frame.width, H = frame.height;
  LImageBuffer canvas, picture;
  if (!WhiteCanvas(canvas, W, H)) return false;
  // The white mask stays usable even when the picture cannot be had.
  mask_.Allocate(LImageFormat(frame.format, W, H));
  if (!mask_.IsValid() || !mask_.ConvertFrom(canvas)) return false;
  if (!MakeBuiltInMask(picture, resourceId)) return false;
  // The smaller ratio keeps the whole picture inside the frame. A 512 x 512 picture on 1920 x 1080
  // uses 1080 / 512, becomes 1080 x 1080 and is pasted 420 columns from the left.
  const double k = std::min(static_cast<double>(W) / picture.width, static_cast<double>(H) / picture.height);
  int32_t nw = static_cast<int32_t>(picture.width * k + 0.5), nh = static_cast<int32_t>(picture.height * k + 0.5);
  if (nw == 0) {
    nw = 1;
    nh = picture.height / picture.width;
  }
  if (nh == 0) {
    nh = 1;
    nw = picture.width / picture.height;
  }
  if (nw >= 1 && nh >= 1) {
    LImageBuffer fitted;
    fitted.Allocate(LImageFormat(kPixelBgra32, nw, nh));
    if (!fitted.IsValid()) return false;
    ScaleImageSmooth(fitted, picture);
    PasteBgra(canvas, fitted, (W - nw) / 2, (H - nh) / 2);
  }
  if (!mask_.ConvertFrom(canvas)) return false;
  // The inversion comes after the paste, so it covers the margins too; PrepareMask inverts a
  // file's picture before pasting and its margins stay white.
  if (params_.invert) {
    // Starts as a failure code, so only an explicit 0 counts as done.
    int result = 2;
    InvertImageColours(&result, mask_);
    if (result != 0) return false;
  }
  return true;
}

bool LCustomMaskRenderer::PrepareMask(const LImageFormat& frame) {
  if (frame.format < 0 || frame.format > 9 || frame.width <= 0 || frame.height <= 0) return false;
  const int32_t preset = PresetMaskIndexOf(params_.mask);
  static const int32_t kPresets[3] = {kBuiltInTarget, kBuiltInCloud, kBuiltInRaindrop};
  // Numbers above 2 fall back to the first preset.
  if (preset >= 0) return LoadPresetMask(frame, preset <= 2 ? kPresets[preset] : kBuiltInTarget);
  LImageBuffer picture, grey;
  // A picture that cannot be read is replaced by the "Target" mask.
  if (!LoadMaskPicture(picture, params_.mask) || !GreyBgra(grey, picture)) {
    return LoadPresetMask(frame, kBuiltInTarget);
  }
  if (params_.invert) {
    int result = 2;
    InvertImageColours(&result, grey);
    if (result != 0) return false;
  }
  LImageBuffer canvas;
  if (grey.width == frame.width && grey.height == frame.height) {
    canvas.MoveFrom(grey);
  } else {
    LImageBuffer fitted;
    grey.ScaleTo(fitted, frame.width, frame.height, true, kScaleSmooth);
    if (!fitted.IsValid() || !WhiteCanvas(canvas, frame.width, frame.height)) return false;
    // PasteBgra copies four bytes per pixel, so the scaled picture is brought to BGRA32 first.
    LImageBuffer fittedBgra;
    fittedBgra.Allocate(LImageFormat(kPixelBgra32, fitted.width, fitted.height));
    if (!fittedBgra.IsValid() || !fittedBgra.ConvertFrom(fitted)) return false;
    PasteBgra(canvas, fittedBgra, (frame.width - fitted.width) / 2, (frame.height - fitted.height) / 2);
  }
  // BlendThroughMask insists on a mask in the frames' format and reads it with the same pixel
  // step.
  mask_.Allocate(LImageFormat(frame.format, frame.width, frame.height));
  if (!mask_.IsValid() || !mask_.ConvertFrom(canvas)) {
    // An empty mask_ makes the next Render prepare it again instead of using a half-made one.
    mask_.Reset();
    return false;
  }
  return true;
}

bool LCustomMaskRenderer::Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double t) {
  if (!TransitionFramesMatch(out, a, b)) return false;
  // A mask of another format or size than the frames is prepared again.
  if (!mask_.IsValid() || mask_.format != a.format || mask_.width != a.width || mask_.height != a.height) {
    if (!PrepareMask(a.Format())) return false;
  }
  if (out.format > 9) return false;
  // Written this way round so that NaN also becomes 0.
  if (!(t > 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  // With zoomIn the mask grows from nothing and its dark parts uncover b on top of a. Otherwise it
  // starts at full zoom showing a in the dark parts and shrinks until only b is left.
  const double u = params_.zoomIn ? t : 1.0 - t;
  const double s = u * params_.zoom;
  const LImageBuffer& base = params_.zoomIn ? a : b;
  const LImageBuffer& other = params_.zoomIn ? b : a;
  // At scale zero the mask has no extent and BlendThroughMask would divide by zero, so the base
  // clip is copied whole.
  if (std::fabs(s) <= 2.220446049250313e-16) {
    if (!PrepareKernelDestination(out, base)) return false;
    return out.CopyPixels(base);
  }
  return BlendThroughMask(out, other, base, mask_, params_.centreX, params_.centreY, s);
}

bool BlendThroughMask(LImageBuffer& out, const LImageBuffer& other, const LImageBuffer& base,
                      const LImageBuffer& mask, double centreX, double centreY, double s) {
  LLayout layout;
  if (!SameFrameShape(other, base) || !LayoutOf(base.format, &layout)) return false;
  if (!mask.IsValid() || mask.format != base.format || mask.width != base.width || mask.height != base.height) {
    return false;
  }
  if (!PrepareKernelDestination(out, base)) return false;
  LConstRows ro(other), rb(base), rm(mask);
  LRows rd(out);
  if (!ro || !rb || !rm || !rd) return false;
  const int32_t W = base.width, H = base.height, f = base.format;
  const double inverse = 1.0 / s;
  const int64_t rowBytes = static_cast<int64_t>(W) * layout.bytes;
  for (int32_t n = 0; n < H; ++n) {
    // Maps the output row back to a mask row. With H = 100, centreY = 0.5 and s = 2, row 80 reads
    // mask row 50 + 15 = 65; with s = 0.5 it would be 110, outside the mask, and the row is plain
    // base.
    const double fy = H / 2 + RoundHalfAway((n - H * centreY) * inverse);
    uint8_t* d = rd.Row(n);
    const uint8_t* pb = rb.Row(n);
    if (!(fy >= 0 && fy < H)) {
      std::copy_n(pb, rowBytes, d);
      continue;
    }
    const uint8_t* pm = rm.Row(static_cast<int64_t>(fy));
    const uint8_t* po = ro.Row(n);
    for (int32_t i = 0; i < W; ++i) {
      const double gx = W / 2 + RoundHalfAway((i - W * centreX) * inverse);
      const int64_t at = static_cast<int64_t>(i) * layout.bytes;
      // The test is made on the double, before the cast, because a tiny s can give positions far
      // beyond any integer.
      if (!(gx >= 0 && gx < W)) {
        std::copy_n(pb + at, layout.bytes, d + at);
        continue;
      }
      const int64_t g = static_cast<int64_t>(gx) * layout.bytes;
      if (layout.bytes == 2) {
        uint32_t c[4];
        const uint16_t mw = *reinterpret_cast<const uint16_t*>(pm + g);
        Widen16(f, mw, c);
        auto* d16 = reinterpret_cast<uint16_t*>(d + at);
        *d16 = Mix16(f, *reinterpret_cast<const uint16_t*>(po + at), *reinterpret_cast<const uint16_t*>(pb + at),
                     *d16, c[0]);
      } else {
        // One byte is enough as the weight, since PrepareMask builds its masks from grey pictures.
        const uint32_t m = pm[g + layout.maskByte];
        for (int c = 0; c < layout.channels; ++c) d[at + c] = static_cast<uint8_t>(Mix(po[at + c], pb[at + c], m));
      }
    }
  }
  return true;
}
