/*
 * Audio is moved from function-backed sources to memory sinks through a transfer job, and the
 * return code, the frames written and the recorded progress are checked. A result of 0 means done,
 * 1 cancelled and 2 failed. The tests keep raw pointers to the source and sink that the job refers
 * to, so they can change flags before a transfer and inspect what was read or written after it.
 * Later tests let the source grow during the transfer, once through its own reads and once through
 * a replaced wait function.
 */
#include <gtest/gtest.h>

#include "MemoryStreams.h"
#include "audio/AudioStream.h"
#include "audio/AudioTransfer.h"
#include "tests/base/RecordingSink.h"

namespace {

// Each sample depends on its frame and channel, so shifted or swapped audio shows up. Values run
// from 0 to 0.999 and repeat every 1000 frames.
float Ramp(int64_t f, int c) { return static_cast<float>((f * 7 + c) % 1000) / 1000.0f; }

TEST(AudioTransfer, MovesEverythingInPassesOfTenBlocks) {
  auto* source = new LFunctionSource(48000, 2, 100000, Ramp);
  // The job asks for limiting, but a declared peak of 0.5 must leave the samples unchanged, even
  // though the ramp rises above it.
  source->peakBound = 0.5f;
  auto* sink = new LMemorySink(48000, 2);
  LAudioTransferJob job;
  job.title = u"Rendering";
  job.source = LAudioSourceRef(source);
  job.sink = LAudioSinkRef(sink);
  job.limit = true;
  RecordingSink progress;
  EXPECT_EQ(TransferAudio(&progress, &job), 0);
  EXPECT_EQ(progress.progress.size(), 3u);  // the first 0, then one per pass: 81920 + 18080
  EXPECT_EQ(sink->framesWritten, 100000);
  int64_t firstPass = 0;
  // Ten writes add up to 81920 frames, or 8192 a block; the second pass carries the remaining
  // 18080.
  for (size_t i = 0; i < 10; ++i) firstPass += sink->writes[i];
  EXPECT_EQ(firstPass, 81920);
  ASSERT_EQ(sink->samples.size(), 200000u);
  for (int64_t f = 0; f < 100000; f += 997) ASSERT_EQ(sink->samples[f * 2 + 1], Ramp(f, 1)) << f;
  EXPECT_EQ(progress.texts[0].first, u"Rendering");
  EXPECT_EQ(progress.texts[1].first, u"Please wait...");
  ReleaseAudioTransferJob(&job);
}

TEST(AudioTransfer, FailedSinkCancelAndUnusableSource) {
  auto* source = new LFunctionSource(44100, 1, 1000, Ramp);
  LAudioTransferJob job;
  job.source = LAudioSourceRef(source);
  auto* sink = new LMemorySink(44100, 1);
  sink->flags = kAudioSinkFailed;
  job.sink = LAudioSinkRef(sink);
  RecordingSink progress;
  EXPECT_EQ(TransferAudio(&progress, &job), 2);
  // The sink's failure is noticed before any audio is requested, and the same holds for
  // TransferAudioStream below.
  EXPECT_TRUE(source->reads.empty());
  job.title = u"/x.wav";
  EXPECT_EQ(TransferAudioStream(&progress, &job), 2);
  EXPECT_TRUE(source->reads.empty());

  // A working sink takes the failed one's place, so the results below come from cancelling and
  // from the source's state.
  job.sink = LAudioSinkRef(new LMemorySink(44100, 1));
  progress.cancelled = true;
  EXPECT_EQ(TransferAudio(&progress, &job), 1);
  // Cleared so that the cancel cannot hide the result for the failed source.
  progress.cancelled = false;
  source->state = kAudioStateDecodeFailed;
  EXPECT_EQ(TransferAudio(&progress, &job), 2);
}

// A recording: every read makes the length grow until it stops at 300000.
class LGrowingSource : public LFunctionSource {
 public:
  LGrowingSource() : LFunctionSource(44100, 1, 20000, Ramp) {}
  void Read(float* buffer, int64_t n) override {
    LFunctionSource::Read(buffer, n);
    // The length grows after the data is served, so a length taken once at the start would end the
    // copy at 20000 frames. At 9000 a read, 32 reads reach the 300000 cap.
    frames = std::min<int64_t>(frames + 9000, 300000);
  }
};

TEST(AudioTransfer, GrowingSourceIsFollowedAndProgressStaysBelowTheEnd) {
  auto* source = new LGrowingSource;
  auto* sink = new LMemorySink(44100, 1);
  LAudioTransferJob job;
  job.source = LAudioSourceRef(source);
  job.sink = LAudioSinkRef(sink);
  RecordingSink progress;
  EXPECT_EQ(TransferAudio(&progress, &job), 0);
  EXPECT_EQ(sink->framesWritten, 300000);
  for (double p : progress.progress) EXPECT_LE(p, 0.99);
  EXPECT_GT(progress.progress.back(), 0.0);
}

// The wait function receives no context of its own, so the test shares the source and the count
// with it through these globals.
LFunctionSource* gLive = nullptr;
int gWaits = 0;
void FeedOnWait(LAudioSource*, int32_t ms) {
  EXPECT_EQ(ms, 150);
  ++gWaits;
  // The first waits find nothing, the third brings 5000 frames, and the sixth clears the live flag
  // so that the transfer can finish.
  if (gWaits == 3) gLive->frames += 5000;  // frames arrive
  if (gWaits == 6) gLive->live = false;    // the recording ends
}

TEST(AudioTransfer, LiveEmptySourceIsWaitedFor) {
  auto* source = new LFunctionSource(8000, 1, 0, Ramp);
  source->live = true;
  gLive = source;
  // Reset because the count outlives a single run of the test.
  gWaits = 0;
  SetTransferWaitForTesting(FeedOnWait);
  auto* sink = new LMemorySink(8000, 1);
  LAudioTransferJob job;
  job.title = u"/a/very/long/folder/name/that/goes/on/and/on/recording.wav";
  job.source = LAudioSourceRef(source);
  job.sink = LAudioSinkRef(sink);
  RecordingSink progress;
  EXPECT_EQ(TransferAudioStream(&progress, &job), 0);
  // The hook is global, so it is removed before other tests run.
  SetTransferWaitForTesting(nullptr);
  EXPECT_EQ(gWaits, 6);
  EXPECT_EQ(sink->framesWritten, 5000);
  EXPECT_EQ(progress.indeterminate, 1);
  EXPECT_EQ(progress.determinate, 1);  // back to determinate at the end
  // The 58-character path is shortened to at most 45, and the 13 characters of the file name must
  // survive at its end.
  EXPECT_LE(progress.texts[0].first.size(), 45u);
  EXPECT_EQ(progress.texts[0].first.substr(progress.texts[0].first.size() - 13), u"recording.wav");
  bool readText = false;
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  for (auto& t : progress.texts) readText |= t.first.rfind(u"Read 0:00:00 of ", 0) == 0;
  EXPECT_TRUE(readText);
}

}  // namespace
