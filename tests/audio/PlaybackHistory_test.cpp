// The history tap records what it delivers, keeps ring slots tied to stream
// positions across seeks, and crossfades the first block after a resync.
#include "audio/PlaybackHistory.h"

#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/AudioStream.h"

namespace {

TEST(PlaybackHistory, CrossfadeRunsFromTheRecordedAudioIntoTheNew) {
  LPlaybackHistory history;
  ASSERT_NE(history.ring, nullptr);
  // The old audio: frame f, channel c is f + c / 10.
  auto* source = new LFunctionSource(44100, 2, 1000, [](int64_t f, int c) { return float(f) + c / 10.0f; });
  LAudioSourceRef tap = history.MakeTap(LAudioSourceRef(source));
  ASSERT_EQ(tap->state, 0);
  std::vector<float> out(2000);
  tap->Read(out.data(), 1000);
  tap->Seek(500);
  // The new audio at the same positions: negated.
  source->value = [](int64_t f, int c) { return -(float(f) + c / 10.0f); };
  history.crossfade = 1;
  tap->Read(out.data(), 500);
  EXPECT_FLOAT_EQ(out[0], 500.0f);  // all old
  EXPECT_FLOAT_EQ(out[1], 500.1f);
  float oldLast = 999.0f, newLast = -999.0f;
  EXPECT_FLOAT_EQ(out[998], newLast * 499.0f / 500.0f + oldLast * 1.0f / 500.0f);
  EXPECT_EQ(history.crossfade, 0);
  // Without the flag the next block is the new audio as it is.
  tap->Seek(0);
  tap->Read(out.data(), 2);
  EXPECT_FLOAT_EQ(out[2], -1.0f);
}

TEST(PlaybackHistory, WriteIndexFollowsSeeksAndWideStreamsPassUnrecorded) {
  LPlaybackHistory history;
  LAudioSourceRef mono = history.MakeTap(LAudioSourceRef(new LFunctionSource(8000, 1, 100, [](int64_t, int) { return 0.5f; })));
  mono->Seek(10);
  EXPECT_EQ(history.writeIndex, 10);
  mono->Seek(0);
  mono->Seek(-3);  // backwards past 0 wraps
  EXPECT_EQ(history.writeIndex, kHistoryRingSamples - 3);

  history.Clear();
  LAudioSourceRef wide = history.MakeTap(LAudioSourceRef(new LFunctionSource(8000, 33, 10, [](int64_t, int) { return 0.25f; })));
  std::vector<float> out(33 * 10);
  history.crossfade = 1;
  wide->Read(out.data(), 10);
  EXPECT_EQ(out[329], 0.25f);
  EXPECT_EQ(history.writeIndex, 0);
  EXPECT_EQ(history.ring[0], 0.0f);
  EXPECT_EQ(history.crossfade, 0);
}

TEST(PlaybackHistory, LargeReadsGoThroughTheScratchInPasses) {
  LPlaybackHistory history;
  LAudioSourceRef tap = history.MakeTap(LAudioSourceRef(new LFunctionSource(48000, 8, 100000, [](int64_t f, int) { return f * 1e-6f; })));
  std::vector<float> out(8 * 40000);
  tap->Read(out.data(), 40000);  // 320000 samples: more than one scratch
  EXPECT_FLOAT_EQ(out[8 * 39999], 39999 * 1e-6f);
  EXPECT_EQ(history.writeIndex, 320000);
  EXPECT_FLOAT_EQ(history.ring[8 * 39999], 39999 * 1e-6f);
}

}  // namespace
