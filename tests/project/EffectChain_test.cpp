// Copying, comparing and questioning chains, and the chain files.
#include "project/clips/EffectChain.h"

#include <gtest/gtest.h>

#include "ProjectDoubles.h"
#include "ScratchFolder.h"
#include "Utf.h"

namespace {

// Fill moves every scalar away from its default, so a field that a copy, move or load forgets
// shows up as a difference. The tests cast effects back to TestEffect, which holds as long as the
// fixture's effects are of that type.
class EffectChain : public ProjectTest {
 protected:
  // Two effects, two fade points and every scalar set.
  void Fill(LEffectChain& chain) {
    AddEffect(chain, 5)->params = "p=1";
    // These keys are a separate part of the test effect and do not show in its params.
    AddEffect(chain, 9)->keys = {0.25, 0.5};
    InsertFadePoint(chain.fadePoints, NewFadePoint(100, 0.5, 1));
    InsertFadePoint(chain.fadePoints, NewFadePoint(900, -1.0, 1));
    chain.leftGain = -2.0f;
    chain.rightGain = 1.0f;
    chain.mute = true;
    chain.speed = -1.5;
    chain.audioPitchChange = true;
  }
};

TEST_F(EffectChain, CopyIsDeepAndEqual) {
  LEffectChain a, b;
  Fill(a);
  AddEffect(b, 77);  // replaced by the copy
  b.CopyFrom(a);
  EXPECT_TRUE(b.Equals(a));
  // Different list heads together with equal contents mean the nodes were copied and not shared.
  EXPECT_NE(b.effects, a.effects);
  EXPECT_NE(b.fadePoints, a.fadePoints);
  // If the effects were shared, this change would appear in both chains and they would still
  // compare equal.
  static_cast<TestEffect*>(b.effects)->params = "p=2";
  EXPECT_FALSE(b.Equals(a));
  // A copy that clears its target before reading the source would lose everything here.
  b.CopyFrom(b);  // copying itself changes nothing
  EXPECT_EQ(static_cast<TestEffect*>(b.effects)->params, "p=2");
}

TEST(FadePoint, CloneCopiesTheRecordButNotItsLink) {
  LFadePoint* list = nullptr;
  InsertFadePoint(list, NewFadePoint(200, -1.0, 1));
  // Position 100 sorts before 200, so this point becomes the head and links to the other. The
  // clone's null link below therefore differs from a source link that is set.
  InsertFadePoint(list, NewFadePoint(100, 0.25, 3));
  LFadePoint* copy = CloneFadePoint(*list);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->position, 100);
  EXPECT_EQ(copy->volume, 0.25);
  EXPECT_EQ(copy->fadeType, 3);
  EXPECT_EQ(copy->next, nullptr);
  // The clone is a single record outside any list and is freed alone; the list is freed as a
  // whole.
  FreeFadePoint(copy);
  FreeFadePoints(list);
}

TEST_F(EffectChain, MoveTakesTheListsAndLeavesNone) {
  LEffectChain a, b;
  Fill(a);
  // Kept so that the test can tell moved nodes from copied ones: b must end up with this very
  // pointer, and its own effect 3 must be gone.
  LEffect* effects = a.effects;
  AddEffect(b, 3);
  b.MoveFrom(a);
  EXPECT_EQ(b.effects, effects);
  EXPECT_EQ(a.effects, nullptr);
  EXPECT_EQ(a.fadePoints, nullptr);
  EXPECT_EQ(b.speed, -1.5);
  EXPECT_TRUE(b.mute);
}

