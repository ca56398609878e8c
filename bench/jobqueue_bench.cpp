// Job queues against a plain condition-variable thread pool with the same
// number of workers: the latency from a push to the start of a job on an
// idle queue, and the throughput of 100,000 empty jobs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/threads/JobQueue.h"
#include "base/threads/WorkerCount.h"

namespace {

constexpr int kWorkers = 4;
constexpr int kThroughputJobs = 100000;

using Clock = std::chrono::steady_clock;

// What the jobs of both pools do: note their start and count themselves.
struct Tally {
  std::atomic<int64_t> done{0};
  std::atomic<int64_t> startNs{0};
};

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void WaitForCount(const Tally& tally, int64_t count) {
  while (tally.done.load(std::memory_order_acquire) < count) std::this_thread::yield();
}

// The baseline: one mutex, one condition variable, a deque of functions.
class PlainPool {
 public:
  explicit PlainPool(int workers) {
    for (int i = 0; i < workers; ++i) threads.emplace_back([this] { Loop(); });
  }
  ~PlainPool() {
    {
      std::lock_guard<std::mutex> hold(lock);
      stopping = true;
    }
    wake.notify_all();
    for (auto& t : threads) t.join();
  }
  void Push(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> hold(lock);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> hold(lock);
        wake.wait(hold, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return;
        job = std::move(jobs.front());
        jobs.pop_front();
      }
      job();
    }
  }
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  std::vector<std::thread> threads;
  bool stopping = false;
};

class EmptyJob final : public LQueuedJob {
 public:
  explicit EmptyJob(Tally* tally) : tally(tally) {}
  LJobKey* MakeKey() override { return nullptr; }
  LJobNotice* MakeStartNotice() override { return nullptr; }
  LJobNotice* MakeEndNotice() override { return nullptr; }
  Tally* tally;
};

LJobResult RunEmptyJob(const LJobRun& run) {
  Tally* tally = static_cast<EmptyJob*>(run.job)->tally;
  tally->startNs.store(NowNs(), std::memory_order_relaxed);
  tally->done.fetch_add(1, std::memory_order_release);
  return LJobResult::kDone;
}

std::unique_ptr<LJobQueue> StartedQueue() {
  SetRecommendedWorkerCountForTesting(kWorkers);
  auto queue = std::make_unique<LJobQueue>(LJobKind::kAudioAnalysis, RunEmptyJob, nullptr, nullptr, kWorkers);
  queue->Start(0);
  return queue;
}

// From a push to the start of the job, on a pool whose workers all wait:
// the median of 500 pushes per iteration (preemptions by other programs
// would swamp a mean).
constexpr int kLatencySamples = 500;

template <typename PushFn>
double MedianStartLatencyNs(Tally& tally, int64_t& pushed, PushFn push) {
  std::vector<int64_t> samples;
  samples.reserve(kLatencySamples);
  for (int i = 0; i < kLatencySamples; ++i) {
    int64_t before = NowNs();
    push();
    WaitForCount(tally, ++pushed);
    samples.push_back(tally.startNs.load() - before);
    // Let the worker go back to sleep before the next push.
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  std::nth_element(samples.begin(), samples.begin() + kLatencySamples / 2, samples.end());
  return static_cast<double>(samples[kLatencySamples / 2]);
}

void BM_StartLatencyJobQueue(benchmark::State& state) {
  auto queue = StartedQueue();
  Tally tally;
  int64_t pushed = 0;
  for (auto _ : state) {
    double ns = MedianStartLatencyNs(tally, pushed, [&] { queue->Push(new EmptyJob(&tally)); });
    state.SetIterationTime(ns * 1e-9);
  }
}
BENCHMARK(BM_StartLatencyJobQueue)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

void BM_StartLatencyPlainPool(benchmark::State& state) {
  PlainPool pool(kWorkers);
  Tally tally;
  int64_t pushed = 0;
  for (auto _ : state) {
    double ns = MedianStartLatencyNs(tally, pushed, [&] {
      pool.Push([&tally] {
        tally.startNs.store(NowNs(), std::memory_order_relaxed);
        tally.done.fetch_add(1, std::memory_order_release);
      });
    });
    state.SetIterationTime(ns * 1e-9);
  }
}
BENCHMARK(BM_StartLatencyPlainPool)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

// 100,000 empty jobs pushed at once, until the last has run.
void BM_ThroughputJobQueue(benchmark::State& state) {
  auto queue = StartedQueue();
  for (auto _ : state) {
    Tally tally;
    for (int i = 0; i < kThroughputJobs; ++i) queue->Push(new EmptyJob(&tally));
    WaitForCount(tally, kThroughputJobs);
  }
  state.SetItemsProcessed(state.iterations() * kThroughputJobs);
}
BENCHMARK(BM_ThroughputJobQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThroughputPlainPool(benchmark::State& state) {
  PlainPool pool(kWorkers);
  for (auto _ : state) {
    Tally tally;
    for (int i = 0; i < kThroughputJobs; ++i) {
      pool.Push([&tally] {
        tally.startNs.store(NowNs(), std::memory_order_relaxed);
        tally.done.fetch_add(1, std::memory_order_release);
      });
    }
    WaitForCount(tally, kThroughputJobs);
  }
  state.SetItemsProcessed(state.iterations() * kThroughputJobs);
}
BENCHMARK(BM_ThroughputPlainPool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
