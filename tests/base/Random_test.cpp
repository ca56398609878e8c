/*
 * Pins the exact output of two generators, since a change in their sequences would otherwise go
 * unnoticed. The first keeps its state per thread: Draw reseeds the calling thread and takes
 * numbers, so equal seeds must give equal lists on any thread. The second works on a state passed
 * in by pointer.
 */
#include "base/digests/Random.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

std::vector<int32_t> Draw(uint32_t seed, int n) {
  SeedRandomForThreadWith(seed);
  std::vector<int32_t> values;
  for (int i = 0; i < n; ++i) values.push_back(RandomForThread());
  return values;
}

TEST(RandomForThread, FixedSeedGivesTheKnownSequence) {
  EXPECT_EQ(Draw(1, 10), (std::vector<int32_t>{41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464}));
}

TEST(RandomForThread, ThreadsKeepTheirOwnSequences) {
  std::vector<int32_t> expected = Draw(1234, 2000);
  std::vector<int32_t> a, b;
  // Interleaved draws on two threads: with a shared generator each would see
  // a different sequence.
  std::thread ta([&] { a = Draw(1234, 2000); });
  std::thread tb([&] { b = Draw(1234, 2000); });
  ta.join();
  tb.join();
  EXPECT_EQ(a, expected);
  EXPECT_EQ(b, expected);

  // A new thread seeds itself on first use and stays in range.
  int32_t lowest = kRandomMax, highest = 0;
  // Joined in the same statement, so both limits are final before they are read below.
  std::thread([&] {
    for (int i = 0; i < 10000; ++i) {
      int32_t v = RandomForThread();
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
  }).join();
  EXPECT_GE(lowest, 0);
  EXPECT_LE(highest, kRandomMax);
  EXPECT_GT(highest, kRandomMax - 100);
}

TEST(MakeRandomSeeds, FirstSeedIsNeverZero) {
  std::vector<int32_t> values = Draw(1, 4);
  // Rewinds to the same four draws, 41, 18467, 6334 and 26500, so the first seed must be 42. The
  // added 1 matters when the first draw is 0.
  SeedRandomForThreadWith(1);
  uint32_t seeds[4];
  MakeRandomSeeds(seeds);
  EXPECT_EQ(seeds[0], static_cast<uint32_t>(values[0]) + 1);
  EXPECT_EQ(seeds[1], static_cast<uint32_t>(values[1]));
  EXPECT_EQ(seeds[3], static_cast<uint32_t>(values[3]));
}

TEST(FastRandom, XoshiroReferenceSequence) {
  LFastRandomState state = {{1, 2, 3, 4}};
  // The first result is rotl(2 * 5, 7) * 9 = 1280 * 9 = 11520. That step turns s[1] into 0, hence
  // the 0 that follows.
  EXPECT_EQ(FastRandomNext(&state), 11520u);
  EXPECT_EQ(FastRandomNext(&state), 0u);
  EXPECT_EQ(FastRandomNext(&state), 1509978240u);
  EXPECT_EQ(FastRandomNext(&state), 1215971899390074240u);
}

TEST(FastRandom, SeedsFromTheSystemAndNeverAllZero) {
  // Copied out, so the comparison still holds if the second call fills the same storage.
  LFastRandomState first = *SeedFastRandom();
  LFastRandomState* second = SeedFastRandom();
  EXPECT_TRUE(first.s[0] | first.s[1] | first.s[2] | first.s[3]);
  EXPECT_FALSE(first.s[0] == second->s[0] && first.s[1] == second->s[1]);
}

}  // namespace
