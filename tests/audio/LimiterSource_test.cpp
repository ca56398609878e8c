/*
 * Runs computed streams through the limiter and checks the samples, positions and control answers
 * that come out. Most tests hand a function-backed source to Limit, which lets LLimiterEffect
 * either return that source or wrap it in an LLimiterSource. The limiter works in blocks of window
 * frames and reads three blocks ahead, so its gain can ramp down before a loud block arrives. That
 * read-ahead must not show in positions or sample timing; it appears only in the delay controls
 * and in a live stream's length.
 */
#include "audio/LimiterSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "MemoryStreams.h"
#include "audio/AudioStream.h"

namespace {

// Takes ownership of the source, so a raw pointer kept by a test is valid only while the returned
// reference lives. The effect itself is gone on return; the processor must not depend on it.
LAudioSourceRef Limit(LAudioSource* source, float limit = kLimit16Bit) {
  LLimiterEffect effect(limit);
  LAudioSourceRef out;
  effect.CreateProcessor(&out, LAudioSourceRef(source));
  return out;
}

// Stays within 0.5, under the default limit. The channel shifts the phase, so swapped channels
// would be noticed.
float Quiet(int64_t f, int c) { return 0.5f * std::sin(0.01f * static_cast<float>(f) + static_cast<float>(c)); }

// The expected windows match rate / 35 in whole frames, or rate / 70 when live: 48000 / 35 =
// 1371.4 gives 1371, and 48000 / 70 = 685.7 gives 685. The last two rates show the bounds: 500
// would give 14 but gets 16, and 400000 would give 11428 but gets 8192.
TEST(LLimiterSource, WindowFollowsTheRateAndLiveness) {
  struct Case {
    int32_t rate;
    bool live;
    int64_t window;
  } cases[] = {{44100, false, 1260}, {44100, true, 630}, {48000, false, 1371},
               {48000, true, 685},   {500, false, 16},   {400000, false, 8192}};
  for (const Case& c : cases) {
    auto* source = new LFunctionSource(c.rate, 1, 100, Quiet);
    // Set before the limiter is built, as the window is already fixed when the constructor
    // returns.
    source->live = c.live;
    LLimiterSource limiter(LAudioSourceRef(source), kLimit16Bit);
    EXPECT_EQ(limiter.window, c.window) << c.rate;
    EXPECT_EQ(limiter.lead, 3 * c.window);
    EXPECT_EQ(limiter.peakBound, kLimit16Bit);
  }
}

// The declared peakBound decides, not the samples: the second source is just as quiet as the first
// but declares no bound, so it is wrapped.
TEST(LLimiterEffect, OnlyStreamsThatMayExceedTheLimitAreWrapped) {
  auto* pcm = new LFunctionSource(44100, 2, 100, Quiet);
  pcm->peakBound = kLimit16Bit;
  EXPECT_EQ(Limit(pcm).get(), pcm);
  auto* unknown = new LFunctionSource(44100, 2, 100, Quiet);
  EXPECT_NE(dynamic_cast<LLimiterSource*>(Limit(unknown).get()), nullptr);

  LLimiterEffect effect(0.5f);
  LAudioSourceRef out;
  effect.CreateProcessor(&out, LAudioSourceRef());
  ASSERT_NE(dynamic_cast<LLimiterSource*>(out.get()), nullptr);
  EXPECT_EQ(out->state, kAudioStateSourceMissing);
  // With a limit of 16 a missing source yields the shared silent source, where the limit of 0.5
  // above yields a limiter in the missing-source state.
  LLimiterEffect open(16.0f);
  open.CreateProcessor(&out, LAudioSourceRef());
  EXPECT_EQ(out.get(), GetSilentAudioSource());
}

TEST(LLimiterSource, ABoundedStreamPassesUnchangedWithoutDelay) {
  auto* source = new LFunctionSource(44100, 2, 10000, Quiet);
  LAudioSourceRef limited = Limit(source);
  EXPECT_EQ(limited->GetLength(), 10000);
  EXPECT_EQ(limited->GetPosition(), 0);
  // Pieces of 777 frames do not line up with the 1260-frame window, and reading 2000 frames past
  // the end checks the silence there.
  std::vector<float> out = ReadAll(limited.get(), 12000, 777);
  for (int64_t f = 0; f < 12000; ++f) {
    float expected = f < 10000 ? Quiet(f, 1) : 0.0f;
    ASSERT_EQ(out[2 * f + 1], expected) << f;
  }
  EXPECT_EQ(limited->GetPosition(), 12000);
  // Preset to 9 so that the 0 below must have been written by the call.
  uint8_t engaged = 9;
  EXPECT_TRUE(limited->Control(kAudioControlClipped, &engaged, 0));
  EXPECT_EQ(engaged, 0);
}

TEST(LLimiterSource, ConstantLevelsAboveTheLimitComeOutAtTheLimit) {
  // Exactly the limit where a float gain allows it, else one last bit below;
  // never above, and the same in every frame (the slope stays 0).
  struct Case {
    float v;
    bool exact;
  } cases[] = {{1.0f, true}, {-2.0f, true}, {4.0f, true}, {-1.5f, true}, {3.0f, true},
               {1.0001f, false}, {-7.3f, false}, {1.1f, false}, {100.0f, false}};
  for (const Case& c : cases) {
    float v = c.v;
    LAudioSourceRef limited = Limit(new LFunctionSource(48000, 1, 100000, [v](int64_t, int) { return v; }));
    std::vector<float> out = ReadAll(limited.get(), 20000, 4096);
    // The first frame is already at the limit: the gain is in place from the start, without a
    // fade.
    float magnitude = std::fabs(out[0]);
    EXPECT_LE(magnitude, kLimit16Bit) << v;
    EXPECT_GE(magnitude, std::nextafter(kLimit16Bit, 0.0f)) << v;
    if (c.exact) {
      EXPECT_EQ(magnitude, kLimit16Bit) << v;
    }
    EXPECT_EQ(out[0] > 0, v > 0);
    for (int64_t f = 1; f < 20000; ++f) ASSERT_EQ(out[f], out[0]) << v << " " << f;
  }
  // A limit of zero is a valid setting and mutes the stream.
  LAudioSourceRef muted = Limit(new LFunctionSource(48000, 1, 5000, Quiet), 0.0f);
  std::vector<float> out = ReadAll(muted.get(), 5000);
  for (float s : out) ASSERT_EQ(s, 0.0f);
}

TEST(LLimiterSource, OneLoudBlockIsApproachedAndLeftByRamps) {
  // 500 Hz: blocks of 16 frames; block 5 holds a peak of 2.0.
  auto* source = new LFunctionSource(500, 1, 400, [](int64_t f, int) { return f == 88 ? 2.0f : 0.25f; });
  LAudioSourceRef limited = Limit(source, 1.0f);
  std::vector<float> out = ReadAll(limited.get(), 400, 5);
  // The gain that brings 2.0 down to the limit of 1.0. Frame 88 lies in block 5 (80 to 95), so the
  // gain is 1 at frame 48, 0.875 at 64 and 0.5 at 80, then 0.875 again at 112 and 1 at 128.
  // Reading 5 frames at a time makes the ramps cross read borders.
  const float g = 0.5f;
  EXPECT_EQ(out[16 * 3], 0.25f);                          // still unity two blocks before
  EXPECT_NEAR(out[16 * 4] / 0.25f, (3 + g) / 4, 1e-3);    // the mean reached at the next block's start
  EXPECT_NEAR(out[16 * 5] / 0.25f, g, 1e-3);              // the loud block at its gain
  EXPECT_NEAR(out[88], 1.0f, 1e-5);
  EXPECT_LE(out[88], 1.0f);
  EXPECT_NEAR(out[16 * 7] / 0.25f, (3 + g) / 4, 1e-3);    // rising again
  EXPECT_NEAR(out[16 * 8] / 0.25f, 1.0f, 1e-3);           // back to unity
  for (float s : out) EXPECT_LE(std::fabs(s), 1.0f);
}

TEST(LLimiterSource, LoudNoiseNeverExceedsTheLimit) {
  uint32_t seed = 7;
  // The noise depends on the order of calls, since each one advances seed; f only selects the
  // bursts, 5000 frames at 4.0 and then 10000 at 0.8. The top 24 bits of seed map to -1 up to just
  // below 1. seed is held by reference and must outlive the stream.
  auto* noise = new LFunctionSource(44100, 2, 60 * 44100, [&seed](int64_t f, int) {
    seed = seed * 1664525u + 1013904223u;
    float burst = (f / 5000) % 3 == 0 ? 4.0f : 0.8f;
    return burst * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
  });
  LAudioSourceRef limited = Limit(noise);
  std::vector<float> block(2 * 8192);
  float peak = 0.0f;
  for (int64_t done = 0; done < 60 * 44100; done += 8192) {
    limited->Read(block.data(), 8192);
    for (float s : block) peak = std::max(peak, std::fabs(s));
  }
  EXPECT_LE(peak, kLimit16Bit);
  // Guards against passing by turning everything down too far.
  EXPECT_GT(peak, 0.9f);
  uint8_t engaged = 0;
  limited->Control(kAudioControlClipped, &engaged, 0);
  EXPECT_EQ(engaged, 1);
  // Reading the flag clears it, so a second query without a read between them returns 0.
  limited->Control(kAudioControlClipped, &engaged, 0);
  EXPECT_EQ(engaged, 0);
}

TEST(LLimiterSource, DamagedSamplesBecomeSilenceBeforeTheGain) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The good samples must stay at exactly 0.5: if an infinite sample counted as a peak, it would
  // pull down the gain of its neighbours.
  LAudioSourceRef limited = Limit(new LFunctionSource(8000, 1, 1000, [&](int64_t f, int) {
    return f % 7 == 0 ? nan : f % 11 == 0 ? -inf : 0.5f;
  }));
  std::vector<float> out = ReadAll(limited.get(), 1000);
  for (int64_t f = 0; f < 1000; ++f) {
    ASSERT_TRUE(std::isfinite(out[f])) << f;
    ASSERT_EQ(out[f], f % 7 == 0 || f % 11 == 0 ? 0.0f : 0.5f) << f;
  }
}

