// Number and switch parameters: evaluation, activity, equality and the key
// operations (remove, move, reverse, trim, split).
#include <cmath>
#include <utility>

#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"
#include "effects/OneParamEffects.h"

namespace {

using Pairs = std::vector<std::pair<double, double>>;

// The constant value counts only while there are no keys. The range of -1000 to 1000 is wide
// enough for all the values used in these tests, and the neutral value is 0.
LEffectParam Number(std::initializer_list<std::pair<double, double>> keys, double value = 0) {
  LEffectParam p(kEffectTypeGlow, 0, value, -1000, 1000);
  for (auto [position, v] : keys) p.SetValueAt(position, v);
  return p;
}

LEffectSwitchParam Switch(std::initializer_list<std::pair<double, int>> keys, uint8_t value = 1) {
  LEffectSwitchParam s(kEffectTypeNegative);
  s.value = value;
  for (auto [position, v] : keys) s.SetValueAt(position, static_cast<uint8_t>(v));
  return s;
}

void ExpectKeys(const LKeyframe* keys, const Pairs& expected) {
  Pairs got = Keys(keys);
  // An assertion in a helper leaves only the helper, so the calling test runs on after a wrong key
  // count. It is still needed here to keep the loop from reading past the shorter list.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-12) << i;
    EXPECT_NEAR(got[i].second, expected[i].second, 1e-9) << i;
  }
}

TEST(EffectParam, ValuesBetweenKeysAreLinearCurvedOrHeld) {
  // The constant 99 must never show up, since keys replace it. Outside the keys the nearest one
  // holds: 10 before 0.2 and 30 after 0.6.
  LEffectParam p = Number({{0.2, 10}, {0.6, 30}}, 99);
  EXPECT_EQ(p.ValueAt(0.0), 10);  // before the first key
  EXPECT_EQ(p.ValueAt(0.4), 20);
  EXPECT_EQ(p.ValueAt(0.6), 30);
  EXPECT_EQ(p.ValueAt(1.0), 30);
  // Handles are offsets from their own key in position and value, so an out handle points forward
  // and an in handle has a negative dt.
  p.keys->out = {0.2, 0};  // ease out of the first key
  p.keys->next->in = {-0.2, 0};
  EXPECT_NEAR(p.ValueAt(0.4), 20, 1e-9);  // symmetric handles keep the middle
  // A straight line would give 10 + 20 * 0.05 / 0.4 = 12.5 at this position.
  EXPECT_LT(p.ValueAt(0.25), 12.5);       // but the start is flatter than a line
  EXPECT_EQ(Number({}, 7).ValueAt(0.5), 7);

  // A switch holds the value of the last key passed and never blends. Before the first key it
  // takes that key's value, here 0, and not its constant of 1.
  LEffectSwitchParam s = Switch({{0.25, 0}, {0.5, 1}});
  EXPECT_EQ(s.ValueAt(0.0), 0);
  EXPECT_EQ(s.ValueAt(0.49), 0);
  EXPECT_EQ(s.ValueAt(0.5), 1);
  EXPECT_EQ(s.ValueAt(0.9), 1);
}

TEST(EffectParam, ActivityFollowsTheNeutralValueAndTheSwitch) {
  auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
  // Values within 0.01 of the neutral value count as no change, and 0.005 is inside that band.
  blur->value = 0.005;
  EXPECT_FALSE(blur->IsActive());
  blur->SetValueAt(0.3, 10);
  EXPECT_TRUE(blur->IsActive());

  struct Case {
    int32_t type;
    double value;
    bool active;
  } cases[] = {
      {kEffectTypeTransparency, 100, false}, {kEffectTypeTransparency, 99.995, false},
      {kEffectTypeTransparency, 99.9, true}, {kEffectTypeSepia, 0, true},
      {kEffectTypeOilPainting, 0, true},     {kEffectTypeHue, 0.02, true},
  };
  for (const Case& c : cases) {
    auto p = MakeAs<LEffectParam>(c.type);
    p->value = c.value;
    EXPECT_EQ(p->IsActive(), c.active) << c.type << " at " << c.value;
  }

  // Around a neutral value of -1: 0.01 away is the threshold.
  for (auto [value, active] : {std::pair{-1.005, false}, std::pair{-1.02, true}}) {
    LEffectParam p(kEffectTypeHue, -1.0, value, -10.0, 10.0);
    EXPECT_EQ(p.IsActive(), active) << value;
  }

  EXPECT_FALSE(Switch({}, 0).IsActive());
  // One key that switches on is enough, even though the constant is off.
  EXPECT_TRUE(Switch({{0.0, 0}, {0.5, 1}}, 0).IsActive());
  EXPECT_FALSE(Switch({{0.0, 0}}, 1).IsActive());  // with keys only the keys count
}

