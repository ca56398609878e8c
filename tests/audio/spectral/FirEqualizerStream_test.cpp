// The equaliser stream over the block convolver: a flat curve gives the
// input back in time, a seek lands on the same samples, a curve that cuts
// a band removes a tone in it and keeps one outside.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "audio/spectral/FirEqualizerStream.h"

namespace {

float Tone(int64_t f, double hz) { return 0.5f * float(std::sin(2 * std::numbers::pi * hz * double(f) / 44100.0)); }

double Rms(const std::vector<float>& v, size_t from, size_t to, int channels, int c) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(v[i * channels + c]) * v[i * channels + c];
  return std::sqrt(s / double(to - from));
}

TEST(FirEqualizerStream, AFlatCurveKeepsTheInputAndItsTiming) {
  std::vector<double> flat(2049, 100.0);
  auto* in = new LFunctionSource(44100, 2, 30000, [](int64_t f, int c) { return c ? Tone(f, 440) : Tone(f, 1000); });
  LFirEqualizerStream eq(LAudioSourceRef(in), flat.data());
  std::vector<float> out = ReadAll(&eq, 30000, 1000);
  for (int64_t f = 3000; f < 27000; f += 997)
    for (int c = 0; c < 2; ++c) ASSERT_NEAR(out[f * 2 + c], c ? Tone(f, 440) : Tone(f, 1000), 2e-3) << f;
  eq.Seek(12345);
  EXPECT_EQ(eq.GetPosition(), 12345);
  std::vector<float> again = ReadAll(&eq, 100, 100);
  for (int64_t i = 0; i < 100; ++i) ASSERT_NEAR(again[i * 2], out[(12345 + i) * 2], 1e-5);
}

TEST(FirEqualizerStream, ACutBandRemovesItsToneAndKeepsTheOther) {
  // Silence from 2 kHz to 6 kHz (curve index k is k × 22050 / 2049 Hz).
  std::vector<double> curve(2049, 100.0);
  for (int k = 186; k <= 558; ++k) curve[k] = 0.0;
  auto* in = new LFunctionSource(44100, 1, 44100, [](int64_t f, int) { return Tone(f, 4000) + Tone(f, 500); });
  LFirEqualizerStream eq(LAudioSourceRef(in), curve.data());
  std::vector<float> out = ReadAll(&eq, 44100);
  std::vector<float> low(44100);
  for (int64_t f = 0; f < 44100; ++f) low[f] = out[f] - Tone(f, 500);
  EXPECT_LT(Rms(low, 5000, 40000, 1, 0), 0.5 / std::sqrt(2.0) * 0.01);  // the 4 kHz tone is 40 dB down
}

}  // namespace
