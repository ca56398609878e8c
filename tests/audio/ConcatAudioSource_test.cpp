/*
 * Checks sources that join several streams and pauses into one, and a source that ends another
 * stream early. The joined source settles its rate, channel count and total length from its usable
 * parts when it is built, then reads move from part to part. Test streams give each sample a value
 * that names its frame and channel, so a read across a border shows exactly where each part
 * begins. Reads past the end give silence and still advance the position.
 */
#include "audio/ConcatAudioSource.h"

#include <gtest/gtest.h>

#include <vector>

#include "MemoryStreams.h"
#include "audio/AudioStream.h"

namespace {

// Starts at 1, so no sample can be mistaken for silence. Frame 95 gives 96 on the left and 96.5 on
// the right.
float Tag(int64_t f, int c) { return 1.0f + static_cast<float>(f) + 0.5f * static_cast<float>(c); }

TEST(LConcatAudioSource, PartsPlayOneAfterAnotherInTheWidestFormat) {
  auto* first = new LFunctionSource(8000, 2, 100, Tag);
  auto* second = new LFunctionSource(8000, 1, 50, Tag);
  auto* broken = new LFunctionSource(96000, 8, 50, Tag);
  broken->state = kAudioStateDecodeFailed;
  LConcatPart parts[4];
  parts[0].stream = LAudioSourceRef(first);
  parts[1].silenceMs = 10;  // 80 frames at 8 kHz
  parts[2].stream = LAudioSourceRef(second);
  parts[3].stream = LAudioSourceRef(broken);  // left out
  LConcatAudioSource concat(parts, 4);
  // The broken part would have forced 96000 Hz and 8 channels; it counts for neither the format
  // nor the length.
  EXPECT_EQ(concat.sampleRate, 8000);
  EXPECT_EQ(concat.channels, 2);
  EXPECT_EQ(concat.peakBound, 16.0f);
  // 100 frames, 80 of silence and 50 of the mono part.
  EXPECT_EQ(concat.GetLength(), 230);

  // From here, out index n is frame 95 + n: the silence starts at n = 5, the mono part at 85, and
  // the end, frame 230, is at 135.
  concat.Seek(95);
  std::vector<float> out = ReadAll(&concat, 140, 30);
  EXPECT_EQ(out[0], Tag(95, 0));
  EXPECT_EQ(out[2 * 4 + 1], Tag(99, 1));
  EXPECT_EQ(out[2 * 5], 0.0f);                  // the silence
  EXPECT_EQ(out[2 * 85], Tag(0, 0));            // the mono part, on both sides
  EXPECT_EQ(out[2 * 85 + 1], Tag(0, 0));
  EXPECT_EQ(out[2 * 134 + 1], Tag(49, 0));
  EXPECT_EQ(out[2 * 135], 0.0f);                // past the end
  EXPECT_EQ(concat.GetPosition(), 235);

  LConcatPart silence;
  silence.silenceMs = 600;
  LConcatAudioSource quiet(&silence, 1);
  // With no stream to take a rate from, 8000 Hz is used, so 600 ms become 4800 frames.
  EXPECT_EQ(quiet.sampleRate, 8000);
  EXPECT_EQ(quiet.GetLength(), 4800);
  EXPECT_EQ(quiet.peakBound, 0.9999695f);
}

TEST(LFirstFramesSource, EndsAfterItsFrames) {
  auto* source = new LFunctionSource(44100, 1, 1000, Tag);
  LFirstFramesSource first(LAudioSourceRef(source), 300);
  EXPECT_EQ(first.GetLength(), 300);
  first.Seek(298);
  std::vector<float> out = ReadAll(&first, 4);
  EXPECT_EQ(out, (std::vector<float>{Tag(298, 0), Tag(299, 0), 0.0f, 0.0f}));
  LFirstFramesSource longer(LAudioSourceRef(new LFunctionSource(44100, 1, 10, Tag)), 300);
  // The limit is only an upper bound: a source shorter than it keeps its own length.
  EXPECT_EQ(longer.GetLength(), 10);
}

}  // namespace