// Constants are compared with a tolerance of about 0.01, so 5.004 equals 5 but 5.02 does not. Keys
// are compared in list order by value and handles, without their positions. Two effects that are
// equal here can therefore still play differently.
TEST(EffectParam, EqualityIgnoresPositionsAndUserData) {
  EXPECT_TRUE(Number({}, 5.004).Equals(Number({}, 5.0)));
  EXPECT_FALSE(Number({}, 5.02).Equals(Number({}, 5.0)));
  EXPECT_FALSE(Number({{0, 5}}, 5).Equals(Number({}, 5)));
  LEffectParam a = Number({{0.1, 1}, {0.9, 2}}), b = Number({{0.3, 1}, {0.5, 2}});
  b.keys->userData = 4;
  EXPECT_TRUE(a.Equals(b));
  // Handles are held to a tighter tolerance than values: a difference of 0.001 already counts.
  b.keys->out.dv = 1e-3;
  EXPECT_FALSE(a.Equals(b));
  EXPECT_FALSE(a.Equals(Number({{0.1, 1}})));
  LEffectParam other(kEffectTypeHue, 0, 0, 0, 360);
  EXPECT_FALSE(Number({}, 0).Equals(other));  // another type
  EXPECT_FALSE(Number({}, 0).Equals(Switch({})));
  EXPECT_TRUE(Switch({{0.2, 1}}).Equals(Switch({{0.7, 1}})));
  EXPECT_FALSE(Switch({}, 0).Equals(Switch({}, 1)));
}

// When the last key goes, its value moves into the constant so that the effect keeps its look: 7
// takes the place of 3. While other keys remain, the constant is left alone.
TEST(EffectParam, RemovingTheLastKeyKeepsItsValue) {
  LEffectParam p = Number({{0.5, 7}}, 3);
  EXPECT_FALSE(p.RemoveKeyframe(&p));  // not a key of the list
  EXPECT_TRUE(p.RemoveKeyframe(p.keys));
  EXPECT_EQ(p.keys, nullptr);
  EXPECT_EQ(p.value, 7);

  LEffectSwitchParam s = Switch({{0.1, 0}, {0.5, 1}}, 1);
  EXPECT_TRUE(s.RemoveKeyframe(s.keys->next));
  EXPECT_EQ(s.value, 1);  // a key is left: the value stays
  EXPECT_TRUE(s.RemoveKeyframe(s.keys));
  EXPECT_EQ(s.value, 0);
}

// The list stays sorted by position, and among equal positions the moved key goes last. A pointer
// that is not in the list is refused.
TEST(EffectParam, MovingAKeyOntoAnotherPlacesItAfter) {
  LEffectParam p = Number({{0.1, 1}, {0.5, 2}, {0.9, 3}});
  EXPECT_TRUE(p.MoveKeyframe(p.keys, 0.9));
  ExpectKeys(p.keys, {{0.5, 2}, {0.9, 3}, {0.9, 1}});
  LKeyframe stranger;
  EXPECT_FALSE(p.MoveKeyframe(&stranger, 0.2));
}

TEST(EffectParam, ClearingKeysKeepsTheValueAtZero) {
  // The value is taken at position 0 and not from the first key: halfway between 0 at -1 and 20 at
  // 1 is 10.
  LEffectParam p = Number({{-1, 0}, {1, 20}}, 3);
  p.ClearKeyframes();
  EXPECT_EQ(p.keys, nullptr);
  EXPECT_EQ(p.value, 10);
  LEffectSwitchParam s = Switch({{0.0, 0}, {0.5, 1}}, 1);
  s.ClearKeyframes();
  EXPECT_EQ(s.value, 0);
}

