/*
 * Bakes chains of levels curves into 256-entry tables once, so that a pixel later costs table
 * lookups instead of curve arithmetic. The Init functions must fill a look's tables before its
 * Apply function reads them, while Sunglow bakes its curves in its constructor. An Apply function
 * first makes the frame BGRA32 through BgraBits, then computes a graded colour per pixel and mixes
 * it with the incoming one by the intensity. Electric and Aqua share one loop; Redwood adds a
 * desaturation and an overlay; Sunglow and Orchid Light also read vignette masks built for the
 * frame's size.
 */
#include "effects/kernels/ToneLooks.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "frame/ColourModels.h"
#include "effects/kernels/EffectPixelKernels.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

namespace {

// The settings of one curve without its table, small enough to keep as constants; Baked turns them
// into an LLevelsCurve.
struct LCurveSpec {
  uint8_t inLow, inHigh;
  float mid;
  uint8_t outLow, outHigh;
};

// The looks' curves by name.
constexpr LCurveSpec E1{28, 255, 0.482f, 0, 255}, E2{0, 255, 0.488f, 0, 255}, E3{0, 255, 0.472f, 45, 255},
    E4{0, 255, 0.555f, 0, 255}, E5{52, 190, 0.5f, 0, 255}, E6{49, 255, 0.319f, 11, 232},
    E7{0, 255, 0.472f, 0, 250}, E8{0, 255, 0.619f, 56, 238}, E9{15, 243, 0.494f, 0, 238},
    E10{36, 219, 0.5f, 0, 255}, E11{0, 255, 0.5f, 14, 241};
constexpr LCurveSpec R1{0, 228, 0.5f, 23, 255}, R2{0, 255, 0.5f, 3, 255}, R3{0, 239, 0.5f, 12, 255},
    R4{8, 255, 0.5f, 9, 253}, R5{0, 255, 0.5f, 9, 255}, R6{0, 224, 0.5f, 3, 255}, R7{0, 255, 0.51f, 18, 255},
    R8{9, 255, 0.52f, 7, 255}, R9{19, 240, 0.5f, 0, 255};
constexpr LCurveSpec A1{0, 255, 0.5f, 37, 255}, A2{0, 255, 0.5f, 133, 255}, A3{0, 236, 0.445f, 0, 255},
    A4{58, 191, 0.5f, 0, 255}, A5{13, 255, 0.5f, 0, 255}, A6{88, 255, 0.5f, 0, 255}, A7{45, 216, 0.5f, 0, 255},
    A8{0, 255, 0.5f, 4, 255}, A9{0, 255, 0.5f, 14, 255};
constexpr LCurveSpec O1{0, 232, 0.379f, 31, 255}, O2{0, 255, 0.5f, 0, 255}, O3{0, 255, 0.502f, 0, 200},
    O4{0, 255, 0.458f, 0, 255}, O5{29, 219, 0.385f, 92, 255}, O6{0, 190, 0.506f, 0, 255},
    O7{0, 233, 0.575f, 120, 248}, O8{49, 255, 0.537f, 0, 230};
constexpr LCurveSpec S1{0, 255, 0.5f, 27, 255}, S2{0, 255, 0.46f, 0, 255}, S3{34, 205, 0.5f, 0, 255},
    S4{0, 235, 0.517f, 0, 255};

LLevelsCurve Baked(const LCurveSpec& s) {
  LLevelsCurve c;
  c.inputBlack = s.inLow;
  c.inputWhite = s.inHigh;
  c.midtone = s.mid;
  c.outputBlack = s.outLow;
  c.outputWhite = s.outHigh;
  // The table is built last, once the five settings are in place.
  BuildToneCurveTable(c);
  return c;
}

// The chain's table, innermost curve first.
void BakeChain(uint8_t out[256], std::initializer_list<LCurveSpec> chain) {
  // Starting from the identity means that the first curve reads the plain input level, and that an
  // empty chain changes nothing.
  for (int i = 0; i < 256; ++i) out[i] = static_cast<uint8_t>(i);
  for (const LCurveSpec& s : chain) {
    const LLevelsCurve c = Baked(s);
    // For a chain {A, B} the entry ends as B[A[i]], so the order of the list matters. Each curve
    // passes on whole bytes, and the rounding between curves is part of the result.
    for (int i = 0; i < 256; ++i) out[i] = c.table[out[i]];
  }
}

// The frame as BGRA32 with its pixels in CPU memory, or null.
uint8_t* BgraBits(LImageBuffer& frame) {
  if (!frame.IsValid()) return nullptr;
  if (frame.format != kPixelBgra32) {
    // The conversion goes into a separate buffer, so a failure leaves the frame as it was. On
    // success the frame itself takes the new pixels and stays BGRA32 afterwards, whatever the
    // intensity.
    LImageBuffer converted;
    converted.Allocate(LImageFormat(kPixelBgra32, frame.width, frame.height));
    if (!converted.IsValid() || !converted.ConvertFrom(frame)) return nullptr;
    frame.MoveFrom(converted);
  }
  // Fetched after the move, so that the pointer belongs to the buffer the frame now holds.
  return frame.GetBits();
}

template <typename PixelOp>
void ForEachPixel(LImageBuffer& frame, uint8_t* bits, PixelOp op) {
  for (int32_t y = 0; y < frame.height; ++y) {
    // The row offset is computed in 64 bits, since height times stride can pass 32 bits on a very
    // large frame.
    uint8_t* q = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, q += 4) op(q, x, y);
  }
}

