// The automatic split: scene changes found between frames, kept apart by the
// minimum gap, waiting for the video cache first.
#include "project/sequence/AutoSplit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ProjectDoubles.h"
#include "project/ArrayAppend.h"
#include "RenderDoubles.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"

namespace {

// Frames every 100 ms of one grey value each, 8 × 8 BGRA.
class GreyFrames : public LFrameSource {
 public:
  explicit GreyFrames(std::vector<uint8_t> greys) : values(std::move(greys)) {
    format.image.Set(kPixelBgra32, 8, 8);
    // Ten greys make a source of 1000 ms.
    length = static_cast<int64_t>(values.size()) * 100;
  }
  bool ReadFrame(LProgressSink&, LVideoFrame& frame, uint32_t) override {
    if (next >= values.size()) return false;
    frame.Prepare(format.image, static_cast<int64_t>(next) * 100, true);
    // Each byte of the picture gets the same value, so the mean squared difference of two frames
    // is simply the square of their grey step.
    memset(frame.buffer.GetBits(), values[next], frame.buffer.GetDataSize());
    ++next;
    return true;
  }
  // Reports success without moving next, so the frames come in order from the first one, whatever
  // time is asked for.
  bool Seek(int64_t) override { return true; }
  std::vector<uint8_t> values;
  size_t next = 0;
};

// Every node passes its source on; the cached frames are the grey frames.
class PassThroughFactory : public RecordingNodeFactory {
 public:
  // Each call returns a new source that starts at the first frame with its own copy of greys, so
  // greys must be set before the run asks for it.
  LFrameSourcePtr CreateCachedFrameSource(uint16_t) override { return LFrameSourcePtr(new GreyFrames(greys)); }
  LFrameSourcePtr CreateRangeFilter(const LFrameSourcePtr& s, int64_t, int64_t) override { return s; }
  // The size asked for is ignored and the frames stay 8 × 8, which changes nothing for pictures of
  // one value.
  LFrameSourcePtr CreateResizedFrameSource(const LFrameSourcePtr& s, int32_t, int32_t, uint8_t) override { return s; }
  LFrameSourcePtr ConvertPixelFormat(const LFrameSourcePtr& s, int32_t) override { return s; }
  std::vector<uint8_t> greys;
};

// Counts waits and asks to stop after a number of them.
class CountingSink : public LProgressSink {
 public:
  bool IsCancelled() override { return cancelled; }
  LWaitResult WaitMs(uint32_t) override {
    // With cancelAfter at 3 the third wait already returns kCancelled, and IsCancelled stays true
    // from then on.
    if (++waits >= cancelAfter) cancelled = true;
    return cancelled ? LWaitResult::kCancelled : LWaitResult::kSignalled;
  }
  LWaitResult WaitForHandle(LWaitHandle, uint32_t) override { return LWaitResult::kTimedOut; }
  LWaitResult WaitForHandles(LHandleSet*, uint32_t) override { return LWaitResult::kTimedOut; }
  void SetText(const char16_t* text, int32_t) override { lastText = text; }
  std::u16string lastText;
  int waits = 0;
  int cancelAfter = 1000;
  bool cancelled = false;
};

class AutoSplitTest : public RenderProjectTest {
 protected:
  void SetUp() override {
    RenderProjectTest::SetUp();
    // Set after the base setup, so that this factory is the one in force during the test.
    SetRenderNodeFactory(&passThrough);
  }
  // A clip of the current sequence whose cached frames are the greys.
  LHandle PlaceClip(LProject& p, const std::vector<uint8_t>& greys) {
    // The greys belong to the one shared factory, so the clip placed last decides the frames for
    // every clip.
    passThrough.greys = greys;
    const LHandle h = PlaceNewClip(p, *p.GetCurrentSequence(), kTrackVideo, 0, int64_t(greys.size()) * 100);
    LTrackClip* clip = p.GetCurrentSequence()->FindTrackClip(h);
    clip->cacheIdWithEffects = 5;
    // Marked as rendered under the id the clip was just given, so a run using that id has its
    // frames ready.
    cache.flags[5] = kVideoCacheRendered;
    return h;
  }
  PassThroughFactory passThrough;
  CountingSink sink;
};

TEST_F(AutoSplitTest, SplitsAtSceneChangesKeepingTheGap) {
  struct Case {
    const char* what;
    std::vector<uint8_t> greys;  // one frame per 100 ms
    int64_t minimumGap;
    std::vector<int64_t> splits;
  };
  // A split carries the time of the first frame after the change: a step between frames 4 and 5
  // gives 500. In the second case the changes at 300 and 400 are 100 ms apart, less than the gap
  // of 200, so the later one is dropped; 300 and 600 both stay.
  const Case cases[] = {
      {"a change in the middle", {0, 0, 0, 0, 0, 90, 90, 90, 90, 90}, 200, {500}},
      {"two changes closer than the gap: the first", {0, 0, 0, 90, 0, 0, 0, 0, 0, 0}, 200, {300}},
      {"two changes far enough apart", {0, 0, 0, 90, 90, 90, 0, 0, 0, 0}, 200, {300, 600}},
      {"no change", {7, 7, 7, 7, 7, 7}, 100, {}},
      {"shorter than twice the gap", {0, 0, 90, 90}, 300, {}},
      {"small differences stay below the threshold", {0, 5, 10, 15, 20, 25}, 100, {}},
  };
  for (const Case& c : cases) {
    LProject p;
    LAutoSplitJob job;
    job.project = &p;
    job.clipHandle = PlaceClip(p, c.greys);
    // A step from 0 to 90 has a mean squared difference of 8100, far above this, while steps of 5
    // give 25 and stay below it.
    job.threshold = 100.0;
    job.minimumGap = c.minimumGap;
    EXPECT_EQ(RunAutoSplit(sink, job), 0) << c.what;
    EXPECT_EQ(std::vector<int64_t>(job.splitTimes.items, job.splitTimes.items + job.splitTimes.used), c.splits)
        << c.what;
  }
}

TEST_F(AutoSplitTest, UnknownClipFailsAndKeepsTheFormerResult) {
  LProject p;
  LAutoSplitJob job;
  job.project = &p;
  job.clipHandle = 424242;
  // Planted so that the checks below can tell a list left alone from one that was cleared. The
  // result 2 is distinct from 0 for a finished run and 1 for a cancelled one.
  AppendToArray(job.splitTimes, int64_t{77});
  EXPECT_EQ(RunAutoSplit(sink, job), 2);
  ASSERT_EQ(job.splitTimes.used, 1u);
  EXPECT_EQ(job.splitTimes[0], 77);
}

TEST_F(AutoSplitTest, WaitsForTheCacheAndCanBeCancelled) {
  LProject p;
  LAutoSplitJob job;
  job.project = &p;
  job.clipHandle = PlaceClip(p, {0, 0, 90, 90});
  // The clip shows no effects: its frames are the ones without effects,
  // still being rendered.
  LTrackClip* clip = p.GetCurrentSequence()->FindTrackClip(job.clipHandle);
  clip->cacheIdNoEffects = 6;
  // Nothing in the test ever marks this cache as rendered, so the wait can end only through the
  // sink.
  cache.flags[6] = kVideoCacheQueued;
  sink.cancelAfter = 3;
  EXPECT_EQ(RunAutoSplit(sink, job), 1);
  // Exactly three waits show that the run stops at the first cancelled one.
  EXPECT_EQ(sink.waits, 3);
  EXPECT_EQ(sink.lastText, u"Processing clip...");
}

TEST(MeanSquaredDifference, ComparesEveryByteOfEqualPictures) {
  LImageBuffer a, b, c;
  a.Allocate(LImageFormat(kPixelBgra32, 3, 2));
  b.Allocate(LImageFormat(kPixelBgra32, 3, 2));
  c.Allocate(LImageFormat(kPixelBgra32, 2, 3));
  memset(a.GetBits(), 10, a.GetDataSize());
  memset(b.GetBits(), 10, b.GetDataSize());
  b.GetBits()[0] = 14;  // one byte off by 4: 16 / 24
  EXPECT_DOUBLE_EQ(MeanSquaredDifference(a, b), 16.0 / 24.0);
  // Both pictures hold 24 bytes, yet 3 × 2 and 2 × 3 do not compare. The -1 cannot be mistaken for
  // a result, since a mean of squares is never negative.
  EXPECT_DOUBLE_EQ(MeanSquaredDifference(a, c), -1.0);
}

}  // namespace
