/*
 * Checks interpolation between two keyframes and sorted insertion into a list of byte keyframes. A
 * segment behaves as a cubic Bezier in time and value: the first key's outgoing tangent and the
 * second key's incoming one, both offsets from their key, give the inner control points. The time
 * is first solved for the curve parameter, which then gives the value.
 */
#include "base/editing/KeyframeCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/containers/LinkedList.h"

namespace {

LKeyframe Key(double position, double value, LKeyframeTangent in = {}, LKeyframeTangent out = {}) {
  LKeyframe k;
  k.position = position;
  k.value = value;
  k.in = in;
  k.out = out;
  return k;
}

TEST(InterpolateKeyframes, EndsAndEqualTimesGiveTheKeyValues) {
  // The third key shares its time with the first but not its value, giving a segment of zero
  // length.
  LKeyframe a = Key(2, 10), b = Key(6, 20), same = Key(2, 99);
  EXPECT_EQ(InterpolateKeyframes(&a, &b, 1), 10);
  EXPECT_EQ(InterpolateKeyframes(&a, &b, 2), 10);
  EXPECT_EQ(InterpolateKeyframes(&a, &b, 6), 20);
  EXPECT_EQ(InterpolateKeyframes(&a, &b, 7), 20);
  EXPECT_EQ(InterpolateKeyframes(&a, &same, 50), 10);  // equal key times: y0 even beyond them
}

TEST(InterpolateKeyframes, ZeroTangentsGiveAStraightLine) {
  LKeyframe a = Key(2, 10), b = Key(6, 20), flat = Key(6, 0.1);
  LKeyframe a2 = Key(2, 0.1);
  EXPECT_EQ(InterpolateKeyframes(&a, &b, 4), 15);
  EXPECT_DOUBLE_EQ(InterpolateKeyframes(&a, &b, 3), 12.5);
  // Both keys hold 0.1, which has no exact binary form, so blending them by weights could be off
  // in the last digit. The exact comparison requires that a flat segment returns the stored value.
  EXPECT_EQ(InterpolateKeyframes(&a2, &flat, 3.3), 0.1);  // exactly y0, no rounding
}

TEST(InterpolateKeyframes, ThirdSpanTangentsGiveSmoothStep) {
  const double t0 = 1, t1 = 5, y0 = 10, y1 = 20, span = t1 - t0;
  // Tangents of a third of the span make time linear in the parameter, so u is simply the elapsed
  // fraction. With flat values the curve becomes 3u² - 2u³: at u = 0.25 that is 0.15625, or
  // 11.5625 between 10 and 20.
  LKeyframe a = Key(t0, y0, {}, {span / 3, 0});
  LKeyframe b = Key(t1, y1, {-span / 3, 0}, {});
  for (double u : {0.1, 0.25, 0.5, 0.8}) {
    double expected = y0 + (y1 - y0) * (3 * u * u - 2 * u * u * u);
    EXPECT_NEAR(InterpolateKeyframes(&a, &b, t0 + u * span), expected, 1e-9) << u;
  }
}

TEST(InterpolateKeyframes, CurvedTimeIsSolvedBeforeTheValueIsTaken) {
  // Time control values 0, 3, 1, 4 make T(u) non-linear; check against the
  // curve evaluated at a parameter found independently.
  LKeyframe a = Key(0, 0, {}, {3, 5});
  LKeyframe b = Key(4, 8, {-3, 1}, {});
  // T rises throughout, so each time has one parameter. At u = 0.5, T is 2 and V is 6.25. The
  // value controls are 0, 5, 9 and 8.
  auto T = [](double u) { return 9 * u * (1 - u) * (1 - u) + 3 * u * u * (1 - u) + 4 * u * u * u; };
  auto V = [](double u) { return 15 * u * (1 - u) * (1 - u) + 27 * u * u * (1 - u) + 8 * u * u * u; };
  for (double u : {0.2, 0.5, 0.9}) {
    EXPECT_NEAR(InterpolateKeyframes(&a, &b, T(u)), V(u), 1e-9) << u;
  }
}

TEST(KeyframesInsertByte, InsertsSortedAfterEqualPositions) {
  LByteKeyframe* list = nullptr;
  // The list goes in by address because an insertion before the first key, as the next call makes,
  // changes the head.
  KeyframesInsertByte(&list, 2.0, 1);
  KeyframesInsertByte(&list, 1.0, 2);
  KeyframesInsertByte(&list, 2.0, 3);
  LByteKeyframe* added = KeyframesInsertByte(&list, 5.0, 4);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->userData, 0);
  EXPECT_EQ(added->out.value, 0);
  std::vector<int> values;
  for (LByteKeyframe* k = list; k; k = k->next) values.push_back(k->value);
  EXPECT_EQ(values, (std::vector<int>{2, 1, 3, 4}));
  FreeList(list);
}

}  // namespace
