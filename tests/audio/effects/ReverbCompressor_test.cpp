// The reverb (coefficients, comb lengths, dry weight, pieces above 8192
// frames, decay bound) and the compressor (slew limits, pass-through,
// rates below 50 Hz, position, presets).
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/effects/Compressor.h"
#include "audio/effects/DistortionReverb.h"

namespace {

// Each sample is a hash of its frame and channel, so two sources built alike give identical sound
// whatever the order or size of the reads. The low 16 bits, 0 to 65535, map to -1 up to just under
// 1 before the level is applied.
LAudioSourceRef Noise(int32_t rate, uint8_t channels, int64_t frames, float level) {
  return LAudioSourceRef(new LFunctionSource(rate, channels, frames, [level](int64_t f, int c) {
    uint32_t x = static_cast<uint32_t>(f * 2654435761u + c * 40503u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return level * (static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f);
  }));
}

TEST(ReverbProcessor, DefaultsGiveTheRoomDampingAndWeightsAndLengthsScaleWithTheRate) {
  LReverbProcessor reverb(Noise(44100, 2, 10, 0.1f), 100, 20, 0, 0);
  EXPECT_FLOAT_EQ(reverb.roomSize, 0.707f);
  EXPECT_FLOAT_EQ(reverb.damping, 0.08f);
  EXPECT_FLOAT_EQ(reverb.wetGain1, 3.0f);
  EXPECT_FLOAT_EQ(reverb.dryGain, 2.0f);
  EXPECT_EQ(reverb.combs[0][0].length, 1116);
  EXPECT_EQ(reverb.combs[1][4].length, 1455);
  // 1116 * 48000 / 44100 is 1214.69, and the fraction is dropped.
  EXPECT_EQ(ScaleReverbLength(1116, 48000), 1214);
  LReverbProcessor tooLong(Noise(44100, 2, 10, 0.1f), 5000, 20, 0, 0);
  // A decay of 5000 is cut to the bound, and the room size must stay below 1 even then.
  EXPECT_EQ(tooLong.decay, kReverbMaxDecay);
  EXPECT_LT(tooLong.roomSize, 1.0f);
}

TEST(ReverbProcessor, AMonoImpulseComesOutDoubledWithADecayingTail) {
  auto impulse = LAudioSourceRef(new LFunctionSource(44100, 1, 44100, [](int64_t f, int) { return f == 0 ? 1.0f : 0.0f; }));
  LReverbProcessor reverb(impulse, 1000, 20, 0, 0);
  std::vector<float> out = ReadAll(&reverb, 44100, 4096);
  // The first sample holds the dry part alone, at the dry gain of 2 seen with the defaults,
  // because the reverberation comes out of delay lines and arrives later.
  EXPECT_NEAR(out[0], 2.0f, 1e-6);
  double early = 0, late = 0;
  // Both windows are 4000 samples wide, so their sums compare directly. The early one spans the
  // first comb's delay of 1116 samples.
  for (int i = 1000; i < 5000; ++i) early += std::fabs(out[i]);
  for (int i = 40000; i < 44000; ++i) late += std::fabs(out[i]);
  EXPECT_GT(early, 0.01);
  EXPECT_LT(late, early);
}

TEST(ReverbProcessor, AReadAboveTheBlockGoesInPiecesWithTheSameResult) {
  // Each processor has a source of its own, since reading moves the source's position. The
  // comparison is exact, so the filter state must carry over unchanged from one piece to the next.
  LReverbProcessor whole(Noise(48000, 2, 30000, 0.3f), 500, 50, -3, 0);
  LReverbProcessor pieces(Noise(48000, 2, 30000, 0.3f), 500, 50, -3, 0);
  std::vector<float> a = ReadAll(&whole, 30000, 30000);
  std::vector<float> b = ReadAll(&pieces, 30000, 1000);
  EXPECT_EQ(a, b);
}

TEST(ReverbProcessor, ASeekFeedsTheFramesBeforeTheSpotThroughTheFilters) {
  LReverbProcessor straight(Noise(8000, 1, 400, 0.3f), 200, 20, 0, 0);
  LReverbProcessor sought(Noise(8000, 1, 400, 0.3f), 200, 20, 0, 0);
  std::vector<float> all = ReadAll(&straight, 300);
  // At 8000 Hz the first comb is 1116 * 8000 / 44100 = 202 frames long, so what entered at frames
  // 0 to 99 comes out of it from frame 202 on, inside the compared range. A seek that merely moved
  // the position would lose that part of the tail.
  sought.Seek(100);
  std::vector<float> tail = ReadAll(&sought, 200);
  for (int i = 0; i < 200; ++i) EXPECT_NEAR(tail[i], all[100 + i], 1e-6) << i;
}

TEST(CompressorTable, GainsFollowThresholdRatioAndLimit) {
  float table[256];
  BuildCompressorTable(-60, 0, std::pow(10.0, -0.05), table);  // ratio 1
  // The table is indexed by level plus 128, so 256 entries cover -128 to 127 dB. Below the
  // threshold the gain stays at the threshold's own: -70 dB gets 60 dB, not 70. Above it this
  // ratio brings every checked level to 0 dB: -30 gets 30 and 3 gets -3.
  EXPECT_NEAR(20 * std::log10(table[-70 + 128]), 60.0, 0.01);
  EXPECT_NEAR(20 * std::log10(table[-30 + 128]), 30.0, 0.01);
  EXPECT_NEAR(20 * std::log10(table[3 + 128]), -3.0, 0.01);
  // Silence has no finite level in decibels; the floor of -127 keeps the table index at 1, inside
  // the array.
  EXPECT_EQ(CompressorBlockLevel(std::vector<float>(100, 0.0f).data(), 50, 2), -127);
}

// The gain in dB the processor settles on for each block of a signal whose
// level jumps from one value to another after 20 blocks.
std::vector<double> BlockGains(int32_t attack, int32_t release, float first, float second) {
  // A block is a fiftieth of a second: 8000 / 50 = 160 frames.
  const int32_t rate = 8000, block = 160;
  auto source = LAudioSourceRef(new LFunctionSource(rate, 1, block * 60, [=](int64_t f, int) {
    return f < block * 20 ? first : second;
  }));
  LCompressorSource comp(source, -60, 0, std::pow(10.0, -0.05), attack, release);
  EXPECT_EQ(comp.blockFrames, block);
  std::vector<double> gains;
  std::vector<float> out(block);
  // The source holds 60 blocks and 56 are read, so the reads stay within it. Each read is exactly
  // one block long, which makes lastGain the gain of that block.
  for (int b = 0; b < 56; ++b) {
    comp.Read(out.data(), block);
    gains.push_back(comp.lastGain);
  }
  return gains;
}

TEST(CompressorSource, TheAttackAndReleaseTimesLimitTheGainChangePerBlock) {
  // Quiet to loud: the gain falls, by at most 200 / 20 = 10 dB a block.
  std::vector<double> falling = BlockGains(20, 500, 0.001f, 0.5f);
  for (size_t i = 1; i < falling.size(); ++i) EXPECT_GE(falling[i] - falling[i - 1], -10.0 - 1e-9) << i;
  EXPECT_NEAR(falling[18], 56.0, 0.5);
  // Falling from 56 to 3 dB at 10 dB a block takes six blocks, so the gain has long settled when
  // the last block is read.
  EXPECT_NEAR(falling.back(), 3.0, 0.5);
  // Loud to quiet: the gain rises by at most 200 / 500 = 0.4 dB a block, and does rise.
  std::vector<double> rising = BlockGains(20, 500, 0.5f, 0.001f);
  for (size_t i = 1; i < rising.size(); ++i) EXPECT_LE(rising[i] - rising[i - 1], 0.4 + 1e-9) << i;
  // From about 3 to 56 dB would take over 130 blocks at 0.4 dB each, so the gain is still climbing
  // at the end. The 37 steps counted make 14.8 dB, and the tolerance admits one step more or less.
  EXPECT_NEAR(rising.back() - rising[18], 0.4 * (55 - 18), 0.5);
}

TEST(CompressorEffect, NeutralSettingsReturnTheInputAndRatioOneMakesAProcessor) {
  auto input = Noise(44100, 2, 100, 0.2f);
  LCompressorEffect effect;
  effect.threshold = 0;
  effect.limit = 0;
  effect.ratioFactor = 1.0;
  LAudioSourceRef out;
  effect.CreateProcessor(&out, input);
  // Neutral settings hand back the very same source object, so no processor is put in the chain.
  EXPECT_EQ(out.get(), input.get());
  effect.ratioFactor = std::pow(10.0, -0.05);
  effect.CreateProcessor(&out, input);
  EXPECT_NE(out.get(), input.get());
  EXPECT_FLOAT_EQ(out->peakBound, 31.999992f);
}

TEST(CompressorSource, RatesBelowFiftyHertzStillMakeBlocksAndThePositionFollowsSeeks) {
  LCompressorSource slow(Noise(40, 1, 200, 0.2f), -60, 0, 0.9, 20, 500);
  // 40 / 50 is 0 in whole numbers; a block must hold at least one frame for the reads to advance.
  EXPECT_EQ(slow.blockFrames, 1);
  std::vector<float> out = ReadAll(&slow, 200, 7);
  for (float v : out) ASSERT_TRUE(std::isfinite(v));
  LCompressorSource comp(Noise(44100, 2, 10000, 0.2f), -60, 0, 0.9, 20, 500);
  comp.Seek(1234);
  EXPECT_EQ(comp.GetPosition(), 1234);
  ReadAll(&comp, 100);
  // The position counts frames and not samples: 100 frames of two channels move it from 1234 to
  // 1334.
  EXPECT_EQ(comp.GetPosition(), 1334);
}

TEST(CompressorEffect, PresetsApplyAndAreFoundAgain) {
  LCompressorEffect effect;
  EXPECT_EQ(effect.FindPreset(), -1);
  effect.ApplyPreset(2);
  // There are two presets, 0 and 1. The indexes 2 and -1 lie just outside and must leave the
  // settings as they were, here the default threshold of -60.
  effect.ApplyPreset(-1);
  EXPECT_EQ(effect.threshold, -60);
  effect.ApplyPreset(0);
  EXPECT_EQ(effect.FindPreset(), 0);
  char16_t name[260];
  EXPECT_EQ(effect.GetPresetName(1, name), 24);
  EXPECT_EQ(effect.GetPresetName(2, name), 0);
}

TEST(DistortionSource, DegreeZeroPassesAndTheClipPresetFlattensAboveTheLevel) {
  auto ramp = LAudioSourceRef(new LFunctionSource(8000, 1, 201, [](int64_t f, int) { return (f - 100) * 0.01f; }));
  LDistortionSource none(ramp, 0.0, 0.1f, 100);
  std::vector<float> same = ReadAll(&none, 201);
  for (int i = 0; i < 201; ++i) EXPECT_FLOAT_EQ(same[i], (i - 100) * 0.01f);
  const float level = static_cast<float>(std::pow(10.0, -32 / 20.0));
  // Shape works on a single value, so this one needs no source. The level is 10^(-1.6), about
  // 0.025.
  LDistortionSource clip(LAudioSourceRef(nullptr), 1.0, level, 100);
  EXPECT_FLOAT_EQ(clip.Shape(level * 0.1f), level * 0.1f * 1.66f);
  // From the level upwards the curve is flat: 0.5 comes out the same as the level itself. The next
  // check shows that negative values mirror positive ones.
  EXPECT_FLOAT_EQ(clip.Shape(0.5f), clip.Shape(level));
  EXPECT_FLOAT_EQ(clip.Shape(-0.9f), -clip.Shape(0.9f));
  EXPECT_NEAR(clip.Shape(level / 4), (level / 4) * 1.66f, 1e-6);  // continuous at the knee
}

}  // namespace

#include "FailingAllocator.h"
#include "audio/effects/Dynamics.h"

namespace {

TEST(ProcessorBuffers, ProcessorsThatCannotTakeTheirBuffersPassTheirInputThrough) {
  auto input = Noise(8000, 2, 1000, 0.3f);
  LCompressorEffect compressor;
  LDeEsserEffect deEsser;
  LNoiseRemovalEffect removal;
  for (LAudioEffect* e : std::initializer_list<LAudioEffect*>{&compressor, &deEsser, &removal}) {
    // The inner scope ends the refusal before the check, so only CreateProcessor runs with its
    // second buffer refused. Each effect must then give back the input itself, not a half-built
    // processor.
    LAudioSourceRef out;
    {
      // The first buffer is granted, the next refused.
      FailingAllocator refuse(1);
      e->CreateProcessor(&out, input);
    }
    EXPECT_EQ(out.get(), input.get());
  }
  FailingAllocator refuse(0);
  LReverbProcessor reverb(input, 100, 20, 0, 0);
  EXPECT_TRUE(reverb.passThrough);
  // The reverb reads through this same source object, so the two reads share one position. Without
  // a rewind before each, they would cover different frames.
  input->Seek(0);
  std::vector<float> got = ReadAll(&reverb, 500);
  input->Seek(0);
  EXPECT_EQ(got, ReadAll(input.get(), 500));
}

}  // namespace
