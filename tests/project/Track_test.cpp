// Tracks: construction, the record, the clip list, finding clips at times,
// transitions and their cache ids, gains and copies.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "project/sequence/Track.h"

namespace {

// Tests build small tracks from fake originals and check what the track does with its clips,
// transitions, written record and gains. Clips go in through Place and transitions through Link,
// in that order, because Link looks its clip up by handle. Results are then compared either as
// text, with Record and Positions, or as pointers and handles. The fixture keeps the originals
// alive for the whole test, while the tracks are locals of the test bodies and so are destroyed
// first.
class TrackTest : public ProjectTest {
 protected:
  // A clip of a video of the given duration placed at position.
  LTrackClip* Place(LTrack& track, int64_t position, int64_t duration) {
    // The vector holds pointers, so an original stays at its address when later clips make the
    // vector grow.
    originals.push_back(std::make_unique<TestClip>(kClipVideo));
    TestClip& v = *originals.back();
    // With out and length equal, the clip fills exactly its duration on the timeline: placed at
    // 3000 with 500, it ends at 3500.
    v.out = duration;
    v.length = duration;
    // The raw clip is handed over to the track and is not deleted here; callers only borrow the
    // returned pointer.
    auto* clip = new LTrackClip(v, position, true);
    track.InsertClipSorted(clip);
    return clip;
  }
  // The durations are set before the hand-over because a transition's start depends on durationA:
  // after a clip ending at 2000, a durationA of 100 gives a start of 1900. The result is the one
  // from SetTransitionAfter, so it is null when the track has no such clip.
  static LTransition* Link(LTrack& track, LTrackClip* a, int64_t durationA, int64_t durationB, int32_t type = 2) {
    LTransition* t = CreateTransition(type);
    t->durationA = durationA;
    t->durationB = durationB;
    t->duration = durationA + durationB;
    return track.SetTransitionAfter(a->GetHandle(), t);
  }
  static std::string Record(const LTrack& track) {
    LStringA text;
    track.WriteParams(&text);
    return text.c_str();
  }
  // Walks the list from its head and puts a space after each position, so expected strings end in
  // a space and an empty track gives an empty string.
  static std::string Positions(const LTrack& track) {
    std::string s;
    for (const LTrackClip* c = track.GetClips(); c; c = c->NextClip()) s += std::to_string(c->GetPosition()) + " ";
    return s;
  }