// An opaque white mask of the frame's size with a vignette of the colour.
bool MakeVignetteMask(LImageBuffer& mask, const LImageBuffer& frame, double inner, double strength, uint8_t grey) {
  mask.Allocate(LImageFormat(kPixelBgra32, frame.width, frame.height));
  uint8_t* bits = mask.IsValid() ? mask.GetBits() : nullptr;
  if (!bits) return false;
  // White is the neutral value: where the vignette leaves the mask alone it reads 255, which the
  // looks treat as no darkening. Row padding is not written.
  for (int32_t y = 0; y < mask.height; ++y) std::fill_n(bits + static_cast<uint64_t>(y) * mask.stride0, mask.width * 4, 0xFF);
  LVignetteSettings v;
  v.size = inner;
  v.strength = strength;
  v.red = v.green = v.blue = grey;
  return ApplyVignette(v, mask) == 0;
}

const uint8_t* MaskPixel(const LImageBuffer& mask, int32_t x, int32_t y) {
  return ImagePlane(mask, 0) + static_cast<uint64_t>(y) * mask.stride0 + static_cast<uint64_t>(x) * 4;
}

int32_t ApplySingleLut(const LToneLook& look, const uint32_t factor[3], LImageBuffer& frame) {
  uint8_t* bits = BgraBits(frame);
  if (!bits) return 2;
  const uint32_t k = look.intensity;
  ForEachPixel(frame, bits, [&](uint8_t* q, int32_t, int32_t) {
    // The factors are in 256ths and listed red first, while the pixel is blue first. With a table
    // value of 200 and a factor of 174 the product is 34800 >> 8 = 135. A factor of 255 still
    // lowers a nonzero value by 1. Alpha is not touched.
    q[2] = MixByte(q[2], (look.red[q[2]] * factor[0]) >> 8, k);
    q[1] = MixByte(q[1], (look.green[q[1]] * factor[1]) >> 8, k);
    q[0] = MixByte(q[0], (look.blue[q[0]] * factor[2]) >> 8, k);
  });
  return 0;
}

void ToRgb(const uint8_t* bgra, uint8_t rgb[3]) { rgb[0] = bgra[2], rgb[1] = bgra[1], rgb[2] = bgra[0]; }

uint32_t Burn(uint32_t x, uint32_t m) {
  // Guards the division; a mask of 0 burns to black.
  if (m == 0) return 0;
  // With x = 200 and m = 184 this is 255 - 14080 / 184 = 255 - 76 = 179. With m = 255 the result
  // is x itself; x = 0 gives -1 there, which the next line holds at 0.
  const int32_t v = 255 - static_cast<int32_t>((256 * (255 - x)) / m);
  return v > 0 ? static_cast<uint32_t>(v) : 0u;
}

}  // namespace

uint8_t LookIntensity(double amount) {
  const double v = amount * 255 + 0.5;
  // Written as a negated test so that NaN gives 0 as well. Both range checks come before the cast,
  // which is undefined outside 0..255.
  if (!(v > 0)) return 0;
  return v >= 255 ? 255 : static_cast<uint8_t>(v);
}

