/*
 * Exercises the shared counter from which both new clips and NewHandle take their numbers. An
 * index stored from a loaded project becomes the last number used, so the next handle is one
 * higher. The counter outlives a single test, so tests that expect fixed numbers first reset it or
 * store a known index, and the clone test compares handles with each other instead.
 */
#include "project/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "ProjectDoubles.h"

namespace {

class Handles : public ProjectTest {};

TEST_F(Handles, RunFromOneInConstructionOrder) {
  ResetHandleCounterForTesting();
  std::vector<LHandle> handles;
  // Each temporary clip dies at once, yet its number is not handed out again.
  for (int i = 0; i < 10; ++i) handles.push_back(TestClip().GetHandle());
  EXPECT_EQ(handles, (std::vector<LHandle>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(ReadHandleCounter(), 10);
}

TEST_F(Handles, LoadedIndexReplacesTheCounterAndZeroLeavesIt) {
  StoreLoadedHandleIndex(800);
  StoreLoadedHandleIndex(500);  // lower than the counter: replaces it all the same
  EXPECT_EQ(NewHandle(), 501);
  StoreLoadedHandleIndex(0);  // a file without "hindex", or with 0
  EXPECT_EQ(NewHandle(), 502);
  // Indexes beyond 32 bits are kept whole.
  StoreLoadedHandleIndex(int64_t{5000000000});
  EXPECT_EQ(NewHandle(), int64_t{5000000001});
}

TEST_F(Handles, CloneKeepsTheHandleAndDuplicateTakesTheNext) {
  TestClip clip;
  LClip* clone = clip.Clone();
  LClip* duplicate = clip.Duplicate();
  EXPECT_EQ(clone->GetHandle(), clip.GetHandle());
  EXPECT_EQ(duplicate->GetHandle(), ReadHandleCounter());
  EXPECT_GT(duplicate->GetHandle(), clip.GetHandle());
  delete clone;
  delete duplicate;
}

TEST_F(Handles, NeverRepeatAcrossThreads) {
  StoreLoadedHandleIndex(1000);
  constexpr int kThreads = 4, kEach = 2000;
  // The outer vector has its full size before the threads start and each thread appends to its own
  // element, so the test needs no lock.
  std::vector<std::vector<LHandle>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&taken, t] {
      for (int i = 0; i < kEach; ++i) taken[t].push_back(NewHandle());
    });
  for (auto& th : threads) th.join();
  std::vector<LHandle> all;
  for (auto& v : taken) all.insert(all.end(), v.begin(), v.end());
  std::sort(all.begin(), all.end());
  // 4 x 2000 = 8000 distinct handles between 1001 and 9000 leave no room for a gap, so together
  // the three checks prove that no number was repeated or skipped.
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.front(), 1001);
  EXPECT_EQ(all.back(), 1000 + kThreads * kEach);
}

}  // namespace
