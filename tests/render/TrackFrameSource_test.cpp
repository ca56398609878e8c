// A video track as one source: spans of clips, gaps and transitions in time
// order, seeks into clips behind a transition, and clips fitted to the
// track by the four resize modes.
#include <gtest/gtest.h>

#include "SequenceRenderDoubles.h"
#include "project/sequence/Transition.h"
#include "render/TrackFrameSource.h"

namespace {

// Checks which spans a track source cuts a video track into and which frames come out of them. A
// test first lays clips on the shared track, then wraps it with Track(), and then either compares
// the span list or reads frames with ReadAll. The hook of the base fixture records what the track
// asked of its clip sources, so seeks and options can be checked as well as pictures.
class TrackFrameSourceTest : public SequenceRenderTest {
 protected:
  LFrameSourcePtr Track(LTrackSourceOptions options = {}, LVideoFormat f = Format(160, 90)) {
    return LFrameSourcePtr(new LTrackFrameSource(VideoTrack(), project.get(), f, options));
  }
  // The cast is unchecked, so pass only sources made by Track(), which always builds an
  // LTrackFrameSource.
  static LTrackFrameSource& AsTrack(const LFrameSourcePtr& p) { return *static_cast<LTrackFrameSource*>(p.get()); }
  // Copies each span into a plain tuple, so that whole lists compare with one EXPECT_EQ. The end
  // is exclusive: a clip to 4000 is followed by a gap from 4000.
  static std::vector<std::tuple<uint32_t, int64_t, int64_t>> SpanList(const LTrackFrameSource& t) {
    std::vector<std::tuple<uint32_t, int64_t, int64_t>> out;
    for (const auto& span : t.Spans()) out.emplace_back(span->kind, span->start, span->end);
    return out;
  }
  // A 1000 ms transition, half before clip a's end, after it.
  void JoinWithTransition(LHandle a) {
    LTransition* t = CreateTransition(kTransitionCrossFade);
    // The two halves must add up to the duration. For a clip ending at 5000 they cover 4500 to
    // 5500.
    t->durationA = t->durationB = 500;
    t->duration = 1000;
    ASSERT_NE(VideoTrack().SetTransitionAfter(a, t), nullptr);
  }
};

TEST_F(TrackFrameSourceTest, ClipsAndGapsEachGapGivingOneFrameAtItsStart) {
  Clip(0, 4000, 10);
  Clip(6000, 3000, 20);
  // The sequence runs 1000 ms past the last clip, which ends at 9000, and this makes the closing
  // gap.
  s->length = 10000;
  LFrameSourcePtr track = Track();
  using S = std::tuple<uint32_t, int64_t, int64_t>;
  EXPECT_EQ(SpanList(AsTrack(track)), (std::vector<S>{S{kSpanClip, 0, 4000}, S{kSpanGap, 4000, 6000},
                                                       S{kSpanClip, 6000, 9000}, S{kSpanGap, 9000, 10000}}));
  const auto frames = ReadAll(*track);
  std::vector<int64_t> gapTimes;
  int first = 0, second = 0;
  for (const auto& g : frames) {
    if (g.lazy) gapTimes.push_back(g.time);
    first += g.first == 10;
    second += g.first == 20;
  }
  EXPECT_EQ(gapTimes, (std::vector<int64_t>{4000, 9000}));
  // Frames lie 40 ms apart: 4000 / 40 = 100 for the first clip and 3000 / 40 = 75 for the second.
  EXPECT_EQ(first, 100);
  EXPECT_EQ(second, 75);
  EXPECT_EQ(frames.front().time, 0);
  // Indexes 0 to 99 are the first clip and 100 is the single gap frame at 4000, so 101 opens the
  // second clip.
  EXPECT_EQ(frames[101].time, 6000);
}

TEST_F(TrackFrameSourceTest, TransitionSpanAndSeeksIntoTheSecondClip) {
  const LHandle a = Clip(0, 5000, 10);
  const LHandle b = Clip(4500, 5000, 20);
  JoinWithTransition(a);
  LFrameSourcePtr track = Track();
  using S = std::tuple<uint32_t, int64_t, int64_t>;
  // The spans overlap: the second clip's span starts at the cut, 5000, although the transition
  // runs on to 5500.
  EXPECT_EQ(SpanList(AsTrack(track)), (std::vector<S>{S{kSpanClip, 0, 4500}, S{kSpanTransition, 4500, 5500},
                                                       S{kSpanClip, 5000, 9500}}));
  ASSERT_TRUE(track->Seek(6000));
  ASSERT_FALSE(hook.seeks[b].empty());
  // Clip b starts at 4500, so 6000 on the track is 1500 in the clip's own time.
  EXPECT_EQ(hook.seeks[b].back(), 1500);
  const auto after = ReadAll(*track, 1);
  ASSERT_EQ(after.size(), 1u);
  // 1500 falls between two frames of clip b. The one before it is 37 * 40 = 1480, which is 4500 +
  // 1480 = 5980 on the track.
  EXPECT_EQ(after[0].time, 5980);
  EXPECT_EQ(after[0].first, 20);

  // Played from the start the cut falls at clip a's end, and time runs on
  // without going back.
  ASSERT_TRUE(track->Seek(0));
  const auto frames = ReadAll(*track);
  ASSERT_FALSE(frames.empty());
  int64_t last = -1;
  for (const auto& g : frames) {
    EXPECT_GE(g.time, last);
    last = g.time;
    // Inside the transition span too, each frame carries the plain value of one clip, not a mix of
    // 10 and 20.
    EXPECT_EQ(g.first, g.time < 5000 ? 10 : 20) << g.time;
  }
  // Clip b has 5000 / 40 = 125 frames; the last is at 124 * 40 = 4960, plus the start at 4500.
  EXPECT_EQ(frames.back().time, 9460);
}

TEST_F(TrackFrameSourceTest, TransitionIntoALastClipEndingAtTheTrackEndKeepsItsClip) {
  const LHandle a = Clip(0, 5000, 10);
  Clip(4500, 1000, 20);
  JoinWithTransition(a);
  LFrameSourcePtr track = Track();
  using S = std::tuple<uint32_t, int64_t, int64_t>;
  // The transition ends where the last clip does, yet the span from 5000 to 5500 must not be
  // dropped as already covered.
  EXPECT_EQ(SpanList(AsTrack(track)), (std::vector<S>{S{kSpanClip, 0, 4500}, S{kSpanTransition, 4500, 5500},
                                                       S{kSpanClip, 5000, 5500}}));
}

TEST_F(TrackFrameSourceTest, ResizeModesFitAFourThreeClipToASixteenNineTrack) {
  Clip(0, 1000, 10, 120, 90);
  struct Case {
    int32_t mode;
    int32_t w, h;
    int32_t pixelFormat;
  };
  // At 120x90 the clip already has the track's height, so letterbox leaves its size alone and adds
  // no bars to the buffer. The other three modes must deliver the full 160x90.
  for (const Case& c : {Case{kResizeLetterbox, 120, 90, kPixelBgra32}, Case{kResizeCropZoom, 160, 90, kPixelBgra32},
                        Case{kResizeStretch, 160, 90, kPixelBgra32}, Case{kResizeBlurPadding, 160, 90, kPixelBgra32}}) {
    LTrackSourceOptions o;
    o.resizeMode = c.mode;
    LFrameSourcePtr track = Track(o);
    const auto frames = ReadAll(*track, 1);
    ASSERT_EQ(frames.size(), 1u) << c.mode;
    EXPECT_EQ(frames[0].w, c.w) << c.mode;
    EXPECT_EQ(frames[0].h, c.h) << c.mode;
    EXPECT_EQ(frames[0].pixelFormat, c.pixelFormat) << c.mode;
  }
}

TEST_F(TrackFrameSourceTest, BlurPaddingFillsTheSidesAndCropKeepsTheCentre) {
  Clip(0, 1000, 255, 120, 90);  // opaque white
  for (int32_t mode : {kResizeBlurPadding, kResizeCropZoom}) {
    LTrackSourceOptions o;
    o.resizeMode = mode;
    LFrameSourcePtr track = Track(o);
    LSilentProgressSink sink;
    LVideoFrame f;
    ASSERT_TRUE(track->ReadFrame(sink, f, 0));
    ASSERT_EQ(f.buffer.width, 160);
    // Row 45 is the middle of 90. A pixel takes four bytes with alpha at offset 3. A centred
    // picture 120 wide would leave (160 - 120) / 2 = 20 columns free on each side, so pixel 0
    // shows whether the side was filled.
    const uint8_t* row = f.buffer.GetBits() + 45 * f.buffer.stride0;
    EXPECT_EQ(row[3], 255) << "left edge covered, mode " << mode;
    EXPECT_EQ(row[80 * 4 + 3], 255) << mode;
    // Not exactly 255, to leave room for what blurring and scaling do to the edge.
    EXPECT_GE(row[0], 200) << mode;
  }
}

TEST_F(TrackFrameSourceTest, LargeClipsAreRequestedAtTheTrackSize) {
  Clip(0, 1000, 10, 7680, 4320);
  LFrameSourcePtr track = Track({}, Format(1920, 1080));
  const auto frames = ReadAll(*track, 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].w, 1920);
  EXPECT_EQ(frames[0].h, 1080);
  EXPECT_EQ(hook.lastOptions.timelinePosition, 0);
  EXPECT_TRUE(hook.lastOptions.keepAlpha);
  EXPECT_FALSE(hook.lastPreview);
}

