// Tone tables, undo histories, pair arrays, font records and time stamps.
#include <gtest/gtest.h>

#include <string>

#include "base/editing/FontSpec.h"
#include "base/containers/PairArray.h"
#include "base/system/TimeStamp.h"
#include "base/media/ToneTable.h"
#include "base/editing/UndoHistory.h"

namespace {

TEST(ToneTable, NeutralSettingsGiveTheIdentity) {
  LToneTable table;
  ASSERT_TRUE(table.Build(false));
  for (int v = 0; v < 256; ++v) ASSERT_EQ(table.levels[v], v);
  // The 16-bit table is built only in this mode and has one entry for each of the 65536 pixel
  // values.
  ASSERT_TRUE(table.Build(true));
  ASSERT_NE(table.rgb565Table, nullptr);
  for (uint32_t v = 0; v < 65536; ++v) ASSERT_EQ(table.rgb565Table[v], v);
}

TEST(ToneTable, CurveAndRebuildRules) {
  LToneTable table;
  table.brightness = 20;
  table.contrast = 100;  // k = 4
  table.gamma = 2.0;
  ASSERT_TRUE(table.Build(false));
  // v = 100: a = 120, c = ((120/255 - 0.5) * 4 + 0.5) * 255 = 97.5, out = sqrt(97.5/255) * 255 + 0.5.
  EXPECT_EQ(table.levels[100], 158);
  // Both ends are clamped: v = 0 gives (20/255 - 0.5) * 4 + 0.5, about -1.19, and v = 255 gives a
  // result above 1.
  EXPECT_EQ(table.levels[0], 0);
  EXPECT_EQ(table.levels[255], 255);
  // Not dirty and the same mode: a changed setting is not picked up...
  table.brightness = -255;
  ASSERT_TRUE(table.Build(false));
  EXPECT_EQ(table.levels[100], 158);
  // ...until the owner marks the table dirty.
  table.dirty = true;
  ASSERT_TRUE(table.Build(false));
  // 100 - 255 is below zero, so the level is clamped to 0.
  EXPECT_EQ(table.levels[100], 0);
  // A gamma of 0 must not give garbage levels.
  table.brightness = 0;
  table.contrast = 0;
  table.gamma = 0;
  table.dirty = true;
  ASSERT_TRUE(table.Build(false));
  EXPECT_LE(table.levels[128], 255);
}

// Shared by all Step objects, so that the order of calls across groups and history shows in one
// string; a test clears it first.
std::string g_log;

struct Step : LUndoAction {
  explicit Step(char name) : name(name) {}
  // Lowercase minus 32 is uppercase in ASCII, so 'a' logs "A" when done and "a" when undone.
  void Do() override { g_log += static_cast<char>(name - 32); }
  void Undo() override { g_log += name; }
  char name;
};

TEST(UndoHistory, GroupsUndoInReverseAndHistoryMovesItsPosition) {
  g_log.clear();
  auto* group = new LUndoGroup;
  group->children.Append(new Step('a'));
  group->children.Append(new Step('b'));
  group->children.Append(new Step('c'));
  LUndoHistory history;
  history.actions.Append(group);
  history.actions.Append(new Step('d'));

  history.Undo();  // nothing done yet
  history.Redo();
  history.Redo();
  history.Redo();  // at the end: nothing
  EXPECT_EQ(g_log, "ABCD");
  // The group counts as one action: four steps were done, but the position is 2.
  EXPECT_EQ(history.position, 2u);
  history.Undo();
  history.Undo();
  EXPECT_EQ(g_log, "ABCDdcba");
  history.Redo();
  // Only the group is done at this point, so it is dropped and 'd' moves to the front. The
  // position returns to 0, and the next Redo therefore runs 'd'.
  history.DropDone();
  EXPECT_EQ(history.position, 0u);
  EXPECT_EQ(history.actions.count, 1u);
  history.Redo();
  EXPECT_EQ(g_log, "ABCDdcbaABCD");

  Step labelled('x');
  std::u16string longLabel(300, u'L');
  for (int i = 0; i < 259; ++i) labelled.label[i] = u'L';
  // Room for the longest label, 259 units, and its terminator.
  char16_t out[260];
  labelled.GetLabel(out);
  EXPECT_EQ(std::u16string(out), longLabel.substr(0, 259));
}

TEST(PairArray, ResizeKeepsZeroesAndFrees) {
  LPairArray a;
  a.SetCapacity(2);
  a.items[0] = {1, 2};
  a.items[1] = {3, 4};
  a.used = 2;
  // Growing keeps the used pairs and zeroes the new ones; the used count does not change.
  a.SetCapacity(3);
  EXPECT_EQ(a.used, 2u);
  EXPECT_EQ(a.items[1].second, 4u);
  EXPECT_EQ(a.items[2].first, 0u);
  // Zero frees the array and also resets used, so no count is left that refers to freed items.
  a.SetCapacity(0);
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(a.used, 0u);
  EXPECT_EQ(a.capacity, 0u);
}

TEST(FontSpec, AssignCopiesEveryFieldAndCutsTheFace) {
  LFontSpec a, b;
  for (int i = 0; i < 259; ++i) a.faceName[i] = u'F';
  a.size = 12.5f;
  a.sizeUnit = kFontUnitPixel;
  a.scale = 2.0f;
  a.style = 3;
  b.Assign(a);
  // 259 units is the longest face name that fits with its terminator.
  EXPECT_EQ(std::u16string(b.faceName).size(), 259u);
  EXPECT_EQ(b.size, 12.5f);
  EXPECT_EQ(b.sizeUnit, kFontUnitPixel);
  EXPECT_EQ(b.scale, 2.0f);
  EXPECT_EQ(b.style, 3u);
}

TEST(TimeStamp, Rules) {
  int64_t stamp = 5;
  TimeStampClear(&stamp);
  EXPECT_TRUE(TimeStampIsUnset(stamp));
  // Negative stamps count as unset too, not just the cleared value.
  EXPECT_TRUE(TimeStampIsUnset(-3));
  EXPECT_FALSE(TimeStampIsUnset(TimeStampNow()));
  EXPECT_TRUE(TimeStampLess(1, 2));
  // The comparison is strict: equal stamps are not less.
  EXPECT_FALSE(TimeStampLess(2, 2));
}

}  // namespace