  std::vector<std::unique_ptr<TestClip>> originals;
};

TEST_F(TrackTest, NewTracksCollapseTheirFixedLanes) {
  LTrack audioTrack(kTrackAudio, false), videoTrack(kTrackVideo, false), collapsed(kTrackVideo, true);
  // An audio track starts with just lane 3 collapsed and a video track with just lane 5; passing
  // true to the constructor collapses all lanes.
  for (int lane = 0; lane < kTrackLanes; ++lane) {
    EXPECT_EQ(audioTrack.collapsed[lane], lane == 3) << lane;
    EXPECT_EQ(videoTrack.collapsed[lane], lane == 5) << lane;
    EXPECT_TRUE(collapsed.collapsed[lane]) << lane;
  }
  EXPECT_TRUE(videoTrack.multicamInit);
  EXPECT_FALSE(audioTrack.multicamInit);
  EXPECT_TRUE(videoTrack.output);
  EXPECT_FLOAT_EQ(videoTrack.height, 5.6f);
  // Handles have to differ between tracks, as the record identifies a track by its handle.
  EXPECT_NE(audioTrack.GetHandle(), videoTrack.GetHandle());
}

TEST_F(TrackTest, RecordWritesWhatIsNotDefault) {
  LTrack track(kTrackAudio, false);
  // The handle is handed out at construction, so the expected text is built from the track instead
  // of a fixed number.
  const std::string h = "h=" + std::to_string(track.GetHandle());
  // Output, solo, volume, pan and locked are at their defaults and left out. The name is written
  // even when empty, and multicaminit=0 appears because audio tracks start with it off.
  EXPECT_EQ(Record(track), h + "&type=2&name=&collapsed3=1&multicaminit=0");
  track.SetName(u"Voice & music");
  track.volume = 0.8;
  track.pan = -0.3;
  track.SetOutput(false);
  track.solo = true;
  track.locked = true;
  // Volume and pan are written as whole percentages, 0.8 as 80 and -0.3 as -30. The name is
  // percent-encoded, which keeps its ampersand from ending the field.
  EXPECT_EQ(Record(track), h + "&type=2&name=Voice%20%26%20music&output=0&solo=1&volume=80&pan=-30&collapsed3=1"
                               "&locked=1&multicaminit=0");
  LTrack read(0, false);
  read.ReadParams(Record(track).c_str());
  // The text begins with the handle, so equality also shows that reading replaces the new track's
  // own handle with the recorded one.
  EXPECT_EQ(Record(read), Record(track));
  EXPECT_DOUBLE_EQ(read.volume, 0.8);
  EXPECT_DOUBLE_EQ(read.pan, -0.3);

  LTrack video(kTrackVideo, false);
  video.volume = 0.5;  // video tracks keep but never write volume and pan
  video.pan = 0.5;
  EXPECT_EQ(Record(video), "h=" + std::to_string(video.GetHandle()) + "&type=1&name=&collapsed5=1");
}

TEST_F(TrackTest, RecordReadCases) {
  struct Case {
    const char* record;
    int32_t kind;
    bool output, solo, multicamInit;
    double volume;
  };
  // Each read starts from an audio track with output off, solo on, volume 0.5.
  const Case cases[] = {
      {"type=2", 2, false, false, true, 1.0},              // absent output keeps; absent solo is off
      {"type=&output=1&volume=25", 2, true, false, true, 0.25},
      {"type=1&volume=25&multicaminit=0", 1, false, false, false, 0.5},  // only audio tracks read volume
      {"multicaminit=1&solo=1&output=", 2, false, true, true, 1.0},
      {"volume=x", 2, false, false, true, 0.0},             // numbers that do not parse read as 0
  };
  for (const Case& c : cases) {
    // An audio track is constructed with multicamInit off, so the cases expecting it on prove that
    // an absent key reads as on.
    LTrack track(kTrackAudio, false);
    track.output = false;
    track.solo = true;
    track.volume = 0.5;
    // An empty value counts as absent: "type=" leaves kind 2 and "output=" leaves the output off.
    // On an audio track a missing volume resets to 1.0, while the record that switches the kind to
    // 1 leaves volume at 0.5.
    track.ReadParams(c.record);
    EXPECT_EQ(track.GetKind(), c.kind) << c.record;
    EXPECT_EQ(track.output, c.output) << c.record;
    EXPECT_EQ(track.solo, c.solo) << c.record;
    EXPECT_EQ(track.multicamInit, c.multicamInit) << c.record;
    EXPECT_DOUBLE_EQ(track.volume, c.volume) << c.record;
  }
  LTrack track(0, false);
  track.ReadParams("name=x");
  EXPECT_EQ(track.GetKind(), 0);  // a record without a kind leaves it at 0
}

TEST_F(TrackTest, ClipsStayInTimelineOrder) {
  LTrack track(kTrackVideo, false);
  LTrackClip* first = Place(track, 1000, 500);
  Place(track, 0, 500);
  // Equal positions keep their order of insertion, so the newcomer goes behind the clip already at
  // 1000.
  LTrackClip* same = Place(track, 1000, 200);  // after the clip with the same position
  Place(track, 3000, 500);
  EXPECT_EQ(Positions(track), "0 1000 1000 3000 ");
  EXPECT_EQ(first->NextClip(), same);
  EXPECT_EQ(track.FindClipBefore(first)->GetPosition(), 0);
  EXPECT_EQ(track.FindClipBefore(track.GetClips()), nullptr);
  EXPECT_EQ(track.GetLastClipEnd(), 3500);
  // Inserting null does nothing; the position lists before and after hold the same number of
  // clips.
  track.InsertClipSorted(nullptr);
  // Moving re-sorts the list: the clip leaves 1000 and becomes the last one at 5000.
  EXPECT_TRUE(track.MoveClip(first->GetHandle(), 5000));
  EXPECT_EQ(Positions(track), "0 1000 3000 5000 ");
  // The result tells whether anything changed, so a move to the present position and a move of an
  // unknown handle both give false.
  EXPECT_FALSE(track.MoveClip(first->GetHandle(), 5000));
  EXPECT_FALSE(track.MoveClip(12345, 0));
  LTrack empty(kTrackAudio, false);
  EXPECT_EQ(empty.GetLastClipEnd(), 0);
}

TEST_F(TrackTest, ChainEndPassesOverClipsStartingInsideEarlierOnes) {
  LTrack track(kTrackVideo, false);
  Place(track, 0, 3000);
  Place(track, 1000, 5000);  // starts inside the first: passed over
  Place(track, 3000, 1000);
  // The first clip ends at 3000. The second starts before that and is skipped although it would
  // reach 6000. The third starts at 3000 and carries the chain to 4000.
  EXPECT_EQ(track.GetChainEnd(), 4000);
}

TEST_F(TrackTest, RangeIsFreeUnlessAnotherClipLiesOverIt) {
  LTrack track(kTrackVideo, false);
  LTrackClip* clip = Place(track, 1000, 1000);  // [1000, 2000)
  struct Case {
    int64_t start, end;
    LHandle except;
    bool free;
  };
  // Ranges are half open: ending at 1000 or starting at 2000 only touches the clip, while 1001 or
  // 1999 overlaps it by one unit. Passing the clip's own handle ignores it, and 0 excludes no
  // clip.
  const Case cases[] = {
      {0, 1000, 0, true}, {2000, 3000, 0, true}, {0, 1001, 0, false},
      {1999, 2500, 0, false}, {1200, 1300, 0, false}, {1200, 1300, clip->GetHandle(), true},
  };
  for (const Case& c : cases) EXPECT_EQ(track.IsRangeFree(c.start, c.end, c.except), c.free) << c.start << "-" << c.end;
}

TEST_F(TrackTest, TransitionClipBIsTheTouchingOrOverlappingSuccessor) {
  struct Case {
    int64_t secondStart;
    bool hasClipB;
  };
  // The first clip ends at 2000. A successor starting at 2000 touches it and one at 1500 overlaps
  // it, but a gap of a single unit at 2001 leaves the transition without clip B.
  for (const Case& c : {Case{2000, true}, Case{1500, true}, Case{2001, false}}) {
    LTrack track(kTrackVideo, false);
    LTrackClip* a = Place(track, 0, 2000);
    LTrackClip* b = Place(track, c.secondStart, 1000);
    LTransition* t = Link(track, a, 200, 200);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetClipA(), a->GetHandle());
    EXPECT_EQ(t->GetClipB(), c.hasClipB ? b->GetHandle() : 0) << c.secondStart;
    EXPECT_EQ(a->GetTransitionHandle(), t->GetHandle());
    EXPECT_EQ(Link(track, b, 100, 0)->GetClipB(), 0);  // the last clip has no clip B
  }
}

