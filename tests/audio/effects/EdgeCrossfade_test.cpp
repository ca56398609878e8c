// The edge crossfade: with a silent second stream, n = 4410 at 44.1 kHz
// ramps the first and last 100 ms linearly and leaves the middle alone,
// whatever the read pieces; a second stream is blended in at both edges.
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "audio/effects/EdgeCrossfade.h"

namespace {

TEST(EdgeCrossfade, FadesTheFirstAndLastHundredMilliseconds) {
  for (int64_t piece : {int64_t(44100), int64_t(1000), int64_t(4410), int64_t(7)}) {
    LAudioSourceRef main(new LFunctionSource(44100, 2, 44100, [](int64_t, int c) { return c ? -1.0f : 1.0f; }));
    LEdgeCrossfadeSource fade(main, LAudioSourceRef(nullptr), 4410);
    std::vector<float> out = ReadAll(&fade, 44100, piece);
    for (int64_t f : {int64_t(0), int64_t(1), int64_t(2205), int64_t(4409)})
      ASSERT_FLOAT_EQ(out[f * 2], float(double(f) / 4410)) << piece << " " << f;
    for (int64_t f = 4410; f < 44100 - 4410; f += 97) ASSERT_EQ(out[f * 2 + 1], -1.0f);
    for (int64_t f : {int64_t(44100 - 4410), int64_t(44100 - 1)})
      ASSERT_FLOAT_EQ(out[f * 2], 1.0f - float(double(f - (44100 - 4410)) / 4410)) << piece << " " << f;
    // Nothing beyond the end.
    std::vector<float> more(20, 9.0f);
    fade.Read(more.data(), 10);
    EXPECT_EQ(more[0], 0.0f);
  }
  EXPECT_EQ(EdgeFadeFrames(44100, 1000000), 4410);
  EXPECT_EQ(EdgeFadeFrames(44100, 1000), 100);
  EXPECT_EQ(EdgeFadeFrames(15, 1000), 1);
}

TEST(EdgeCrossfade, BlendsTheSecondStreamAtBothEdges) {
  LAudioSourceRef main(new LFunctionSource(1000, 1, 1000, [](int64_t, int) { return 1.0f; }));
  LAudioSourceRef second(new LFunctionSource(1000, 1, 500, [](int64_t f, int) { return float(f); }));
  LEdgeCrossfadeSource fade(main, second, 100);
  std::vector<float> out = ReadAll(&fade, 1000, 64);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  EXPECT_FLOAT_EQ(out[50], 50.0f * 0.5f + 0.5f);
  // The end blends towards the second stream's last 100 frames (400..499).
  EXPECT_FLOAT_EQ(out[950], 1.0f * 0.5f + 450.0f * 0.5f);
  EXPECT_EQ(fade.delivered, 1000);
}

}  // namespace
