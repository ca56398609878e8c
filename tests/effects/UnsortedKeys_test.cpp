// Key lists read from text keep the text's order, so evaluation, cutting
// and splitting must stay within the list when positions are not sorted.
#include <cmath>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"

namespace {

// A parameter whose keys read in the order 0.8, 0.2, 0.5.
std::unique_ptr<LEffectParam> Unsorted() {
  auto p = std::make_unique<LEffectParam>(0, 0, 0, -1000, 1000);
  p->ReadParams(
      "value=1&keys=3&position0=0.8&value0=80&position1=0.2&value1=20&position2=0.5&value2=50"
      "&nextcpposition1=0.1&nextcpvalue1=5");
  return p;
}

TEST(UnsortedKeys, EvaluateCutAndSplitStayFinite) {
  ASSERT_EQ(Keys(Unsorted()->keys).size(), 3u);
  for (double t : {-1.0, 0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 1.0, 2.0}) {
    double v = Unsorted()->ValueAt(t);
    EXPECT_TRUE(std::isfinite(v)) << t;
  }
  for (double x : {0.0, 0.3, 0.6, 1.0}) {
    for (bool before : {true, false}) {
      auto p = Unsorted();
      p->TrimKeyframes(x, before);
      for (const LKeyframe* k = p->keys; k; k = k->next) EXPECT_TRUE(std::isfinite(k->value)) << x;
    }
    auto head = Unsorted();
    auto tail = std::make_unique<LEffectParam>(0, 0, 0, -1000, 1000);
    head->SplitKeyframesAt(tail.get(), x);
    for (const LEffectParam* p : {head.get(), tail.get()})
      for (const LKeyframe* k = p->keys; k; k = k->next) EXPECT_TRUE(std::isfinite(k->position)) << x;
  }
}

}  // namespace
