/*
 * Decodes GSM full-rate speech, one 33-byte frame into 160 samples at a time. DecodeFrame unpacks
 * the fields, rebuilds four subframes of excitation from pulses and earlier output, then runs
 * ShortTermSynthesis and de-emphasis over the whole frame. The history, last lag, filter memory,
 * coefficients and de-emphasis value carry over between frames, so frames must be decoded in
 * order, with Reset before an unrelated stream.
 */
#include "audio/files/GsmDecoder.h"

#include <cstring>

namespace {

constexpr int32_t kMinWord = -32768;
constexpr int32_t kMaxWord = 32767;

int16_t Saturate(int32_t x) { return static_cast<int16_t>(x < kMinWord ? kMinWord : x > kMaxWord ? kMaxWord : x); }
int16_t Add(int32_t a, int32_t b) { return Saturate(a + b); }
int16_t Sub(int32_t a, int32_t b) { return Saturate(a - b); }
// Rounded product in units of 2^-15; the standard's operands never both
// reach -32768 here.
int16_t MultR(int32_t a, int32_t b) { return static_cast<int16_t>((a * b + 16384) >> 15); }
// Negative counts shift the other way, so Asr and Asl accept any n without an undefined shift
// width.
int32_t Asr(int32_t a, int n) {
  if (n >= 16) return a < 0 ? -1 : 0;
  if (n <= -16) return 0;
  if (n < 0) return static_cast<int16_t>(a << -n);
  return a >> n;
}
int32_t Asl(int32_t a, int n) {
  if (n >= 16) return 0;
  if (n <= -16) return a < 0 ? -1 : 0;
  if (n < 0) return Asr(a, -n);
  return static_cast<int16_t>(a << n);
}

constexpr int16_t kLongTermGains[4] = {3277, 11469, 21299, 32767};
constexpr int16_t kMantissaFactors[8] = {18431, 20479, 22527, 24575, 26623, 28671, 30719, 32767};

// Reads fields most significant bit first.
struct LBitCursor {
  const uint8_t* bytes;
  uint32_t bit = 0;
  int16_t Take(int width) {
    int32_t v = 0;
    // Bit 10, for example, is in byte 1 and is reached by a right shift of 5.
    for (int i = 0; i < width; ++i, ++bit) v = (v << 1) | ((bytes[bit >> 3] >> (7 - (bit & 7))) & 1);
    return static_cast<int16_t>(v);
  }
};

// The 13 RPE pulses of a subframe, dequantised and put on their grid.
void DecodeRpe(int16_t xmaxc, int16_t mc, const int16_t* xmc, int16_t* excitation) {
  int32_t exponent = 0;
  if (xmaxc > 15) exponent = (xmaxc >> 3) - 1;
  int32_t mantissa = xmaxc - (exponent << 3);
  // Only xmaxc 0 gets here. The loop below cannot serve it, since it would need many doublings to
  // bring 0 up to the range 8 to 15.
  if (mantissa == 0) {
    exponent = -4;
    mantissa = 7;
  } else {
    while (mantissa <= 7) {
      mantissa = (mantissa << 1) | 1;
      --exponent;
    }
    mantissa -= 8;
  }
  int32_t factor = kMantissaFactors[mantissa];
  int32_t shift = Sub(6, exponent);
  // Half of the final divisor. With xmaxc 20 the exponent is 1, the mantissa index 4 and the shift
  // 5, so rounding is 16 and a pulse code of 7 gives 728. At xmaxc 63 the shift is 0 and Asl(1,
  // -1) gives 0.
  int32_t rounding = Asl(1, Sub(shift, 1));
  std::memset(excitation, 0, 40 * sizeof(int16_t));
  for (int i = 0; i < 13; ++i) {
    int32_t x = static_cast<int16_t>(((xmc[i] << 1) - 7) << 12);
    x = MultR(factor, x);
    x = Add(x, rounding);
    // The grid offset is 0 to 3, so the last index is at most 39.
    excitation[mc + 3 * i] = static_cast<int16_t>(Asr(x, shift));
  }
}

void DecodeLars(const int16_t* larc, int16_t* lar) {
  struct LStep {
    int16_t b, mic, inverseA;
  };
  static constexpr LStep kSteps[8] = {{0, -32, 13107},    {0, -32, 13107},   {2048, -16, 13107},
                                      {-2560, -16, 13107}, {94, -8, 19223},   {-1792, -8, 17476},
                                      {-341, -4, 31454},   {-1144, -4, 29708}};
  for (int i = 0; i < 8; ++i) {
    // For the first coefficient, a code of 40 gives 8 << 10 = 8192, scaled to 3277 and doubled to
    // 6554.
    int32_t t = static_cast<int16_t>(Add(larc[i], kSteps[i].mic) << 10);
    t = Sub(t, kSteps[i].b * 2);
    t = MultR(kSteps[i].inverseA, t);
    lar[i] = Add(t, t);
  }
}

// Interpolated LARs to reflection coefficients, in place.
void LarsToReflection(int16_t* lar) {
  for (int i = 0; i < 8; ++i) {
    int32_t x = lar[i];
    bool negative = x < 0;
    int32_t t = negative ? (x == kMinWord ? kMaxWord : -x) : x;
    // Three straight pieces that meet at their limits: 10000 becomes 20000, 15000 becomes 26059
    // and 24000 becomes 32112.
    int32_t r = t < 11059 ? t << 1 : t < 20070 ? t + 11059 : Add(t >> 2, 26112);
    lar[i] = static_cast<int16_t>(negative ? -r : r);
  }
}

void Filter(int16_t* v, const int16_t* rrp, int count, const int16_t* in, int16_t* out) {
  for (int k = 0; k < count; ++k) {
    int32_t sri = in[k];
    // The order must run downwards: v[i + 1] is overwritten from v[i] only after its old value was
    // used in the step before. v therefore needs nine entries.
    for (int i = 7; i >= 0; --i) {
      int32_t r = rrp[i];
      int32_t p = (r == kMinWord && v[i] == kMinWord) ? kMaxWord : static_cast<int16_t>((r * v[i] + 16384) >> 15);
      sri = Sub(sri, p);
      p = (r == kMinWord && sri == kMinWord) ? kMaxWord : static_cast<int16_t>((r * sri + 16384) >> 15);
      v[i + 1] = Add(v[i], p);
    }
    out[k] = v[0] = static_cast<int16_t>(sri);
  }
}

}  // namespace

