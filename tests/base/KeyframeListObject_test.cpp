// LKeyframeList: the animatable value object over the key list functions.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/editing/KeyframeListObject.h"

namespace {

TEST(KeyframeListObject, ValueBetweenBeforeAndAfterTheKeys) {
  LNumberKeyframeList list(3.0);
  // Without keys the constant applies at every time.
  EXPECT_EQ(list.ValueAt(100), 3.0);
  ASSERT_TRUE(list.Insert(0, 10));
  ASSERT_TRUE(list.Insert(10, 20));
  struct Case {
    // Times outside the keys take the value of the nearest end key, so -1 gives 10 and 11 gives
    // 20. Nothing is extrapolated.
    double at, value;
  } cases[] = {{5, 15}, {-1, 10}, {11, 20}, {10, 20}, {0, 10}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(list.ValueAt(c.at), c.value) << c.at;
}

TEST(KeyframeListObject, InsertSetFindAndMoveKeepPositionOrder) {
  LNumberKeyframeList list;
  // The returned pointers are kept and compared throughout, so the test also shows that later
  // inserts and moves relink the nodes without replacing them.
  LKeyframe* a = list.Insert(5, 1);
  LKeyframe* b = list.Insert(5, 2);
  LKeyframe* c = list.Insert(5, 3);
  LKeyframe* d = list.Insert(5, 4);
  EXPECT_EQ(list.head, a);
  EXPECT_EQ(c->next, d);  // after all three at the same position
  EXPECT_EQ(list.FindAt(5), a);
  // A key already at the position is overwritten, and with several there it is the first one, the
  // same that FindAt returns. At a free position a new key is inserted instead, as happens with 7
  // below.
  EXPECT_EQ(list.SetAt(5, 9), a);
  EXPECT_EQ(a->value, 9);
  LKeyframe* e = list.SetAt(7, 1);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(d->next, e);
  // Moving the first key from 5 to 8 takes it past the key at 7, so the head passes to the next
  // key at 5.
  EXPECT_TRUE(list.MoveTo(a, 8));
  EXPECT_EQ(e->next, a);
  EXPECT_EQ(list.head, b);
  LKeyframe stranger;
  // A key that is not in this list is refused.
  EXPECT_FALSE(list.MoveTo(&stranger, 1));
  EXPECT_EQ(list.FindAt(6), nullptr);
}

TEST(KeyframeListObject, RemovingTheLastKeyLeavesItsValueAndFlattenTakesTheValueAtZero) {
  LNumberKeyframeList list(3.0);
  LKeyframe* only = list.Insert(1, 7);
  EXPECT_TRUE(list.Remove(only));
  // The constant was 3 before, so the 7 must come from the removed key.
  EXPECT_EQ(list.GetConstant(), 7.0);
  EXPECT_EQ(list.head, nullptr);

  ASSERT_TRUE(list.Insert(-10, 0));
  ASSERT_TRUE(list.Insert(10, 20));
  // Time 0 lies halfway between -10 and 10, so the value taken is 10. The keys are gone
  // afterwards.
  list.FlattenAt0();
  EXPECT_EQ(list.GetConstant(), 10.0);
  EXPECT_EQ(list.head, nullptr);
}

TEST(KeyframeListObject, ValuesThatAreNotFiniteAreRefused) {
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  LNumberKeyframeList list(1.0);
  for (double v : bad) {
    EXPECT_FALSE(list.SetConstant(v));
    // The value is the bad part here and the position in the next line. A NaN position would
    // compare false with every other one, so the list could not be kept in order.
    EXPECT_EQ(list.Insert(0, v), nullptr);
    EXPECT_EQ(list.Insert(v, 0), nullptr);
    EXPECT_EQ(list.SetAt(0, v), nullptr);
  }
  EXPECT_EQ(list.GetConstant(), 1.0);
  EXPECT_EQ(list.head, nullptr);
  LKeyframe* k = list.Insert(1, 1);
  EXPECT_FALSE(list.MoveTo(k, bad[0]));
  // The refused move left the key where it was.
  EXPECT_EQ(list.FindAt(1), k);
  EXPECT_TRUE(list.SetConstant(2.5));
}

TEST(KeyframeListObject, ByteKeysHoldTheirValue) {
  LSwitchKeyframeList list(0);
  ASSERT_TRUE(list.Insert(0, 1));
  ASSERT_TRUE(list.Insert(10, 0));
  // Byte keys do not blend: the 1 holds until just before 10 and the next key takes over exactly
  // at its position.
  EXPECT_EQ(list.ValueAt(9.999), 1);
  EXPECT_EQ(list.ValueAt(10), 0);
  LSwitchKeyframeList copy(list);
  EXPECT_EQ(copy.ValueAt(9.999), 1);
  // The copy has nodes of its own, so each list can be changed or destroyed without touching the
  // other.
  EXPECT_NE(copy.head, list.head);
}

}  // namespace
