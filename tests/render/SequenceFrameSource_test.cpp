// A whole sequence as one source: the segment plan with and without
// multicam, seeks between segments, a single track rendered without a
// compositor, views without video, alpha promotion and the memory budget.
#include <gtest/gtest.h>

#include "SequenceRenderDoubles.h"
#include "platform/MemoryStatus.h"
#include "project/sequence/MulticamPoint.h"
#include "project/sequence/Transition.h"
#include "render/LayerCompositor.h"
#include "render/SequenceFrameSource.h"
#include "render/SubtitleOverlaySource.h"

namespace {

class SequenceFrameSourceTest : public SequenceRenderTest {
 protected:
  // The segments can be inspected as soon as the source is constructed, so tests finish editing
  // the sequence first and call this again after a change.
  std::unique_ptr<LSequenceFrameSource> Render(LVideoFormat f = Format(160, 90), LSequenceSourceOptions o = {}) {
    return std::make_unique<LSequenceFrameSource>(*s, *project, f, o);
  }
  using Seg = std::tuple<int32_t, int64_t, int64_t>;
  static std::vector<Seg> Plan(const LSequenceFrameSource& r) {
    std::vector<Seg> out;
    for (const auto& seg : r.Segments()) out.emplace_back(seg->kind, seg->start, seg->end);
    return out;
  }
  // A multicam point showing the listed tracks, with a transition of the
  // duration (0: none).
  void Point(int64_t position, std::vector<LHandle> shown, int64_t transitionMs) {
    // The handle list is a temporary of this helper: it is built, passed to AddMulticamPoint and
    // freed straight after the call.
    LHandleItem* list = nullptr;
    for (LHandle h : shown) AppendHandle(list, h);
    const LHandle p = s->AddMulticamPoint(position, list);
    FreeHandleList(list);
    // AddMulticamPoint returns a handle, so the point is looked up in the sequence's list before a
    // transition can be attached to it.
    LMulticamPoint* point = s->multicamPoints;
    while (point && point->handle != p) point = point->next;
    ASSERT_NE(point, nullptr);
    if (transitionMs > 0) {
      point->transition = CreateTransition(kTransitionCrossFade);
      point->transition->duration = transitionMs;
    }
  }
  LHandle SecondVideoTrack() {
    // Adds a track only when index 1 is missing, so repeated calls return the same one.
    if (!TrackOf(*s, kTrackVideo, 1)) s->AddTrack(kTrackVideo);
    return TrackOf(*s, kTrackVideo, 1);
  }
};

TEST_F(SequenceFrameSourceTest, OneVisibleTrackRendersWithoutACompositorInItsOwnPixelFormat) {
  Clip(0, 2000, 30);
  hook.pixelFormat = kPixelI420;
  auto r = Render(Format(160, 90, kPixelI420));
  EXPECT_EQ(Plan(*r), (std::vector<Seg>{Seg{kSegmentPlain, 0, 2000}}));
  ASSERT_NE(r->CurrentSegment(), nullptr);
  // The cast yields null for any other source type, which shows that the lone track feeds the
  // segment directly.
  EXPECT_EQ(dynamic_cast<LLayerCompositor*>(r->CurrentSegment()->source.get()), nullptr);
  const auto frames = ReadAll(*r);
  ASSERT_EQ(frames.size(), 50u);
  EXPECT_EQ(frames[0].pixelFormat, kPixelI420);
  EXPECT_EQ(frames[0].first, 30);
  // 2000 ms at 25 fps is 50 frames, 40 ms apart, so the last one starts at 1960.
  EXPECT_EQ(frames.back().time, 1960);
}

TEST_F(SequenceFrameSourceTest, TwoTracksStackInACompositor) {
  Clip(0, 2000, 30);
  SecondVideoTrack();
  // The upper clip ends after one second. Frames must still run to 1960, because the lower clip
  // lasts the full two seconds.
  Clip(0, 1000, 40, 160, 90, 1);
  auto r = Render();
  ASSERT_NE(dynamic_cast<LLayerCompositor*>(r->CurrentSegment()->source.get()), nullptr);
  const auto frames = ReadAll(*r);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].w, 160);
  EXPECT_EQ(frames.back().time, 1960);
}

