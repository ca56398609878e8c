// The rate nodes reproduce their timelines exactly, put a look-ahead in front
// of sources that cannot tell their next frame time, and stay finite for
// rates and time stamps at the extremes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "FrameTestSupport.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/FrameRateNodes.h"
#include "frame/LookAheadFilter.h"

namespace {

using Times = std::vector<int64_t>;
using Indices = std::vector<int>;

LSilentProgressSink g_sink;

class CancelledSink : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return true; }
};

TEST(FrameRateIntervalMs, RatesBecomeWholeMillisecondsOfAtLeastOne) {
  struct Case {
    double rate;
    int64_t interval;
  };
  const Case cases[] = {{30.0, 33},       {29.97, 33}, {25.0, 40}, {0.0, 33},    {-5.0, 33}, {std::nan(""), 33},
                        {2000.0, 1},      {3000.0, 1}, {1e6, 1},   {1e12, 1},    {1.0, 1000}};
  for (const auto& c : cases) EXPECT_EQ(FrameRateIntervalMs(c.rate), c.interval) << c.rate;
}

TEST(LookAheadFilter, TellsTheNextTimeAndHandsThatFrameOver) {
  auto* source = new ScriptedFrameSource({0, 40}, 80);
  LLookAheadFilter ahead{LFrameSourcePtr(source)};
  EXPECT_TRUE(ahead.Query(kQueryCanPeekTime, nullptr, 0));
  EXPECT_FALSE(ahead.Query(kQueryNextFrameTime, nullptr, 0));
  EXPECT_EQ(NextFrameTime(ahead, g_sink), 0);
  EXPECT_EQ(NextFrameTime(ahead, g_sink), 0);  // asking again reads nothing more
  EXPECT_EQ(source->reads, 1);
  LVideoFrame frame;
  ASSERT_TRUE(ahead.ReadFrame(g_sink, frame, 0));
  EXPECT_EQ(frame.time, 0);
  EXPECT_EQ(ScriptIndex(frame), 0);
  EXPECT_EQ(NextFrameTime(ahead, g_sink), 40);
  // A seek drops the frame read ahead.
  EXPECT_TRUE(ahead.Seek(0));
  EXPECT_EQ(ReadTimes(ahead, g_sink), (Times{0, 40}));
  EXPECT_EQ(NextFrameTime(ahead, g_sink), 80);  // at the end: the length

  LLookAheadFilter overNull{LFrameSourcePtr()};
  EXPECT_EQ(NextFrameTime(overNull, g_sink), -1);
}

// Upstreams that can and cannot tell their next frame time give the same
// timeline; the latter get a look-ahead node.
TEST(MaxFrameRateFilter, KeepsOneFrameAnIntervalAfterTheLast) {
  for (bool canPeek : {false, true}) {
    SCOPED_TRACE(canPeek);
    auto* source = new ScriptedFrameSource({0, 17, 33, 50, 67, 83, 100}, 117, canPeek);
    LFrameSourcePtr upstream(source);
    LFrameSourcePtr limited;
    CreateMaxFrameRateFrameSource(&limited, &upstream, 30.0);
    EXPECT_EQ(upstream.get() == source, canPeek);
    EXPECT_EQ(limited->format.frameRate, 30.0);
    Indices indices;
    // The last frame comes at the end of the upstream and is kept although it
    // is less than one interval after the one before.
    EXPECT_EQ(ReadTimes(*limited, g_sink, 1000, &indices), (Times{0, 33, 66, 99, 132}));
    EXPECT_EQ(indices, (Indices{0, 2, 3, 5, 6}));

    // After a seek the first frame passes unchanged, and the limit counts from
    // the seek time.
    EXPECT_TRUE(limited->SeekWithMargin(50, 100, 100));
    EXPECT_EQ(source->seeks.back(), 50);
    EXPECT_EQ(ReadTimes(*limited, g_sink), (Times{50, 83, 116}));
  }
}

TEST(MaxFrameRateFilter, AnswersNoEarlierThanAnIntervalAfterTheLastAndStopsOnCancel) {
  LFrameSourcePtr upstream(new ScriptedFrameSource({0, 10, 20, 30}, 40, true));
  LFrameSourcePtr limited;
  CreateMaxFrameRateFrameSource(&limited, &upstream, 0.0);  // the default rate
  LVideoFrame frame;
  ASSERT_TRUE(limited->ReadFrame(g_sink, frame, 0));
  EXPECT_EQ(NextFrameTime(*limited, g_sink), 33);
  CancelledSink cancelled;
  EXPECT_FALSE(limited->ReadFrame(cancelled, frame, 0));
}

