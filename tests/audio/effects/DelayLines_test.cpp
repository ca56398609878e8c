// The delay-line processors: echo lengths and impulse responses, the phaser
// and flanger combs, the chorus clamps, and rings that follow the data.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "FailingAllocator.h"
#include "MemoryStreams.h"
#include "audio/effects/DelayLines.h"

namespace {

// An impulse on the first channel.
LAudioSourceRef Impulse(int32_t rate, uint8_t channels, int64_t frames, int64_t at = 0) {
  // The other channels stay silent, so a leak between channels shows up as a nonzero sample.
  return LAudioSourceRef(
      new LFunctionSource(rate, channels, frames, [at](int64_t f, int c) { return f == at && c == 0 ? 1.0f : 0.0f; }));
}

// 1 ms at 8000 Hz is 8 samples and is raised to 20. 5000 ms gives 32000 rather than 40000, so the
// time is capped at 4 seconds.
TEST(EchoProcessor, RingHoldsTheTimeInFramesTimesTheChannelsAndAtLeastTwentySamples) {
  const struct {
    int32_t rate;
    uint8_t channels;
    int64_t ms;
    int64_t length;
  } cases[] = {{44100, 2, 1000, 88200}, {8000, 1, 1, 20}, {8000, 1, 0, 20}, {8000, 1, 5000, 32000}};
  for (const auto& c : cases) {
    LEchoProcessor echo(Impulse(c.rate, c.channels, 10), 50, c.ms);
    EXPECT_EQ(echo.ringLength, c.length) << c.rate << " Hz " << c.ms << " ms";
  }
}

TEST(EchoProcessor, EachRepeatOfAnImpulseIsScaledByTheGainAgainAndASeekClearsThem) {
  auto* echo = new LEchoProcessor(Impulse(8000, 2, 400), 50, 10);  // 80 frames
  // The reference owns the processor; the raw pointer only gives access to its own type.
  LAudioSourceRef held(echo);
  // Blocks of 37 frames don't divide the 80-frame delay, so repeats fall inside blocks and the
  // ring wraps in the middle of one.
  std::vector<float> out = ReadAll(echo, 400, 37);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[80 * 2], 0.5f);
  EXPECT_FLOAT_EQ(out[160 * 2], 0.25f);
  EXPECT_FLOAT_EQ(out[80 * 2 + 1], 0.0f);  // the right channel had no impulse
  EXPECT_FLOAT_EQ(out[79 * 2], 0.0f);
  // Without clearing, the repeat of 0.0625 from frame 320 would return at half strength and make
  // the first sample 1.03125.
  echo->Seek(0);
  std::vector<float> again = ReadAll(echo, 400);
  EXPECT_EQ(again, out);
}

// With no delay, the copy added at full gain is the current frame itself: frame 50 of channel 1
// goes from 1.5 to 3.
TEST(FlangerProcessor, APhaserOfNoDelayAtFullGainDoublesEverySample) {
  auto source = LAudioSourceRef(new LFunctionSource(44100, 2, 100, [](int64_t f, int c) { return 0.01f * f + c; }));
  auto* phaser = new LFlangerProcessor(source, 0, 0.0, 0, 100);
  LAudioSourceRef held(phaser);
  std::vector<float> out = ReadAll(phaser, 100);
  for (int64_t f = 0; f < 100; ++f)
    for (int c = 0; c < 2; ++c) EXPECT_FLOAT_EQ(out[f * 2 + c], 2.0f * (0.01f * f + c));
}

TEST(FlangerProcessor, WithoutModulationItIsAFixedCombAtTheBaseDelay) {
  auto* flanger = new LFlangerProcessor(Impulse(1000, 1, 100), 5, 0.0, 70, 60);  // D = 5 frames, d = 3
  LAudioSourceRef held(flanger);
  EXPECT_EQ(flanger->baseDelay, 5);
  // The sweep's 3 frames count towards the ring even though the modulation rate is 0.
  EXPECT_EQ(flanger->ringLength, 1 * (5 + 3 + 2));
  std::vector<float> out = ReadAll(flanger, 20);
  // The delayed copy is taken from the input, not the output, so there is one repeat of 0.6 at
  // frame 5 and silence at frame 10.
  for (int64_t f = 0; f < 20; ++f) EXPECT_FLOAT_EQ(out[f], f == 0 ? 1.0f : f == 5 ? 0.6f : 0.0f) << f;
}

