// The preview player against its goals: frames shown within one frame of
// their schedule on the real clock, a paused player nearly idle, and the
// play loop moving frames by swapping (no pixel copies, no per-frame
// allocation beyond the reader's own).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "base/system/PerfCounter.h"
#include "render/RenderSource.h"
#include "render/preview/PreviewPlayer.h"

namespace {

// count frames at fps (BGRA32 64 x 36), each read allocating its buffer as a
// reader would.
class Frames : public LFrameSource {
 public:
  Frames(double fps, int count) : fps_(fps), count_(count) {
    format.image.Set(kPixelBgra32, 64, 36);
    format.frameRate = fps;
    length = TimeOf(count);
  }
  int64_t TimeOf(int i) const { return std::llround(i * 1000.0 / fps_); }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (next_ >= count_) return false;
    frame.Prepare(format.image, TimeOf(next_), true);
    frame.time = TimeOf(next_++);
    return true;
  }
  bool Seek(int64_t t) override {
    next_ = std::clamp(static_cast<int>(t * fps_ / 1000.0), 0, count_);
    return true;
  }

 private:
  double fps_;
  int count_;
  int next_ = 0;
};

class Source : public LRenderSource {
 public:
  explicit Source(LFrameSourcePtr g) : graph(std::move(g)) {}
  LFrameSourcePtr GetVideoFrame(const LVideoFormat&) override { return graph; }
  LRenderSource* Clone() const override { return new Source(graph); }
  LFrameSourcePtr graph;
};

// The wall time (ms) each frame reached the display, with its media time.
class Display : public LFrameSink {
 public:
  bool PutFrame(const LVideoFrame& frame) override {
    std::lock_guard<std::mutex> guard(lock);
    shown.push_back({frame.time, GetPerfCounterMs()});
    return true;
  }
  std::mutex lock;
  std::vector<std::pair<int64_t, int64_t>> shown;
};

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Plays 2 s of 50 fps on the real clock; the counter is the largest distance
// (in frames, 20 ms) between when a frame was shown and when it was due,
// taking the first frame of the play as the schedule's origin.
void BM_PlaybackSchedule(benchmark::State& state) {
  double worst = 0;
  for (auto _ : state) {
    auto* display = new Display;
    LFrameSinkRef keep(display);
    LPreviewPlayer player;
    player.Open(keep, false, false);
    player.SetSource(Source(LFrameSourcePtr(new Frames(50, 100))), LVideoFormat(), 0);
    while (display->shown.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    {
      std::lock_guard<std::mutex> guard(display->lock);
      display->shown.clear();
    }
    player.Play(0, -1, -1, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2300));
    player.Close();
    std::lock_guard<std::mutex> guard(display->lock);
    if (display->shown.empty()) continue;
    const int64_t origin = display->shown.front().second - display->shown.front().first;
    for (auto& [media, wall] : display->shown)
      worst = std::max(worst, std::fabs(double(wall - origin - media)) / 20.0);
    state.counters["frames"] = double(display->shown.size());
  }
  state.counters["worst_frames_off"] = worst;
}
BENCHMARK(BM_PlaybackSchedule)->Iterations(1)->Unit(benchmark::kMillisecond);

// A loaded, stopped player for 2 s: its process CPU time as a share of one core.
void BM_PausedPlayerCpu(benchmark::State& state) {
  double share = 0;
  for (auto _ : state) {
    LFrameSinkRef keep(new Display);
    LPreviewPlayer player;
    player.Open(keep, false, false);
    player.SetSource(Source(LFrameSourcePtr(new Frames(50, 100))), LVideoFormat(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const double cpu0 = CpuSeconds();
    const int64_t wall0 = GetPerfCounterMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    share = (CpuSeconds() - cpu0) / ((GetPerfCounterMs() - wall0) / 1000.0);
    player.Close();
  }
  state.counters["core_share_percent"] = share * 100.0;
}
BENCHMARK(BM_PausedPlayerCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