TEST(MinFrameRateFilter, FillsGapsInsideTheWindowWithRepeats) {
  auto* source = new ScriptedFrameSource({0, 40, 400}, 450);
  LFrameSourcePtr upstream(source);
  LFrameSourcePtr filled;
  CreateMinFrameRateFrameSource(&filled, &upstream, 1000.0 / 66, 0, 450);
  auto* node = static_cast<LMinFrameRateFilter*>(filled.get());
  EXPECT_EQ(node->intervalMs, 66);
  Indices indices;
  EXPECT_EQ(ReadTimes(*filled, g_sink, 1000, &indices), (Times{0, 40, 106, 172, 238, 304, 370, 400}));
  EXPECT_EQ(indices, (Indices{0, 1, 1, 1, 1, 1, 1, 2}));

  // A seek drops the held frame; a frame far after the seek time is shown one
  // interval after it and then repeated until the next one is near.
  EXPECT_TRUE(filled->Seek(100));
  EXPECT_EQ(source->seeks.back(), 100);
  EXPECT_FALSE(node->held.IsValid());
  EXPECT_EQ(ReadTimes(*filled, g_sink), (Times{166, 232, 298, 364, 430}));
}

TEST(MinFrameRateFilter, OutsideTheWindowFramesPassButNeverGoBack) {
  LFrameSourcePtr upstream(new ScriptedFrameSource({0, 40, 30, 50, 5000}, 6000));
  LFrameSourcePtr filled;
  CreateMinFrameRateFrameSource(&filled, &upstream, 15.0, 10000, 20000);
  EXPECT_EQ(ReadTimes(*filled, g_sink), (Times{0, 40, 40, 50, 5000}));
}

TEST(MinFrameRateFilter, AnswersWithinAnIntervalOfTheCurrentTime) {
  LFrameSourcePtr upstream(new ScriptedFrameSource({0, 500}, 600, true));
  LFrameSourcePtr filled;
  CreateMinFrameRateFrameSource(&filled, &upstream, 25.0, 0, 600);
  EXPECT_EQ(NextFrameTime(*filled, g_sink), 0);
  LVideoFrame frame;
  ASSERT_TRUE(filled->ReadFrame(g_sink, frame, 0));
  EXPECT_EQ(NextFrameTime(*filled, g_sink), 40);  // the next frame at 500 is shown at 40 first
  EXPECT_FALSE(filled->Query(kQueryNextFrameTime, nullptr, 0));
}

TEST(MinFrameRateFilter, ARateSoHighItsIntervalRoundsToZeroStillEnds) {
  LFrameSourcePtr upstream(new ScriptedFrameSource({0, 40, 400}, 450));
  LFrameSourcePtr filled;
  CreateMinFrameRateFrameSource(&filled, &upstream, 1e9, 0, 450);
  // One frame every millisecond up to the end of the window.
  Times expected;
  for (int64_t t = 0; t < 450; ++t) expected.push_back(t);
  EXPECT_EQ(ReadTimes(*filled, g_sink, 5000), expected);
}

TEST(MinFrameRateFilter, ARateNotAboveZeroMakesTheNodeNull) {
  for (double rate : {0.0, -1.0, std::nan("")}) {
    LFrameSourcePtr upstream(new ScriptedFrameSource({0}, 100));
    LFrameSourcePtr filled;
    CreateMinFrameRateFrameSource(&filled, &upstream, rate, 0, 100);
    EXPECT_TRUE(filled->IsNull());
    EXPECT_EQ(filled->GetNullKind(), kFrameNullUnusable);
    EXPECT_EQ(filled->format.image.format, kPixelNone);
    EXPECT_EQ(filled->format.frameRate, 30.0);
  }
  // The advertised rate rises to the requested one, never falls below the
  // upstream's.
  auto* source = new ScriptedFrameSource({0}, 100);
  source->format.frameRate = 50.0;
  LFrameSourcePtr upstream(source);
  LFrameSourcePtr filled;
  CreateMinFrameRateFrameSource(&filled, &upstream, 25.0, 0, 100);
  EXPECT_EQ(filled->format.frameRate, 50.0);
  CreateMinFrameRateFrameSource(&filled, &upstream, 60.0, 0, 100);
  EXPECT_EQ(filled->format.frameRate, 60.0);
}

