// Audio analysis jobs: duplicate requests merged into one job with extra
// owners, cached information loaded by source identity, and the task that
// decodes a source into the cache once.
#include <atomic>
#include <chrono>
#include <thread>

#include "AudioCacheTestSupport.h"
#include "audio/cache/AudioAnalysisJob.h"

namespace {

// Takes ownership of each notice and deletes it, as nothing in these tests collects them.
class NullOwner : public LJobNoticeOwner {
 public:
  uint64_t StoreJobNotice(LJobNotice* notice) override {
    delete notice;
    return 0;
  }
};

// Only the addresses matter, as keys that tell the owners apart; the values are not used.
int clipA, clipB, clipC;

// Empties the queue while counting. A popped job belongs to the caller, so each one is deleted
// here.
int32_t QueuedCount(LAudioAnalysisQueue* queue) {
  int32_t n = 0;
  while (LQueuedJob* job = queue->PopJob()) {
    ++n;
    delete job;
  }
  return n;
}

TEST_F(AudioCacheTest, QueuedDuplicatesMergeIntoExtraOwners) {
  NullOwner owner;
  LAudioAnalysisQueue queue(&owner, 1);  // not started: jobs stay queued
  queue.PushAudioAnalysisJob(new LAudioAnalysisJob({}, nullptr, u"/m/a.wav", &clipA, 0, 0, false));
  queue.PushAudioAnalysisJob(new LAudioAnalysisJob({}, nullptr, u"/m/a.wav", &clipB, 0, 0, false));
  queue.PushAudioAnalysisJob(new LAudioAnalysisJob({}, nullptr, u"/m/a.wav", &clipC, 0, 1, false));
  // The second request has the same path and stream index as the first, so clipB becomes an extra
  // owner of clipA's job. The third differs in its stream index and stays a job of its own.
  EXPECT_EQ(queue.TakeExtraOwners(&clipA), (std::vector<const void*>{&clipB}));
  EXPECT_TRUE(queue.TakeExtraOwners(&clipC).empty());
  EXPECT_EQ(QueuedCount(&queue), 2);  // stream indexes 0 and 1
}

// These flags hold the worker inside a job and show that it got there. They outlive a test, so the
// test resets them first.
std::atomic<bool> gRelease{false};
std::atomic<int> gStarted{0};

LJobResult BlockingWork(const LJobRun&) {
  ++gStarted;
  while (!gRelease.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return LJobResult::kDone;
}

TEST_F(AudioCacheTest, ClipKeyedJobsMergeWithTheRunningJobOfTheirClip) {
  gRelease = false;
  gStarted = 0;
  NullOwner owner;
  LAudioAnalysisQueue queue(&owner, 1, BlockingWork);
  ASSERT_TRUE(queue.Start(0));
  LAudioSourceRef silence;
  auto* first = new LAudioAnalysisJob({}, nullptr, silence, &clipA);
  // Set before the push, because that is where a job is compared with the others.
  first->keyByClip = true;
  queue.PushAudioAnalysisJob(first);
  // Waits up to about 5 s until the worker is inside the first job, so the next push meets a
  // running job and not a queued one.
  for (int i = 0; i < 5000 && gStarted.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(gStarted.load(), 1);
  auto* again = new LAudioAnalysisJob({}, nullptr, silence, &clipA);
  again->keyByClip = true;
  queue.PushAudioAnalysisJob(again);
  // A repeated request for the same clip is recorded too, so clipA appears as an extra owner of
  // its own job.
  EXPECT_EQ(queue.TakeExtraOwners(&clipA), (std::vector<const void*>{&clipA}));
  // The worker loops until this is set, so it must happen before the queue goes out of scope.
  gRelease = true;
}

TEST_F(AudioCacheTest, TheTaskDecodesOnceAndLaterJobsLoadTheCachedEntry) {
  std::vector<int16_t> samples;
  for (int i = 0; i < 4000; ++i) samples.push_back(static_cast<int16_t>((i % 100) * 100));
  std::string native = scratch.Native("tone.wav");
  std::ofstream(native, std::ios::binary) << PcmWav(2, 16000, samples);
  std::u16string path = U16(native);

  LAudioAnalysisJob job({}, nullptr, path.c_str(), &clipA, 0, 0, false);
  // Calls the task directly on the test's thread, without a queue.
  LJobRun run{nullptr, &job, nullptr, nullptr};
  ASSERT_EQ(RunAudioAnalysisTask(run), LJobResult::kDone);
  ASSERT_EQ(job.segments.size(), 1u);
  // The 4000 samples are interleaved over two channels, which makes 2000 frames.
  EXPECT_EQ(job.segments[0].frameCount, 2000);
  EXPECT_EQ(job.sampleRate, 16000);
  EXPECT_EQ(job.channels, 2);
  uint16_t id = job.segments[0].id;

  // The gain is stored as a percentage and loaded as a factor, so 200 comes back as 2.0 below.
  ASSERT_TRUE(WriteAudioInfoGainLevel(id, 200.0, 0.1f));
  LAudioAnalysisJob later({}, nullptr, path.c_str(), &clipB, 0, 0, false);
  // Another clip asking for the same path gets the entry decoded before, as the equal id shows,
  // along with the gain stored since.
  ASSERT_TRUE(later.LoadCachedInfo());
  EXPECT_EQ(later.segments[0].id, id);
  EXPECT_EQ(later.segments[0].gain, 2.0f);

  // A source whose size changed is not the cached one.
  std::ofstream(native, std::ios::binary | std::ios::app) << "xx";
  LAudioAnalysisJob changed({}, nullptr, path.c_str(), &clipC, 0, 0, false);
  EXPECT_FALSE(changed.LoadCachedInfo());
  EXPECT_TRUE(changed.segments.empty());
}

}  // namespace