TEST(FlangerProcessor, TheRingHoldsExactlyWhatTheSweepReachesForEveryChannel) {
  // A phaser delay far beyond its range (an unchecked project value) and
  // eight channels: the ring is sized from the data, so the sanitizer sees
  // no write past it.
  auto source = LAudioSourceRef(new LFunctionSource(48000, 8, 30000, [](int64_t f, int c) { return (f % 7) * 0.1f + c; }));
  auto* phaser = new LFlangerProcessor(source, 500, 0.0, 0, 50);
  LAudioSourceRef held(phaser);
  // 500 ms at 48000 Hz is 24000 frames; with no depth only the 2 spare frames are added, for each
  // of 8 channels.
  EXPECT_EQ(phaser->ringLength, 8 * (24000 + 2));
  std::vector<float> out = ReadAll(phaser, 30000, 8192);
  // The first frame that hears frame 0 again: on channel 3 it is 3.4 + 0.5 * 3 = 4.9.
  EXPECT_FLOAT_EQ(out[24000 * 8 + 3], (24000 % 7) * 0.1f + 3 + 0.5f * ((0 % 7) * 0.1f + 3));
}

TEST(FlangerProcessor, MoreThanEightChannelsOrARefusedRingPassTheInputThrough) {
  auto wide = LAudioSourceRef(new LFunctionSource(8000, 10, 50, [](int64_t f, int c) { return f * 0.01f + c; }));
  LFlangerProcessor tooWide(wide, 1, 0.5, 50, 100);
  EXPECT_TRUE(tooWide.passThrough);
  std::vector<float> out(50 * 10);
  tooWide.Read(out.data(), 50);
  EXPECT_FLOAT_EQ(out[49 * 10 + 9], 0.49f + 9);

  auto mono = Impulse(8000, 1, 50);
  {
    // Allocations are refused until the inner block ends. The source is made before that, and both
    // processors share it.
    FailingAllocator refuse(0);
    LChorusProcessor chorus(mono, 40, 0.5, 5, 70);
    EXPECT_TRUE(chorus.passThrough);
    LFlangerProcessor flanger(mono, 5, 0.5, 70, 60);
    EXPECT_TRUE(flanger.passThrough);
  }
}

TEST(ChorusProcessor, DelayAndDepthAreClampedIntoTheirRanges) {
  // 250 ms is cut to 100 ms and a depth of 150 % to 100 %, so the sweep can reach 4410 frames
  // beyond the base delay of 4410, and the ring must hold both.
  LChorusProcessor chorus(Impulse(44100, 2, 10), 250, 0.5, 150, 70);
  EXPECT_EQ(chorus.baseDelay, 4410);                    // 100 ms
  EXPECT_DOUBLE_EQ(chorus.sweepDepth, 4410.0);          // 100 %
  EXPECT_EQ(chorus.ringLength, 2 * (4410 + 4410 + 2));
  EXPECT_DOUBLE_EQ(chorus.gain2, chorus.gain1 * 0.5);
}

}  // namespace

namespace {

// A step is about 0.0000818 radians, so a million of them make some 13 turns. The reference takes
// each phase as step * n, which keeps rounding errors from adding up in it, and the first Next
// must return the sine of the starting phase.
TEST(SineSweep, StaysWithSinOfTheExactPhaseOverAMillionSteps) {
  const double step = 0.5 * 2.0 * 3.141592653589793 / 48000.0 * 1.25;
  LSineSweep sweep(0.0, step);
  double worst = 0.0;
  for (int64_t n = 0; n < 1000000; ++n) worst = std::max(worst, std::fabs(sweep.Next() - std::sin(step * n)));
  EXPECT_LT(worst, 1e-9);
}

}  // namespace