TEST(EffectParam, KeyTimeRangeNeedsTwoPlaces) {
  double first = -1, last = -1;
  EXPECT_FALSE(Number({}).GetKeyTimeRange(&first, &last));
  // On failure the outputs are left untouched, so callers may set their defaults beforehand.
  EXPECT_EQ(first, -1);
  EXPECT_FALSE(Number({{0.4, 1}}).GetKeyTimeRange(&first, &last));
  EXPECT_TRUE(Number({{0.2, 1}, {0.7, 3}}).GetKeyTimeRange(&first, &last));
  EXPECT_EQ(first, 0.2);
  EXPECT_EQ(last, 0.7);
  // This effect reports keys and the full range from 0 to 1 although no key was ever set on it.
  LHueCycleEffect cycle;
  first = last = -1;
  EXPECT_TRUE(cycle.HasKeyframes());
  EXPECT_TRUE(cycle.GetKeyTimeRange(&first, &last));
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 1);
}

TEST(EffectParam, ReversingMirrorsKeysAndSwapsTheirHandles) {
  LEffectParam p = Number({{0.2, 1}, {0.9, 2}});
  p.keys->out = {0.1, 0.5};
  p.ReverseKeyframes();
  // Each position becomes 1 minus itself, so 0.9 moves to 0.1 and 0.2 to 0.8, and the list order
  // turns round. A handle changes sides and the sign of its dt, but its dv stays because values
  // are not mirrored.
  ExpectKeys(p.keys, {{0.1, 2}, {0.8, 1}});
  EXPECT_NEAR(p.keys->next->in.dt, -0.1, 1e-12);  // the old out handle, mirrored
  EXPECT_EQ(p.keys->next->in.dv, 0.5);
  EXPECT_EQ(p.keys->next->out.dt, 0);

  LEffectSwitchParam s = Switch({{0.0, 1}, {0.25, 0}, {0.75, 1}});
  LEffectSwitchParam before = Switch({{0.0, 1}, {0.25, 0}, {0.75, 1}});
  // A switch value holds to the right of its key, so mirroring positions alone would be wrong: the
  // keys would land at 0.25, 0.75 and 1, and the value at 0.3 would be 1 where it should be 0. The
  // values have to move to the start of each mirrored stretch.
  s.ReverseKeyframes();
  EXPECT_EQ(Keys(s.keys), (Pairs{{0, 1}, {0.25, 0}, {0.75, 1}}));
  for (double t : {0.1, 0.3, 0.6, 0.8}) EXPECT_EQ(s.ValueAt(t), before.ValueAt(1 - t)) << t;
}

// True keeps the part before the cut and false the part after it. A key with the value at the cut
// is added to hold the curve's end. Positions are not rescaled, unlike in a split.
TEST(EffectParam, TrimKeepsTheCurveOnOneSide) {
  LEffectSwitchParam s = Switch({{0.0, 1}, {0.75, 0}});
  s.TrimKeyframes(0.5, true);
  EXPECT_EQ(Keys(s.keys), (Pairs{{0, 1}, {0.5, 1}}));

  LEffectParam before = Number({{0, 0}, {1, 100}});
  before.TrimKeyframes(0.25, true);
  ExpectKeys(before.keys, {{0, 0}, {0.25, 25}});
  LEffectParam after = Number({{0, 0}, {1, 100}});
  after.TrimKeyframes(0.25, false);
  ExpectKeys(after.keys, {{0.25, 25}, {1, 100}});
  LEffectParam constant = Number({}, 4);
  constant.TrimKeyframes(0.5, true);
  EXPECT_EQ(constant.keys, nullptr);  // a constant has no side to drop
}