TEST_F(TrackTest, TransitionAfterAMissingClipIsDestroyed) {
  LTrack track(kTrackVideo, false);
  Place(track, 0, 2000);
  // The new transition is stored nowhere else, so the track takes it over even when it cannot
  // place it. The caller gets null and must not expect to use it again.
  EXPECT_EQ(track.SetTransitionAfter(999, CreateTransition(2)), nullptr);
  EXPECT_EQ(track.SetTransitionAfter(0, CreateTransition(2)), nullptr);
  EXPECT_EQ(track.SetTransitionAfter(track.GetClips()->GetHandle(), nullptr), nullptr);
  EXPECT_EQ(track.GetTransitions(), nullptr);
}

TEST_F(TrackTest, TransitionsAreKeptInOrderOfTheirStart) {
  LTrack track(kTrackVideo, false);
  LTrackClip* a = Place(track, 0, 1000);
  LTrackClip* b = Place(track, 1000, 1000);
  LTrackClip* c = Place(track, 2000, 1000);
  // Linking the later transition first means insertion order and time order disagree, so the list
  // is only right if the track sorts.
  LTransition* late = Link(track, b, 100, 100);   // starts at 1900
  LTransition* early = Link(track, a, 100, 100);  // starts at 900
  // With durationA at 0 the transition starts exactly where its clip ends.
  LTransition* last = Link(track, c, 0, 0);       // starts at 3000
  EXPECT_EQ(track.GetTransitions(), early);
  EXPECT_EQ(early->next, late);
  EXPECT_EQ(late->next, last);
  EXPECT_EQ(track.FindTransition(late->GetHandle()), late);
  EXPECT_EQ(track.FindTransition(0), nullptr);
}

