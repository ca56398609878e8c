// The built-in descriptors (clamps, shown values, presets, saved items),
// the equaliser curves and gain tables, and the normalisation.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/EffectParamInfo.h"
#include "audio/effects/BuiltInEffects.h"
#include "audio/effects/EqPointList.h"
#include "audio/effects/Normalize.h"
#include "base/media/AudioSourceOps.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// These tests cover the parameter side of the built-in effects and the numeric results behind the
// equaliser and the normalisation. An effect is made from its descriptor, takes values through
// SetParam or a preset, and is read back through its values, DescribeParam or FindPreset. The
// spectral curves are arrays of percentages per frequency bin, which LSpectralCurveEffect turns
// into a filtering stream. Normalisation measures a stream first and then leaves the result in the
// reference its settings point to, so later reads must go through that reference.
TEST(DspEffect, EchoTimesAreClampedWhenSet) {
  const struct {
    int64_t given, held;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3999, 3999}, {4000, 4000}, {5000, 4000}};
  for (const auto& c : cases) {
    // A new effect per case keeps a value held from the previous case from passing for the clamped
    // one.
    LDspEffect echo(*FindDspEffectSpec(kDspEcho));
    echo.SetParam(1, &c.given);
    EXPECT_EQ(echo.values[1], c.held) << c.given;
  }
}

TEST(DspEffect, AmplifyShowsItsPercentageAndFindsItsPreset) {
  LDspEffect amplify(*FindDspEffectSpec(kDspAmplify));
  // SetParam receives only an address, so the variable must have the parameter's own width: 16
  // bits here, 64 for the echo time and a double for the tremolo.
  int16_t half = 50;
  amplify.SetParam(0, &half);
  EXPECT_FLOAT_EQ(static_cast<float>(amplify.values[0]), 0.5f);
  LEffectParamInfo info;
  amplify.DescribeParam(0, &info);
  ASSERT_TRUE(info.defined);
  // The value is stored as the factor 0.5 but shown as 50, and it is read back as 32 bits although
  // it was set from 16.
  EXPECT_EQ(*static_cast<int32_t*>(info.value), 50);
  // No preset was applied; the index is found by comparing the current values with each preset.
  EXPECT_EQ(amplify.FindPreset(), 1);
  char16_t name[260];
  amplify.GetPresetName(1, name);
  EXPECT_EQ(std::u16string(name), u"Half Volume");
}

TEST(DspEffect, DistortionDefaultsShowMinusTwentyAndMatchNoPreset) {
  LDspEffect distortion(*FindDspEffectSpec(kDspDistortion));
  distortion.SetDefaults();
  LEffectParamInfo info;
  distortion.DescribeParam(1, &info);
  EXPECT_EQ(*static_cast<int8_t*>(info.value), -20);
  EXPECT_EQ(distortion.FindPreset(), -1);
  distortion.ApplyPreset(2);  // "Medium"
  EXPECT_EQ(distortion.FindPreset(), 2);
}

TEST(DspEffect, PresetsLeaveUnlistedFieldsAndNamesEndAtTheCount) {
  LDspEffect reverb(*FindDspEffectSpec(kDspReverb));
  // This is set before the preset is applied, so that its survival shows the preset does not touch
  // the field.
  reverb.values[3] = -6;
  reverb.ApplyPreset(3);  // "Hangar"
  EXPECT_EQ(reverb.values[0], 1000);
  EXPECT_EQ(reverb.values[3], -6);
  // The match ignores the field the preset does not list, otherwise the -6 would prevent it.
  EXPECT_EQ(reverb.FindPreset(), 3);
  LDspEffect tremolo(*FindDspEffectSpec(kDspTremolo));
  char16_t name[260] = u"x";
  // Index 3 lies past the last name. The call returns 0 and still ends the buffer, which held "x"
  // before.
  EXPECT_EQ(tremolo.GetPresetName(3, name), 0);
  EXPECT_EQ(name[0], 0);
  double nan = std::nan("");
  // A NaN compares false with both limits, so a plain range clamp could let it through.
  tremolo.SetParam(0, &nan);
  EXPECT_EQ(tremolo.values[0], 5.0);  // refused
}

TEST(DspEffect, ComposedChainsAndTheTelephoneBand) {
  double curve[kSpectralCurveValues];
  FillTelephoneCurve(curve, 44100);
  // Neighbouring bins are 44100 / 4098 = 10.76 Hz apart, so bins 27 to 333 span about 291 to 3583
  // Hz.
  for (int k = 0; k < kSpectralCurveValues; ++k) EXPECT_EQ(curve[k], k >= 27 && k <= 333 ? 100.0 : 0.0) << k;
  auto source = LAudioSourceRef(new LFunctionSource(44100, 2, 100, [](int64_t f, int) { return 0.001f * f; }));
  for (int32_t type : {kDspAmRadio, kDspTelephone}) {
    LAudioEffect* effect = CreateBuiltInAudioEffect(type);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetClassCode(), 6);
    LAudioSourceRef out;
    effect->CreateProcessor(&out, source);
    EXPECT_EQ(out->channels, 2);
    EXPECT_EQ(out->state, 0);
    // The caller owns what the factory returns. The processor in out is still alive at this point
    // and is released only after its effect.
    delete effect;
  }
}

