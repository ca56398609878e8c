// Frames of a whole sequence read from its start stay on the sequence's
// frame grid across the seams between clips and transitions: no frame is
// delivered twice, none is stamped with a seam's own (off-grid) time.
#include <gtest/gtest.h>

#include "SequenceRenderDoubles.h"
#include "project/sequence/Transition.h"
#include "render/SequenceFrameSource.h"

namespace {

class SequenceFrameGridTest : public SequenceRenderTest {
 protected:
  // A cross-fade after clip a: lead-out, lead-in and whole duration.
  void JoinWithTransition(LHandle a, int64_t durationA, int64_t durationB, int64_t duration) {
    LTransition* t = CreateTransition(kTransitionCrossFade);
    t->durationA = durationA;
    t->durationB = durationB;
    t->duration = duration;
    ASSERT_NE(VideoTrack().SetTransitionAfter(a, t), nullptr);
  }
  // Every frame from the start: each on the 25 fps grid, later than the one
  // before, one per grid step over the whole sequence.
  void ExpectOnGrid(const char* what) {
    SCOPED_TRACE(what);
    LSequenceFrameSource r(*s, *project, Format(160, 90), LSequenceSourceOptions());
    const auto frames = ReadAll(r);
    int64_t last = -1;
    for (const auto& g : frames) {
      EXPECT_EQ(g.time % 40, 0) << "off the grid: " << g.time;
      EXPECT_GT(g.time, last) << "not after the frame before";
      last = g.time;
    }
    EXPECT_EQ(static_cast<int64_t>(frames.size()), s->GetLength() * 25 / 1000);
  }
};

TEST_F(SequenceFrameGridTest, FramesStayOnTheGridAcrossClipsAndTransitions) {
  struct Case {
    const char* what;
    int64_t bPosition, durationA, durationB, duration;  // duration 0: no transition
  };
  const Case cases[] = {
      {"adjacent clips", 2000, 0, 0, 0},
      {"a cross-fade centred on the cut, off the grid", 2000, 500, 500, 1000},
      {"a cross-fade on the grid", 2000, 480, 520, 1000},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    const LHandle a = Clip(0, 2000, 10);
    Clip(c.bPosition, 2000, 20);
    if (c.duration > 0) JoinWithTransition(a, c.durationA, c.durationB, c.duration);
    s->UpdateLength(false);
    ExpectOnGrid(c.what);
  }
}

TEST_F(SequenceFrameGridTest, AStillsOnlyFrameIsKeptAtTheSeam) {
  // Each clip gives one frame, at its start: that frame is all a span
  // sought past it has, so it still shows from the span's start.
  const LHandle a = Clip(0, 2000, 10);
  const LHandle b = Clip(2000, 2000, 20);
  hook.steps[a] = hook.steps[b] = 100000;
  JoinWithTransition(a, 500, 500, 1000);
  s->UpdateLength(false);
  LSequenceFrameSource r(*s, *project, Format(160, 90), LSequenceSourceOptions());
  std::vector<std::pair<int64_t, int>> got;
  for (const auto& g : ReadAll(r)) got.emplace_back(g.time, g.first);
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, int>>{{0, 10}, {1500, 10}, {2000, 20}, {2500, 20}}));
}

}  // namespace
