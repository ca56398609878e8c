// Split Screen: its text, both reading forms and the named-layout biases.
#include <cmath>

#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"
#include "effects/SplitScreenEffect.h"

namespace {

using Split = LSplitScreenEffect;

TEST(SplitScreenEffect, NewEffectWritesEveryKeyInOrder) {
  auto e = MakeAs<Split>(kEffectTypeSplitScreen);
  ASSERT_TRUE(e);
  std::string text = Text(*e);
  // A backward search limited to position 0 can match only there, so this is a prefix test: the
  // order of these keys is fixed, while text after the scale is not looked at.
  EXPECT_EQ(text.rfind("partindex=0&layoutX=1&layoutY=1&mode=0&hbias=value%3D0.500000&vbias=value%3D0.500000"
                       "&scale=value%3D1.000000",
                       0),
            0u)
      << text;
  EXPECT_TRUE(e->IsActive());
  EXPECT_FALSE(e->HasKeyframes());
  // Written and read back, equal.
  e->columns = 3;
  e->partIndex = 4;
  // The key makes the round trip cover a curve as well as plain values.
  e->hbias.SetValueAt(0.5, 0.75);
  auto back = MakeAs<Split>(kEffectTypeSplitScreen);
  back->ReadParams(Text(*e).c_str());
  EXPECT_TRUE(back->Equals(*e));
  back->mode = 2;
  EXPECT_FALSE(back->Equals(*e));
}

struct ReadCase {
  const char* text;
  int32_t columns, rows;
  uint32_t part;
  int32_t mode;
  double hbias, vbias;  // new effects start at 0.5
};

TEST(SplitScreenEffect, ReadsCurrentAndNamedLayoutTexts) {
  // A layout name sets the grid, and the biases follow from the part. Grid 3x2 with part 4 is
  // column 4 % 3 = 1 and row 4 / 3 = 1, so hbias is 1 / (3 - 1) = 0.5 and vbias is 1 / (2 - 1) =
  // 1. A direction with a single part keeps 0.5. An unknown name falls back to 2 by 1 but still
  // gets its biases from the part; no name, or NOTUSED, leaves them as read.
  const ReadCase cases[] = {
      {"partindex=2", 2, 1, 2, 0, 0.5, 0.5},
      {"name=Grid%203x2&partindex=4", 3, 2, 4, 0, 0.5, 1.0},
      {"name=Horizontal%208&partindex=3", 8, 1, 3, 0, 3.0 / 7.0, 0.5},
      {"name=Vertical%202&partindex=1", 1, 2, 1, 0, 0.5, 1.0},
      {"name=Nowhere", 2, 1, 0, 0, 0.0, 0.5},
      {"name=grid%203x2&partindex=1", 2, 1, 1, 0, 1.0, 0.5},  // names are case-sensitive
      {"name=NOTUSED&layoutX=3&mode=2", 3, 1, 0, 2, 0.5, 0.5},
      {"hbias=value%3D1.5&vbias=value%3D-2", 2, 1, 0, 0, 1.0, 0.0},  // clamped into range
      {"partindex=99999999999&layoutX=-5000000000", 2, 1, 0, 0, 0.5, 0.5},  // out of 32 bits
  };
  for (const ReadCase& c : cases) {
    auto e = MakeAs<Split>(kEffectTypeSplitScreen);
    // Starts away from 0, so the cases without a mode key show that reading resets it.
    e->mode = 1;
    e->ReadParams(c.text);
    EXPECT_EQ(e->columns, c.columns) << c.text;
    EXPECT_EQ(e->rows, c.rows) << c.text;
    EXPECT_EQ(e->partIndex, c.part) << c.text;
    EXPECT_EQ(e->mode, c.mode) << c.text;
    EXPECT_NEAR(e->hbias.value, c.hbias, 1e-12) << c.text;
    EXPECT_NEAR(e->vbias.value, c.vbias, 1e-12) << c.text;
  }
}

TEST(SplitScreenEffect, PartsOfLayoutsWithoutColumnsStayInTheFirstColumn) {
  Split e;
  e.partIndex = 5;
  // A column count of 0 must not reach a division; up to one column, the part index is the row
  // itself.
  for (int32_t columns : {0, -3, 1}) {
    e.columns = columns;
    EXPECT_EQ(e.PartColumn(), 0);
    EXPECT_EQ(e.PartRow(), 5);
  }
  // Part 5 in three columns: 5 % 3 = 2 and 5 / 3 = 1.
  e.columns = 3;
  EXPECT_EQ(e.PartColumn(), 2);
  EXPECT_EQ(e.PartRow(), 1);
}

TEST(SplitScreenEffect, SizeIsNoneAndSplitsCarryTheLayout) {
  Split e;
  int32_t w = 1920, h = 1080;
  e.AdjustOutputSize(&w, &h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  e.columns = 4;
  e.rows = 2;
  e.partIndex = 6;
  e.mode = 1;
  e.scale.SetValueAt(0.0, 1.0);
  e.scale.SetValueAt(1.0, 2.0);
  EXPECT_TRUE(e.HasKeyframes());
  EffectPtr tail(e.Clone());
  auto* t = static_cast<Split*>(tail.get());
  // Spoiled on purpose, so the split has to copy the layout over.
  t->columns = t->rows = 1;
  e.SplitKeyframes(t, 0.5);
  EXPECT_EQ(t->columns, 4);
  EXPECT_EQ(t->rows, 2);
  EXPECT_EQ(t->partIndex, 6u);
  EXPECT_EQ(t->mode, 1);
  // The cut falls where the scale is 1.5, which becomes the head's last value and the tail's
  // first.
  EXPECT_NEAR(e.scale.ValueAt(1.0), 1.5, 1e-9);
  EXPECT_NEAR(t->scale.ValueAt(0.0), 1.5, 1e-9);
  EXPECT_EQ(e.GetParam(0), &e.hbias);
  EXPECT_EQ(e.GetParam(2), &e.scale);
  EXPECT_EQ(e.GetParam(3), nullptr);
  EXPECT_EQ(SplitScreenLayouts[29].columns, 5);
  EXPECT_EQ(SplitScreenLayouts[18].columns, 3);
  EXPECT_EQ(SplitScreenLayouts[18].rows, 2);
}

}  // namespace
