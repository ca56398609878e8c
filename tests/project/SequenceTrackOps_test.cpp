// Whole-track operations of a sequence: tracks from records, deleting
// tracks, removing empty ones, shifting track contents and the time queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "project/Project.h"
#include "project/sequence/ClipGroup.h"
#include "project/sequence/Sequence.h"

namespace {

// Builds small sequences and checks whole-track operations by reading back clip positions and the
// order of track kinds. The fixture holds an open project and a sequence that starts with one
// audio and one video track. PlaceNew adds media and missing tracks, Link ties two clips together,
// and At and Kinds read the outcome. Clips are followed by handle, so a test can ask for the same
// clip after an operation has moved it to another position or track. Table cases whose operation
// changes the sequence build a fresh one for the case.
class SequenceTrackOpsTest : public OpenProjectTest {
 protected:
  // The index counts tracks of this kind from 0. Tracks are added until that index exists, so
  // asking for index 2 with a single audio track adds two, and the one in between stays empty.
  LHandle PlaceNew(int32_t kind, int64_t position, int64_t duration, int index = 0) {
    TestClip* media = AddMedia(p, kind == kTrackVideo ? kClipVideo : kClipAudio, u"clip", duration);
    while (!TrackOf(s, kind, index)) s.AddTrack(kind);
    return Place(p, s, *media, kind, position, index);
  }
  // The link is stored on both clips, because either one can be the clip an operation starts from.
  void Link(LHandle a, LHandle b) {
    s.FindTrackClip(a)->SetLinkedClip(b);
    s.FindTrackClip(b)->SetLinkedClip(a);
  }
  int64_t At(LHandle clip) const { return static_cast<const LSequence&>(s).FindTrackClip(clip)->GetPosition(); }
  // One letter per track in list order, so a single string compare shows both which tracks are
  // left and how they are ordered.
  std::string Kinds() const {
    std::string kinds;
    for (const LTrack* t = s.GetTracks(); t; t = t->next) kinds += t->kind == kTrackVideo ? 'V' : 'A';
    return kinds;
  }