TEST_F(EffectChain, EqualsComparesEveryPart) {
  LEffectChain a, b;
  Fill(a);
  b.CopyFrom(a);
  b.speed = a.speed + 1e-17;  // within 2^-52
  EXPECT_TRUE(a.Equals(b));
  struct Change {
    const char* what;
    // A plain function pointer is enough, because the lambdas capture nothing.
    void (*apply)(LEffectChain&);
  };
  // Each entry alters one part of a fresh copy. The free calls are given the link itself, such as
  // fadePoints->next, and that link must be null afterwards because Equals walks the list next.
  // The volume 0.5000001 differs from 0.5 by only 1e-7 and must still count as a change.
  const Change changes[] = {
      {"left gain", [](LEffectChain& c) { c.leftGain = 0; }},
      {"mute", [](LEffectChain& c) { c.mute = false; }},
      {"speed", [](LEffectChain& c) { c.speed = -1.4; }},
      {"pitch", [](LEffectChain& c) { c.audioPitchChange = false; }},
      {"fade volume", [](LEffectChain& c) { c.fadePoints->volume = 0.5000001; }},
      {"fade type", [](LEffectChain& c) { c.fadePoints->fadeType = 0; }},
      {"fewer points", [](LEffectChain& c) { FreeFadePoints(c.fadePoints->next); }},
      {"no points", [](LEffectChain& c) { FreeFadePoints(c.fadePoints); }},
      {"fewer effects", [](LEffectChain& c) { FreeEffectList(c.effects->next); }},
      {"no effects", [](LEffectChain& c) { c.ClearEffects(); }},
      {"effect", [](LEffectChain& c) { static_cast<TestEffect*>(c.effects)->params = "x"; }},
  };
  for (const Change& change : changes) {
    LEffectChain c;
    c.CopyFrom(a);
    change.apply(c);
    EXPECT_FALSE(a.Equals(c)) << change.what;
    // Both directions are needed for the shortened lists: a comparison that stops at the end of
    // its own list would miss extra items in the other.
    EXPECT_FALSE(c.Equals(a)) << change.what;
  }
}

TEST_F(EffectChain, ActivityCountsSpeedAndActiveEffectsOnly) {
  LEffectChain chain;
  chain.mute = true;
  InsertFadePoint(chain.fadePoints, NewFadePoint(1, -1, 1));
  EXPECT_FALSE(chain.IsActive());
  AddEffect(chain, 5)->active = false;
  EXPECT_FALSE(chain.IsActive());
  EXPECT_FALSE(chain.HasActiveEffect());
  // This is the double next above 1, a step of 2^-52, and it still counts as normal speed.
  chain.speed = 1.0000000000000002;
  EXPECT_FALSE(chain.IsActive());
  // The sign matters: -1 has the same size as normal speed but makes the chain active.
  chain.speed = -1.0;
  EXPECT_TRUE(chain.IsActive());
  EXPECT_FALSE(chain.HasActiveEffect());
}

TEST_F(EffectChain, KeyframeRangeWidensOverActiveKeyframedEffects) {
  LEffectChain chain;
  double start = 0, end = 0;
  EXPECT_FALSE(chain.GetKeyframeRange(&start, &end));
  AddEffect(chain, 5)->keys = {0.4, 0.6};
  TestEffect* inactive = AddEffect(chain, 6);
  // If this inactive effect were counted, the range would be 0.0 to 0.9. The two active ones, 0.4
  // to 0.6 and 0.5 to 0.8, join to 0.4 to 0.8.
  inactive->keys = {0.0, 0.9};
  inactive->active = false;
  AddEffect(chain, 7)->keys = {0.5, 0.8};
  AddEffect(chain, 8);  // no keyframes
  EXPECT_TRUE(chain.GetKeyframeRange(&start, &end));
  EXPECT_EQ(start, 0.4);
  EXPECT_EQ(end, 0.8);
  EXPECT_TRUE(chain.HasKeyframedEffect());

  // Once the range spans the whole clip, later effects are not asked.
  LEffectChain whole;
  AddEffect(whole, 5)->keys = {0.0, 1.0};
  // Asking this effect would widen the range to -0.5 to 2.0, so the expected 0 to 1 shows that the
  // loop stopped at the first.
  AddEffect(whole, 6)->keys = {-0.5, 2.0};
  start = end = 0;
  EXPECT_TRUE(whole.GetKeyframeRange(&start, &end));
  EXPECT_EQ(start, 0.0);
  EXPECT_EQ(end, 1.0);
}

TEST_F(EffectChain, SourceTimeTruncatesTowardZero) {
  LEffectChain chain;
  chain.speed = 1.5;
  // 1001 * 1.5 is 1501.5, cut to 1501. A speed of -1.5 gives the same result, so only its size is
  // used.
  EXPECT_EQ(chain.ToSourceTime(1001, 99), 1501);
  chain.speed = -1.5;
  EXPECT_EQ(chain.ToSourceTime(1001, 99), 1501);
  // -1501.5 becomes -1501; rounding down would give -1502.
  EXPECT_EQ(chain.ToSourceTime(-1001, 0), -1501);
}