TEST(EqPointList, TwoGraphicPointsGiveAFlatRunARampAndAFloor) {
  LEqPointList list;
  list.count = 2;
  list.values[0] = {1000.0f, 0.0f};
  list.values[1] = {2000.0f, -60.0f};
  std::vector<double> curve(kSpectralCurveValues);
  list.BuildCurve(curve.data(), 44100);
  for (int k = 0; k <= 90; ++k) EXPECT_NEAR(curve[k], 100.0, 1e-4) << k;
  // The ramp is straight in percent, not in decibels: 0 dB is 100 and -60 dB is 0.1. Halfway, at
  // bin 138, the curve is about 50, where a ramp in decibels would give about 3.2.
  const double slope = (0.1 - 100.0) / 94.0;
  for (int k = 91; k < 185; ++k) EXPECT_NEAR(curve[k], 100.0 + slope * (k - 91), 1e-3) << k;
  for (int k = 185; k < kSpectralCurveValues; ++k) EXPECT_NEAR(curve[k], 0.1, 1e-5) << k;
}

TEST(EqPointList, CountsAndFrequenciesFromAFileStayInsideTheArrays) {
  LEqPointList list;
  list.count = 1000000;  // only 64 exist
  for (auto& v : list.values) v = {1e9f, 6.0f};  // a point far above half the rate
  list.bandCount = 5000;
  std::vector<double> curve(kSpectralCurveValues, -1.0);
  list.BuildCurve(curve.data(), 44100);  // the sanitizer sees every write
  // A level of +6 dB is 10^(6/20) = 10^0.3, so every bin holds about 199.5 percent.
  for (double v : curve) EXPECT_NEAR(v, 100.0 * std::pow(10.0, 0.3), 1e-3);
  // The same oversized bandCount now goes through the parametric path. Its curve values are not
  // compared; the run itself is the check.
  list.parametric = 1;
  for (auto& b : list.bands) b = {1000, 6, 2.0f};
  list.BuildCurve(curve.data(), 44100);
  float table[256] = {};
  list.BuildGainTable(table);  // more than 64 points: nothing
  for (float v : table) EXPECT_EQ(v, 0.0f);
}

TEST(EqPointList, AParametricBandAddsHalfItsGainAtHalfItsWidth) {
  LEqPointList list;
  list.parametric = 1;
  list.bandCount = 3;
  // A sharpness of 2 at 1000 Hz gives a width of 500 Hz, so the edges lie at 750 and 1250 Hz,
  // where half of the 6 dB remains.
  list.bands[0] = {1000, 6, 2.0f};
  list.bands[1] = {10000, 0, 1.0f};
  list.bands[2] = {15000, 0, 1.0f};
  std::vector<double> curve(kSpectralCurveValues);
  list.BuildCurve(curve.data(), 44100);
  // The frequency is turned into its nearest bin, 1000 Hz into bin 93, and the percentage back
  // into decibels.
  auto at = [&](double hz) { return 20.0 * std::log10(curve[static_cast<int>(std::lround(hz * 4098.0 / 44100))] / 100.0); };
  EXPECT_NEAR(at(1000), 6.0, 0.05);
  EXPECT_NEAR(at(750), 3.0, 0.2);
  EXPECT_NEAR(at(1250), 3.0, 0.2);
}

TEST(EqPointList, GainTableIndicesStayInTheTable) {
  LEqPointList list;
  list.count = 3;
  list.values[0] = {-200.0f, -200.0f};  // levels beyond the table's -60..0 dB
  list.values[1] = {-30.0f, -20.0f};
  list.values[2] = {40.0f, 0.0f};
  float table[256];
  for (float& v : table) v = -1.0f;
  list.BuildGainTable(table);
  // The table has 256 / 60 = 4.27 entries per decibel above -60, so an input of -30 dB is entry
  // 128. Raising it to -20 dB takes a gain of 10 dB, about 3.16.
  EXPECT_NEAR(table[static_cast<int>(30 * 4.266667)], std::pow(10.0, 0.05 * 10), 0.05);
  for (float v : table) EXPECT_TRUE(std::isfinite(v));
}

TEST(Normalize, APeakOfOneHalfIsDoubledAndRaisesTheBound) {
  auto source = LAudioSourceRef(new LFunctionSource(8000, 2, 20000, [](int64_t f, int c) {
    // The only peak is negative and on the right channel, so a measurement that ignored the sign
    // or looked at the left alone would fail.
    return f == 1234 && c == 1 ? -0.5f : 0.1f;
  }));
  source->peakBound = 1.0f;
  LAudioSourceRef stream = source;
  LNormalizeSettings settings;
  settings.stream = &stream;
  LSilentProgressSink quiet;
  ASSERT_EQ(NormalizeAudioStream(&quiet, &settings), 0);
  EXPECT_FLOAT_EQ(settings.measuredLevel, 0.5f);
  EXPECT_FLOAT_EQ(settings.gain, 2.0f);
  EXPECT_EQ(stream->peakBound, 16.0f);
  // Measuring reads through the source, so the result must be back at the start before anyone
  // plays it.
  EXPECT_EQ(stream->GetPosition(), 0);
  std::vector<float> out = ReadAll(stream.get(), 2000);
  EXPECT_FLOAT_EQ(out[1234 * 2 + 1], -1.0f);
}