  LProject p;
  LSequence s;
};

TEST_F(SequenceTrackOpsTest, TrackFromRecord) {
  // A record without a type gives handle 0 and leaves the track list as it was.
  EXPECT_EQ(s.AddTrackFromRecord("h=5&name=Loose"), 0u);
  EXPECT_EQ(Kinds(), "AV");
  const LHandle added = s.AddTrackFromRecord("h=6&type=2&name=Music&locked=1");
  ASSERT_NE(added, 0u);
  EXPECT_EQ(Kinds(), "AVA");
  EXPECT_TRUE(s.FindTrack(added)->locked);
  // The record has no key for output, so this is the value a track gets when the key is absent.
  EXPECT_TRUE(s.FindTrack(added)->output);
}

// A track moves past tracks of its own kind. In A V A the first audio track can go down although a
// video track follows it directly, and the lone video track can go neither way. An unknown handle
// gives false.
TEST_F(SequenceTrackOpsTest, CanMoveTrack) {
  s.AddTrack(kTrackAudio);  // A V A
  const LHandle firstAudio = TrackOf(s, kTrackAudio, 0), secondAudio = TrackOf(s, kTrackAudio, 1);
  const LHandle video = TrackOf(s, kTrackVideo);
  struct Case {
    LHandle track;
    bool down, expected;
  };
  const Case cases[] = {
      {firstAudio, true, true}, {firstAudio, false, false}, {secondAudio, true, false},
      {secondAudio, false, true}, {video, true, false},     {video, false, false},
      {12345678, true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(s.CanMoveTrack(c.track, c.down), c.expected) << c.track << c.down;
}

TEST_F(SequenceTrackOpsTest, RemoveEmptyTracks) {
  s.AddTrack(kTrackAudio);
  s.AddTrack(kTrackAudio);
  EXPECT_EQ(Kinds(), "AVAA");
  EXPECT_TRUE(s.RemoveEmptyTracks());
  // From A V A A the earlier audio tracks go and the last one is kept, which is why the audio
  // letter now comes after the video one. The second call finds nothing more to remove and returns
  // false.
  EXPECT_EQ(Kinds(), "V" "A");  // one track of each group stays
  EXPECT_FALSE(s.RemoveEmptyTracks());

  const LHandle locked = s.AddTrack(kTrackAudio);
  s.FindTrack(locked)->locked = true;
  // The list is now V A A A: an empty audio track, the locked empty one and the one with the clip.
  // Only the first of these three may go, since a lock protects a track even when it is empty.
  PlaceNew(kTrackAudio, 0, 100, 2);  // a third audio track with a clip
  EXPECT_TRUE(s.RemoveEmptyTracks());
  EXPECT_NE(s.FindTrack(locked), nullptr);
  EXPECT_EQ(Kinds(), "VAA");
}

// Deleting the audio track has to clean up three places outside the track: the link held by the
// video clip, the clip group and the selection. The other clip stays in both the group and the
// selection, so the cleanup must be per clip.
TEST_F(SequenceTrackOpsTest, DeleteTrackUnlinksPartnersAndForgetsItsClips) {
  const LHandle video = PlaceNew(kTrackVideo, 0, 1000);
  const LHandle sound = PlaceNew(kTrackAudio, 0, 1000);
  const LHandle other = PlaceNew(kTrackVideo, 2000, 1000);
  Link(video, sound);
  auto* group = new LClipGroup;
  group->AddMember(sound);
  group->AddMember(other);
  s.AddClipGroup(group);
  s.SelectClip(other);
  s.SelectClip(sound);

  EXPECT_FALSE(s.DeleteTrack(12345678));
  EXPECT_TRUE(s.DeleteTrack(TrackOf(s, kTrackAudio)));
  EXPECT_EQ(Kinds(), "V");
  EXPECT_EQ(s.FindTrackClip(video)->GetLinkedClip(), 0u);
  EXPECT_FALSE(s.GetClipGroups()->Contains(sound));
  EXPECT_TRUE(s.GetClipGroups()->Contains(other));
  EXPECT_EQ(s.GetFirstSelected(), other);
}

TEST_F(SequenceTrackOpsTest, ShiftAllClipsStopsAtZero) {
  struct Case {
    int64_t delta, first, second;
  };
  // The clips start at 2000 and 5000. A shift of -5000 is cut to -2000, the room before the first
  // clip, giving 0 and 3000, so the distance of 3000 between them survives. The call returns true
  // even when the shift was cut.
  const Case cases[] = {{-5000, 0, 3000}, {-1000, 1000, 4000}, {700, 2700, 5700}};
  for (const Case& c : cases) {
    LSequence fresh;
    const LHandle a = Place(p, fresh, *AddMedia(p, kClipVideo, u"a", 500), kTrackVideo, 2000);
    const LHandle b = Place(p, fresh, *AddMedia(p, kClipAudio, u"b", 500), kTrackAudio, 5000);
    EXPECT_TRUE(fresh.ShiftAllClips(c.delta));
    EXPECT_EQ(fresh.FindTrackClip(a)->GetPosition(), c.first) << c.delta;
    EXPECT_EQ(fresh.FindTrackClip(b)->GetPosition(), c.second) << c.delta;
  }
}

TEST_F(SequenceTrackOpsTest, ShiftClipsFromTakesPartners) {
  const LHandle early = PlaceNew(kTrackVideo, 0, 1000);
  const LHandle late = PlaceNew(kTrackVideo, 3000, 1000);
  const LHandle partner = PlaceNew(kTrackAudio, 3000, 1000);
  Link(late, partner);
  // The point 3000 is inclusive: the clip starting exactly there moves. Its partner moves by the
  // same 500 although its track is not the one named.
  s.ShiftClipsFrom(TrackOf(s, kTrackVideo), 3000, 500);
  EXPECT_EQ(At(early), 0);
  EXPECT_EQ(At(late), 3500);
  EXPECT_EQ(At(partner), 3500);
}

TEST_F(SequenceTrackOpsTest, ShiftTrackGroup) {
  const LHandle video = PlaceNew(kTrackVideo, 1000, 1000);
  const LHandle sound = PlaceNew(kTrackAudio, 1000, 1000);
  const LHandle music = PlaceNew(kTrackAudio, 500, 1000, 1);
  Link(video, sound);
  // The group is the named track plus the track holding the linked partner. The second audio track
  // has no link into it and stays at 500.
  EXPECT_TRUE(s.ShiftTrackGroup(TrackOf(s, kTrackVideo), 400));
  EXPECT_EQ(At(video), 1400);
  EXPECT_EQ(At(sound), 1400);
  EXPECT_EQ(At(music), 500);  // not in the group
  // Before 0: every unlocked track moves later by the overshoot.
  EXPECT_TRUE(s.ShiftTrackGroup(TrackOf(s, kTrackVideo), -1600));
  // The group stood at 1400, so -1600 would put it at -200. It lands on 0 instead and the 200 left
  // over pushes the music from 500 to 700, which keeps the relative offset right.
  EXPECT_EQ(At(video), 0);
  EXPECT_EQ(At(sound), 0);
  EXPECT_EQ(At(music), 700);
  // A partner on no track: nothing moves.
  s.FindTrackClip(video)->SetLinkedClip(987654321);
  EXPECT_FALSE(s.ShiftTrackGroup(TrackOf(s, kTrackVideo), 100));
  EXPECT_EQ(At(video), 0);
}

TEST_F(SequenceTrackOpsTest, TimeQueries) {
  const LHandle clip = PlaceNew(kTrackVideo, 1000, 1000);
  const LHandle locked = PlaceNew(kTrackAudio, 3000, 1000);
  // With the audio track locked, 3500 is covered by a locked track alone, while 1500 lies on the
  // unlocked video track and 5000 on no clip, so both of those answer false.
  s.FindTrack(TrackOf(s, kTrackAudio))->locked = true;
  struct Case {
    int64_t time;
    bool onVideo, onlyLocked;
  };
  const Case cases[] = {
      {1000, false, false},  // exactly the position: not covered
      {1500, true, false},   {2000, false, false},  // the end: not covered
      {3500, false, true},   {5000, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.HasClipAtTimeOnKind(c.time, kTrackVideo), c.onVideo) << c.time;
    EXPECT_EQ(s.IsTimeOnlyOnLockedTracks(c.time), c.onlyLocked) << c.time;
  }
  LHandleItem* handles = nullptr;
  PushHandle(handles, clip);
  // The clip covers 1000 to 2000. A cut at 1998 leaves 2 ms behind it, a cut at 1999 would leave 1
  // ms, and at 1000 there is nothing in front of the cut.
  EXPECT_TRUE(s.CanSplitAny(handles, 1998));
  EXPECT_FALSE(s.CanSplitAny(handles, 1999));  // the last millisecond cannot be cut off
  EXPECT_FALSE(s.CanSplitAny(handles, 1000));
  FreeHandleList(handles);

  LHandleItem* originals = nullptr;
  // The list starts with a stray handle to show that collecting replaces the old content instead
  // of adding to it. Two handles come back, one for the media of each placed clip.
  PushHandle(originals, 42);
  s.CollectOriginalHandles(originals);
  int count = 0;
  for (const LHandleItem* h = originals; h; h = h->next) {
    EXPECT_NE(h->handle, 42u);
    ++count;
  }
  EXPECT_EQ(count, 2);
  FreeHandleList(originals);
  (void)locked;
}

TEST_F(SequenceTrackOpsTest, AlignLinkedAudioToFrames) {
  struct Case {
    int64_t position;
    bool linked;
    double rate;
    int64_t expected;
    const char* kinds;
  };
  // At 25 frames per second a frame lasts 40 ms, so 1010 lies at frame 25.25 and moves up to 26 *
  // 40 = 1040. At 1000 frames per second a frame is 1 ms and every whole position is already on
  // the grid.
  const Case cases[] = {
      {1010, true, 25.0, 1040, "AVA"},   // frame 25.25 goes to frame 26 on a new track
      {1000, true, 25.0, 1000, "AV"},    // on a boundary
      {1010, false, 25.0, 1010, "AV"},   // not linked
      {1010, true, 1000.0, 1010, "AV"},  // no grid finer than milliseconds
  };
  for (const Case& c : cases) {
    LSequence fresh;
    const LHandle video = Place(p, fresh, *AddMedia(p, kClipVideo, u"v", 500), kTrackVideo, 0);
    const LHandle sound = Place(p, fresh, *AddMedia(p, kClipAudio, u"a", 500), kTrackAudio, c.position);
    if (c.linked) fresh.FindTrackClip(sound)->SetLinkedClip(video);
    fresh.FindTrack(TrackOf(fresh, kTrackAudio))->volume = 0.5;
    fresh.AlignLinkedAudioToFrames(c.rate);
    const LTrack* track = nullptr;
    // The lookup also returns the track the clip lies on now. In the first case that is the added
    // track, so the volume check below shows that the track settings were carried over.
    ASSERT_NE(static_cast<const LSequence&>(fresh).FindTrackClip(sound, &track), nullptr);
    EXPECT_EQ(track->GetClips()->GetPosition(), c.expected) << c.position << " " << c.rate;
    EXPECT_EQ(track->volume, 0.5);
    std::string kinds;
    for (const LTrack* t = fresh.GetTracks(); t; t = t->next) kinds += t->kind == kTrackVideo ? 'V' : 'A';
    EXPECT_EQ(kinds, c.kinds) << c.position << " " << c.rate;
  }
}

TEST_F(SequenceTrackOpsTest, AlignMovesASeamlessRunTogether) {
  TestClip* media = AddMedia(p, kClipAudio, u"a", 4000);
  const LHandle video = PlaceNew(kTrackVideo, 0, 500);
  const LHandle first = Place(p, s, *media, kTrackAudio, 1010);
  LTrackClip* head = s.FindTrackClip(first);
  // The cut is given in timeline time: the head keeps 1010 to 1510 and the tail starts at 1510.
  // The tail is on no track until it is inserted below.
  LTrackClip* tail = head->SplitAt(1510);
  ASSERT_NE(tail, nullptr);
  const LHandle second = tail->GetHandle();
  ASSERT_TRUE(s.InsertTrackClip(&p, tail, TrackOf(s, kTrackAudio)));
  s.FindTrackClip(first)->SetLinkedClip(video);
  s.FindTrackClip(second)->SetLinkedClip(video);
  s.AlignLinkedAudioToFrames(25.0);
  // The run moves by the 30 ms its first clip needs. Aligned alone, the tail would go from 1510 to
  // 1520 and overlap the head, which now ends at 1540.
  EXPECT_EQ(At(first), 1040);
  EXPECT_EQ(At(second), 1540);
  EXPECT_EQ(s.FindTrackOfClip(first), s.FindTrackOfClip(second));
  EXPECT_EQ(s.FindTrackOfClip(first), TrackOf(s, kTrackAudio, 1));
}

}  // namespace
