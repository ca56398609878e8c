/*
 * Checks small audio helpers against hand-worked values: a window over another source, the
 * equaliser's pixel and frequency mapping, Dialogic decoding and elapsed time. The tests share no
 * state and can run in any order. Only the clock checks depend on real time, so they assert
 * bounds, not exact values.
 */
#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/AudioWindowSource.h"
#include "audio/ElapsedTime.h"
#include "audio/EqualiserAxis.h"
#include "audio/VoxAdpcmSource.h"

namespace {

TEST(AudioWindowSource, ZerosAroundTheWindow) {
  LAudioSourceRef inner(new LFunctionSource(8000, 1, 5000, [](int64_t f, int) { return f + 1.0f; }));
  LAudioWindowSource window(&inner, 1000);
  EXPECT_EQ(window.GetLength(), 1000);
  window.Seek(-200);
  std::vector<float> out(1500, -1.0f);
  window.Read(out.data(), 1500);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(out[i], 0.0f);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(out[200 + i], i + 1.0f);
  for (int i = 1200; i < 1500; ++i) ASSERT_EQ(out[i], 0.0f);
  EXPECT_EQ(window.GetPosition(), 1300);
}

TEST(EqualiserAxis, QuartersAndCurves) {
  EXPECT_NEAR(PositionToFrequency(0, 400, false), 10.036f, 1e-3);
  EXPECT_FLOAT_EQ(PositionToFrequency(400, 400, false), 20000.0f);
  EXPECT_FLOAT_EQ(PositionToFrequency(400, 400, true), 20000.0f);
  EXPECT_EQ(FrequencyToPosition(10500.0f, 400, true), 300);  // no room for 10-11 kHz
  EXPECT_EQ(FrequencyToPosition(1000.0f, 400, false), 200);
  EXPECT_EQ(FrequencyToPosition(5.0f, 400, false), 0);
  LCurvePoint points[3] = {{0, 10}, {50, 20}, {99, 30}};
  LCurve curve{3, points, 100, 40};
  // Width triples and height doubles, so (50, 20) becomes (150, 40). The last point would reach
  // only 297 by that factor.
  ScaleCurvePoints(&curve, 300, 80);
  EXPECT_EQ(points[1].x, 150);
  EXPECT_EQ(points[1].y, 40);
  EXPECT_EQ(points[2].x, 300);  // exactly on the new right edge
  EXPECT_EQ(curve.width, 300);
}

TEST(SmallAudioUtilities, DialogicStepAndElapsedTime) {
  // The step index is held in range before use; the predictor loses 1/64.
  LDialogicState state{60, 640};
  float v = DecodeDialogicNibble(&state, 0x9);  // sign set, magnitude 1
  // Index 60 is held to 48, whose step is 1552: -74496 + 640 - 10 = -73866, where 10 is 640 / 64.
  EXPECT_EQ(state.predictor, 1552 * -48 + 640 - 10);
  EXPECT_EQ(v, state.predictor / 131072.0f);
  EXPECT_EQ(state.stepIndex, 47);
  int32_t start = MonotonicMs32() - 1500;
  EXPECT_GE(ElapsedMsSince(&start), 1500u);
  EXPECT_LT(ElapsedMsSince(&start), 60000u);
  // The subtraction is unsigned because a signed one could overflow. A start 2^31 ms back must not
  // come out as a negative span.
  int32_t wrapped = static_cast<int32_t>(static_cast<uint32_t>(MonotonicMs32()) - 0x80000000u);
  EXPECT_GE(ElapsedMsSince(&wrapped), 0x80000000u);
}

}  // namespace