TEST_F(TrackFrameSourceTest, AZeroSizeTrackGivesNoClipSources) {
  Clip(0, 1000, 10);
  LFrameSourcePtr track = Track({}, Format(0, 0));
  EXPECT_FALSE(track->Seek(500));
  EXPECT_TRUE(ReadAll(*track).empty());
}

TEST_F(TrackFrameSourceTest, ACopyRendersAlthoughTheOriginalChangesAfterwards) {
  Clip(0, 2000, 10);
  LFrameSourcePtr track =
      CreateTrackFrameSourceFromCopy(VideoTrack(), *project, Format(160, 90), PreviewTrackOptions());
  ASSERT_FALSE(track->IsNull());
  // Takes away the only clip, so the 2000 / 40 = 50 frames read below can come only from the copy.
  VideoTrack().RemoveClip(VideoTrack().GetClips()->GetHandle());
  const auto frames = ReadAll(*track);
  EXPECT_EQ(frames.size(), 50u);
  EXPECT_TRUE(hook.lastPreview);

  // This track belongs to no project. The result is still an object that can be asked IsNull(),
  // not a null pointer.
  LTrack stranger(kTrackVideo, false);
  EXPECT_TRUE(CreateTrackFrameSourceFromCopy(stranger, *project, Format(160, 90), {})->IsNull());
}

}  // namespace
