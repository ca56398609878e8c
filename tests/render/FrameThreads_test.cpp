// The threaded sink and the read-ahead source: hand-over between threads,
// the end of the upstream, queries and seeks while the thread runs.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RenderTestSources.h"
#include "platform/Event.h"
#include "render/ReadAheadFrameSource.h"
#include "render/ThreadedFrameSink.h"

namespace {

// Blocks each delivery until released; records times and the end time.
class GatedSink : public LFrameSink {
 public:
  GatedSink() { gate = PlatformCreateEvent(true, false); }
  ~GatedSink() override { PlatformCloseHandle(gate); }
  bool PutFrame(const LVideoFrame& frame) override {
    PlatformWaitForHandle(gate, kPlatformInfinite);
    times.push_back(frame.time);
    return true;
  }
  void SetDuration(int64_t lengthMs) override {
    endTime = lengthMs;
    endAfterFrames = times.size();
  }
  PlatformHandle gate;
  std::vector<int64_t> times;
  int64_t endTime = -1;
  size_t endAfterFrames = 0;
};

void MakeFrame(LVideoFrame& f, int64_t time) {
  f.Prepare(LImageFormat(kPixelBgra32, 2, 2), time, true);
  f.buffer.Clear();
}

}  // namespace

TEST(ThreadedFrameSink, SecondFrameWaitsForTheFirstAndTheEndTimeComesLast) {
  auto* gated = new GatedSink;
  LFrameSinkRef downstream(gated);
  {
    LThreadedFrameSink threaded(downstream);
    threaded.SetDuration(5000);
    LVideoFrame first, second;
    MakeFrame(first, 0);
    MakeFrame(second, 40);
    ASSERT_TRUE(threaded.PutFrameSwap(first));
    std::atomic<bool> secondDone{false};
    std::thread producer([&] {
      threaded.PutFrameSwap(second);
      secondDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_FALSE(secondDone.load()) << "the second hand-over must wait for the first delivery";
    EXPECT_EQ(gated->endTime, -1) << "the end time goes on only at destruction";
    PlatformSetEvent(gated->gate);
    producer.join();
    EXPECT_TRUE(secondDone.load());
  }
  EXPECT_EQ(gated->times, (std::vector<int64_t>{0, 40}));
  EXPECT_EQ(gated->endTime, 5000);
  EXPECT_EQ(gated->endAfterFrames, 2u);
}

TEST(ReadAheadFrameSource, EndOfUpstreamGivesQueuedFramesThenFailsUntilSeek) {
  auto* script = new ScriptedSource({0, 40, 80}, 120);
  LFrameSourcePtr upstream(script);
  LReadAheadFrameSource ahead(upstream, 2, false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::vector<int64_t> got;
  while (ahead.ReadFrame(sink, frame, 2000)) got.push_back(frame.time);
  EXPECT_EQ(got, (std::vector<int64_t>{0, 40, 80}));
  EXPECT_FALSE(ahead.ReadFrame(sink, frame, 50));
  EXPECT_FALSE(ahead.ReadFrame(sink, frame, 50)) << "the end marker stays until a seek";
  ASSERT_TRUE(ahead.Seek(40));
  ASSERT_TRUE(ahead.ReadFrame(sink, frame, 2000));
  EXPECT_EQ(frame.time, 40);
}

TEST(ReadAheadFrameSource, NextFrameQueryIsFalseWhileRunningAndSeekRestartsAFullRing) {
  auto* script = new ScriptedSource(EveryMs(40, 4000), 4000);
  LFrameSourcePtr upstream(script);
  LReadAheadFrameSource ahead(upstream, 2, false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(ahead.ReadFrame(sink, frame, 2000));
  EXPECT_EQ(frame.time, 0);
  // Let the ring fill up.
  for (int i = 0; i < 100 && script->reads.load() < 4; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  LFrameQuery query;
  EXPECT_FALSE(ahead.Query(kQueryNextFrameTime, &query, 0));
  ASSERT_TRUE(ahead.Seek(2000));
  ASSERT_TRUE(ahead.ReadFrame(sink, frame, 2000));
  EXPECT_EQ(frame.time, 2000);
  ASSERT_TRUE(ahead.ReadFrame(sink, frame, 2000));
  EXPECT_EQ(frame.time, 2040);
}
