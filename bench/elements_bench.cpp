// Element routing: the panel's hit test over 1,000 children and a pointer
// move through a panel of 2,000 (hover tracking and delivery), each against
// a raw linear scan of the same rectangles, the floor any hit test has; and
// resolving a handle.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "ui/element/ElementHost.h"
#include "ui/element/FillElements.h"

namespace {

// A host without a window whose children lie in a grid of 12 x 10 cells
// with 2-pixel gaps (so some points miss and take the snap pass).
class LGridHost : public LElementHost {
 public:
  explicit LGridHost(int32_t count) {
    const int32_t columns = 50;
    for (int32_t i = 0; i < count; ++i) {
      const float x = static_cast<float>((i % columns) * 14), y = static_cast<float>((i / columns) * 12);
      AddChild(new LColorFillElement(this, i + 1, LFloatRect{x, y, x + 12, y + 10}));
      rects.push_back({x, y, x + 12, y + 10});
    }
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> across(0, columns * 14), down(0, (count / columns) * 12);
    for (int32_t i = 0; i < 1024; ++i) points.push_back({across(random), down(random)});
  }
  ~LGridHost() override { Close(); }
  int32_t CharsToPixelsX(float chars) override { return static_cast<int32_t>(chars * 6); }
  std::vector<LFloatRect> rects;
  std::vector<LPoint> points;
};

// The last rectangle containing the point, edges included.
int64_t RawScan(const std::vector<LFloatRect>& rects, int32_t x, int32_t y) {
  int64_t found = -1;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  for (size_t i = 0; i < rects.size(); ++i) {
    const LFloatRect& r = rects[i];
    if (r.left <= fx && fx <= r.right && r.top <= fy && fy <= r.bottom) found = static_cast<int64_t>(i);
  }
  return found;
}

// Runs one routing step per iteration at the host's points in turn.
template <typename Step>
void OverPoints(benchmark::State& state, int32_t children, Step step) {
  LGridHost host(children);
  size_t i = 0;
  for (auto _ : state) {
    const LPoint& p = host.points[i++ & 1023];
    benchmark::DoNotOptimize(step(host, p));
  }
}

void BM_HitTest1000(benchmark::State& state) {
  OverPoints(state, 1000, [](LGridHost& host, const LPoint& p) { return host.HitTest(p.x, p.y); });
}
BENCHMARK(BM_HitTest1000);

void BM_RawScan1000(benchmark::State& state) {
  OverPoints(state, 1000, [](LGridHost& host, const LPoint& p) { return RawScan(host.rects, p.x, p.y); });
}
BENCHMARK(BM_RawScan1000);

void BM_PointerMove2000(benchmark::State& state) {
  OverPoints(state, 2000, [](LGridHost& host, const LPoint& p) {
    LElementEvent move = MakePointEvent(kEvPointerMove, p.x, p.y);
    return host.HandleEvent(move);
  });
}
BENCHMARK(BM_PointerMove2000);

void BM_RawScan2000(benchmark::State& state) {
  OverPoints(state, 2000, [](LGridHost& host, const LPoint& p) { return RawScan(host.rects, p.x, p.y); });
}
BENCHMARK(BM_RawScan2000);

void BM_ResolveHandle(benchmark::State& state) {
  LGridHost host(1000);
  uint64_t h = 1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ResolveElement(h));
    h = h % 1000 + 1;
  }
}
BENCHMARK(BM_ResolveHandle);

}  // namespace
