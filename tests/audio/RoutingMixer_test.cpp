// The routing mixer: routes with gains, duplicated and muted routes, routes
// beyond the output refused, the two length rules and seeks that keep the
// inputs' offsets.
#include <vector>

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/record/RoutingMixer.h"

namespace {

TEST(RoutingMixer, RoutesCarryChannelsWithTheirGains) {
  LMixerInputList list;
  list.AddInput(LAudioSourceRef(new LFunctionSource(44100, 1, 1000, [](int64_t, int) { return 0.5f; })), 7);
  list.AddInput(LAudioSourceRef(new LFunctionSource(44100, 2, 1000, [](int64_t, int c) { return c ? 0.25f : 0.125f; })), 0);
  list.AddRoute(7, 0, 0);
  list.AddRoute(7, 0, 1);  // mono to both sides
  list.AddRoute(7, 0, 1);  // not twice
  list.AddRoute(0, 1, 1);
  list.AddRoute(0, 0, 5);  // beyond the two outputs: ignored
  list.AddRoute(0, -1, 0);
  list.inputs[0]->gain[1][1] = -6;
  uint8_t mode = 0;
  LRoutingMixerSource mixer(&list, 44100, 2, &mode);
  std::vector<float> out = ReadAll(&mixer, 10, 10);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_NEAR(out[1], 0.5f + 0.25f * 0.501187f, 1e-5);
  EXPECT_EQ(list.inputs[1]->routes[0].size(), 2u);
  list.inputs[0]->gain[1][1] = -127;
  out = ReadAll(&mixer, 10, 10);
  EXPECT_FLOAT_EQ(out[1], 0.5f);
  EXPECT_EQ(mixer.GetPosition(), 20);  // inputs without routes still advance
}

TEST(RoutingMixer, LengthsFollowTheLongestTimelineAndSeeksKeepOffsets) {
  LMixerInputList list;
  auto* shortInput = new LFunctionSource(44100, 1, 100, [](int64_t, int) { return 0.0f; });
  auto* longInput = new LFunctionSource(44100, 1, 300, [](int64_t, int) { return 0.0f; });
  list.AddInput(LAudioSourceRef(shortInput), 1);
  list.AddInput(LAudioSourceRef(longInput), 2);
  uint8_t mode = 0;
  LRoutingMixerSource mixer(&list, 44100, 2, &mode);
  EXPECT_EQ(mixer.GetLength(), 300);
  longInput->position = 250;
  EXPECT_EQ(mixer.GetLength(), 350);
  shortInput->position = 400;
  longInput->position = 1000;
  mixer.Seek(0);
  EXPECT_EQ(longInput->position, 0 > 300 ? 300 : 0);
  EXPECT_EQ(shortInput->position, -600);
  mode = 1;
  shortInput->position = 0;
  longInput->position = 0;
  EXPECT_EQ(mixer.GetLength(), 100);
}

}  // namespace
