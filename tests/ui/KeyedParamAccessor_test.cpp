// Parameter accessors: keys set, read and removed in the control's units.
#include "ui/control/KeyedParamAccessor.h"

#include <gtest/gtest.h>

namespace {

// Shows percent for a 0..1 parameter and counts its notices.
class LPercentAccessor final : public LNumberParamAccessor {
 public:
  LEffectParam param{1, 0.0, 0.5, 0.0, 1.0};
  int notices = 0;
  // Counts and always answers true, since the count is raised before it is compared.
  bool NotifyChanged() override { return ++notices > 0; }
  LEffectParam* GetParam() override { return &param; }
  // Must be the exact inverse of ToShown: 40 percent is stored as 0.4 and shown as 40 again.
  double ToStored(double shown) override { return shown / 100; }
  double ToShown(double stored) override { return stored * 100; }
};

class LSwitchAccessor final : public LSwitchParamAccessor {
 public:
  LEffectSwitchParam param{2};
  LEffectSwitchParam* GetParam() override { return &param; }
};

TEST(KeyedParamAccessor, ASetKeyWithinTheToleranceEditsThatKey) {
  LPercentAccessor a;
  LKeyframe* first = a.SetKeyAt(0.25, 40, true);
  LKeyframe* again = a.SetKeyAt(0.25 + 1e-17, 60, true);
  EXPECT_EQ(first, again);
  EXPECT_EQ(LPercentAccessor::NextKey(a.FirstKey()), nullptr) << "still one key";
  EXPECT_DOUBLE_EQ(first->value, 0.6);
  // Both calls passed true and gave one notice each, the edit of the existing key as well. The
  // count is checked before SetAnimated, so it covers the keys alone.
  EXPECT_EQ(a.notices, 2);
  a.SetAnimated(true);
  EXPECT_TRUE(a.IsAnimated());
  a.SetAnimated(false);
  EXPECT_FALSE(a.IsAnimated());
}

TEST(KeyedParamAccessor, ValuesBeforeAndAfterTheKeysAreTheEndKeysValues) {
  LPercentAccessor a;
  a.SetKeyAt(0.2, 10, false);
  a.SetKeyAt(0.8, 90, false);
  EXPECT_DOUBLE_EQ(a.ValueAt(0.0), 10);
  EXPECT_DOUBLE_EQ(a.ValueAt(1.0), 90);
  // Halfway between the keys at 0.2 and 0.8, so halfway from 10 to 90; the tolerance is for
  // rounding.
  EXPECT_NEAR(a.ValueAt(0.5), 50, 1e-9);
  double position = 0, shown = 0;
  a.GetPoint(a.FirstKey(), &position, &shown);
  EXPECT_DOUBLE_EQ(position, 0.2);
  EXPECT_DOUBLE_EQ(shown, 10);
  LSwitchAccessor s;
  s.SetKeyAt(0.5, 0, false);
  // Unlike a number, a switch does not take its first key's value before that key.
  EXPECT_EQ(s.ValueAt(0.2), 1) << "the constant before the first switch key";
  EXPECT_EQ(s.ValueAt(0.7), 0);
}

TEST(KeyedParamAccessor, RemovingTheOnlyKeyLeavesItsValueAsTheConstant) {
  LPercentAccessor a;
  LKeyframe* key = a.SetKeyAt(0.3, 70, false);
  EXPECT_TRUE(a.RemoveKey(key, false));
  EXPECT_EQ(a.FirstKey(), nullptr);
  EXPECT_DOUBLE_EQ(a.param.value, 0.7);
  EXPECT_DOUBLE_EQ(a.ValueAt(0.9), 70);
  // Without a key the point is the constant itself: 20 percent is stored as 0.2.
  a.SetPoint(nullptr, 0, 20, true);
  EXPECT_DOUBLE_EQ(a.param.value, 0.2);
}

}  // namespace
