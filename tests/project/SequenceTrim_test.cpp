// Trimming and extending clip edges: the shortest length, rolls into the
// neighbour, ripples of what follows and where they stop.
#include <gtest/gtest.h>

#include <vector>

#include "ProjectDoubles.h"
#include "project/EditKeys.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Transition.h"

namespace {

// Trims and extends clip edges and checks the in and out points and the start times that result. A
// roll moves the cut shared with the neighbour, while a ripple shifts what follows, on other
// tracks and through linked partners too. Edit looks up the track and the clip by handle and hands
// both to the operation, and Clip, Starts and ClipStarts read the state afterwards. Tests that run
// several cases on the fixture's sequence swap its track list with that of a fresh one, so the
// helpers can keep working on s.
class SequenceTrimTest : public OpenProjectTest {
 protected:
  LHandle PlaceNew(int32_t kind, int64_t position, int64_t duration) {
    return PlaceNewClip(p, s, kind, position, duration);
  }
  const LTrackClip& Clip(LHandle h) const { return *static_cast<const LSequence&>(s).FindTrackClip(h); }
  // Runs an edge operation on the clip.
  template <typename Op>
  void Edit(LHandle h, Op op) {
    LTrack* track = nullptr;
    LTrackClip* clip = s.FindTrackClip(h, &track);
    op(*track, *clip);
  }
  // Takes a track handle, for tests with several tracks of one kind. The times come in list order,
  // so they also show the order of the clips.
  std::vector<int64_t> Starts(LHandle track) const {
    std::vector<int64_t> starts;
    for (const LTrackClip* c = static_cast<const LSequence&>(s).FindTrack(track)->GetClips(); c; c = c->NextClip())
      starts.push_back(c->GetPosition());
    return starts;
  }