void LGsmDecoder::Reset() { *this = LGsmDecoder(); }

void LGsmDecoder::ShortTermSynthesis(const int16_t* larc, const int16_t* excitation, int16_t* out) {
  int16_t* fresh = larpp[j];
  // The two rows swap roles on each call: this frame's fresh row is the next frame's old one.
  j ^= 1;
  const int16_t* old = larpp[j];
  DecodeLars(larc, fresh);
  int16_t lar[8];
  // Four segments, each with its own blend of the old and new LARs.
  for (int i = 0; i < 8; ++i) lar[i] = Add(Add(old[i] >> 2, fresh[i] >> 2), old[i] >> 1);
  // LarsToReflection overwrites lar, so each segment blends again from the untouched rows. This
  // one, three quarters old, covers samples 0 to 12.
  LarsToReflection(lar);
  Filter(v, lar, 13, excitation, out);
  for (int i = 0; i < 8; ++i) lar[i] = Add(old[i] >> 1, fresh[i] >> 1);
  LarsToReflection(lar);
  Filter(v, lar, 14, excitation + 13, out + 13);
  for (int i = 0; i < 8; ++i) lar[i] = Add(Add(old[i] >> 2, fresh[i] >> 2), fresh[i] >> 1);
  LarsToReflection(lar);
  Filter(v, lar, 13, excitation + 27, out + 27);
  for (int i = 0; i < 8; ++i) lar[i] = fresh[i];
  LarsToReflection(lar);
  Filter(v, lar, 120, excitation + 40, out + 40);
}

void LGsmDecoder::DecodeFrame(const uint8_t* frame, int16_t* samples) {
  static constexpr int kLarBits[8] = {6, 6, 5, 5, 4, 4, 3, 3};
  LBitCursor bits{frame};
  // These four bits carry no parameter; with them the fields add up to 264 bits.
  bits.Take(4);
  int16_t larc[8];
  for (int i = 0; i < 8; ++i) larc[i] = bits.Take(kLarBits[i]);
  int16_t excitation[160];
  // The 120 entries before drp are past output, which covers the longest lag; the 40 from drp on
  // are the new subframe.
  int16_t* drp = history + 120;
  for (int sub = 0; sub < 4; ++sub) {
    int16_t lag = bits.Take(7);
    int16_t gain = bits.Take(2);
    int16_t grid = bits.Take(2);
    int16_t xmaxc = bits.Take(6);
    int16_t xmc[13];
    for (int i = 0; i < 13; ++i) xmc[i] = bits.Take(3);
    int16_t erp[40];
    DecodeRpe(xmaxc, grid, xmc, erp);
    // Long-term synthesis: a lag outside 40..120 keeps the previous one.
    int16_t nr = (lag < 40 || lag > 120) ? previousLag : lag;
    previousLag = nr;
    int16_t brp = kLongTermGains[gain];
    for (int k = 0; k < 40; ++k) drp[k] = Add(erp[k], MultR(brp, drp[k - nr]));
    // After the move the new subframe lies just below drp, which is why the copy reads from drp -
    // 40.
    std::memmove(history, history + 40, 120 * sizeof(int16_t));
    std::memcpy(excitation + sub * 40, drp - 40, 40 * sizeof(int16_t));
  }
  ShortTermSynthesis(larc, excitation, samples);
  // De-emphasis, then the 13-bit result is scaled up to 16 bits.
  int32_t msr = deemphasis;
  for (int k = 0; k < kGsmFrameSamples; ++k) {
    msr = Add(samples[k], MultR(msr, 28180));
    // Doubling saturates first, then the low three bits are cleared: 1003 becomes 2006 and then
    // 2000. msr itself stays unscaled for the next sample.
    samples[k] = static_cast<int16_t>(Add(msr, msr) & 0xFFF8);
  }
  deemphasis = static_cast<int16_t>(msr);
}
