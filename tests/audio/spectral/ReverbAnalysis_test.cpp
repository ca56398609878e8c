// Reverberation analysis on made-up recordings: silence and short streams
// give no score, a cancel leaves the score alone, and noise bursts score
// higher once they ring out in a decaying tail.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "audio/spectral/ReverbAnalysis.h"
#include "base/threads/SilentProgressSink.h"
#include "SpectralTestSupport.h"

namespace {

TEST(ReverbAnalysis, SilenceAndShortStreamsHaveNoScore) {
  struct Case {
    int64_t frames;
    float value;
  } cases[] = {{44100 * 3, 0.0f}, {7935, 0.3f}, {7000, 0.3f}};
  for (const Case& c : cases) {
    LAudioSourceRef s(new LFunctionSource(44100, 1, c.frames, [v = c.value](int64_t f, int) {
      return (f / 100) % 2 ? v : -v;
    }));
    LReverbAnalysis a;
    a.stream = s.get();
    a.score = 42.0f;
    LSilentProgressSink quiet;
    EXPECT_EQ(AnalyzeReverberation(&quiet, &a), 2) << c.frames;
    EXPECT_EQ(a.score, 42.0f);
  }
}

TEST(ReverbAnalysis, ACancelReturnsOneAndLeavesTheScore) {
  LAudioSourceRef s(MakeSampleSource(44100, 1, NoiseBursts(44100 * 4, 44100, 0.0)));
  for (int asks : {0, 1}) {
    LReverbAnalysis a;
    a.stream = s.get();
    a.score = 7.0f;
    LCancelAfter cancel(asks);
    EXPECT_EQ(AnalyzeReverberation(&cancel, &a), 1);
    EXPECT_EQ(a.score, 7.0f);
  }
}

TEST(ReverbAnalysis, AReverberantTailScoresHigherThanDryBursts) {
  LAudioSourceRef dry(MakeSampleSource(44100, 1, NoiseBursts(44100 * 8, 44100, 0.0)));
  LAudioSourceRef wet(MakeSampleSource(44100, 1, NoiseBursts(44100 * 8, 44100, 0.8)));
  LSilentProgressSink quiet;
  LReverbAnalysis a, b;
  a.stream = dry.get();
  b.stream = wet.get();
  ASSERT_EQ(AnalyzeReverberation(&quiet, &a), 0);
  ASSERT_EQ(AnalyzeReverberation(&quiet, &b), 0);
  EXPECT_LT(a.score + 0.05f, 0.9f) << a.score;   // dry: no dereverberation wanted
  EXPECT_GE(b.score + 0.05f, 0.9f) << b.score;   // reverberant: wanted
  EXPECT_GT(a.dynamicRange, 20);
}

}  // namespace
