/*
 * Runs a job queue with real worker threads and compares what its jobs and notices did with the
 * expected order. The fixture builds a queue, the test pushes jobs, and each job writes its start,
 * any cancel it saw and its deletion into one shared log, while notices travel to a window handler
 * and are looked up again by key. Workers write while the test body reads, so the log and the
 * notice owner are locked, and tests pump until a condition holds before they compare. An event in
 * the log holds chosen jobs in mid-run, so that a test can push, cancel or wait at a known moment.
 * Job keys are also compared on their own.
 */
#include "base/threads/JobQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FailingAllocator.h"
#include "HandBack.h"
#include "base/threads/JobKeys.h"
#include "base/threads/ThreadTable.h"
#include "base/threads/WorkerCount.h"
#include "base/threads/WorkerThread.h"
#include "platform/Event.h"
#include "platform/Thread.h"

namespace {

// What the test jobs do when run.
enum class Behaviour {
  kDone,            // returns 0
  kFail,            // returns 2
  kWaitOnSink,      // waits for the release event through its sink: 0, or 1 when cancelled
  kIgnoreSink,      // waits for the release event directly, then returns 0
};

// Shared record of what happened to the jobs.
struct JobLog {
  // Guards the three lists below, which workers and the test thread both use.
  std::mutex lock;
  std::vector<int> started;
  std::vector<int> deleted;
  // Ids of jobs that noticed a cancel while running. A job dropped from the queue unrun appears
  // only in deleted.
  std::vector<int> sawCancel;
  // Stays set once set, so a single PlatformSetEvent releases every job waiting on it, as the test
  // with three workers needs.
  PlatformHandle release = PlatformCreateEvent(true, false);
  ~JobLog() { PlatformCloseHandle(release); }

  void Add(std::vector<int>& list, int id) {
    std::lock_guard<std::mutex> hold(lock);
    list.push_back(id);
  }
  // Callers pass one of this object's own lists by reference, so the vector is not read until the
  // lock is held. The result is a snapshot that can be compared while workers go on adding.
  std::vector<int> Copy(const std::vector<int>& list) {
    std::lock_guard<std::mutex> hold(lock);
    return list;
  }
  bool Has(const std::vector<int>& list, int id) {
    std::lock_guard<std::mutex> hold(lock);
    return std::find(list.begin(), list.end(), id) != list.end();
  }
};

// Carries the job's id and whether it is the start or the end notice, so that a record arriving at
// the window can be traced back to its job.
struct TestNotice : LJobNotice {
  TestNotice(int id, bool end) : id(id), end(end) {}
  int id;
  bool end;
};

using KeyMaker = std::function<LJobKey*()>;

class TestJob : public LQueuedJob {
 public:
  // With no key maker the job is keyed by its id. Tests about duplicates, cancelling or waiting
  // pass a maker to give several jobs equal keys.
  TestJob(JobLog* log, int id, Behaviour behaviour = Behaviour::kDone, KeyMaker key = nullptr)
      : log(log), id(id), behaviour(behaviour), key(std::move(key)) {}
  // Deletion is how the tests learn that the queue has let go of a job, run or not. It writes to
  // the log, so the log has to outlive every job.
  ~TestJob() override { log->Add(log->deleted, id); }
  LJobKey* MakeKey() override { return key ? key() : new LJobIdKey(id); }
  LJobNotice* MakeStartNotice() override { return new TestNotice(id, false); }
  LJobNotice* MakeEndNotice() override { return new TestNotice(id, true); }