TEST(EffectParam, SplittingLinearKeysRescalesBothHalves) {
  LEffectParam head = Number({{0, 0}, {1, 100}}), tail = Number({});
  // Head positions are divided by 0.25; tail positions lose 0.25 and are divided by 0.75. The cut
  // value of 25 ends one half and starts the other.
  head.SplitKeyframesAt(&tail, 0.25);
  ExpectKeys(head.keys, {{0, 0}, {1, 25}});
  ExpectKeys(tail.keys, {{0, 25}, {1, 100}});

  // A key at the split position goes to both halves; no other key is added.
  LEffectParam atKey = Number({{0, 0}, {0.5, 60}, {1, 100}}), rest = Number({});
  atKey.SplitKeyframesAt(&rest, 0.5);
  ExpectKeys(atKey.keys, {{0, 0}, {1, 60}});
  ExpectKeys(rest.keys, {{0, 60}, {1, 100}});

  LEffectParam plain = Number({}, 8);
  plain.userData = 3;
  LEffectParam other = Number({{0.5, 1}});
  // The target is overwritten as a whole: its own key is dropped and it takes over the constant
  // and the user data.
  plain.SplitKeyframesAt(&other, 0.5);
  EXPECT_EQ(other.keys, nullptr);
  EXPECT_EQ(other.value, 8);
  EXPECT_EQ(other.userData, 3);
}

TEST(EffectParam, SplittingACurvedSegmentKeepsTheCurve) {
  LEffectParam original = Number({{0.1, 10}, {0.9, 50}});
  original.keys->out = {0.3, 30};
  original.keys->next->in = {-0.1, -5};
  LEffectParam head = Number({}), tail = Number({});
  // The head works on its own copy of the keys, so the original curve stays available for
  // comparison.
  CopyNumberKeyframes(&head.keys, original.keys);
  head.SplitKeyframesAt(&tail, 0.4);
  ASSERT_EQ(Keys(head.keys).size(), 2u);
  ASSERT_EQ(Keys(tail.keys).size(), 2u);
  // A position in the original maps to t / 0.4 in the head and to (t - 0.4) / 0.6 in the tail.
  for (double t : {0.15, 0.25, 0.35}) EXPECT_NEAR(head.ValueAt(t / 0.4), original.ValueAt(t), 1e-4) << t;
  for (double t : {0.45, 0.6, 0.85}) EXPECT_NEAR(tail.ValueAt((t - 0.4) / 0.6), original.ValueAt(t), 1e-4) << t;
}

TEST(EffectParam, SplittingASwitchRescalesItsSteps) {
  LEffectSwitchParam head = Switch({{0.0, 0}, {0.75, 1}}), tail = Switch({});
  // The switch is still 0 at the cut, so 0 closes the head and opens the tail. The step at 0.75
  // lands at (0.75 - 0.5) / 0.5 = 0.5.
  head.SplitKeyframesAt(&tail, 0.5);
  EXPECT_EQ(Keys(head.keys), (Pairs{{0, 0}, {1, 0}}));
  EXPECT_EQ(Keys(tail.keys), (Pairs{{0, 0}, {0.5, 1}}));
}

TEST(EffectParam, ShiftAndScaleMoveKeysAndHandles) {
  LEffectParam p = Number({{0.5, 1}});
  p.keys->in = {-0.2, 3};
  // Order matters: 0.5 * 0.5 + 0.25 gives 0.5, while shifting first would give 0.375. Scaling also
  // shrinks the handle's dt to -0.1, whereas shifting leaves handles alone.
  p.ScaleKeyframes(0.5);
  p.ShiftKeyframes(0.25);
  EXPECT_EQ(p.keys->position, 0.5);
  EXPECT_EQ(p.keys->in.dt, -0.1);
  EXPECT_EQ(p.keys->in.dv, 3);
}

TEST(EffectParam, CopiesOwnTheirKeys) {
  auto blur = MakeAs<LEffectParam>(kEffectTypeBlur);
  blur->SetValueAt(0.0, 1);
  blur->SetValueAt(1.0, 2);
  EffectPtr copy(CloneEffect(*blur));
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->Equals(*blur));
  EXPECT_NE(dynamic_cast<LBlurEffect*>(copy.get()), nullptr);  // the same class
  // Changing a key of the copy must not reach the source, which it would if the two shared one key
  // list.
  static_cast<LEffectParam*>(copy.get())->keys->value = 9;
  EXPECT_EQ(blur->keys->value, 1);
  EXPECT_FALSE(copy->Equals(*blur));
}

}  // namespace
