// Speed and reverse play: re-stamped frames, seeks mapped to source time,
// backwards play in blocks, mixes inserted in slow motion and the speed
// steps of the audio time-stretch.
#include <gtest/gtest.h>

#include "RenderTestSources.h"
#include "render/SpeedSource.h"

namespace {

std::vector<int64_t> Every(int64_t step, int64_t end) {
  std::vector<int64_t> t;
  for (int64_t v = 0; v < end; v += step) t.push_back(v);
  return t;
}

TEST(SpeedQuantum, StepsFollowTheSampleRate) {
  EXPECT_EQ(GetSpeedQuantum(1.0, 44100).d, 256);
  EXPECT_EQ(GetSpeedQuantum(1.0, 48000).d, 256);
  EXPECT_EQ(GetSpeedQuantum(1.0, 22050).d, 128);
  EXPECT_DOUBLE_EQ(QuantizeSpeed(0.3, 1.0, 44100), 77.0 / 256.0);
  EXPECT_DOUBLE_EQ(QuantizeSpeed(-0.3, 1.0, 44100), -77.0 / 256.0);
  EXPECT_DOUBLE_EQ(QuantizeSpeed(0.0, 1.0, 44100), 1.0);
  EXPECT_DOUBLE_EQ(QuantizeSpeed(0.3, 1.0, 0), 0.3);
  EXPECT_EQ(GetSpeededLength(2.0, 10000, 0), 5000);
  EXPECT_EQ(GetSpeededLength(0.3, 10000, 44100), (10000 * 256 + 38) / 77);
}

TEST(SpeedSource, DoubleSpeedHalvesTheLengthAndMapsSeeks) {
  auto* script = new ScriptedSource(Every(1000, 10000), 10000);
  LFrameSourcePtr up(script);
  LSpeedSource speed(up, 2.0, false, 0);
  EXPECT_EQ(speed.length, 5000);
  LSilentProgressSink sink;
  LVideoFrame f;
  ASSERT_TRUE(speed.Seek(3000));
  EXPECT_EQ(script->seeks.back(), 6000);
  ASSERT_TRUE(speed.Seek(0));
  std::vector<int64_t> times;
  while (speed.ReadFrame(sink, f, 0)) times.push_back(f.time);
  EXPECT_EQ(times[4], 2000);  // the source frame at 4000
}

TEST(SpeedSource, ReverseHandsOutTheLastFrameFirst) {
  auto* script = new ScriptedSource(Every(40, 10000), 10000);
  script->format.frameRate = 25.0;
  LFrameSourcePtr up(script);
  LSpeedSource reverse(up, -1.0, false, 0);
  LSilentProgressSink sink;
  LVideoFrame f;
  std::vector<std::pair<int64_t, int>> got;
  while (reverse.ReadFrame(sink, f, 0)) got.emplace_back(f.time, f.buffer.GetBits()[0]);
  ASSERT_EQ(got.size(), 250u);
  EXPECT_EQ(got[0].first, 0);
  EXPECT_EQ(got[0].second, 250);  // frame 249, at 9960
  EXPECT_EQ(got[1].first, 40);
  EXPECT_EQ(got[1].second, 249);  // at 9920
  EXPECT_EQ(got.back().first, 9960);
  EXPECT_EQ(got.back().second, 1);

  // A seek into the middle plays back from there.
  ASSERT_TRUE(reverse.Seek(5000));
  ASSERT_TRUE(reverse.ReadFrame(sink, f, 0));
  EXPECT_EQ(f.buffer.GetBits()[0], 125);  // the frame at 4960, the last before 5000
}

TEST(SpeedSource, HalfSpeedWithMixesInsertsOneBetweenPairs) {
  auto* script = new ScriptedSource(Every(40, 400), 400, {kPixelBgra32, 2, 2, 255});
  LFrameSourcePtr up(script);
  LSpeedSource slow(up, 0.5, true, 0);
  ASSERT_TRUE(slow.Blends());
  LSilentProgressSink sink;
  LVideoFrame f;
  std::vector<std::pair<int64_t, int>> got;
  for (int i = 0; i < 6 && slow.ReadFrame(sink, f, 0); ++i) got.emplace_back(f.time, f.buffer.GetBits()[0]);
  using P = std::pair<int64_t, int>;
  // Frame values are index + 1; a mix of 1 and 2 rounds to 2, of 3 and 4 to 4.
  EXPECT_EQ(got, (std::vector<P>{P{0, 1}, P{40, 2}, P{80, 2}, P{160, 3}, P{200, 4}, P{240, 4}}));
  EXPECT_FALSE(LSpeedSource(up, 0.8, true, 0).Blends());
}

}  // namespace
