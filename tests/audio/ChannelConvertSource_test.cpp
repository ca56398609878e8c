/*
 * Checks how audio is converted between channel layouts, and how that step is ordered against
 * resampling. Small in-memory sources are wrapped by an effect that either returns a converting
 * source or hands the input back unchanged. Reading the result pulls frames from the input and
 * mixes them, so the expected values can be worked out by hand. The last test goes through the
 * whole format conversion and looks at the chain of sources it built. A wrapping source keeps a
 * reference to its input, which is why tests can go on inspecting the input through a raw pointer.
 */
#include "audio/ChannelConvertSource.h"

#include <gtest/gtest.h>

#include <vector>

#include "MemoryStreams.h"
#include "audio/AudioStream.h"
#include "audio/ResampleSource.h"
#include "audio/SourceFormatConversion.h"

namespace {

// The temporary reference takes over the raw input pointer, so callers can pass a newly made
// source and never free it.
LAudioSourceRef Convert(LAudioSource* input, uint8_t channels) {
  LChannelConvertEffect effect;
  effect.targetChannels = channels;
  LAudioSourceRef out;
  effect.CreateProcessor(&out, LAudioSourceRef(input));
  return out;
}

// One frame through a conversion.
std::vector<float> ConvertFrame(std::vector<float> frame, uint8_t to) {
  // Has to be read before the next statement moves the frame away.
  uint8_t from = static_cast<uint8_t>(frame.size());
  LAudioSourceRef out = Convert(MakeSampleSource(44100, from, std::move(frame)), to);
  std::vector<float> result(to);
  out->Read(result.data(), 1);
  return result;
}

// With a single channel at 1, the output shows that channel's weight in the mix directly.
std::vector<float> Unit(int channels, int hot) {
  std::vector<float> frame(static_cast<size_t>(channels), 0.0f);
  frame[static_cast<size_t>(hot)] = 1.0f;
  return frame;
}

TEST(LChannelConvertSource, MixingFormulasOfTheLayouts) {
  const float k = kMinus3Decibels;
  // For 8 to 6 channels, the last pair is folded into the pair before it at -3 dB: k * (5 + 7) is
  // about 8.49. Going up, the first pair is repeated, so {1, 2} fills six channels as 1, 2, 1, 2,
  // 1, 2.
  struct Case {
    std::vector<float> in;
    uint8_t to;
    std::vector<float> out;
  } cases[] = {
      {Unit(8, 2), 1, {k}},
      {Unit(8, 6), 1, {0.25f}},
      {Unit(8, 4), 1, {0.35397288f}},
      {Unit(6, 2), 1, {k}},
      {{0.5f, 0.75f}, 1, {1.25f}},
      {{1, 2, 3}, 1, {6}},
      {{0.5f}, 2, {0.5f, 0.5f}},
      {{1, 2, 3, 4}, 2, {2, 3}},
      {Unit(6, 3), 2, {0.5f, 0.5f}},
      {Unit(6, 4), 2, {k, 0}},
      {Unit(8, 7), 2, {0, 0.5f}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 6, {1, 2, 3, 4, k * (5 + 7), k * (6 + 8)}},
      {{1, 2}, 6, {1, 2, 1, 2, 1, 2}},
      {{1, 2, 3, 4}, 6, {1, 2, 3, 4, 1, 2}},
      {{1, 2, 3, 4, 5, 6}, 8, {1, 2, 3, 4, 5, 6, 1, 2}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 4, {1, 2, 3, 4}},
      {{1, 2, 3}, 2, {1, 2}},
      {{7}, 4, {7, 7, 7, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConvertFrame(c.in, c.to), c.out) << c.in.size() << " to " << int{c.to};
  }
}

TEST(LChannelConvertSource, FullScaleStereoToMonoMayReachTwoWhileTheBoundStays) {
  auto* stereo = new LFunctionSource(44100, 2, 10, [](int64_t, int) { return 1.0f; });
  stereo->peakBound = 1.0f;
  LAudioSourceRef mono = Convert(stereo, 1);
  // The bound is passed on unscaled while the two sides are simply added, 1 + 1 = 2. Code that
  // reads peakBound after a mono mix can't take it as a hard limit.
  EXPECT_EQ(mono->peakBound, 1.0f);
  float out[2];
  mono->Read(out, 2);
  EXPECT_EQ(out[0], 2.0f);
}

TEST(LChannelConvertSource, LargeReadsAreServedInPiecesAndFailedStreamsReadSilence) {
  // Left is 2f and right is 2f + 1, so the mono sum is 4f + 1, which is different for every frame.
  auto* input = new LFunctionSource(44100, 2, 20000, [](int64_t f, int c) { return static_cast<float>(f * 2 + c); });
  LAudioSourceRef mono = Convert(input, 1);
  std::vector<float> out(20000, -1.0f);
  mono->Read(out.data(), 20000);
  // A read of 20000 frames reaches the input in pieces of at most 8192: 8192 + 8192 + 3616.
  EXPECT_EQ(input->reads, (std::vector<int64_t>{8192, 8192, 3616}));
  // The first frame of the second piece shows that the output offset advances with the input.
  EXPECT_EQ(out[8192], static_cast<float>(8192 * 4 + 1));
  EXPECT_EQ(out[19999], static_cast<float>(19999 * 4 + 1));
  EXPECT_EQ(mono->GetPosition(), 20000);

  // A target of zero channels falls back to one and leaves a state that is not usable, so reads
  // have to overwrite the buffer with zeros.
  LChannelConvertSource nothing(LAudioSourceRef(new LFunctionSource(44100, 2, 10, nullptr)), 0);
  EXPECT_EQ(nothing.channels, 1);
  EXPECT_EQ(nothing.state, kAudioStateFormatDefaulted);
  float silent[3] = {5, 5, 5};
  nothing.Read(silent, 3);
  EXPECT_EQ(silent[2], 0.0f);
}

TEST(LChannelConvertEffect, StreamsItLeavesAlone) {
  LChannelConvertEffect effect;
  LAudioSourceRef out;
  effect.CreateProcessor(&out, LAudioSourceRef());
  // An empty input gives the shared silent source, so callers never get a null stream.
  EXPECT_EQ(out.get(), GetSilentAudioSource());
  auto* stereo = new LFunctionSource(44100, 2, 10, nullptr);
  // Keeps the input alive while out is assigned again and again.
  LAudioSourceRef held(stereo);
  effect.targetChannels = 2;
  effect.CreateProcessor(&out, held);
  EXPECT_EQ(out.get(), stereo);
  effect.targetChannels = 0;
  effect.CreateProcessor(&out, held);
  EXPECT_EQ(out.get(), stereo);
  // A failed stream is passed through even though its channel count differs, so its error state
  // stays visible to the caller.
  stereo->state = kAudioStateDecodeFailed;
  effect.targetChannels = 1;
  effect.CreateProcessor(&out, held);
  EXPECT_EQ(out.get(), stereo);
}

TEST(ConvertAudioSourceFormat, DownmixesBeforeAndUpmixesAfterResampling) {
  LAudioSourceRef stream(new LFunctionSource(48000, 6, 1000, nullptr));
  ConvertAudioSourceFormat(44100, 2, &stream);
  EXPECT_EQ(stream->channels, 2);
  EXPECT_EQ(stream->sampleRate, 44100);
  // The resampler is the outer source and pulls from the downmix, so it has to filter two channels
  // instead of six.
  auto* resampler = dynamic_cast<LResampleSource*>(stream.get());
  ASSERT_NE(resampler, nullptr);
  EXPECT_EQ(resampler->channels, 2);
  EXPECT_NE(dynamic_cast<LChannelConvertSource*>(resampler->source.get()), nullptr);

  LAudioSourceRef mono(new LFunctionSource(22050, 1, 1000, nullptr));
  ConvertAudioSourceFormat(44100, 2, &mono);
  // Going up, the order turns round: the single channel is resampled first and copied to both
  // sides afterwards.
  auto* upmix = dynamic_cast<LChannelConvertSource*>(mono.get());
  ASSERT_NE(upmix, nullptr);
  EXPECT_EQ(dynamic_cast<LResampleSource*>(upmix->source.get())->channels, 1);

  LAudioSourceRef empty;
  ConvertAudioSourceFormat(48000, 2, &empty);
  EXPECT_FALSE(empty);
  auto* ready = new LFunctionSource(48000, 2, 10, nullptr);
  LAudioSourceRef same(ready);
  ConvertAudioSourceFormat(48000, 2, &same);
  EXPECT_EQ(same.get(), ready);
  // A rate of 0 stands for 44100, so the 48000 Hz stream does get converted here.
  ConvertAudioSourceFormat(0, 2, &same);
  EXPECT_EQ(same->sampleRate, 44100);
}

}  // namespace
