// The element level meter's bookkeeping: counts, maximums, the falling peak
// mark, the clip light, label steps and the colour strip.
#include <gtest/gtest.h>

#include "ElementDoubles.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/LevelMeterElement.h"

namespace {

// Feeds hand-made level records to the meter's state and to the element around it. A record begins
// with the channel count, followed by one signed byte per channel, with the rest zero up to the
// fixed size. A record that changes the channel count only sets the counts, so tests send one such
// record before the levels they mean to check. Times are passed in as plain milliseconds, which
// lets the fall of a peak be tested without waiting.
std::vector<uint8_t> Record(std::initializer_list<int8_t> levels) {
  std::vector<uint8_t> record(kLevelRecordSize, 0);
  record[0] = static_cast<uint8_t>(levels.size());
  size_t i = 1;
  for (int8_t level : levels) record[i++] = static_cast<uint8_t>(level);
  return record;
}

TEST(LevelMeterState, TheFirstRecordWithANewChannelCountOnlySetsCounts) {
  LLevelMeterState state;
  state.SetLevels(Record({-3, -4}).data(), 0);
  EXPECT_EQ(state.maximumCount, 2);
  EXPECT_EQ(state.maximums[0], kSilenceDb) << "maximums untouched";
  EXPECT_EQ(state.holds[0], kSilenceDb);
  state.SetLevels(Record({-3, -4}).data(), 10);
  EXPECT_EQ(state.holds[0], -3);
  EXPECT_EQ(state.holds[1], -4);
}

TEST(LevelMeterState, APeakMarkFallsOneDbEvery75Ms) {
  LLevelMeterState state;
  // This record only introduces the single channel; the -6 at time 1000 is the first level that
  // sets a peak mark.
  state.SetLevels(Record({-60}).data(), 0);
  state.ResetPeaks();
  state.SetLevels(Record({-6}).data(), 1000);
  struct Case {
    uint32_t after;
    // A step is due only once more than 75 ms have passed, so 75 still shows -6 and 76 shows -7.
    // After 1000 ms thirteen steps are complete (975 ms), giving -19. The new level of -40 lies
    // below the mark and does not lift it.
    int32_t shown;
  } cases[] = {{75, -6}, {76, -7}, {1000, -19}};
  for (const Case& c : cases) {
    state.SetLevels(Record({-40}).data(), 1000 + c.after);
    EXPECT_EQ(state.ShownPeak(0), c.shown) << c.after;
  }
}

TEST(LevelMeterState, AMaximumAboveZeroLightsTheClipUntilReset) {
  LLevelMeterState state;
  state.SetLevels(Record({-10}).data(), 0);
  state.SetLevels(Record({-10}).data(), 1);
  EXPECT_FALSE(state.Clipped());
  state.SetLevels(Record({3}).data(), 2);
  EXPECT_TRUE(state.Clipped());
  // A quiet record does not put out the clip light; only the reset below does.
  state.SetLevels(Record({-10}).data(), 3);
  EXPECT_TRUE(state.Clipped());
  state.ResetPeaks();
  EXPECT_FALSE(state.Clipped());
}

TEST(LevelMeterState, LabelStepsFollowTheRoomForLabels) {
  struct Case {
    float width, labelWidth;
    // 70 / 10 leaves room for seven labels, and 60 / 7 rounds up to a step of 9. With room for one
    // label the step is the whole range, and a label width of 0 gives 0 instead of a division by
    // zero.
    int32_t range, step;
  } cases[] = {{70, 10, 60, 9}, {700, 10, 60, 1}, {10, 10, 60, 60}, {70, 0, 60, 0}};
  for (const Case& c : cases) EXPECT_EQ(MeterLabelStep(c.width, c.labelWidth, c.range), c.step) << c.width;
}

TEST(LevelMeterState, TheStripRunsFromStartOverMiddleToEnd) {
  EXPECT_EQ(MeterStripColour(0, 100, 0x000000, 0x646464, 0xC8C8C8), 0x000000u);
  // Each half blends separately. At 25 of 100 the colour is halfway to the middle: half of 0x64 is
  // 0x32. Position 99 is 49/50 through the second half and stops just short of the end colour.
  EXPECT_EQ(MeterStripColour(25, 100, 0x000000, 0x646464, 0xC8C8C8), 0x323232u);
  EXPECT_EQ(MeterStripColour(50, 100, 0x000000, 0x646464, 0xC8C8C8), 0x646464u);
  EXPECT_EQ(MeterStripColour(99, 100, 0x000000, 0x646464, 0xC8C8C8), 0xC6C6C6u);
}

TEST(LevelMeterElementTest, RecordsOfTheWrongSizeAreRefusedAndAClickResetsPeaks) {
  element_test::LTestHost host;
  auto* meter = AddChildElement<LLevelMeterElement>(&host, kLevelMeterId, {0, 0, 200, 40});
  ASSERT_NE(meter, nullptr);
  auto record = Record({5});
  // The size given is 100 instead of kLevelRecordSize. The refusal shows in both the return value
  // and the status, and the channel count stays 0.
  LElementRequest wrong{0x12000979, reinterpret_cast<uint64_t>(record.data()), 100, 2};
  EXPECT_EQ(meter->HandleRequest(wrong), 6);
  EXPECT_EQ(wrong.status, kRequestStatusWrongSize);
  EXPECT_EQ(meter->state.channelCount, 0);
  // The record goes in twice because the first only sets the channel count; the second brings in
  // the level 5 that lights the clip.
  for (int i = 0; i < 2; ++i) {
    LElementRequest set{0x12000979, reinterpret_cast<uint64_t>(record.data()), kLevelRecordSize, 2};
    EXPECT_EQ(meter->HandleRequest(set), 1);
  }
  EXPECT_TRUE(meter->state.Clipped());
  LElementEvent click = MakePointEvent(kEvLeftDown, 3, 3);
  EXPECT_EQ(meter->HandleEvent(click), 1);
  EXPECT_FALSE(meter->state.Clipped());
  EXPECT_TRUE(host.notifications.empty()) << "a meter never notifies";
}

}  // namespace