void InitElectricLook(LToneLook& look) {
  // E4, E5, E9 and E10 are common to the three channels; the other curves give each channel its
  // own cast.
  BakeChain(look.red, {E1, E4, E5, E6, E9, E10});
  BakeChain(look.green, {E2, E4, E5, E7, E9, E10});
  BakeChain(look.blue, {E3, E4, E5, E8, E9, E10, E11});
}

void InitRedwoodLook(LToneLook& look) {
  BakeChain(look.red, {R1, R4, R5, R8, R9});
  BakeChain(look.green, {R2, R4, R6, R8, R9});
  BakeChain(look.blue, {R3, R4, R7, R8, R9});
}

void InitAquaLook(LToneLook& look) {
  BakeChain(look.red, {A3, A4, A7, A8});
  BakeChain(look.green, {A1, A3, A4, A5, A7});
  BakeChain(look.blue, {A2, A3, A4, A6, A7, A9});
}

void InitOrchidLightLook(LOrchidLightLook& look) {
  // Two table sets per channel, ending in O4 and O8; ApplyOrchidLightLook blends between them by
  // its second mask.
  BakeChain(look.red1, {O1, O4});
  BakeChain(look.green1, {O2, O4});
  BakeChain(look.blue1, {O3, O4});
  BakeChain(look.red2, {O5, O8});
  BakeChain(look.green2, {O6, O8});
  BakeChain(look.blue2, {O7, O8});
}

// The curves stay separate because ApplySunglowLook desaturates between S3 and S4, so one table
// could not hold the chain. S1 is used for red alone.
LSunglowLook::LSunglowLook() : s1(Baked(S1)), s2(Baked(S2)), s3(Baked(S3)), s4(Baked(S4)) {}

int32_t ApplyElectricLook(const LToneLook& look, LImageBuffer& frame) {
  static constexpr uint32_t kFactor[3] = {252, 255, 235};
  return ApplySingleLut(look, kFactor, frame);
}

int32_t ApplyAquaLook(const LToneLook& look, LImageBuffer& frame) {
  static constexpr uint32_t kFactor[3] = {247, 218, 174};
  return ApplySingleLut(look, kFactor, frame);
}

int32_t ApplyRedwoodLook(const LToneLook& look, LImageBuffer& frame) {
  uint8_t* bits = BgraBits(frame);
  if (!bits) return 2;
  const uint32_t k = look.intensity;
  static constexpr uint32_t kFactor[3] = {255, 248, 241};
  const uint8_t* tables[3] = {look.red, look.green, look.blue};
  ForEachPixel(frame, bits, [&](uint8_t* q, int32_t, int32_t) {
    uint8_t rgb[3];
    ToRgb(q, rgb);
    const LHsl hsl = RgbToHsl(rgb);
    uint8_t desat[3];
    // The cut is an absolute 0.1, so greys and weak colours stop at 0 rather than going negative.
    HslToRgb(hsl.h, std::max(0.0, hsl.s - 0.1), hsl.l, desat);
    const uint32_t lb = static_cast<uint32_t>(hsl.l * 255 + 0.5);
    for (int c = 0; c < 3; ++c) {
      const uint32_t x = desat[c];
      // The pixel's own lightness is overlaid on its channels: x = 100 with lb = 150 gives 15000
      // >> 7 = 117.
      const uint32_t ov = x < 128 ? (lb * x) >> 7 : 255 - (((255 - lb) * (255 - x)) >> 7);
      // The weights add up to 65535, about 63 % desaturated colour and 37 % overlay: 100 and 117
      // give 106.
      const uint32_t x2 = (x * 41377 + ov * 24158 + 257) >> 16;
      const uint32_t x3 = tables[c][std::min(x2, 255u)];
      const uint32_t x4 = MixByte(x3, (x3 * kFactor[c]) >> 8, 254);
      // c counts from red and the bytes from blue, hence 2 - c. rgb still holds the incoming
      // colour, because the desaturation wrote to its own array.
      q[2 - c] = MixByte(rgb[c], x4, k);
    }
  });
  return 0;
}