  LProject p;
  LSequence s;
};

TEST_F(SequenceTrimTest, TrimStartKeepsOneMillisecondAndRipplesTheRest) {
  const LHandle a = PlaceNew(kTrackVideo, 0, 1000);
  PlaceNew(kTrackVideo, 1000, 1000);
  // The clip has 1000 ms, so a trim of 5000 is cut to 999. The next clip is pulled in by the same
  // 999, from 1000 to 1.
  Edit(a, [&](LTrack& t, LTrackClip& c) { s.TrimClipStart(t, c, 5000, false); });
  EXPECT_EQ(Clip(a).GetOut() - Clip(a).GetIn(), 1);
  EXPECT_EQ(ClipStarts(s, kTrackVideo), (std::vector<int64_t>{0, 1}));
}

TEST_F(SequenceTrimTest, EdgeOperationsRollOrRipple) {
  struct Case {
    const char* name;
    int op;  // 0 trim start, 1 trim end, 2 extend start, 3 extend end
    bool roll;
    int64_t amount;
    // The points are media times: the out point of the first clip, then the in and out points of
    // the second. The starts are timeline positions of both clips.
    int64_t firstOut, secondIn, secondOut;
    std::vector<int64_t> starts;
  };
  // Two clips of 3000 ms media, each showing 1000..2000 and touching at 1000.
  const Case cases[] = {
      {"roll trim start lengthens the previous clip", 0, true, 300, 2300, 1300, 2000, {0, 1300}},
      {"ripple trim start pulls the rest in", 0, false, 300, 2000, 1300, 2000, {0, 1000}},
      {"roll trim end shifts the next in point earlier", 1, true, 400, 1600, 600, 2000, {0, 1000}},
      {"roll trim end down to one millisecond", 1, true, 5000, 1001, 1, 2000, {0, 1000}},
      {"ripple trim end", 1, false, 400, 1600, 1000, 2000, {0, 600}},
      {"roll extend start takes from the previous clip", 2, true, 200, 1800, 800, 2000, {0, 800}},
      {"ripple extend start pushes the rest out", 2, false, 200, 2000, 800, 2000, {0, 1000}},
      {"roll extend end takes from the next clip", 3, true, 200, 2200, 1200, 2000, {0, 1200}},
      {"ripple extend end pushes the next clip out", 3, false, 500, 2500, 1000, 2000, {0, 1500}},
      {"extend end stops at the end of the media", 3, false, 5000, 3000, 1000, 2000, {0, 2000}},
  };
  for (const Case& c : cases) {
    LSequence fresh;
    // The swap gives s the clipless default tracks of the fresh sequence. The swap at the end of
    // the loop hands this case's clips over to the fresh one, which is then destroyed with them.
    std::swap(s.tracks, fresh.tracks);
    const LHandle a = PlaceNew(kTrackVideo, 0, 3000);
    // The clips are placed with their full 3000 ms side by side and narrowed afterwards, which
    // leaves 1000 ms of unused media at both ends of each for the extend cases.
    const LHandle b = PlaceNew(kTrackVideo, 3000, 3000);
    for (LHandle h : {a, b}) {
      Edit(h, [&](LTrack& t, LTrackClip& clip) {
        clip.SetIn(1000);
        clip.SetOut(2000);
      });
    }
    // Narrowed to 1000 ms, the first clip ends at 1000, so the second is moved there to make the
    // two touch again.
    Edit(b, [&](LTrack&, LTrackClip& clip) { clip.SetTimelinePosition(1000); });
    // The shared cut is the start of the second clip and the end of the first, so start operations
    // act on b and end operations on a.
    LHandle target = (c.op == 0 || c.op == 2) ? b : a;
    Edit(target, [&](LTrack& t, LTrackClip& clip) {
      if (c.op == 0) s.TrimClipStart(t, clip, c.amount, c.roll);
      if (c.op == 1) s.TrimClipEnd(t, clip, c.amount, c.roll);
      if (c.op == 2) s.ExtendClipStart(t, clip, c.amount, c.roll);
      if (c.op == 3) s.ExtendClipEnd(t, clip, c.amount, c.roll);
    });
    EXPECT_EQ(Clip(a).GetOut(), c.firstOut) << c.name;
    EXPECT_EQ(Clip(b).GetIn(), c.secondIn) << c.name;
    EXPECT_EQ(Clip(b).GetOut(), c.secondOut) << c.name;
    EXPECT_EQ(ClipStarts(s, kTrackVideo), c.starts) << c.name;
    std::swap(s.tracks, fresh.tracks);
  }
}

TEST_F(SequenceTrimTest, ExtendEndOfLoopingSoundPassesItsLengthAndClearsTheTip) {
  const LHandle v = PlaceNew(kTrackVideo, 0, 1000);
  const LHandle loop = PlaceNew(kTrackAudio, 0, 1000);
  // The clip already shows its whole 1000 ms of media, so there is nothing to extend into and the
  // out point stays.
  Edit(v, [&](LTrack& t, LTrackClip& c) { s.ExtendClipEnd(t, c, 500, false); });
  EXPECT_EQ(Clip(v).GetOut(), 1000);
  Edit(loop, [&](LTrack& t, LTrackClip& c) {
    // A looping sound repeats its media, so the out point may pass the media's end: 1000 + 500 =
    // 1500. Extending it also writes the setting that turns the tip off.
    c.loopAudio = true;
    s.ExtendClipEnd(t, c, 500, false);
  });
  EXPECT_EQ(Clip(loop).GetOut(), 1500);
  EXPECT_EQ(TestWrittenSettings()[u"Settings/LoopAudioShowTip"], u"0");
}

TEST_F(SequenceTrimTest, RippleStopsAtTheFirstTrackWithNothingAfterThePoint) {
  // Video track 1 is edited; track 2 has a clip after the point, track 3
  // none, track 4 one that would follow were the walk not over.
  s.AddTrack(kTrackVideo);
  s.AddTrack(kTrackVideo);
  s.AddTrack(kTrackVideo);
  const LHandle edited = PlaceNew(kTrackVideo, 0, 1000);
  PlaceNew(kTrackVideo, 2000, 1000);
  TestClip* media = AddMedia(p, kClipVideo, u"m", 1000);
  Place(p, s, *media, kTrackVideo, 3000, 1);
  Place(p, s, *media, kTrackVideo, 0, 2);
  Place(p, s, *media, kTrackVideo, 5000, 3);
  // The point is the end of the edited clip, 1000. The clips at 2000 and 3000 move by 700. The
  // clip at 0 on the third track lies before the point, which ends the walk, so the clip at 5000
  // on the fourth track is never reached.
  Edit(edited, [&](LTrack& t, LTrackClip& c) { s.RippleShift(t, c, 700, false); });
  EXPECT_EQ(Starts(TrackOf(s, kTrackVideo, 0)), (std::vector<int64_t>{0, 2700}));
  EXPECT_EQ(Starts(TrackOf(s, kTrackVideo, 1)), (std::vector<int64_t>{3700}));
  EXPECT_EQ(Starts(TrackOf(s, kTrackVideo, 2)), (std::vector<int64_t>{0}));
  EXPECT_EQ(Starts(TrackOf(s, kTrackVideo, 3)), (std::vector<int64_t>{5000}));
}

TEST_F(SequenceTrimTest, RippleCarriesLinkedPartnersAndStopsWhereTheyWouldCollide) {
  // An unlinked edited clip; the clip after it has a sound partner that sits
  // 200 ms after another sound clip.
  const LHandle edited = PlaceNew(kTrackVideo, 0, 1000);
  const LHandle v = PlaceNew(kTrackVideo, 1500, 1000);
  const LHandle blocker = PlaceNew(kTrackAudio, 0, 1300);
  const LHandle a = PlaceNew(kTrackAudio, 1500, 1000);
  Edit(v, [&](LTrack&, LTrackClip& c) { c.SetLinkedClip(a); });
  Edit(a, [&](LTrack&, LTrackClip& c) { c.SetLinkedClip(v); });
  // The partner starts at 1500 and the sound before it ends at 1300, so of the requested 500 only
  // 200 is free. Both linked clips move by that smaller amount and stay in sync.
  Edit(edited, [&](LTrack& t, LTrackClip& c) { s.RippleShift(t, c, -500, false); });
  EXPECT_EQ(Clip(v).GetPosition(), 1300);  // limited to the room before the partner
  EXPECT_EQ(Clip(a).GetPosition(), 1300);
  EXPECT_EQ(Clip(blocker).GetOut(), 1300);

  // Now there is no room left, and the last argument decides: the blocking clip loses 200 ms at
  // its end, from 1300 to 1100, and the pair moves the full 200.
  Edit(edited, [&](LTrack& t, LTrackClip& c) { s.RippleShift(t, c, -200, true); });
  EXPECT_EQ(Clip(v).GetPosition(), 1100);  // with mode the clip before gives way
  EXPECT_EQ(Clip(a).GetPosition(), 1100);
  EXPECT_EQ(Clip(blocker).GetOut(), 1100);
}

TEST_F(SequenceTrimTest, TrimStartWithAltMovesThePositionAndRipplesNothing) {
  SetEditKeyQuery([](LEditKey key) { return key == kEditKeyAlt; });
  const LHandle a = PlaceNew(kTrackVideo, 0, 1000);
  PlaceNew(kTrackVideo, 1000, 1000);
  Edit(a, [&](LTrack& t, LTrackClip& c) { s.TrimClipStart(t, c, 300, false); });
  // The query is taken out again before the checks, so that later edits do not run as if Alt were
  // still held.
  SetEditKeyQuery(nullptr);
  EXPECT_EQ(Clip(a).GetIn(), 300);
  // The clip starts 300 ms later and still ends at 1000, so the next clip has no gap to close and
  // keeps its place. Without Alt the trimmed clip stays at its start and the rest is pulled in.
  EXPECT_EQ(ClipStarts(s, kTrackVideo), (std::vector<int64_t>{300, 1000}));
}

TEST_F(SequenceTrimTest, SelectedPairIsTrimmedOnce) {
  const LHandle v = PlaceNew(kTrackVideo, 0, 2000);
  const LHandle a = PlaceNew(kTrackAudio, 0, 2000);
  Edit(v, [&](LTrack&, LTrackClip& c) { c.SetLinkedClip(a); });
  Edit(a, [&](LTrack&, LTrackClip& c) { c.SetLinkedClip(v); });
  s.SelectClip(v);
  s.SelectClip(a);
  LHandleArray handles;
  bool lengthChanged = false;
  s.TrimSelectedClips(0, -500, handles, &lengthChanged);
  // Both halves of the pair are selected, but trimming one already trims the other. One handle is
  // reported for the pair, and the out point goes from 2000 to 1500 once.
  ASSERT_EQ(handles.used, 1u);
  EXPECT_EQ(Clip(v).GetOut(), 1500);  // not 1000: the pair moved once
  EXPECT_EQ(Clip(a).GetOut(), 1500);
  EXPECT_TRUE(lengthChanged);
  EXPECT_EQ(s.length, 1500);
}

TEST_F(SequenceTrimTest, ResizingABinClipGrowsShrinksOrTrimsItsPlacements) {
  struct Case {
    int64_t newLength;
    int64_t length, out;
  };
  // Placements of a 3000 ms clip showing 0..2000.
  const Case cases[] = {
      {4000, 4000, 2000},  // grows
      {2500, 2500, 2000},  // the media after the out point shrinks
      {1500, 3000, 500},   // too short: the end is trimmed
  };
  for (const Case& c : cases) {
    LSequence fresh;
    std::swap(s.tracks, fresh.tracks);
    TestClip* media = AddMedia(p, kClipVideo, u"m", 3000);
    const LHandle v = Place(p, s, *media, kTrackVideo, 0);
    Edit(v, [&](LTrack&, LTrackClip& clip) { clip.SetOut(2000); });
    LHandleArray handles;
    s.ResizeClipsOf(media->GetHandle(), c.newLength, handles);
    EXPECT_EQ(handles.used, 1u) << c.newLength;
    EXPECT_EQ(Clip(v).length, c.length) << c.newLength;
    EXPECT_EQ(Clip(v).GetOut(), c.out) << c.newLength;
    std::swap(s.tracks, fresh.tracks);
  }
}

TEST_F(SequenceTrimTest, TrimEndShrinksTheOutgoingTransitionAroundItsMiddle) {
  // 0..2000 and 1000..3000 overlap by a 1000 ms transition; trimming the
  // first clip's end by 1200 leaves it room for a 400 ms transition.
  const LHandle a = PlaceNew(kTrackVideo, 0, 2000);
  const LHandle b = PlaceNew(kTrackVideo, 1000, 2000);
  LTransition* t = CreateTransition(kTransitionCrossFade);
  t->duration = t->durationA = t->durationB = 1000;
  s.FindTrack(s.FindTrackOfClip(a))->SetTransitionAfter(a, t);
  // Only the transitions are made to fit here; the trim of 1200 itself is not applied, so the clip
  // does not end at 800 afterwards.
  Edit(a, [&](LTrack&, LTrackClip& c) { s.ShrinkTransitionsForTrim(c, 1200); });
  const LTransition* shaped = s.FindTransition(Clip(a).GetTransitionHandle());
  ASSERT_NE(shaped, nullptr);
  // The transition covered 1000 to 2000, with its middle at 1500. At 600 ms it reaches 300 to each
  // side, so the first clip now ends at 1800 and the second starts at 1200, and the overlap again
  // equals the length.
  EXPECT_EQ(shaped->duration, 600);
  EXPECT_EQ(Clip(a).GetTimelineEnd(), 1800);  // the middle, 1500, plus half
  EXPECT_EQ(Clip(b).GetPosition(), 1200);
}

}  // namespace

namespace {

TEST_F(SequenceTrimTest, RippleLeavesTracksItDoesNotMoveShared) {
  const LHandle edited = PlaceNew(kTrackVideo, 0, 1000);
  PlaceNew(kTrackVideo, 1000, 1000);
  PlaceNew(kTrackAudio, 0, 500);  // before the point: stays
  // A copied sequence shares the contents of its tracks with the source as long as they are
  // unchanged. The copy is taken after the clips are placed, so any sharing lost later comes from
  // the ripple.
  const LSequence snapshot(s);
  Edit(edited, [&](LTrack& t, LTrackClip& c) { s.RippleShift(t, c, 300, false); });
  const LHandle audio = TrackOf(s, kTrackAudio);
  // The sound clip ends at 500, before the point at 1000, so the ripple must not touch this track.
  // Merely visiting it in a way that splits the shared content would fail here.
  EXPECT_TRUE(static_cast<const LSequence&>(s).FindTrack(audio)->SharesContentWith(*snapshot.FindTrack(audio)));
  EXPECT_EQ(ClipStarts(s, kTrackVideo), (std::vector<int64_t>{0, 1300}));
}

}  // namespace