TEST_F(TrackTest, FindingClipsAtTimesAndPoints) {
  LTrack track(kTrackVideo, false);
  LTrackClip* a = Place(track, 0, 2000);
  LTrackClip* b = Place(track, 2000, 2000);
  LTrackClip* c = Place(track, 5000, 1000);
  LTransition* t = Link(track, a, 500, 500);  // [1500, 2500), middle 2000
  // Both at and atTransition are results of FindClipAt, its return value and its out parameter;
  // point is the answer of FindClipAtPoint.
  struct Case {
    int64_t time;
    LTrackClip* at;
    LTransition* atTransition;
    LTrackClip* point;
  };
  const Case cases[] = {
      {-1, nullptr, nullptr, nullptr},
      {1000, a, nullptr, a},
      {1500, a, t, a},   // the transition's first moment: pointing wants it strictly inside
      {1999, a, t, a},
      {2000, b, t, b},   // from the middle on: clip B
      {2499, b, t, b},
      {2500, b, nullptr, b},
      {4000, nullptr, nullptr, b},  // the end of b: a gap for playing, b for pointing
      {4500, nullptr, nullptr, nullptr},
      {6000, nullptr, nullptr, c},
  };
  for (const Case& k : cases) {
    // The out parameter starts as a non-null dummy that is never dereferenced, so rows expecting
    // null pass only if FindClipAt clears it, even when it finds no clip.
    LTransition* found = reinterpret_cast<LTransition*>(1);
    EXPECT_EQ(track.FindClipAt(k.time, &found), k.at) << k.time;
    EXPECT_EQ(found, k.atTransition) << k.time;
    // Pointing also accepts the end of a clip, so 4000 gives b and 6000 gives c. Where a ends and
    // b begins, at 2000, b wins.
    EXPECT_EQ(track.FindClipAtPoint(k.time), k.point) << k.time;
  }
}

TEST_F(TrackTest, TransitionWithoutClipAStopsTheTransitionScan) {
  LTrack track(kTrackVideo, false);
  LTrackClip* a = Place(track, 0, 2000);
  Place(track, 2000, 2000);
  LTransition* t = Link(track, a, 500, 500);
  t->clipA = 4242;  // damaged: clip A gone
  LTransition* found = nullptr;
  // The time 1800 lies inside [1500, 2500), but the transition cannot be resolved without its clip
  // A, so the plain clip lookup answers and reports no transition.
  EXPECT_EQ(track.FindClipAt(1800, &found), a);
  EXPECT_EQ(found, nullptr);
}