TEST_F(SequenceFrameSourceTest, AnEmptySequenceIsNull) {
  s->length = 0;
  auto r = Render();
  EXPECT_TRUE(r->IsNull());
  EXPECT_EQ(r->GetNullKind(), kFrameNullNoSource);
}

TEST_F(SequenceFrameSourceTest, OnlyAudioClipsRenderBlackToTheEnd) {
  const LHandle media = AddMedia(*project, kClipAudio, u"a", 3000)->GetHandle();
  Place(*project, *s, *project->FindMediaClip(media), kTrackAudio, 0);
  // Place() is called directly here and not through Clip(), which would have updated the length,
  // so the test does it.
  s->UpdateLength(false);
  auto r = Render(Format(16, 16, kPixelBgrx32));
  EXPECT_TRUE(r->VideoTracks().empty());
  EXPECT_EQ(Plan(*r), (std::vector<Seg>{Seg{kSegmentEmpty, 0, 3000}}));
  // Three frames are enough to see the pixel format. Reading on to 3000 ms would add nothing.
  const auto frames = ReadAll(*r, 3);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].pixelFormat, kPixelBgrx32);
}

TEST_F(SequenceFrameSourceTest, MulticamPointsWithTransitions) {
  const LHandle one = TrackOf(*s, kTrackVideo), two = SecondVideoTrack();
  Clip(0, 10000, 30);
  Clip(0, 10000, 40, 160, 90, 1);
  s->multicamEnabled = true;
  // A point at the very start has no earlier view to fade from, so its transition yields no
  // segment in the plan below.
  Point(0, {one}, 1000);
  Point(5000, {two}, 1000);
  auto r = Render();
  // The 1000 ms transition is centred on the point at 5000 and therefore covers 4500 to 5500.
  EXPECT_EQ(Plan(*r), (std::vector<Seg>{Seg{kSegmentPlain, 0, 4500}, Seg{kSegmentTransition, 4500, 5500},
                                        Seg{kSegmentPlain, 5500, 10000}}));
  // Each view shows its own track; the whole runs without a hole.
  const auto frames = ReadAll(*r);
  ASSERT_FALSE(frames.empty());
  // The marks tell the tracks apart: 30 is the clip on track one and 40 the clip on track two.
  EXPECT_EQ(frames.front().first, 30);
  EXPECT_EQ(frames.back().first, 40);
  EXPECT_EQ(frames.back().time, 9960);
}

TEST_F(SequenceFrameSourceTest, OddTransitionOverlapsAndTheSeekPicksTheEarlierSegment) {
  const LHandle one = TrackOf(*s, kTrackVideo);
  Clip(0, 10000, 30);
  s->multicamEnabled = true;
  Point(3000, {one}, 1001);
  auto r = Render();
  // Half of 1001 is 500 in whole milliseconds. The transition starts at 3000 - 500 = 2500 and ends
  // at 2500 + 1001 = 3501, while the next plain segment starts at 3000 + 500 = 3500. Time 3500
  // thus lies in both segments, and the seek below must pick the transition.
  EXPECT_EQ(Plan(*r), (std::vector<Seg>{Seg{kSegmentPlain, 0, 2500}, Seg{kSegmentTransition, 2500, 3501},
                                        Seg{kSegmentPlain, 3500, 10000}}));
  ASSERT_TRUE(r->Seek(3500));
  EXPECT_EQ(r->CurrentSegment()->kind, kSegmentTransition);
  ASSERT_TRUE(r->Seek(20000));  // clamped to the length: the last segment
  EXPECT_EQ(r->CurrentSegment(), r->Segments().back().get());
}

TEST_F(SequenceFrameSourceTest, AViewWithoutVideoTracksIsTransparent) {
  Clip(0, 4000, 30);
  const LHandle audio = TrackOf(*s, kTrackAudio);
  s->multicamEnabled = true;
  // The point lists just an audio track, so the video clip marked 30 must not show. The first byte
  // is 0 in a format that carries alpha.
  Point(0, {audio}, 0);
  auto r = Render();
  const auto frames = ReadAll(*r, 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].pixelFormat, kPixelBgra32);
  EXPECT_EQ(frames[0].first, 0);
}

