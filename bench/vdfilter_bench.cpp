// The filter plug-in node at 1080p: the frame passes it makes beyond the
// filter's own (counter "copies": for an in-place filter the copy into the
// filter's block, turning the picture bottom-up on the way, and the opaque
// copy out; the flip node after it adds one; a swap-buffer filter reads the
// frame where it is) and its time per frame, against a plain frame copy. The module is the test
// module's inverter, loaded as a module the user added.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "base/threads/SilentProgressSink.h"
#include "effects/vdfilter/VdFilterHost.h"
#include "effects/vdfilter/VdFilterNode.h"
#include "frame/CaptureFlipFilter.h"
#include "frame/FrameSource.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// An endless source of one picture, 25 frames a second.
class StillPicture : public LFrameSource {
 public:
  StillPicture() {
    format.image.Set(kPixelBgra32, kWidth, kHeight);
    format.frameRate = 25;
    length = kFrameLengthUnknown;
    picture_.Allocate(format.image);
    std::memset(picture_.GetBits(), 0x5A, picture_.GetDataSize());
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    frame.Prepare(format.image, time_, true);
    time_ += 40;
    return frame.buffer.CopyPixels(picture_);
  }
  bool Seek(int64_t timeMs) override {
    time_ = timeMs;
    return true;
  }

 private:
  LImageBuffer picture_;
  int64_t time_ = 0;
};

std::string Description(const char* name) {
  return std::string("path=") + BENCH_FILTER_MODULE + "&name=" + name +
         "&desc=test%20filter&maker=Roduvido%20tests";
}

void RunNode(benchmark::State& state, const char* name) {
  LVdFilterHost& host = LVdFilterHost::Instance();
  if (!host.IsGrantedModule(BENCH_FILTER_MODULE) && !host.AddUserModule(BENCH_FILTER_MODULE)) {
    state.SkipWithError("the module does not load");
    return;
  }
  LFrameSourcePtr node = LVdFilterNode::Create(LFrameSourcePtr(new StillPicture), Description(name).c_str());
  LVdFilterNode* inner = dynamic_cast<LVdFilterNode*>(node.get());
  if (!inner) inner = dynamic_cast<LVdFilterNode*>(dynamic_cast<LCaptureFlipFilter*>(node.get())->upstream.get());
  LSilentProgressSink sink;
  LVideoFrame frame;
  for (auto _ : state) {
    if (!node->ReadFrame(sink, frame, 0)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(frame.buffer.PeekBits());
  }
  state.counters["copies"] = inner->CopiesInLastRead();
}

void BM_InPlaceFilterNode(benchmark::State& state) { RunNode(state, "Invert"); }
void BM_SwapBufferFilterNode(benchmark::State& state) { RunNode(state, "Invert%20Swap"); }

void BM_PlainFrameCopy(benchmark::State& state) {
  StillPicture source;
  LSilentProgressSink sink;
  LVideoFrame frame, copy;
  source.ReadFrame(sink, frame, 0);
  for (auto _ : state) {
    copy.CopyFrom(frame);
    benchmark::DoNotOptimize(copy.buffer.PeekBits());
  }
}

BENCHMARK(BM_InPlaceFilterNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwapBufferFilterNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