int32_t ApplySunglowLook(const LSunglowLook& look, LImageBuffer& frame) {
  uint8_t* bits = BgraBits(frame);
  if (!bits) return 2;
  LImageBuffer mask;
  if (!MakeVignetteMask(mask, frame, 0.25, 1.6, 184)) return 2;
  const uint32_t k = look.intensity;
  static constexpr uint32_t kTint[3] = {252, 243, 214};
  ForEachPixel(frame, bits, [&](uint8_t* q, int32_t x, int32_t y) {
    uint8_t rgb[3];
    ToRgb(q, rgb);
    // Kept aside because rgb is overwritten below, and the final mix needs the incoming values.
    const uint8_t in[4] = {rgb[0], rgb[1], rgb[2], q[3]};
    LHsl hsl = RgbToHsl(rgb);
    HslToRgb(hsl.h, std::max(0.0, hsl.s - 0.12), std::min(1.0, hsl.l + 0.005), rgb);
    rgb[0] = look.s3.table[look.s2.table[look.s1.table[rgb[0]]]];
    rgb[1] = look.s3.table[look.s2.table[rgb[1]]];
    rgb[2] = look.s3.table[look.s2.table[rgb[2]]];
    hsl = RgbToHsl(rgb);
    HslToRgb(hsl.h, std::max(0.0, hsl.s - 0.05), hsl.l, rgb);
    const uint8_t* m = MaskPixel(mask, x, y);
    const uint32_t mrgb[4] = {m[2], m[1], m[0], m[3]};
    uint32_t out[4];
    for (int c = 0; c < 3; ++c) {
      // Burning by the mask and then multiplying by it brings back much of the level but deepens
      // the dark end. A level of 200 under a mask of 184 burns to 179, multiplies to 128 and, with
      // red's tint of 252, ends at 126.
      const uint32_t v = Burn(look.s4.table[rgb[c]], mrgb[c]);
      out[c] = (((v * mrgb[c]) >> 8) * kTint[c]) >> 8;
    }
    // Alpha takes the same burn and multiply, without a table or tint.
    out[3] = (Burn(in[3], mrgb[3]) * mrgb[3]) >> 8;
    q[2] = MixByte(in[0], out[0], k);
    q[1] = MixByte(in[1], out[1], k);
    q[0] = MixByte(in[2], out[2], k);
    q[3] = MixByte(in[3], out[3], k);
  });
  return 0;
}

int32_t ApplyOrchidLightLook(const LOrchidLightLook& look, LImageBuffer& frame) {
  uint8_t* bits = BgraBits(frame);
  if (!bits) return 2;
  LImageBuffer mask1, mask2;
  if (!MakeVignetteMask(mask1, frame, 0.25, 0.25, 0) || !MakeVignetteMask(mask2, frame, 0.24, 2.0, 0)) return 2;
  const uint32_t k = look.intensity;
  // At 0 the mixes would return the incoming bytes, so the pass is skipped. The frame has been
  // converted by now, and a failed mask has already returned 2.
  if (k == 0) return 0;
  ForEachPixel(frame, bits, [&](uint8_t* q, int32_t x, int32_t y) {
    uint8_t rgb[3];
    ToRgb(q, rgb);
    const uint8_t in[3] = {rgb[0], rgb[1], rgb[2]};
    // The masks are grey, so one byte of each is enough.
    const uint32_t m1 = MaskPixel(mask1, x, y)[2], m2 = MaskPixel(mask2, x, y)[2];
    // A product divided by 255 and rounded down: 200 under m1 = 128 becomes 100. At 255 the value
    // would not change.
    if (m1 != 255)
      for (uint8_t& c : rgb) c = static_cast<uint8_t>((c * m1 * 257 + 257) >> 16);
    const uint8_t set1[3] = {look.red1[rgb[0]], look.green1[rgb[1]], look.blue1[rgb[2]]};
    const uint8_t set2[3] = {look.red2[rgb[0]], look.green2[rgb[1]], look.blue2[rgb[2]]};
    // m2 = 255 takes the first set and 0 the second, so the look moves from one set to the other
    // toward the edges.
    for (int c = 0; c < 3; ++c) rgb[c] = m2 != 0 ? MixByte(set2[c], set1[c], m2) : set2[c];
    const LHsv hsv = RgbToHsv(rgb);
    // The lift starts above half mask and reaches 0.08 * 0.5 = 0.04 at m2 = 255; the clamp keeps
    // bright pixels from passing 1.
    const float v = std::clamp(hsv.v / 255.0f + 0.08f * std::max(0.0f, m2 / 255.0f - 0.5f), 0.0f, 1.0f);
    uint8_t bgra[4];
    HsvToBgra(hsv.h, hsv.s, v, bgra);
    q[2] = MixByte(in[0], bgra[2], k);
    q[1] = MixByte(in[1], bgra[1], k);
    q[0] = MixByte(in[2], bgra[0], k);
  });
  return 0;
}
