// Subtitle channel lists for export: cue order and whole-list copies.
#include <gtest/gtest.h>

#include <string>

#include "render/SubtitleChannels.h"

namespace {

// Two cues share the start 5000 and are added around one at 1000, so the walk along next gives
// valueA 2, 1, 3: a later cue with an equal start goes behind the earlier one.
TEST(SubtitleChannels, CuesStayInStartOrderWithEqualStartsInAddingOrder) {
  LSubtitleChannel channel;
  channel.AddCue(5000, 6000, 1, 0, 0, 0, 0, 0, 0);
  channel.AddCue(1000, 2000, 2, 0, 0, 0, 0, 0, 0);
  // AddCue returns the new cue itself, wherever it lands in the list; the distinct values 3 to 9
  // would show up arguments stored in the wrong field.
  LSubtitleChannelCue* last = channel.AddCue(5000, 5500, 3, 4, 5, 6, 7, 8, 9);
  std::vector<int32_t> order;
  for (const LSubtitleChannelCue* c = channel.cues; c; c = c->next) order.push_back(c->valueA);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(last->valueC, 5);
  EXPECT_EQ(last->valueD, 6);
  EXPECT_EQ(last->valueG, 9);
}

TEST(SubtitleChannels, AssigningReplacesEveryEntryWithCopies) {
  LSubtitleChannelList three, two;
  for (int i = 0; i < 3; ++i) {
    three.entries.push_back(std::make_unique<LSubtitleChannel>());
    three.entries.back()->id = i + 1;
    three.entries.back()->SetName(u"name");
    three.entries.back()->AddCue(i * 1000, i * 1000 + 500, 0, 0, 0, 0, 0, 0, 0)->picture =
        std::make_unique<LImageBuffer>();
  }
  for (int i = 0; i < 2; ++i) two.entries.push_back(std::make_unique<LSubtitleChannel>());
  two.Assign(three);
  ASSERT_EQ(two.entries.size(), 3u);
  EXPECT_EQ(two.entries[2]->id, 3);
  EXPECT_EQ(two.entries[2]->cues->start, 2000);
  // Equal pointers would mean both lists share one chain of cues, so that a change in one shows in
  // the other.
  EXPECT_NE(two.entries[2]->cues, three.entries[2]->cues);
  EXPECT_EQ(std::u16string(two.entries[0]->language), u"en");
}

}  // namespace