  LJobResult Work(LProgressSink* sink) {
    log->Add(log->started, id);
    switch (behaviour) {
      case Behaviour::kDone:
        return LJobResult::kDone;
      case Behaviour::kFail:
        // The text ends up in the worker's ErrorText and adds one more notice, with stage 2,
        // between the job's start and end notices.
        sink->ShowError(u"no audio stream");
        return LJobResult::kFailed;
      case Behaviour::kWaitOnSink: {
        // Ends in one of two ways: the test sets the release event, or the job is cancelled. Only
        // the second is noted in sawCancel.
        LWaitResult r = sink->WaitForHandle(log->release, kWaitInfinite);
        if (r == LWaitResult::kCancelled) log->Add(log->sawCancel, id);
        return r == LWaitResult::kSignalled ? LJobResult::kDone : LJobResult::kCancelled;
      }
      case Behaviour::kIgnoreSink:
        // Goes round the sink, so a cancel cannot cut this wait short. The job keeps its worker
        // until release is set and only then looks at whether it was cancelled.
        PlatformWaitForHandle(log->release, kPlatformInfinite);
        if (sink->IsCancelled()) log->Add(log->sawCancel, id);
        return LJobResult::kDone;
    }
    // Reached only if behaviour holds none of the four listed values.
    return LJobResult::kFailed;
  }

  JobLog* log;
  int id;
  Behaviour behaviour;
  KeyMaker key;
};

// The cast holds because only TestJob objects are pushed to the queues that are built with this
// function.
LJobResult RunTestJob(const LJobRun& run) { return static_cast<TestJob*>(run.job)->Work(run.sink); }

// Keeps notices by key; thread-safe, as workers call it.
class TestOwner : public LJobNoticeOwner {
 public:
  ~TestOwner() {
    // Notices are freed only here, so a pointer from Find stays good while the vector grows.
    for (auto& n : notices) delete n;
  }
  uint64_t StoreJobNotice(LJobNotice* notice) override {
    std::lock_guard<std::mutex> hold(lock);
    notices.push_back(static_cast<TestNotice*>(notice));
    return notices.size();  // keys from 1
  }
  TestNotice* Find(uint64_t key) {
    std::lock_guard<std::mutex> hold(lock);
    // Key 1 is notices[0]. Key 0 is turned away first, since key - 1 would wrap round to a huge
    // index, and a key past the end gives null too.
    return key >= 1 && key <= notices.size() ? notices[key - 1] : nullptr;
  }
  std::mutex lock;
  std::vector<TestNotice*> notices;
};

class JobQueueTest : public ::testing::Test {
 protected:
  // A recommended count set by one test, such as 6 or 3, must not carry over into the next.
  void TearDown() override { SetRecommendedWorkerCountForTesting(0); }

  // Leaves the queue unstarted, so that a test can push jobs before any can run. The log is passed
  // as the context, which a run function gets back as run.context.
  LJobQueue* MakeQueue(LJobKind kind, int32_t poolSize = 1) {
    queue.reset(new LJobQueue(kind, RunTestJob, &owner, &log, poolSize));
    queue->SetNotifyWindow(handler.Window());
    return queue.get();
  }
  TestJob* Job(int id, Behaviour behaviour = Behaviour::kDone, KeyMaker key = nullptr) {
    return new TestJob(&log, id, behaviour, std::move(key));
  }
  // Waits for at least n starts. A job is logged as started before it does its work, so this says
  // nothing about its end notice or deletion; tests wait for those separately.
  bool StartedCount(size_t n) {
    return PumpUntil([&] { return log.Copy(log.started).size() >= n; });
  }
  // A started one-worker queue whose worker runs job 1 until log.release.
  LJobQueue* BusyQueue(LJobKind kind, Behaviour behaviour = Behaviour::kWaitOnSink, KeyMaker key = nullptr) {
    LJobQueue* q = MakeQueue(kind, 1);
    q->Start(0);
    q->Push(Job(1, behaviour, std::move(key)));
    // Until job 1 has started it is still a queued job, and a cancel or a duplicate check would
    // take the wrong path. EXPECT is used because ASSERT needs a function that returns void.
    EXPECT_TRUE(StartedCount(1));
    return q;
  }
  // The job notices that reached the window, as (id, end, stage, result).
  struct Seen {
    // Stage is 1 for a start, 2 for an error and 0 for a finish; result is 0 for a job that
    // succeeded and 2 for one that failed.
    int id;
    bool end;
    int32_t stage;
    int32_t result;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> Notices() {
    std::vector<Seen> out;
    for (const ReceivedNotice& n : handler.received) {
      auto record = n.As<LJobNoticeRecord>();
      TestNotice* notice = owner.Find(record.noticeKey);
      // A key the owner does not know becomes id -1, so it shows up as a mismatch in the
      // comparison and not as a null access.
      out.push_back({notice ? notice->id : -1, notice && notice->end, record.stage, record.result});
    }
    return out;
  }

