// The threaded sink and the read-ahead source: hand-over between threads,
// the end of the upstream, queries and seeks while the thread runs.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "RenderTestSources.h"
#include "platform/Event.h"
#include "render/ReadAheadFrameSource.h"
#include "render/TimeWindowSource.h"
#include "render/ThreadedFrameSink.h"
#include "tests/base/HandBack.h"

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
  // Reads after the end answer at once rather than waiting out their time.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(ahead.ReadFrame(sink, frame, 5000)) << "the end marker stays until a seek";
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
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
  ASSERT_TRUE(PumpUntil([&] { return script->reads.load() >= 3; }));  // the one read and the ring of two
  LFrameQuery query;
  EXPECT_FALSE(ahead.Query(kQueryNextFrameTime, &query, 0));
  ASSERT_TRUE(ahead.Seek(2000));
  ASSERT_TRUE(ahead.ReadFrame(sink, frame, 2000));
  EXPECT_EQ(frame.time, 2000);
  ASSERT_TRUE(ahead.ReadFrame(sink, frame, 2000));
  EXPECT_EQ(frame.time, 2040);
}

TEST(ReadAheadFrameSource, LiveUpstreamThatHasNothingYetIsAskedAgain) {
  // An auto-start source over a live upstream that delivers nothing yet does
  // not end: reads time out and the source stays usable.
  ScriptSpec spec;
  auto* script = new ScriptedSource({}, kFrameLengthUnknown, spec);
  LReadAheadFrameSource ahead(LFrameSourcePtr(script), 2, true);
  int64_t start = 0;
  EXPECT_TRUE(ahead.Start(&start, 1000));
  LSilentProgressSink sink;
  LVideoFrame frame;
  EXPECT_FALSE(ahead.ReadFrame(sink, frame, 60));
  EXPECT_FALSE(ahead.IsNull());
  // However long the thread had to wait for a processor: it asks again.
  EXPECT_TRUE(PumpUntil([&] { return script->reads.load() >= 2; })) << "the upstream is asked again";
  EXPECT_FALSE(ahead.IsNull());
  LReadAheadFrameSource plain(LFrameSourcePtr(new ScriptedSource({0}, 40)), 1, false);
  EXPECT_FALSE(plain.Start(&start, 1000)) << "the start hint is for auto-start sources only";
}

TEST(SteadyState, WindowAndReadAheadCirculateTheirBuffers) {
  // The pixels stay in a few buffers that go round: no frame is copied.
  ScriptSpec big{kPixelBgra32, 64, 64};
  LFrameSourcePtr window(new LTimeWindowSource(LFrameSourcePtr(new ScriptedSource(EveryMs(40, 8000), 8000, big)),
                                               0, 4000));
  LReadAheadFrameSource ahead(window, 2, false);
  LSilentProgressSink sink;
  LVideoFrame frame;
  std::set<const uint8_t*> stores;
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(ahead.ReadFrame(sink, frame, 2000));
    stores.insert(ImagePlane(frame.buffer, 0));
  }
  EXPECT_LE(stores.size(), 5u);
}
