/*
 * Checks two sources that play part of another source: a range given in milliseconds and a looping
 * preview window around a frame. Each test wraps a generated source whose samples encode their own
 * frame and channel, so a value read back tells which input frame it came from. The raw pointer
 * kept beside each reference lets a test see where the wrapper has moved the underlying source.
 * The range must fall silent at its end, while the loop must return to its start through a
 * crossfade.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MemoryStreams.h"
#include "audio/AudioRangeSource.h"
#include "audio/AudioStream.h"
#include "audio/LoopPreviewSource.h"

namespace {

// Sample value of frame f, channel c: distinct everywhere, never zero.
float Tag(int64_t f, int c) { return 1.0f + static_cast<float>(f) + 0.5f * static_cast<float>(c); }

TEST(LAudioRangeSource, ASecondAt48kHzThenSilenceWhileTheSourceAdvances) {
  auto* raw = new LFunctionSource(48000, 2, 200000, Tag);
  LAudioSourceRef source(raw);
  LAudioSourceRef range = CreateAudioRangeSource(source, 500, 1500);
  // Creating the range already seeks the source: 500 ms at 48000 Hz is frame 24000, and the 1000
  // ms up to 1500 give 48000 frames.
  EXPECT_EQ(raw->position, 24000);
  EXPECT_EQ(range->GetLength(), 48000);
  EXPECT_EQ(range->GetPosition(), 0);
  EXPECT_EQ(range->peakBound, 16.0f);
  std::vector<float> out(2 * 50000);
  range->Read(out.data(), 50000);
  EXPECT_EQ(out[0], Tag(24000, 0));
  EXPECT_EQ(out[2 * 47999 + 1], Tag(24000 + 47999, 1));
  for (int64_t i = 48000; i < 50000; ++i) {
    ASSERT_EQ(out[2 * i], 0.0f) << i;
    ASSERT_EQ(out[2 * i + 1], 0.0f) << i;
  }
  EXPECT_EQ(raw->position, 24000 + 50000);
  EXPECT_EQ(range->GetPosition(), 50000);

  // Range positions count from the range's start, so 100 lands on source frame 24100, even after a
  // read that ran past the end.
  range->Seek(100);
  range->Read(out.data(), 1);
  EXPECT_EQ(out[0], Tag(24100, 0));
}

TEST(LAudioRangeSource, FormatAndStateFollowTheSource) {
  LAudioSourceRef range = CreateAudioRangeSource(LAudioSourceRef(), 0, 1000);
  EXPECT_EQ(range->state, kAudioStateSourceMissing);
  EXPECT_EQ(range->sampleRate, 11025);
  auto* bad = new LFunctionSource(0, 1, 100, Tag);
  LAudioSourceRef badRange = CreateAudioRangeSource(LAudioSourceRef(bad), 0, 1000);
  EXPECT_EQ(badRange->sampleRate, 44100);
  EXPECT_EQ(badRange->state, kAudioStateFormatDefaulted);
}

TEST(LLoopPreviewSource, LoopsItsWindowAndCrossfadesTheEndIntoTheStart) {
  // 8 kHz: window 5000 frames, crossfade 400, loop 2000..6600 around 4500.
  auto* raw = new LFunctionSource(8000, 1, 100000, Tag);
  LAudioSourceRef source(raw);
  LLoopPreviewSource loop(source, 4500);
  EXPECT_EQ(loop.loopStart, 2000);
  EXPECT_EQ(loop.loopLength, 5000);
  EXPECT_EQ(loop.fadeLength, 400);
  // The loop end is 2000 + 5000 - 400, which leaves window frames 6600 to 6999 to be blended into
  // the next pass.
  EXPECT_EQ(loop.loopEnd, 6600);
  EXPECT_TRUE(loop.firstPass);
  EXPECT_EQ(loop.GetPosition(), 2000);

  std::vector<float> first = ReadAll(&loop, 4600, 1000);
  EXPECT_EQ(first[0], Tag(2000, 0));  // the first pass starts clean
  EXPECT_EQ(first[4599], Tag(6599, 0));
  // Reads of 300 frames split the 400 frame fade, so its weight has to carry on from one read to
  // the next.
  std::vector<float> again = ReadAll(&loop, 800, 300);
  // Frame d of the second pass blends the audio after the loop end (weight
  // 1 - d/400) with the window's start (weight d/400).
  for (int d : {0, 1, 200, 399}) {
    float h = static_cast<float>(d) * (1.0f / 400.0f);
    float expected = (1.0f - h) * Tag(6600 + d, 0) + h * Tag(2000 + d, 0);
    EXPECT_NEAR(again[d], expected, 1e-2f * expected) << d;
  }
  EXPECT_EQ(again[400], Tag(2400, 0));
  EXPECT_EQ(again[799], Tag(2799, 0));

  // The target is 18410 frames past the loop start. Four turns of 4600 take away 18400, leaving
  // frame 2010.
  loop.Seek(6600 + 4600 * 3 + 10);  // wraps into the window
  EXPECT_EQ(raw->position, 2010);
}

}  // namespace