TEST_F(SequenceFrameSourceTest, KeepAlphaPromotesAnOpaqueOutputWhenAClipHasAlpha) {
  Clip(0, 1000, 30);
  hook.pixelFormat = kPixelBgra32;
  LSequenceSourceOptions o;
  o.keepAlpha = true;
  // The request is for BGRX, which has no alpha, while the hook makes the clip deliver BGRA. Only
  // keepAlpha may change the output format.
  EXPECT_EQ(Render(Format(160, 90, kPixelBgrx32), o)->format.image.format, kPixelBgra32);
  o.keepAlpha = false;
  EXPECT_EQ(Render(Format(160, 90, kPixelBgrx32), o)->format.image.format, kPixelBgrx32);
}

class OneCue : public LSubtitleCueHook {
 public:
  std::vector<LOverlayCue> CurrentCues(const LSequence&, LProject*) override {
    // Counts the calls so that the test can tell a render that skipped the hook from one that
    // asked and dropped the cue.
    ++asked;
    LOverlayCue cue;
    cue.start = 500;
    cue.end = 1500;
    // The box source lasts 1000 ms, matching the cue's span from 500 to 1500.
    cue.render = [](const LVideoFormat& f) { return CreateSubtitleBoxSource(f, 1000); };
    return {cue};
  }
  int asked = 0;
};

TEST_F(SequenceFrameSourceTest, SubtitlesLieOverTheTracksOnlyWhenAskedAndShown) {
  Clip(0, 2000, 30);
  OneCue cues;
  SetSubtitleCueHook(&cues);
  LSequenceSourceOptions o;
  o.subtitles = 1;
  auto shown = Render(Format(160, 90), o);
  EXPECT_FALSE(shown->CurrentSegment()->baseLayer->IsNull());
  EXPECT_NE(dynamic_cast<LLayerCompositor*>(shown->CurrentSegment()->source.get()), nullptr);
  const auto frames = ReadAll(*shown);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().time, 1960);

  // Subtitles need both the sequence's own switch and the render option. Each is turned off alone
  // here, and either one leaves the base layer null.
  s->subtitlesEnabled = false;
  EXPECT_TRUE(Render(Format(160, 90), o)->CurrentSegment()->baseLayer->IsNull());
  s->subtitlesEnabled = true;
  o.subtitles = 0;
  EXPECT_TRUE(Render(Format(160, 90), o)->CurrentSegment()->baseLayer->IsNull());
  // Of the three renders, only the first may reach the hook.
  EXPECT_EQ(cues.asked, 1);
  // The hook is a local object, so it must be unregistered before the test returns.
  SetSubtitleCueHook(nullptr);
}

bool LittleMemory(LMemoryStatus* status) {
  // 512 MB, against 64 GB in the function below. The ull suffix matters there, since 64 << 30 does
  // not fit in a 32-bit int.
  status->availableVirtual = status->availablePageFile = 512ull << 20;
  return true;
}
bool LotsOfMemory(LMemoryStatus* status) {
  status->availableVirtual = status->availablePageFile = 64ull << 30;
  return true;
}

TEST_F(SequenceFrameSourceTest, MemoryBudgetAndPluginFilters) {
  const LHandle c = Clip(0, 1000, 30);
  auto r = Render();
  SetMemoryStatusProviderForTesting(&LittleMemory);
  // One 1920 x 1080 BGRA frame takes 1920 * 1080 * 4 bytes, about 8 MB. The budget check must give
  // 0 with little memory and at least 1 with plenty.
  EXPECT_EQ(r->CheckMemoryBudget(Format(1920, 1080)), 0);
  SetMemoryStatusProviderForTesting(&LotsOfMemory);
  EXPECT_GE(r->CheckMemoryBudget(Format(1920, 1080)), 1);
  SetMemoryStatusProviderForTesting(nullptr);

  EXPECT_FALSE(SequenceUsesPluginFilters(*s, *project));
  LTrackClip* clip = s->FindTrackClip(c);
  AddEffect(clip->GetEffectChain(), 600);
  EXPECT_TRUE(SequenceUsesPluginFilters(*s, *project));
  SetMemoryStatusProviderForTesting(&LotsOfMemory);
  // Rendered anew because r was built before the effect was added. With a plugin filter in the
  // sequence the result is 0, even with plenty of memory.
  EXPECT_EQ(Render()->CheckMemoryBudget(Format(1920, 1080)), 0);
  SetMemoryStatusProviderForTesting(nullptr);
}

}  // namespace
