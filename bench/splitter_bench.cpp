// Splitter drag feedback: one mouse move of a drag erases the inverted line
// at the old place and draws it at the new one, over a 1920 x 1080 window
// on the offscreen display.
#include <benchmark/benchmark.h>

#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowInput.h"
#include "ui/window/Splitter.h"

namespace {

void BM_SplitterFeedbackMove(benchmark::State& state) {
  LWindowClass c;
  c.name = u"SplitterBench";
  c.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(c);
  const PlatformWindow window =
      PlatformCreateWindow(0, u"SplitterBench", u"", WS_POPUP | WS_VISIBLE, 0, 0, 1920, 1080, 0, 0, nullptr);
  LSplitter bar(kVerticalSplitter);
  bar.position = 500;
  bar.SetExtent(1920);
  bar.OnButtonDown(window, 10, 500);
  int32_t x = 500;
  for (auto _ : state) {
    x = x == 500 ? 520 : 500;
    bar.OnMouseMove(window, 10, x);
  }
  bar.OnButtonUp(window, 10, x);
  PlatformDestroyWindow(window);
}
BENCHMARK(BM_SplitterFeedbackMove)->Unit(benchmark::kMicrosecond);

}  // namespace
