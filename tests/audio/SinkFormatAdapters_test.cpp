/*
 * Checks the adapters that let a caller write one rate and channel count into a sink that takes
 * another. Conversion wraps the sink in a channel adapter, a resampler or both, and the caller
 * then writes to the front of that chain. Data flows down to a memory sink that records the
 * samples, write sizes and truncations for comparison. Frame counts at the front are in the
 * accepted rate, so positions and truncations are rescaled on their way through.
 */
#include "audio/SinkFormatAdapters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "MemoryStreams.h"
#include "audio/ChannelConvertSource.h"
#include "audio/CountingAudioSink.h"

namespace {

// Keeps the sink alive through the reference while the raw pointer gives access to what it
// recorded. The reference is initialised from memory, so memory must stay declared first.
struct SinkUnderTest {
  SinkUnderTest(int32_t rate, uint8_t channels) : memory(new LMemorySink(rate, channels)), sink(memory) {}
  LMemorySink* memory;
  LAudioSinkRef sink;
};

// n frames of a sine of f Hz at rate, the same on every channel except that
// channel c is scaled by (c + 1).
std::vector<float> Sine(int64_t n, int channels, double f, int32_t rate) {
  std::vector<float> s(static_cast<size_t>(n * channels));
  for (int64_t i = 0; i < n; ++i) {
    for (int c = 0; c < channels; ++c) {
      s[static_cast<size_t>(i * channels + c)] =
          static_cast<float>(0.25 * (c + 1) * std::sin(2 * 3.14159265358979 * f * static_cast<double>(i) / rate));
    }
  }
  return s;
}

TEST(ConvertAudioSinkChannels, EveryMappingOfTheTable) {
  const float k = kMinus3Decibels;
  struct Case {
    // One input frame and the frame expected from it. Two to one is a mean: (0.5 + 0.25) / 2 is
    // 0.375. Six to two adds the third channel to both sides at k and the fourth at one half, so
    // {1, 2, 0, 1, 0, 0} gives 1.5 and 2.5.
    std::vector<float> in;
    uint8_t sink;
    std::vector<float> out;
  } cases[] = {
      {{0.5f, 0.25f}, 1, {0.375f}},
      {{0.5f}, 2, {0.5f, 0.5f}},
      {{1, 2}, 4, {1, 2, 1, 2}},
      {{1, 2}, 6, {1, 2, 1, 1, 1, 1}},
      {{0, 0, 1, 0, 0, 0}, 2, {k, k}},
      {{1, 2, 0, 1, 0, 0}, 2, {1.5f, 2.5f}},
      {{0, 0, 0, 0, 1, 0, 0, 1}, 2, {k, 0.5f}},
  };
  for (const Case& c : cases) {
    SinkUnderTest target(44100, c.sink);
    uint8_t accepted = static_cast<uint8_t>(c.in.size());
    LAudioSinkRef adapter = ConvertAudioSinkChannels(target.sink, accepted);
    EXPECT_EQ(adapter->channels, accepted);
    EXPECT_EQ(adapter->sampleRate, 44100);
    adapter->Write(c.in.data(), 1);
    EXPECT_EQ(target.memory->samples, c.out) << int{accepted} << " to " << int{c.sink};
  }
  SinkUnderTest same(44100, 2);
  // With equal channel counts the sink itself comes back, without a wrapper.
  EXPECT_EQ(ConvertAudioSinkChannels(same.sink, 2).get(), same.memory);
  // There is no mapping from 3 to 2 channels. The result is a sink marked as failed rather than a
  // null reference, so callers must check the flag.
  LAudioSinkRef none = ConvertAudioSinkChannels(same.sink, 3);
  EXPECT_EQ(none->flags & kAudioSinkFailed, kAudioSinkFailed);
  EXPECT_EQ(none->sampleRate, 44100);
  EXPECT_EQ(none->channels, 1);
}

TEST(LChannelAdapterSink, LargeWritesPassInPiecesAndTruncationTakesTheSinksPosition) {
  SinkUnderTest target(48000, 2);
  LAudioSinkRef adapter = ConvertAudioSinkChannels(target.sink, 6);
  std::vector<float> many(6 * 20000, 0.0f);
  // The first channel carries the frame number, so the last sample shows that the pieces arrived
  // complete and in order.
  for (int64_t i = 0; i < 20000; ++i) many[static_cast<size_t>(6 * i)] = static_cast<float>(i);
  adapter->Write(many.data(), 20000);
  // A piece holds at most 8192 frames, and 20000 - 2 × 8192 leaves 3616.
  EXPECT_EQ(target.memory->writes, (std::vector<int64_t>{8192, 8192, 3616}));
  EXPECT_EQ(adapter->framesWritten, 20000);
  EXPECT_EQ(target.memory->samples[2 * 19999], 19999.0f);
  adapter->Truncate(500);
  EXPECT_EQ(adapter->framesWritten, 500);
  EXPECT_EQ(target.memory->truncations.back(), 500);
}

TEST(ConvertAudioSinkFormat, StereoAt48kHzIntoAMono44kHzSinkIsAveragedThenResampled) {
  SinkUnderTest target(44100, 1);
  LAudioSinkRef front = target.sink;
  ConvertAudioSinkFormat(48000, 2, &front);
  EXPECT_EQ(front->sampleRate, 48000);
  EXPECT_EQ(front->channels, 2);
  // The channel adapter comes first here, so the resampler behind it filters one channel instead
  // of two.
  auto* adapter = dynamic_cast<LChannelAdapterSink*>(front.get());
  ASSERT_NE(adapter, nullptr);
  auto* resampler = dynamic_cast<LResampleSink*>(adapter->wrapped.get());
  ASSERT_NE(resampler, nullptr);
  EXPECT_EQ(resampler->channels, 1);
  // Both rates share the divisor 300: 44100 / 300 is 147 phases and 48000 / 300 is a step of 160.
  EXPECT_EQ(resampler->filter.phases, 147);
  EXPECT_EQ(resampler->filter.step, 160);

  std::vector<float> tone = Sine(48000, 2, 1000, 48000);
  for (int64_t done = 0; done < 48000; done += 12000) front->Write(tone.data() + 2 * done, 12000);
  // The last input frames reach the target just when the chain is released, so this must come
  // before reading. The adapter and resampler pointers must not be used afterwards.
  front.Clear();  // flushes
  // One second in, one second (and the flushed tail) out, at the mean
  // amplitude of the two channels (0.375).
  const std::vector<float>& out = target.memory->samples;
  ASSERT_GE(out.size(), 44100u);
  EXPECT_LE(out.size(), 44100u + 16);
  double error = 0;
  // The ends are skipped because the filter lacks neighbouring samples there. The expected sine
  // has no offset, so a delay of one sample would give an error near 0.05 and fail.
  for (int64_t i = 100; i < 44000; ++i) {
    double expected = 0.375 * std::sin(2 * 3.14159265358979 * 1000 * static_cast<double>(i) / 44100);
    error = std::max(error, std::fabs(out[static_cast<size_t>(i)] - expected));
  }
  EXPECT_LT(error, 0.01);
}

TEST(ConvertAudioSinkFormat, MonoAt22kHzIntoAStereo44kHzSinkIsResampledThenDuplicated) {
  SinkUnderTest target(44100, 2);
  LAudioSinkRef front = target.sink;
  ConvertAudioSinkFormat(22050, 1, &front);
  auto* resampler = dynamic_cast<LResampleSink*>(front.get());
  ASSERT_NE(resampler, nullptr);
  EXPECT_EQ(resampler->channels, 1);
  // The order is reversed when channels are added: the mono signal is resampled first and then
  // copied to both sides.
  EXPECT_NE(dynamic_cast<LChannelAdapterSink*>(resampler->wrapped.get()), nullptr);

  std::vector<float> tone = Sine(22050, 1, 500, 22050);
  front->Write(tone.data(), 22050);  // more than the buffers hold: processed in pieces
  EXPECT_EQ(front->framesWritten, 22050);
  front->Truncate(11025);
  EXPECT_EQ(front->framesWritten, 11025);
  // 11025 frames at 22050 Hz are half a second, which is 22050 frames at the target's 44100 Hz.
  EXPECT_EQ(target.memory->truncations.back(), 22050);
  const std::vector<float>& out = target.memory->samples;
  ASSERT_EQ(out.size(), 2u * 22050);
  // Both sides are copies of one resampled value, so they must match exactly.
  for (size_t i = 0; i < out.size(); i += 2) ASSERT_EQ(out[i], out[i + 1]) << i;
  double error = 0;
  for (int64_t i = 100; i < 22000; ++i) {
    double expected = 0.25 * std::sin(2 * 3.14159265358979 * 500 * static_cast<double>(i) / 44100);
    error = std::max(error, std::fabs(out[static_cast<size_t>(2 * i)] - expected));
  }
  EXPECT_LT(error, 0.01);
}

TEST(ConvertAudioSinkFormat, UnsupportedRatesAndStartingPositions) {
  SinkUnderTest target(44100, 2);
  // The target already holds one second before it is wrapped, as when writing continues on an
  // existing sink.
  target.memory->framesWritten = 44100;
  LAudioSinkRef front = target.sink;
  ConvertAudioSinkFormat(48000, 2, &front);
  EXPECT_EQ(front->framesWritten, 48000);  // one second, at the accepted rate

  LAudioSinkRef refused = target.sink;
  // A rate of 100 Hz is not supported, so the reference is replaced by a failed sink, and what is
  // written there does not reach the target.
  ConvertAudioSinkFormat(100, 2, &refused);
  EXPECT_EQ(refused->flags & kAudioSinkFailed, kAudioSinkFailed);
  std::vector<float> anything(20, 1.0f);
  refused->Write(anything.data(), 10);
  EXPECT_TRUE(target.memory->samples.empty());

  LAudioSinkRef empty;
  ConvertAudioSinkFormat(48000, 2, &empty);
  // An empty reference stays empty, with no failed sink put in its place.
  EXPECT_FALSE(empty);
}

TEST(LCountingAudioSink, CountsAndDiscards) {
  LCountingAudioSink counter;
  EXPECT_EQ(counter.sampleRate, 44100);
  EXPECT_EQ(counter.channels, 2);
  std::vector<float> frames(20);
  counter.Write(frames.data(), 10);
  counter.Truncate(2);
  // Truncating does not lower the count: it stays at the 10 stereo frames written, not 2.
  EXPECT_EQ(counter.framesWritten, 10);
}

}  // namespace