TEST_F(TrackTest, RemovingClipsTakesTheirTransitions) {
  LTrack track(kTrackVideo, false);
  LTrackClip* a = Place(track, 0, 1000);
  LTrackClip* b = Place(track, 1000, 1000);
  LTrackClip* c = Place(track, 2000, 1000);
  Link(track, a, 100, 100);
  LTransition* tb = Link(track, b, 100, 100);
  Link(track, c, 100, 0);
  track.RemoveClip(a->GetHandle());  // the first clip: only its own transition goes
  // The transition from b to c survives because both of its clips are still on the track.
  EXPECT_EQ(track.GetTransitions(), tb);
  EXPECT_EQ(b->GetTransitionHandle(), tb->GetHandle());
  // The mark is cleared first so that only the following removal can set it again.
  b->modified = false;
  // b's transition leads into c and would have nothing to lead to, so it is removed and b's handle
  // to it is reset to 0.
  track.RemoveClip(c->GetHandle());  // b's transition goes with c's
  EXPECT_EQ(track.GetTransitions(), nullptr);
  EXPECT_EQ(b->GetTransitionHandle(), 0);
  EXPECT_TRUE(b->modified);
  track.RemoveClip(4242);
  EXPECT_EQ(Positions(track), "1000 ");
}

TEST_F(TrackTest, MovingAClipRemovesTheTransitionBeforeIt) {
  LTrack track(kTrackVideo, false);
  LTrackClip* a = Place(track, 0, 1000);
  LTrackClip* b = Place(track, 1000, 1000);
  Link(track, a, 100, 100);
  LTransition* tb = Link(track, b, 100, 0);
  // The transition of a led into b at 1000. Once b starts at 4000 the two no longer meet, so it is
  // dropped.
  EXPECT_TRUE(track.MoveClip(b->GetHandle(), 4000));
  EXPECT_EQ(a->GetTransitionHandle(), 0);
  EXPECT_EQ(track.GetTransitions(), tb);  // the moved clip keeps its own
}

TEST_F(TrackTest, DeletingAndRemovingTransitions) {
  LTrack track(kTrackVideo, false);
  LTrackClip* a = Place(track, 0, 1000);
  LTrackClip* b = Place(track, 1000, 1000);
  LTransition* ta = Link(track, a, 100, 100);
  Link(track, b, 100, 0);
  // The copy has the same handle at another address. It belongs to the test, so it stays readable
  // after the track has deleted its own transition.
  std::unique_ptr<LTransition> copy(CopyTransition(*ta));
  track.DeleteTransition(copy.get());  // found by handle
  EXPECT_EQ(a->GetTransitionHandle(), 0);
  EXPECT_EQ(track.FindTransition(copy->GetHandle()), nullptr);
  track.DeleteTransition(copy.get());  // no longer there: nothing
  a->modified = false;
  track.RemoveTransitionOf(a);  // none: the clip is still marked
  EXPECT_TRUE(a->modified);
  track.RemoveTransitionOf(b);
  EXPECT_EQ(track.GetTransitions(), nullptr);
  EXPECT_EQ(b->GetTransitionHandle(), 0);
}