// Chain files

class ChainFiles : public EffectChain {
 protected:
  // The byte helpers take this form of a name and the chain's file methods take the UTF-16 form
  // from Path; both refer to the same file in the scratch folder.
  std::string Native(const char* name) { return folder.Native(name); }
  std::u16string Path(const char* name) { return folder.Path(name); }
  ScratchFolder folder;
};

TEST_F(ChainFiles, SaveWritesThreeLinesAndLoadReadsThemBack) {
  LEffectChain chain;
  Fill(chain);
  static_cast<TestEffect*>(chain.effects->next)->keys.clear();  // the double keeps keys outside its text
  ASSERT_TRUE(chain.SaveToFile(Path("a.vfc").c_str()));
  LStringA record;
  chain.WriteRecord(&record, false);
  EXPECT_EQ(ReadBytes(Native("a.vfc")), std::string("roduvido\r\n1\r\n") + record.c_str() + "\r\n");

  LEffectChain loaded;
  AddEffect(loaded, 44);  // replaced
  int32_t version = 0;
  ASSERT_TRUE(loaded.LoadFromFile(Path("a.vfc").c_str(), &version));
  EXPECT_EQ(version, 1);
  // Equality can hold because Fill's numbers survive the text: 0.5, -1 and -1.5 are exact in six
  // decimals, and the gains are whole thousandths.
  EXPECT_TRUE(loaded.Equals(chain));

  // Saving again replaces the file.
  LEffectChain plain;
  ASSERT_TRUE(plain.SaveToFile(Path("a.vfc").c_str()));
  // The new record is shorter than the old one, so an overwrite without truncation would leave a
  // tail behind.
  EXPECT_EQ(ReadBytes(Native("a.vfc")), "roduvido\r\n1\r\nsize=0\r\n");
  // A missing parent folder is not created; the save just fails.
  EXPECT_FALSE(plain.SaveToFile(Path("missing/a.vfc").c_str()));
}

TEST_F(ChainFiles, LoadChecksTheMagicAndTheLineCount) {
  struct Case {
    const char* bytes;
    bool loads;
    int32_t version;
  };
  // An empty third line is a valid record, but the file must have that line: "roduvido", "1" and
  // nothing more is refused. LF CR counts as one line end, otherwise an empty line would stand
  // between the magic and the version. A version such as x reads as 0 and does not stop the load.
  const Case cases[] = {
      {"roduvido\r\n1\r\n\r\n", true, 1},                 // empty record: a cleared chain
      {"roduvido\n7\nsize=0&mute=1", true, 7},           // LF lines, last one unterminated
      {"roduvido\n\rx\n\rsize=0&mute=1\n\r", true, 0},   // LF CR lines; a version that is no number
      {"Roduvido\r\n1\r\nsize=0\r\n", false, 0},          // magic compared exactly
      {"roduvido \r\n1\r\nsize=0\r\n", false, 0},
      {"roduvido\r\n1\r\n", false, 0},                    // only two lines
      {"", false, 0},
  };
  for (const Case& c : cases) {
    WriteBytes(Native("c.afc"), c.bytes);
    LEffectChain chain;
    // Starting from a full chain tests both outcomes: a load must clear what was there, and a
    // refusal must leave all of it.
    Fill(chain);
    // No case expects -99, so finding it afterwards means the version was not written.
    int32_t version = -99;
    EXPECT_EQ(chain.LoadFromFile(Path("c.afc").c_str(), &version), c.loads) << c.bytes;
    if (c.loads) {
      EXPECT_EQ(version, c.version) << c.bytes;
      EXPECT_EQ(chain.effects, nullptr);
      EXPECT_EQ(chain.speed, 1.0);
    } else {
      EXPECT_EQ(version, -99) << c.bytes;
      LEffectChain untouched;
      Fill(untouched);
      EXPECT_TRUE(chain.Equals(untouched)) << c.bytes;
    }
  }
  LEffectChain chain;
  int32_t version = 0;
  EXPECT_FALSE(chain.LoadFromFile(Path("nowhere.vfc").c_str(), &version));
}

}  // namespace
