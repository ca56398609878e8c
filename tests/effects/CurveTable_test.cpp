// Tone curves: the spline table from control points and the levels table.
#include <cmath>
#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "base/containers/LinkedList.h"
#include "effects/CurveTable.h"
#include "effects/LevelsCurve.h"

namespace {

// A curve of exactly these points, rebuilt.
void SetPoints(LCurveTable& curve, std::initializer_list<std::pair<int32_t, int32_t>> points) {
  // A new curve already has end points at 0 and 255, which would otherwise mix with the given
  // ones. AddPoint changes the list alone; the table follows when Rebuild is called.
  FreeList(curve.points);
  for (auto [x, y] : points) curve.AddPoint(x, y);
  curve.Rebuild();
}

TEST(CurveTable, TheDefaultCurveIsTheIdentity) {
  LCurveTable curve;
  // One entry is spoiled first, so the identity below has to come from Rebuild and not from the
  // constructor.
  curve.table[7] = 99;
  curve.Rebuild();
  EXPECT_TRUE(curve.IsIdentity());
  // A point on the diagonal adds to the list but must not bend the curve.
  curve.AddPoint(128, 128);
  curve.Rebuild();
  EXPECT_TRUE(curve.IsIdentity());
}

TEST(CurveTable, TheCurvePassesThroughItsPoints) {
  LCurveTable curve;
  SetPoints(curve, {{0, 0}, {128, 200}, {255, 255}});
  EXPECT_EQ(curve.table[0], 0);
  EXPECT_EQ(curve.table[128], 200);
  EXPECT_EQ(curve.table[255], 255);
  for (int i = 1; i < 256; ++i) EXPECT_GE(curve.table[i], curve.table[i - 1]) << i;  // rising throughout
}

TEST(CurveTable, TheTableIsFlatOutsideThePoints) {
  LCurveTable curve;
  SetPoints(curve, {{30, 40}, {200, 180}});
  for (int i = 0; i < 30; ++i) EXPECT_EQ(curve.table[i], 40) << i;
  for (int i = 200; i < 256; ++i) EXPECT_EQ(curve.table[i], 180) << i;
  // The line runs from 40 to 180 over 170 steps: 40 + (115 - 30) * 140 / 170 is 110.
  EXPECT_EQ(curve.table[115], 110);  // two points: a straight line
}

TEST(CurveTable, OvershootIsClampedNotWrapped) {
  LCurveTable curve;
  // The spline rises to about 267 between the middle points and falls to
  // about -20 in the second curve.
  SetPoints(curve, {{0, 0}, {20, 255}, {120, 250}, {255, 0}});
  // Kept in a byte without clamping, 267 would wrap to 11 and fail this bound. In the second curve
  // -20 would wrap to 236.
  for (int i = 20; i <= 120; ++i) EXPECT_GE(curve.table[i], 245) << i;
  SetPoints(curve, {{0, 255}, {20, 0}, {200, 10}, {255, 255}});
  for (int i = 20; i <= 200; ++i) EXPECT_LE(curve.table[i], 10) << i;
}

TEST(CurveTable, DegeneratePointsStayInsideTheTable) {
  LCurveTable curve;
  SetPoints(curve, {{0, 0}, {100, 50}, {100, 200}, {255, 255}});  // a vertical step
  SetPoints(curve, {{50, 50}, {50, 50}, {50, 50}});
  // Points far outside 0..255 must not be used as table indexes.
  SetPoints(curve, {{-100000, -5}, {10, 300}, {2147483647, 9}});
  // The distance between these two x values is 4294967295, which does not fit in 32 signed bits.
  // The smallest value is written as a subtraction because 2147483648 is not an int literal.
  SetPoints(curve, {{-2147483647 - 1, 0}, {2147483647, 255}});
  SUCCEED();  // the sanitizers check every table access
}

TEST(CurveTable, PointsSharingAnXCountOnceInsteadOfDividingByZero) {
  LCurveTable curve;
  // The first point at an x wins: the curve goes through 50 at 100, and the 200 is dropped.
  SetPoints(curve, {{0, 0}, {100, 50}, {100, 200}, {255, 255}});
  LCurveTable single;
  SetPoints(single, {{0, 0}, {100, 50}, {255, 255}});
  for (int i = 0; i < 256; ++i) EXPECT_EQ(curve.table[i], single.table[i]) << i;
  // All at one x: nothing to draw, the table is left as it was.
  LCurveTable flat;
  // One distinct x remains, too few for a curve, so the fresh identity table stays.
  SetPoints(flat, {{50, 10}, {50, 90}});
  EXPECT_TRUE(flat.IsIdentity());
}

TEST(CurveTable, CopyCurvePointsCopiesTheWholeBlockWhenBothHaveOne) {
  LCurvePointBlock a, b;
  // A single marked cell inside the block shows whether the copy took place.
  a.entries[1][7][1] = 3.5;
  CopyCurvePoints(&b, &a);
  EXPECT_EQ(b.entries[1][7][1], 3.5);
  // With null on either side the call does nothing, and b keeps the 3.5 copied before.
  CopyCurvePoints(&b, nullptr);
  CopyCurvePoints(nullptr, &a);
  EXPECT_EQ(b.entries[1][7][1], 3.5);
}

TEST(CurveTable, PointsKeepTheirOrderAndCopiesAreDeep) {
  LCurveTable curve;
  curve.AddPoint(100, 1);
  curve.AddPoint(100, 2);  // after the equal x
  // The list holds four points, the two ends and the two added ones, so index 3 is the last and
  // index 4 gives null.
  ASSERT_NE(curve.PointAt(3), nullptr);
  EXPECT_EQ(curve.PointAt(1)->y, 1);
  EXPECT_EQ(curve.PointAt(2)->y, 2);
  EXPECT_EQ(curve.PointAt(3)->x, 255);
  EXPECT_EQ(curve.PointAt(4), nullptr);
  curve.Rebuild();
  LCurveTable copy(curve);
  // The new point goes to index 1 of the original, while the copy still has x = 100 there. The
  // original is not rebuilt after this, which is why the two tables remain equal below.
  curve.AddPoint(10, 10);
  EXPECT_EQ(copy.PointAt(1)->x, 100);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(copy.table[i], curve.table[i]);
}

TEST(LevelsCurve, BlackWhiteAndMidtone) {
  LLevelsCurve curve;
  BuildToneCurveTable(curve);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(curve.table[i], i);

  curve.inputBlack = 50;
  curve.inputWhite = 200;
  curve.outputBlack = 10;
  curve.outputWhite = 250;
  BuildToneCurveTable(curve);
  EXPECT_EQ(curve.table[0], 10);
  EXPECT_EQ(curve.table[50], 10);
  // 125 lies halfway between 50 and 200, so the output lies halfway between 10 and 250, which is
  // 130. Inputs outside 50 to 200 stay at the nearer output limit.
  EXPECT_EQ(curve.table[125], 130);
  EXPECT_EQ(curve.table[200], 250);
  EXPECT_EQ(curve.table[255], 250);

  // The midtone bends the line by a power of 2.2.
  LLevelsCurve bent;
  bent.midtone = 0.75f;
  BuildToneCurveTable(bent);
  // A midtone of 0.75 gives the exponent 2.2 to the power 1.5, about 3.26, so entry 100 becomes
  // 12. With 2.0 as the base it would be 18, which the last check rules out.
  double d = std::pow(100.0 / 255.0, std::pow(2.2, 1.5));
  EXPECT_EQ(bent.table[100], static_cast<int>(d * 255.0 + 0.5));
  EXPECT_NE(bent.table[100], static_cast<int>(std::pow(100.0 / 255.0, std::pow(2.0, 1.5)) * 255.0 + 0.5));

  LLevelsCurve step;
  // Equal black and white leave a range of zero, which must not be divided by. The curve turns
  // into a step: 100 and below give 0, and 101 and above give 255.
  step.inputBlack = step.inputWhite = 100;
  BuildToneCurveTable(step);
  EXPECT_EQ(step.table[100], 0);
  EXPECT_EQ(step.table[101], 255);
}

TEST(LevelsCurve, CopyingASettingRebuildsEveryTable) {
  LLevelsSetting source, target;
  source.channels[2].outputWhite = 128;
  source.channels[2].table[255] = 7;  // stale: the copy rebuilds
  CopyLevelsSetting(target, source);
  // The copied outputWhite of 128 shows in the last entry, and the stale 7 does not. Channel 0 has
  // default settings and gets its plain table as well.
  EXPECT_EQ(target.channels[2].table[255], 128);
  EXPECT_EQ(target.channels[0].table[255], 255);
}

}  // namespace
