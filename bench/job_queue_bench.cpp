// The job queue's answer to posted work: 10,000 short jobs posted from a
// thread other than the queue's owner, and the median latency from each
// post to the start of its job. Posted back to back (the workers are busy
// and the queue holds jobs) and paced (the workers fall idle between jobs).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/threads/JobQueue.h"
#include "base/threads/WorkerCount.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kJobs = 10000;

using Clock = std::chrono::steady_clock;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// Busy for about ns nanoseconds (a short job, or the gap between posts).
void Spin(int64_t ns) {
  int64_t until = NowNs() + ns;
  while (NowNs() < until) {
  }
}

struct LatencyLog {
  std::vector<int64_t> latencyNs = std::vector<int64_t>(kJobs);
  std::atomic<int> started{0};
};

class TimedJob final : public LQueuedJob {
 public:
  TimedJob(LatencyLog* log, int index) : log(log), index(index), postedNs(NowNs()) {}
  LJobKey* MakeKey() override { return nullptr; }
  LJobNotice* MakeStartNotice() override { return nullptr; }
  LJobNotice* MakeEndNotice() override { return nullptr; }
  LatencyLog* log;
  int index;
  int64_t postedNs;
};

constexpr int64_t kJobWorkNs = 2000;

LJobResult RunTimedJob(const LJobRun& run) {
  auto* job = static_cast<TimedJob*>(run.job);
  job->log->latencyNs[job->index] = NowNs() - job->postedNs;
  Spin(kJobWorkNs);
  job->log->started.fetch_add(1, std::memory_order_release);
  return LJobResult::kDone;
}

// state.range(0): the gap between posts in microseconds (0: back to back).
void BM_JobQueuePostToStart(benchmark::State& state) {
  SetRecommendedWorkerCountForTesting(kWorkers);
  LJobQueue queue(LJobKind::kAudioAnalysis, RunTimedJob, nullptr, nullptr, kWorkers);
  queue.Start(0);
  const int64_t gapNs = state.range(0) * 1000;
  std::vector<int64_t> medians;
  for (auto _ : state) {
    LatencyLog log;
    std::thread poster([&] {
      for (int i = 0; i < kJobs; ++i) {
        queue.Push(new TimedJob(&log, i));
        if (gapNs) Spin(gapNs);
      }
    });
    poster.join();
    while (log.started.load(std::memory_order_acquire) < kJobs) std::this_thread::yield();
    std::nth_element(log.latencyNs.begin(), log.latencyNs.begin() + kJobs / 2, log.latencyNs.end());
    int64_t median = log.latencyNs[kJobs / 2];
    medians.push_back(median);
    state.SetIterationTime(static_cast<double>(median) * 1e-9);
  }
  std::sort(medians.begin(), medians.end());
  state.counters["median_us"] = static_cast<double>(medians[medians.size() / 2]) / 1000.0;
}
BENCHMARK(BM_JobQueuePostToStart)->Arg(0)->Arg(20)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