  // Members are destroyed in reverse order: the queue goes first, while the log that its jobs
  // write to on deletion still exists.
  JobLog log;
  TestOwner owner;
  RecordingHandler handler;
  std::unique_ptr<LJobQueue> queue;
};

TEST_F(JobQueueTest, JobsRunOldestFirstAndReportStartAndEnd) {
  LJobQueue* q = MakeQueue(LJobKind::kExports);
  q->Push(Job(1));
  q->Push(Job(2, Behaviour::kFail));
  q->Push(Job(3));
  ASSERT_TRUE(q->Start(0));
  ASSERT_TRUE(StartedCount(3));
  // Three jobs with a start and an end notice each, plus one error from job 2, make 3 * 2 + 1 = 7.
  // Waiting for the third start alone would miss job 3's end notice.
  ASSERT_TRUE(PumpUntil([&] { return handler.received.size() >= 7; }));
  EXPECT_EQ(log.Copy(log.started), (std::vector<int>{1, 2, 3}));
  for (const ReceivedNotice& n : handler.received) {
    EXPECT_EQ(n.code, JobKindTraits(LJobKind::kExports).noticeCode);
    EXPECT_EQ(n.size, sizeof(LJobNoticeRecord));
  }
  // The failed job's error is reported under its start notice.
  EXPECT_EQ(Notices(), (std::vector<Seen>{{1, false, 1, 0},
                                          {1, true, 0, 0},
                                          {2, false, 1, 0},
                                          {2, false, 2, 0},
                                          {2, true, 0, 2},
                                          {3, false, 1, 0},
                                          {3, true, 0, 0}}));
  // The text is still there after job 3 has run without an error.
  EXPECT_EQ(std::u16string(q->Worker(0)->ErrorText()), u"no audio stream");
  // Jobs pushed while the worker idles run too, in order.
  q->Push(Job(4));
  q->Push(Job(5));
  ASSERT_TRUE(StartedCount(5));
  EXPECT_EQ(log.Copy(log.started), (std::vector<int>{1, 2, 3, 4, 5}));
  ASSERT_TRUE(PumpUntil([&] { return log.Copy(log.deleted).size() == 5; }));
}

TEST_F(JobQueueTest, WithoutANotifyWindowJobsRunAndNothingIsPosted) {
  LJobQueue* q = MakeQueue(LJobKind::kClipAnalysis);
  // Replaces the window that MakeQueue has just set.
  q->SetNotifyWindow(0);
  q->Start(0);
  q->Push(Job(1));
  ASSERT_TRUE(StartedCount(1));
  ASSERT_TRUE(PumpUntil([&] { return log.Has(log.deleted, 1); }));
  EXPECT_TRUE(handler.received.empty());
}

// Notes, as each finished notice arrives, whether its job is already gone.
class GoneAtFinish : public LQueuedNotifyDataHandler {
 public:
  GoneAtFinish(JobLog& log, TestOwner& owner) : log(log), owner(owner) {}
  void OnNotify(uint32_t, const void* data, uint64_t size) override {
    LJobNoticeRecord record;
    // Only a payload of exactly the record's size is read, and it is copied out so that its
    // alignment does not matter.
    if (!data || size != sizeof record) return;
    std::memcpy(&record, data, sizeof record);
    TestNotice* notice = owner.Find(record.noticeKey);
    // The log has to be asked at the moment the notice arrives; looked up at the end of the test,
    // every job would be gone and the order would prove nothing. Start notices are skipped, since
    // their jobs still exist.
    if (record.stage == kJobStageFinished && notice) gone.push_back(log.Has(log.deleted, notice->id));
  }
  JobLog& log;
  TestOwner& owner;
  std::vector<bool> gone;
};

TEST_F(JobQueueTest, AFinishedNoticeArrivesOnlyOnceItsJobIsGone) {
  GoneAtFinish finishes(log, owner);
  // Two workers and 40 jobs give an early notice many chances to show itself.
  LJobQueue* q = MakeQueue(LJobKind::kAudioAnalysis, 2);
  q->SetNotifyWindow(finishes.Window());
  q->Start(0);
  constexpr int kJobs = 40;
  for (int i = 1; i <= kJobs; ++i) q->Push(Job(i));
  ASSERT_TRUE(PumpUntil([&] { return finishes.gone.size() == kJobs; }));
  // The wait above counts arrivals whatever their value; this requires that all 40 found their job
  // deleted.
  EXPECT_EQ(std::count(finishes.gone.begin(), finishes.gone.end(), true), kJobs);
}

TEST_F(JobQueueTest, CancelAllCancelsTheRunningJobAndDeletesQueuedOnesUnrun) {
  LJobQueue* q = BusyQueue(LJobKind::kExports);
  q->Push(Job(2));
  q->Push(Job(3));
  q->CancelAll();
  // Checked without pumping: queued jobs are deleted before CancelAll returns. Job 1 needs the
  // wait below, because its worker must first come out of its own wait.
  EXPECT_TRUE(log.Has(log.deleted, 2));
  EXPECT_TRUE(log.Has(log.deleted, 3));
  ASSERT_TRUE(PumpUntil([&] { return log.Has(log.deleted, 1); }));
  EXPECT_TRUE(log.Has(log.sawCancel, 1));
  EXPECT_EQ(q->Worker(0)->LastResult(), LJobResult::kCancelled);
  // The worker lives on; the cancelled job left only its start notice.
  q->Push(Job(4));
  ASSERT_TRUE(PumpUntil([&] { return log.Has(log.deleted, 4); }));
  // Job 1's start and job 4's start and end make three. A cancelled job sends no end notice, so
  // waiting for four would time out.
  ASSERT_TRUE(PumpUntil([&] { return handler.received.size() >= 3; }));
  EXPECT_EQ(log.Copy(log.started), (std::vector<int>{1, 4}));
  EXPECT_EQ(Notices(), (std::vector<Seen>{{1, false, 1, 0}, {4, false, 1, 0}, {4, true, 0, 0}}));
}

TEST_F(JobQueueTest, DeletingAQueueDeletesItsQueuedJobsUnrun) {
  LJobQueue* q = MakeQueue(LJobKind::kAudioAnalysis, 2);
  q->Push(Job(1));
  q->Push(Job(2));
  // The queue was never started, so its destructor alone has to delete both jobs, and nothing
  // needs pumping before the checks.
  queue.reset();
  EXPECT_TRUE(log.Copy(log.started).empty());
  EXPECT_EQ(log.Copy(log.deleted).size(), 2u);
}

TEST_F(JobQueueTest, StoppingTheDispatcherStopsItsWorkersAndDropsQueuedJobs) {
  LJobQueue* q = BusyQueue(LJobKind::kExports);
  q->Push(Job(2));
  // Release is never set, so job 1 can end only by being cancelled. The checks below follow at
  // once, which requires that the worker has stopped and both jobs are gone when this returns.
  q->StopAndWait();
  EXPECT_FALSE(q->Worker(0)->IsRunning());
  EXPECT_TRUE(log.Has(log.sawCancel, 1));
  EXPECT_EQ(log.Copy(log.started), std::vector<int>{1});
  EXPECT_EQ(log.Copy(log.deleted).size(), 2u);
}

// Accepts odd ids only, and notes who held the queue lock while asked.
class OddJobsQueue : public LJobQueue {
 public:
  using LJobQueue::LJobQueue;
  // Called from within Push on the pushing thread, so lockHolder gets that thread's id if the
  // queue holds its lock while asking.
  bool AcceptJob(LQueuedJob* job) override {
    lockHolder = LockOwner(JobKindTraits(Kind()).lockNumber);
    return static_cast<TestJob*>(job)->id % 2 == 1;
  }
  uint32_t lockHolder = 0;
};

TEST_F(JobQueueTest, RefusedJobsAreDeletedAndTheQueueLockNamesItsHolder) {
  // Built by hand because MakeQueue makes a plain LJobQueue. The fixture's pointer owns it; q is
  // kept to reach lockHolder.
  auto* q = new OddJobsQueue(LJobKind::kClipAnalysis, RunTestJob, &owner, &log);
  queue.reset(q);
  for (int id = 1; id <= 4; ++id) q->Push(Job(id));
  EXPECT_EQ(q->lockHolder, PlatformCurrentThreadId());
  // An owner of 0 means that nobody holds the lock: Push has released it again.
  EXPECT_EQ(LockOwner(JobKindTraits(LJobKind::kClipAnalysis).lockNumber), 0u);
  // The queue has not been started yet, so jobs 2 and 4 were deleted by Push itself, in the order
  // they were refused.
  EXPECT_EQ(log.Copy(log.deleted), (std::vector<int>{2, 4}));
  q->Start(0);
  ASSERT_TRUE(StartedCount(2));
  EXPECT_EQ(log.Copy(log.started), (std::vector<int>{1, 3}));
}

TEST_F(JobQueueTest, PoolSizeFollowsTheRequestUpToTheRecommendedCount) {
  // Fixes the upper limit at 6, so that the expected sizes do not depend on the machine.
  SetRecommendedWorkerCountForTesting(6);
  struct Case {
    LJobKind kind;
    int32_t requested;
    // Audio analysis and thumbnails get what they ask for, kept between 1 and the recommended
    // count: 0 gives 1, 3 gives 3 and 8 gives 6. Clip analysis and exports stay at one worker even
    // when 8 are asked for.
    int32_t expected;
  } cases[] = {
      {LJobKind::kAudioAnalysis, 0, 1}, {LJobKind::kAudioAnalysis, 1, 1}, {LJobKind::kAudioAnalysis, 3, 3},
      {LJobKind::kThumbnails, 8, 6},    {LJobKind::kClipAnalysis, 8, 1},  {LJobKind::kExports, 8, 1},
  };
  for (const Case& c : cases) {
    LJobQueue q(c.kind, RunTestJob, nullptr, nullptr, c.requested);
    EXPECT_EQ(q.WorkerCount(), c.expected) << static_cast<int>(c.kind) << " " << c.requested;
  }
}

TEST_F(JobQueueTest, AQueueWithoutWorkersKeepsItsJobsUntilDeleted) {
  {
    // The argument is how many allocations may still succeed. With none, the queue exists but has
    // no workers; the inner block ends the failures before any job is allocated.
    FailingAllocator noMemory(0);
    MakeQueue(LJobKind::kExports);
  }
  EXPECT_EQ(queue->WorkerCount(), 0);
  queue->Start(0);
  queue->Push(Job(1));
  // With no worker to hand jobs to, the dispatcher ends by itself. Job 2 is pushed after that and
  // must still be kept and deleted with the queue.
  ASSERT_TRUE(PumpUntil([&] { return !queue->IsRunning(); }));
  queue->Push(Job(2));
  queue.reset();
  EXPECT_TRUE(log.Copy(log.started).empty());
  EXPECT_EQ(log.Copy(log.deleted).size(), 2u);
}

TEST_F(JobQueueTest, SeveralWorkersRunJobsSideBySide) {
  // Without this, a machine with a lower recommended count would cap the pool below three and the
  // wait for three starts would fail.
  SetRecommendedWorkerCountForTesting(3);
  LJobQueue* q = MakeQueue(LJobKind::kAudioAnalysis, 3);
  q->Start(0);
  for (int id = 1; id <= 3; ++id) q->Push(Job(id, Behaviour::kWaitOnSink));
  // All three wait at once: each has a worker of its own.
  ASSERT_TRUE(StartedCount(3));
  PlatformSetEvent(log.release);
  ASSERT_TRUE(PumpUntil([&] { return log.Copy(log.deleted).size() == 3; }));
  EXPECT_TRUE(log.Copy(log.sawCancel).empty());
}

// The clip pointer only serves as an identity, so tests can pass the address of any object. The
// maker copies its arguments and builds a new key on each call.
KeyMaker Thumb(const void* clip, bool hasVariant = false, uint8_t variant = 0) {
  return [=] { return new LThumbnailKey(clip, hasVariant, variant); };
}

TEST_F(JobQueueTest, ThumbnailJobsAreDeduplicatedAndNewOnesRunFirst) {
  // Only the addresses are used; the values are never read.
  int clips[5];
  LJobQueue* q = BusyQueue(LJobKind::kThumbnails, Behaviour::kWaitOnSink, Thumb(&clips[1], true, 0));
  // A key without a variant equals any variant of the same clip, so this matches running job 1
  // although that one names variant 0. A refused job is deleted by the call.
  EXPECT_FALSE(q->PushThumbnailJob(Job(10, Behaviour::kDone, Thumb(&clips[1]))));  // running
  EXPECT_TRUE(q->PushThumbnailJob(Job(2, Behaviour::kDone, Thumb(&clips[2], true, 1))));
  EXPECT_FALSE(q->PushThumbnailJob(Job(20, Behaviour::kDone, Thumb(&clips[2], true, 1))));  // queued
  EXPECT_TRUE(q->PushThumbnailJob(Job(3, Behaviour::kDone, Thumb(&clips[2], true, 2))));  // other variant
  q->Push(Job(4, Behaviour::kDone, Thumb(&clips[4])));
  EXPECT_TRUE(q->PushThumbnailJob(Job(5, Behaviour::kDone, Thumb(&clips[3]))));
  EXPECT_TRUE(log.Has(log.deleted, 10));
  EXPECT_TRUE(log.Has(log.deleted, 20));
  PlatformSetEvent(log.release);
  ASSERT_TRUE(StartedCount(5));
  // PushThumbnailJob puts a job at the front and Push at the back. The queue grows as 2, then 3 2,
  // then 3 2 4, then 5 3 2 4, and runs in that order after job 1.
  EXPECT_EQ(log.Copy(log.started), (std::vector<int>{1, 5, 3, 2, 4}));
}

TEST_F(JobQueueTest, AThumbnailEqualToOneBeingCancelledRunsAfterTheQueuedJobs) {
  int clips[3];
  // Ignoring the sink keeps job 1 on the worker after the cancel, which is the state this test
  // needs.
  LJobQueue* q = BusyQueue(LJobKind::kThumbnails, Behaviour::kIgnoreSink, Thumb(&clips[1]));
  q->CancelAll();  // job 1 keeps running, cancelled
  EXPECT_TRUE(q->PushThumbnailJob(Job(2, Behaviour::kDone, Thumb(&clips[2]))));
  // Equal to the running job, yet accepted because that one is being cancelled. It goes to the
  // back: at the front the order would be 1, 3, 2.
  EXPECT_TRUE(q->PushThumbnailJob(Job(3, Behaviour::kDone, Thumb(&clips[1]))));
  PlatformSetEvent(log.release);
  ASSERT_TRUE(StartedCount(3));
  EXPECT_EQ(log.Copy(log.started), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(log.Has(log.sawCancel, 1));
}

// The path is captured as a pointer, so it must outlive the maker; callers pass literals. The
// identity counts only when hasIdentity is true.
KeyMaker Audio(const char16_t* path, int32_t stream, bool hasIdentity = false, uint64_t identity = 0) {
  return [=] {
    auto* key = new LAudioAnalysisKey;
    key->path.Assign(path);
    key->stream = stream;
    key->hasIdentity = hasIdentity;
    key->identity = identity;
    return key;
  };
}

TEST_F(JobQueueTest, CancelMatchingJobCancelsTheRunningOneOrDropsTheNewestQueuedOne) {
  LJobQueue* q = BusyQueue(LJobKind::kAudioAnalysis, Behaviour::kWaitOnSink, Audio(u"/m/a.wav", 0));
  q->Push(Job(2, Behaviour::kDone, Audio(u"/m/b.wav", 1)));
  q->Push(Job(3, Behaviour::kDone, Audio(u"/m/b.wav", 1, true, 77)));
  q->Push(Job(4, Behaviour::kDone, Audio(u"/m/c.wav", 0)));
  std::unique_ptr<LJobKey> b(Audio(u"/m/b.wav", 1)());
  // Jobs 2 and 3 both match this key, and the newer one, 3, is dropped. The result is false
  // because no running job was cancelled; the call for job 1 below returns true.
  EXPECT_FALSE(q->CancelMatchingJob(*b));
  EXPECT_TRUE(log.Has(log.deleted, 3));
  std::unique_ptr<LJobKey> a(Audio(u"/m/a.wav", 0)());
  EXPECT_TRUE(q->CancelMatchingJob(*a));
  ASSERT_TRUE(StartedCount(3));
  ASSERT_TRUE(PumpUntil([&] { return log.Copy(log.deleted).size() == 4; }));
  EXPECT_EQ(log.Copy(log.started), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(log.Copy(log.sawCancel), std::vector<int>{1});
}

TEST_F(JobQueueTest, WaitForMatchingJobWaitsOnlyForAnEqualRunningJob) {
  LJobQueue* q = BusyQueue(LJobKind::kAudioAnalysis, Behaviour::kWaitOnSink, Audio(u"/m/a.wav", 0));
  std::unique_ptr<LJobKey> other(Audio(u"/m/b.wav", 0)());
  // A different job is running, so this must return while job 1 is still held by the release
  // event.
  q->WaitForMatchingJob(*other);
  EXPECT_FALSE(log.Has(log.deleted, 1));
  // The equal job is waited for (a bounded wait; it never ends here).
  std::unique_ptr<LJobKey> same(Audio(u"/m/a.wav", 0)());
  // Release is set only after this call, so a wait without a limit would never get past this line.
  q->WaitForMatchingJob(*same);
  PlatformSetEvent(log.release);
  ASSERT_TRUE(PumpUntil([&] { return log.Has(log.deleted, 1); }));
  q->WaitForMatchingJob(*same);  // nothing runs: returns at once
}

TEST(JobKeys, EqualityRules) {
  auto audio = [](const char16_t* path, int32_t stream, bool hasId, uint64_t id) {
    return std::unique_ptr<LJobKey>(Audio(path, stream, hasId, id)());
  };
  int clip1, clip2;
  struct Case {
    std::unique_ptr<LJobKey> a, b;
    // For audio keys, Equals goes by the identity when both sides have one and otherwise by path
    // and stream, while SameQueuedWork goes by path and stream alone: identities 5 and 6 on one
    // path are unequal but the same queued work. For thumbnails, a missing variant matches any
    // variant in Equals but not in SameQueuedWork.
    bool equal, sameQueued;
  } cases[] = {
      {audio(u"/a", 0, false, 0), audio(u"/a", 0, false, 0), true, true},
      {audio(u"/a", 0, false, 0), audio(u"/A", 0, false, 0), false, false},
      {audio(u"/a", 0, false, 0), audio(u"/a", 1, false, 0), false, false},
      {audio(u"/a", 0, true, 5), audio(u"/b", 3, true, 5), true, false},
      {audio(u"/a", 0, true, 5), audio(u"/a", 0, true, 6), false, true},
      {audio(u"/a", 0, true, 5), audio(u"/a", 0, false, 0), true, true},
      {std::unique_ptr<LJobKey>(new LThumbnailKey(&clip1, true, 1)),
       std::unique_ptr<LJobKey>(new LThumbnailKey(&clip1, false, 0)), true, false},
      {std::unique_ptr<LJobKey>(new LThumbnailKey(&clip1, true, 1)),
       std::unique_ptr<LJobKey>(new LThumbnailKey(&clip1, true, 2)), false, false},
      {std::unique_ptr<LJobKey>(new LThumbnailKey(&clip1, false, 0)),
       std::unique_ptr<LJobKey>(new LThumbnailKey(&clip2, false, 0)), false, false},
      {std::unique_ptr<LJobKey>(new LJobIdKey(4)), std::unique_ptr<LJobKey>(new LJobIdKey(4)), true, true},
      {std::unique_ptr<LJobKey>(new LJobIdKey(4)), audio(u"/a", 4, true, 4), false, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].a->Equals(*cases[i].b), cases[i].equal) << i;
    // Equals must give the same answer with the sides swapped, also for keys of different types.
    EXPECT_EQ(cases[i].b->Equals(*cases[i].a), cases[i].equal) << i;
    EXPECT_EQ(cases[i].a->SameQueuedWork(*cases[i].b), cases[i].sameQueued) << i;
  }
}

TEST_F(JobQueueTest, WorkersPostingToAWindowWhoseThreadEndedLoseThePostsSafely) {
  RecordingHandler* gone = nullptr;
  // The handler, and with it its window, is created on a thread that has ended before the first
  // post. The join also makes the pointer written there readable here.
  std::thread owner([&] { gone = new RecordingHandler; });
  owner.join();
  LJobQueue* q = MakeQueue(LJobKind::kExports);
  q->SetNotifyWindow(gone->Window());
  q->Start(0);
  q->Push(Job(1));
  q->Push(Job(2, Behaviour::kFail));
  ASSERT_TRUE(PumpUntil([&] { return log.Copy(log.deleted).size() == 2; }));
  // The queue goes before the handler is deleted, so no worker is left that could post to its
  // window.
  queue.reset();
  EXPECT_TRUE(gone->received.empty());
  delete gone;
}

TEST_F(JobQueueTest, TheWorkersSinkAnswersCancelAndTimeOut) {
  struct Probe {
    LWaitResult elapsed, handle, cancelled;
  };
  // The run function is a lambda without captures, so what it shares with the test has to be
  // static.
  static Probe probe;
  static PlatformHandle signalled;
  static PlatformHandle reached;
  // Already set, so the probe's endless wait on it returns at once. The next event starts unset.
  signalled = PlatformCreateEvent(true, true);
  reached = PlatformCreateEvent(true, false);
  queue.reset(new LJobQueue(
      LJobKind::kExports,
      [](const LJobRun& run) -> LJobResult {
        // Nothing has been cancelled yet, and time simply running out is reported as kSignalled.
        probe.elapsed = run.sink->WaitMs(1);
        probe.handle = run.sink->WaitForHandle(signalled, kWaitInfinite);
        // Tells the test that the first two answers are stored. The wait that follows can end only
        // through the cancel, as release is never set.
        PlatformSetEvent(reached);
        (void)run.sink->WaitForHandle(static_cast<JobLog*>(run.context)->release, kWaitInfinite);
        // Once cancelled, even an endless wait must return at once with kCancelled.
        probe.cancelled = run.sink->WaitMs(kWaitInfinite);
        return LJobResult::kCancelled;
      },
      nullptr, &log));
  queue->Start(0);
  queue->Push(Job(1));
  // Cancelling any earlier could turn the first two answers into kCancelled.
  ASSERT_TRUE(PumpUntil([&] { return PlatformIsEventSet(reached); }));
  queue->CancelAll();
  // The job is deleted after its run function has returned, so the probe is complete from here on.
  ASSERT_TRUE(PumpUntil([&] { return log.Has(log.deleted, 1); }));
  EXPECT_EQ(probe.elapsed, LWaitResult::kSignalled);
  EXPECT_EQ(probe.handle, LWaitResult::kSignalled);
  EXPECT_EQ(probe.cancelled, LWaitResult::kCancelled);
  queue.reset();
  PlatformCloseHandle(signalled);
  PlatformCloseHandle(reached);
}

}  // namespace
