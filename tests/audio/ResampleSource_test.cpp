/*
 * Checks conversion between sample rates, from the choice of ratio and stages to the samples
 * themselves. Most tests build a generated source, pass it through LResampleEffect and cast the
 * result back to LResampleSource to look at its filter, rows and input. Because the generated
 * samples depend only on frame and channel, the same stretch can be read again after a seek or
 * along another code path and compared bit for bit. The last test measures the result against
 * ffmpeg's own conversion. The allocator hook and the scalar switch are global, so each test that
 * sets one also resets it.
 */
#include "audio/ResampleSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "audio/AudioStream.h"
#include "audio/FourLanePath.h"
#include "audio/WavReader.h"
#include "base/containers/CheckedAlloc.h"

namespace {

// Hashes frame and channel into a repeatable value from -1 up to just below 1. Having no running
// state is what allows a frame to be read again after a seek with the same result.
float Noise(int64_t f, int c) {
  uint32_t x = static_cast<uint32_t>(f * 2654435761u) ^ static_cast<uint32_t>(c * 40503u + 17);
  x ^= x >> 13;
  x *= 0x5bd1e995u;
  x ^= x >> 15;
  return static_cast<float>(x & 0xFFFF) / 32768.0f - 1.0f;
}

// The input is wrapped in a reference here, so callers may pass a new object directly. What comes
// back can be one resampler, a chain of two, the input itself or the silent source.
LAudioSourceRef Resample(LAudioSource* input, int32_t target, uint8_t approximate = 0) {
  LResampleEffect effect;
  effect.targetRate = target;
  effect.approximateRatio = approximate;
  LAudioSourceRef out;
  effect.CreateProcessor(&out, LAudioSourceRef(input));
  return out;
}

// Forces the one-at-a-time code for the life of the object. The destructor lifts the switch, so
// leaving the scope early cannot slow or alter later tests.
struct ScalarPaths {
  ScalarPaths() { ForceScalarAudioPaths(true); }
  ~ScalarPaths() { ForceScalarAudioPaths(false); }
};

TEST(LResampleEffect, ExactRatioOf44100To48000) {
  // An impulse at input frame 0: output frame 0 is the filter's centre tap.
  auto* impulse = new LFunctionSource(44100, 1, 44100, [](int64_t f, int) { return f == 0 ? 1.0f : 0.0f; });
  LAudioSourceRef out = Resample(impulse, 48000);
  auto* resampler = dynamic_cast<LResampleSource*>(out.get());
  ASSERT_NE(resampler, nullptr);
  // Both rates divide by 300, giving 160 phases and a step of 147. The 44100 input frames are 300
  // steps of 147, hence 300 * 160 = 48000 output frames.
  EXPECT_EQ(resampler->filter.phases, 160);
  EXPECT_EQ(resampler->filter.step, 147);
  EXPECT_EQ(out->sampleRate, 48000);
  EXPECT_EQ(out->GetLength(), 48000);
  std::vector<float> first(4);
  out->Read(first.data(), 4);
  EXPECT_EQ(first[0], 0.975f);
  // Rows hold 64 taps each. Output frame 1 lies 147/160 of a frame after input 0, so it uses row
  // 147, with the impulse still under tap 31.
  EXPECT_EQ(first[1], resampler->rows[147 * 64 + 31]);  // input 0 seen from output time 147/160
  EXPECT_EQ(out->GetPosition(), 4);
}

TEST(LResampleEffect, StagesRatiosAndTheStreamsItPassesThrough) {
  // A ratio of 6 is split: the outer resampler reads from one that stops at 16000 Hz, and that one
  // reads the source directly. The ratio of 4 further down takes a single stage.
  LAudioSourceRef two = Resample(new LFunctionSource(48000, 1, 480, Noise), 8000);
  auto* last = dynamic_cast<LResampleSource*>(two.get());
  ASSERT_NE(last, nullptr);
  auto* middle = dynamic_cast<LResampleSource*>(last->source.get());
  ASSERT_NE(middle, nullptr);
  EXPECT_EQ(middle->sampleRate, 16000);
  EXPECT_EQ(dynamic_cast<LResampleSource*>(middle->source.get()), nullptr);

  LAudioSourceRef one = Resample(new LFunctionSource(44100, 1, 480, Noise), 11025);
  auto* single = dynamic_cast<LResampleSource*>(one.get());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(dynamic_cast<LResampleSource*>(single->source.get()), nullptr);

  // Approximate ratios use at most 255 rows and hit the ratio when a
  // fraction that close exists.
  LAudioSourceRef near = Resample(new LFunctionSource(48048, 1, 480, Noise), 48000, 1);
  EXPECT_LE(static_cast<LResampleSource*>(near.get())->filter.phases, 255);
  LAudioSourceRef exact = Resample(new LFunctionSource(44100, 1, 480, Noise), 48000, 1);
  auto* fraction = static_cast<LResampleSource*>(exact.get());
  EXPECT_LE(fraction->filter.phases, 255);
  EXPECT_LT(std::fabs(static_cast<double>(fraction->filter.step) / fraction->filter.phases - 44100.0 / 48000),
            0.00001);

  auto* same = new LFunctionSource(44100, 2, 10, Noise);
  // Equal rates need no work, so the very same object comes back.
  EXPECT_EQ(Resample(same, 44100).get(), same);
  LResampleEffect effect;
  LAudioSourceRef fromNothing;
  effect.targetRate = 48000;
  effect.CreateProcessor(&fromNothing, LAudioSourceRef());
  EXPECT_EQ(fromNothing.get(), GetSilentAudioSource());
  auto* broken = new LFunctionSource(22050, 1, 10, Noise);
  // The state is set before the effect sees the source, and an input that is not usable is
  // replaced by the silent source.
  broken->state = kAudioStateDecodeFailed;
  EXPECT_EQ(Resample(broken, 48000).get(), GetSilentAudioSource());
}

TEST(LResampleEffect, RatesOutsideTheSupportedRangeAreRefused) {
  for (int32_t rate : {999, 768001, 2000000000}) {
    LAudioSourceRef from = Resample(new LFunctionSource(rate, 1, 10, Noise), 48000);
    EXPECT_EQ(from->state, kAudioStateFormatDefaulted) << rate;
    LAudioSourceRef to = Resample(new LFunctionSource(48000, 1, 10, Noise), rate);
    EXPECT_EQ(to->state, kAudioStateFormatDefaulted) << rate;
    // Filled with ones so that the zeros can only come from Read.
    std::vector<float> out(64, 1.0f);
    to->Read(out.data(), 64);
    EXPECT_EQ(out, std::vector<float>(64, 0.0f));
  }
  // Made directly: a target of 0 becomes 44100 with state 3, and reads silence.
  LResampleSource direct(LAudioSourceRef(new LFunctionSource(48000, 1, 10, Noise)), 0, false);
  EXPECT_EQ(direct.sampleRate, 44100);
  EXPECT_EQ(direct.state, kAudioStateFormatDefaulted);
}

TEST(LResampleSource, PeakBoundDoublesUpToEight) {
  auto* loud = new LFunctionSource(44100, 1, 10, Noise);
  loud->peakBound = 1.0f;
  EXPECT_EQ(Resample(loud, 48000)->peakBound, 2.0f);
  EXPECT_EQ(Resample(new LFunctionSource(44100, 1, 10, Noise), 48000)->peakBound, 16.0f);
}

TEST(LResampleSource, SeeksPlaceTheWindowOnTheWantedInputFrame) {
  auto* input = new LFunctionSource(44100, 1, 100000, Noise);
  LAudioSourceRef out = Resample(input, 48000);
  out->Seek(0);
  EXPECT_EQ(input->seeks.back(), -32);
  auto* down = new LFunctionSource(96000, 1, 100000, Noise);
  LAudioSourceRef half = Resample(down, 48000);
  half->Seek(1000);
  // At a ratio of 2, output frame 1000 sits on input frame 2000. The window begins 31 frames
  // earlier, because the centre tap has index 31.
  EXPECT_EQ(down->seeks.back(), 2000 - 31);
  EXPECT_EQ(half->GetPosition(), 1000);

  // Output read from a seek equals the same frames read on from frame 0,
  // across the buffer's compaction (more than 32768 input frames).
  for (int64_t target : {0LL, 1LL, 159LL, 160LL, 30001LL, 50000LL}) {
    out->Seek(0);
    std::vector<float> all = ReadAll(out.get(), target + 300, 7000);
    out->Seek(target);
    EXPECT_EQ(out->GetPosition(), target);
    std::vector<float> part = ReadAll(out.get(), 300, 7000);
    for (int i = 0; i < 300; ++i) ASSERT_EQ(part[i], all[target + i]) << target << " " << i;
    EXPECT_EQ(out->GetPosition(), target + 300);
  }
}

TEST(LResampleSource, LiveInputsAreReadAsFarAsTheyReach) {
  auto* live = new LFunctionSource(44100, 1, 1000, Noise);
  live->live = true;
  live->position = 1000;  // everything written so far is already read
  LAudioSourceRef out = Resample(live, 48000);
  std::vector<float> frame(1);
  out->Read(frame.data(), 1);
  // Even one output frame takes a whole filter window of 64 input frames.
  EXPECT_EQ(live->reads.back(), 64);
  // (1000 - 33) frames converted, less one.
  EXPECT_EQ(out->GetLength(), 967 / 147 * 160 + 160 * (967 % 147) / 147 - 1);
  // The length is worked out at each call, so clearing the flag changes it at once to 960 + 128 =
  // 1088, from all 1000 input frames.
  live->live = false;
  EXPECT_EQ(out->GetLength(), 1000 / 147 * 160 + 160 * (1000 % 147) / 147);
}

TEST(LResampleSource, FourLanesAndOneAtATimeGiveIdenticalFloats) {
  struct Case {
    int32_t from, to;
    uint8_t channels;
  } cases[] = {{44100, 48000, 1}, {44100, 48000, 2}, {48000, 44100, 2}, {22050, 48000, 1}, {48000, 32000, 6}};
  for (const Case& c : cases) {
    std::vector<float> fast, scalar;
    {
      LAudioSourceRef out = Resample(new LFunctionSource(c.from, c.channels, 40000, Noise), c.to);
      // 40000 input frames at 44100 Hz make 43537 at 48000, so this read also covers the tail and
      // the silence after it.
      fast = ReadAll(out.get(), 45000, 8192);
    }
    {
      ScalarPaths scalarOnly;
      LAudioSourceRef out = Resample(new LFunctionSource(c.from, c.channels, 40000, Noise), c.to);
      scalar = ReadAll(out.get(), 45000, 8192);
    }
    ASSERT_EQ(fast.size(), scalar.size());
    // Comparing bytes is stricter than comparing floats, as it also tells 0.0 from -0.0.
    EXPECT_EQ(std::memcmp(fast.data(), scalar.data(), fast.size() * sizeof(float)), 0) << c.from << " " << c.to;
  }
}

void* RefuseAll(size_t) { return nullptr; }

TEST(LResampleSource, AStreamWhoseBufferIsMissingReadsSilence) {
  // Allocation is refused only while the resampler is built, and normal allocation is back before
  // the checks run.
  SetRawAllocatorForTesting(&RefuseAll);
  LResampleSource starved(LAudioSourceRef(new LFunctionSource(44100, 2, 1000, Noise)), 48000, false);
  SetRawAllocatorForTesting(nullptr);
  EXPECT_EQ(starved.state, kAudioStateOutOfMemory);
  std::vector<float> out(200, 5.0f);
  starved.Read(out.data(), 100);
  EXPECT_EQ(out, std::vector<float>(200, 0.0f));
}

// ffmpeg's own resampler as the judge: a 1 kHz sine made by ffmpeg at 44.1
// kHz, converted to 48 kHz by us and by `-af aresample=48000`.
TEST(LResampleEffect, MatchesFfmpegOnASineTo60Decibels) {
  REQUIRE_TOOL("ffmpeg");
  std::string sine = FfmpegFixture("sine1k_44100.wav",
                                   "-f lavfi -i sine=frequency=1000:sample_rate=44100:duration=1 -c:a pcm_f32le");
  std::string judged = FfmpegFixture("sine1k_48000_aresample.wav",
                                     "-i '" + sine + "' -af aresample=48000 -c:a pcm_f32le");
  // Widens byte by byte, which is right for plain ASCII paths.
  auto wide = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  LAudioSourceRef input, reference;
  OpenWavFileSource(&input, wide(sine).c_str());
  OpenWavFileSource(&reference, wide(judged).c_str());
  ASSERT_EQ(input->state, kAudioStateUsable);
  ASSERT_EQ(reference->state, kAudioStateUsable);
  ASSERT_EQ(input->GetLength(), 44100);
  LAudioSourceRef ours = Resample(input.get(), 48000);
  // The resampler holds its own reference to the input, so it can still be read after this one is
  // dropped.
  input.Clear();
  ASSERT_EQ(ours->GetLength(), reference->GetLength());
  ASSERT_EQ(ours->GetLength(), 48000);
  std::vector<float> a = ReadAll(ours.get(), 48000), b = ReadAll(reference.get(), 48000);
  // The ends, where each filter runs into the silence around the tone, are
  // left out.
  double error = 0, signal = 0;
  for (int i = 100; i < 48000 - 100; ++i) {
    error += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    signal += static_cast<double>(b[i]) * b[i];
  }
  // This is a ratio of energies, so -60 dB means an error of one millionth of the signal's energy,
  // or a thousandth of its amplitude.
  double decibels = 10.0 * std::log10(error / signal);
  EXPECT_LT(decibels, -60.0);
}

}  // namespace