TEST(Normalize, SilenceIsLeftAsItIs) {
  // A peak of zero would call for an infinite gain. The call still succeeds and leaves the
  // reference on the original object.
  auto source = LAudioSourceRef(new LFunctionSource(8000, 1, 1000, [](int64_t, int) { return 0.0f; }));
  LAudioSourceRef stream = source;
  LNormalizeSettings settings;
  settings.stream = &stream;
  LSilentProgressSink quiet;
  ASSERT_EQ(NormalizeAudioStream(&quiet, &settings), 0);
  EXPECT_EQ(stream.get(), source.get());
}

TEST(Normalize, TheAnalysisGainStopsAtNineDecibelsAndShortDecodesArePadded) {
  // The gain aims at 10^-0.7, about 0.2, and is held within 9 dB either way. A level of 0.0001
  // would need a factor of 1995 and gets 2.818; a level of 1.0 would need 0.2 and gets 0.355.
  EXPECT_DOUBLE_EQ(AnalysisNormalizationGain(0.0001f), 2.8183829312644537);
  EXPECT_DOUBLE_EQ(AnalysisNormalizationGain(1.0f), 0.35481338923357547);
  EXPECT_DOUBLE_EQ(AnalysisNormalizationGain(0.0f), 1.0);
  EXPECT_NEAR(AnalysisNormalizationGain(0.1f), std::pow(10.0, -0.7) / 0.1, 1e-6);
  // Ten seconds are 441000 frames and 9.5 seconds are 418950, which leaves 22050 to pad.
  EXPECT_EQ(MissingTailFrames(10000, 44100, MillisecondsToSamples(9500, 44100)), 22050);
  EXPECT_EQ(MissingTailFrames(10000, 44100, 441000), 0);
  EXPECT_EQ(MissingTailFrames(-1, 44100, 0), 0);
  int64_t loud = 0;
  const float frames[] = {0.5f, -0.1f, 0.001f, 0.002f};
  // The first frame contributes only its larger square, 0.5 * 0.5; adding both channels would give
  // 0.26. The second frame is too quiet to count.
  EXPECT_DOUBLE_EQ(AccumulateLoudFrames(frames, 2, 2, &loud), 0.25);
  EXPECT_EQ(loud, 1);
}

}  // namespace

namespace {

// Each channel carries its own tone, so a single pass shows what the filter does to a low and to a
// middle frequency.
LAudioSourceRef TwoTones(int32_t rate, int64_t frames) {
  return LAudioSourceRef(new LFunctionSource(rate, 2, frames, [rate](int64_t f, int c) {
    double t = static_cast<double>(f) / rate;
    return static_cast<float>(c == 0 ? 0.4 * std::sin(2 * M_PI * 100 * t) : 0.4 * std::sin(2 * M_PI * 1000 * t));
  }));
}

TEST(CurveFilterStream, AFlatCurveReturnsTheInputInTimeAndTheTelephoneBandDropsLowTones) {
  std::vector<double> flat(kSpectralCurveValues, 100.0);
  LSpectralCurveEffect effect;
  std::copy(flat.begin(), flat.end(), effect.curve);
  LAudioSourceRef plain;
  effect.CreateProcessor(&plain, TwoTones(44100, 40000));
  std::vector<float> same = ReadAll(plain.get(), 30000, 1000);
  // Comparing with the input at the same frame number also rules out any delay left over from the
  // filter's blocks.
  for (int64_t f = 0; f < 30000; f += 7)
    ASSERT_NEAR(same[f * 2 + 1], 0.4 * std::sin(2 * M_PI * 1000 * f / 44100.0), 1e-4) << f;
  plain->Seek(12345);
  EXPECT_EQ(plain->GetPosition(), 12345);
  std::vector<float> later = ReadAll(plain.get(), 100);
  // After a seek the samples must equal those of an uninterrupted read, so the filter has to
  // rebuild what it needs from before the target.
  EXPECT_NEAR(later[1], 0.4 * std::sin(2 * M_PI * 1000 * 12345 / 44100.0), 1e-4);

  FillTelephoneCurve(effect.curve, 44100);
  LAudioSourceRef band;
  effect.CreateProcessor(&band, TwoTones(44100, 40000));
  std::vector<float> out = ReadAll(band.get(), 30000, 3000);
  double low = 0, high = 0;
  // The tones start abruptly, which spreads energy into the band, so the peaks are taken only
  // after the first 8192 frames.
  for (int64_t f = 8192; f < 30000; ++f) {
    low = std::max(low, double(std::fabs(out[f * 2])));
    high = std::max(high, double(std::fabs(out[f * 2 + 1])));
  }
  EXPECT_LT(low, 0.01);           // 100 Hz lies below the band
  EXPECT_NEAR(high, 0.4, 0.02);   // 1 kHz passes
}

}  // namespace