TEST(FrameRateNodes, NullUpstreamOrDownstreamGivesNullObjects) {
  LFrameSourcePtr none;
  LFrameSourcePtr node(new ScriptedFrameSource({0}, 10));
  CreateMaxFrameRateFrameSource(&node, &none, 30.0);
  EXPECT_EQ(node.get(), GetSharedNullFrameSource());
  node.Attach(new ScriptedFrameSource({0}, 10));
  CreateMinFrameRateFrameSource(&node, &none, 30.0, 0, 10);
  EXPECT_EQ(node.get(), GetSharedNullFrameSource());

  LFrameSinkRef sink;
  CreateMaxFrameRateSink(&sink, 30.0, LFrameSinkRef::CreateNull(kFrameNullEncoder));
  EXPECT_EQ(sink->GetNullKind(), kFrameNullUnusable);
}

// Writes each scripted frame of the list, in order, into the node.
std::vector<bool> PutAll(LFrameSink& node, const Times& times) {
  std::vector<bool> results;
  for (size_t i = 0; i < times.size(); ++i) {
    LVideoFrame frame;
    frame.Prepare(MakeFormat(kPixelBgra32, 2, 2), times[i], true);
    const uint8_t colour[4] = {static_cast<uint8_t>(i), 0, 0, 255};
    frame.buffer.FillColor(colour);
    results.push_back(node.PutFrame(frame));
  }
  return results;
}

TEST(MaxFrameRateSink, WritesOneFramePerOutputPeriod) {
  auto* target = new RecordingSink;
  LFrameSinkRef node;
  CreateMaxFrameRateSink(&node, 30.0, LFrameSinkRef(target));
  EXPECT_EQ(node->format.frameRate, 30.0);
  // Periods 0, 0, 1 and 2: the frame at 10 ms is dropped with success.
  EXPECT_EQ(PutAll(*node, {0, 10, 40, 50}), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(target->indices, (Indices{0, 2, 3}));
  EXPECT_EQ(node->writtenTime, 50);
}

struct MinSinkCase {
  const char* name;
  double rate;
  Times in;
  Times outTimes;
  Indices outIndices;
};

TEST(MinFrameRateSink, RepeatsThePreviousFrameAcrossGaps) {
  const MinSinkCase cases[] = {
      {"gap after a frame", 25.0, {10, 130}, {10, 50, 90, 130}, {0, 0, 0, 1}},
      // A real frame at time 0 is a frame written, not "nothing yet".
      {"frame at zero", 25.0, {0, 130}, {0, 40, 80, 120, 130}, {0, 0, 0, 0, 1}},
      {"first frame fills from zero", 25.0, {100}, {40, 80, 100}, {0, 0, 0}},
      {"rate zero is the default rate", 0.0, {0, 100}, {0, 33, 66, 99, 100}, {0, 0, 0, 0, 1}},
      {"no gap", 25.0, {0, 40, 80}, {0, 40, 80}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* target = new RecordingSink;
    LFrameSinkRef node(new LMinFrameRateSink(c.rate, LFrameSinkRef(target)));
    PutAll(*node, c.in);
    EXPECT_EQ(target->times, c.outTimes);
    EXPECT_EQ(target->indices, c.outIndices);
    EXPECT_EQ(node->writtenTime, c.outTimes.back());
  }
}

TEST(MinFrameRateSink, CapsRepeatsAndStopsAtAFailedWrite) {
  auto* target = new RecordingSink;
  LFrameSinkRef node(new LMinFrameRateSink(25.0, LFrameSinkRef(target)));
  PutAll(*node, {0, int64_t{1} << 50});
  EXPECT_EQ(target->times.size(), static_cast<size_t>(LMinFrameRateSink::kMaxRepeatedFrames) + 2);
  EXPECT_EQ(target->times.back(), int64_t{1} << 50);

  auto* failing = new RecordingSink;
  failing->failAfter = 2;
  LFrameSinkRef failingNode(new LMinFrameRateSink(25.0, LFrameSinkRef(failing)));
  EXPECT_EQ(PutAll(*failingNode, {0, 400}), (std::vector<bool>{true, false}));
  EXPECT_EQ(failing->times, (Times{0, 40}));
}

}  // namespace