TEST_F(TrackTest, TransitionCacheIdsOfAClip) {
  LTrack track(kTrackVideo, false);
  LTrackClip* a = Place(track, 0, 1000);
  LTrackClip* b = Place(track, 1000, 1000);
  LTrackClip* c = Place(track, 2000, 1000);
  LTrackClip* d = Place(track, 3000, 1000);
  LTransition* ta = Link(track, a, 100, 100);
  LTransition* tb = Link(track, b, 100, 100);
  LTransition* tc = Link(track, c, 100, 100);
  track.RenewTransitionCacheIds(b->GetHandle());  // the one ending at b and the one after it
  // New ids are drawn in time order, first for the transition leading into b and then for b's own.
  // The one after c does not touch b and keeps 0.
  EXPECT_EQ(ta->GetCacheId(), 101);
  EXPECT_EQ(tb->GetCacheId(), 102);
  EXPECT_EQ(tc->GetCacheId(), 0);
  // d has no transition of its own, so only the one leading into it gets an id.
  track.RenewTransitionCacheIds(d->GetHandle());
  EXPECT_EQ(tc->GetCacheId(), 103);

  // The clip shares id 102 with a transition, which shows that remapping covers clips as well as
  // transitions.
  a->cacheIdNoEffects = 102;
  const uint16_t oldIds[] = {101, 102, 200};
  const uint16_t newIds[] = {7, 8, 9};
  // Old and new ids are paired by index: 101 becomes 7 and 102 becomes 8. The 200 matches nothing
  // here, and 103 is not listed and so stays.
  track.RemapCacheIds(oldIds, 3, newIds);
  EXPECT_EQ(ta->GetCacheId(), 7);
  EXPECT_EQ(tb->GetCacheId(), 8);
  EXPECT_EQ(tc->GetCacheId(), 103);
  EXPECT_EQ(a->GetCacheIdNoEffects(), 8);
}

TEST_F(TrackTest, GainsTurnDownTheSideThePanLeansAwayFrom) {
  LTrack track(kTrackAudio, false);
  EXPECT_NEAR(track.GetLeftGainDecibels(), 0.0, 1e-4);
  track.volume = 0.5;
  // Volume is scaled onto a floor of 10 to the power -6.35, which is -127 dB, so the logarithm
  // never sees zero. Half volume comes out at about -6.02 dB.
  const double half = 20.0 * std::log10(0.5 * (1 - std::pow(10.0, -6.35)) + std::pow(10.0, -6.35));
  // The side leaned away from is scaled by 1 - 2 * 0.25 = 0.5, which adds another -6.02 dB for
  // about -12.04 dB; the other side is unchanged.
  track.pan = 0.25;  // leans right: the left side at half
  EXPECT_NEAR(track.GetLeftGainDecibels(), half + 20.0 * std::log10(0.5), 1e-4);
  EXPECT_NEAR(track.GetRightGainDecibels(), half, 1e-4);
  track.pan = -0.5;  // all the way left: the right side silent
  // The pan factor is 0 here and has no logarithm, so silence is the fixed value -127.
  EXPECT_EQ(track.GetRightGainDecibels(), -127.0f);
  EXPECT_NEAR(track.GetLeftGainDecibels(), half, 1e-4);
  track.volume = 0.0;
  // Zero volume leaves just the floor, close to -127 dB.
  EXPECT_LT(track.GetLeftGainDecibels(), -120.0f);
}

TEST_F(TrackTest, CopyKeepsHandlesAndCopiesEverything) {
  LTrack track(kTrackAudio, true);
  track.SetName(u"Music");
  track.volume = 0.7;
  LTrackClip* a = Place(track, 0, 1000);
  Place(track, 1000, 1000);
  LTransition* t = Link(track, a, 100, 100, kTransitionAudioCrossFade);
  t->SetData(u"x y");
  LTrack copy(track);
  EXPECT_EQ(Record(copy), Record(track));
  ASSERT_NE(copy.GetClips(), nullptr);
  EXPECT_NE(copy.GetClips(), track.GetClips());
  // Transitions name their clips by handle, so keeping the handles lets the copied transitions
  // refer to the copied clips.
  EXPECT_EQ(copy.GetClips()->GetHandle(), a->GetHandle());
  EXPECT_EQ(Positions(copy), "0 1000 ");
  ASSERT_NE(copy.GetTransitions(), nullptr);
  EXPECT_NE(copy.GetTransitions(), t);
  EXPECT_EQ(copy.GetTransitions()->GetHandle(), t->GetHandle());
  EXPECT_EQ(copy.GetTransitions()->GetType(), kTransitionAudioCrossFade);
  EXPECT_EQ(std::u16string(copy.GetTransitions()->GetData()), u"x y");
}

}  // namespace