TEST(LLimiterSource, PositionsLengthsAndTheReadAhead) {
  auto* source = new LFunctionSource(44100, 1, 100000, Quiet);
  LAudioSourceRef limited = Limit(source);
  auto* limiter = static_cast<LLimiterSource*>(limited.get());
  float none = 0;
  limited->Read(&none, 0);
  EXPECT_EQ(source->position, 0);  // nothing primed
  limited->Seek(5000);
  EXPECT_EQ(limited->GetPosition(), 5000);
  int64_t ahead = 0;
  EXPECT_TRUE(limited->Control(kAudioControlGetDelay, &ahead, 0));
  // The delay is the number of frames read ahead but not yet delivered: 3780 at first, 3680 after
  // 100 frames are read.
  EXPECT_EQ(ahead, 3 * 1260);
  std::vector<float> out = ReadAll(limited.get(), 100);
  EXPECT_EQ(out[0], Quiet(5000, 0));
  limited->Control(kAudioControlGetDelay, &ahead, 0);
  EXPECT_EQ(ahead, 3 * 1260 - 100);
  int64_t count = 10;
  EXPECT_TRUE(limited->Control(kAudioControlCorrectPosition, &count, 0));
  // The frames still held are added to the caller's count: 10 + 3680 = 3690.
  EXPECT_EQ(count, 10 + 3 * 1260 - 100);
  EXPECT_FALSE(limited->Control(kAudioControlTrackLevels, nullptr, 0));
  // A control the limiter does not answer itself is passed on to the source, which records it.
  EXPECT_EQ(source->controls.back(), kAudioControlTrackLevels);
  EXPECT_EQ(limiter->GetLength(), 100000);

  auto* live = new LFunctionSource(44100, 1, 100000, Quiet);
  live->live = true;
  // 1890 is the live read-ahead, 3 x 630; a live stream's length leaves it out.
  EXPECT_EQ(Limit(live)->GetLength(), 100000 - 1890);

  // A source shorter than the read-ahead: itself, then silence.
  LAudioSourceRef shortOne = Limit(new LFunctionSource(44100, 1, 100, Quiet));
  // The source ends inside the first 3780-frame read-ahead, yet its last frame still comes out in
  // place and the length stays 100.
  out = ReadAll(shortOne.get(), 5000);
  EXPECT_EQ(out[99], Quiet(99, 0));
  EXPECT_EQ(out[100], 0.0f);
  EXPECT_EQ(shortOne->GetLength(), 100);
}

}  // namespace
