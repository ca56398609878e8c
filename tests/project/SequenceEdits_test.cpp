// The track list and track clips of a sequence: finding, counting, moving
// and removing tracks and clips, closing and listing gaps, snap points,
// clips that move together, clip groups and clip sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "Utf.h"
#include "project/sequence/ClipSet.h"

namespace {

// Runs the editing calls of a sequence and reads the result back as positions, handles and track
// order. SetUp gives each test a new project and points s at its current sequence, which begins
// with one audio track followed by one video track; many expected orders and indexes rest on that.
// Clips mostly enter through At, which creates the media and places it, and are then known by
// handle. Pos, Order and Gaps turn the state into numbers or text that can be compared in one
// line.
class SequenceEditsTest : public OpenProjectTest {
 protected:
  void SetUp() override {
    // The base fixture is set up first, so the project is created on top of whatever it prepares.
    OpenProjectTest::SetUp();
    project = std::make_unique<LProject>();
    s = project->GetCurrentSequence();
  }
  // A clip of a video of the duration on the index-th track of the kind.
  LHandle At(int32_t kind, int64_t position, int64_t duration, int index = 0) {
    // A kind other than kTrackVideo gets audio media. The index counts only tracks of the given
    // kind, starting at 0.
    TestClip* v = AddMedia(*project, kind == kTrackVideo ? kClipVideo : kClipAudio, u"m", duration);
    return Place(*project, *s, *v, kind, position, index);
  }
  // The cast selects the const overload of FindTrackClip. The result is not checked for null, so
  // the handle must belong to a clip that is on the sequence.
  int64_t Pos(LHandle clip) const { return std::as_const(*s).FindTrackClip(clip)->GetPosition(); }
  std::string Order() const {
    std::string names;
    for (const LTrack* t = s->GetTracks(); t; t = t->next) names += U8(t->name.c_str()) + ";";
    return names;
  }
  // Each range is followed by a space, the last one too, so expected strings end in a space; no
  // gaps give an empty string.
  static std::string Gaps(const LTimeRangeList& gaps) {
    std::string text;
    for (const LTimeRange* r = gaps.First(); r; r = r->next)
      text += std::to_string(r->start) + "-" + std::to_string(r->end) + " ";
    return text;
  }

  std::unique_ptr<LProject> project;
  // Borrowed from project in SetUp and not deleted here; it is null before that.
  LSequence* s = nullptr;
};

TEST_F(SequenceEditsTest, TracksByIndexAndKind) {
  s->AddTrack(kTrackVideo);
  EXPECT_EQ(Order(), "Audio Track 1;Video Track 1;Video Track 2;");
  EXPECT_EQ(s->CountTracks(kTrackVideo), 2);
  // Kind 0 stands for tracks of either kind, so the audio track is counted too. In the same way
  // the index of v2 is 1 among video tracks but 2 overall.
  EXPECT_EQ(s->CountTracks(0), 3);
  const LHandle v2 = s->GetTrackAt(1, kTrackVideo, false);
  EXPECT_EQ(s->GetTrackIndex(v2, kTrackVideo), 1);
  EXPECT_EQ(s->GetTrackIndex(v2, 0), 2);
  EXPECT_EQ(s->GetTrackIndex(12345, 0), -1);
  EXPECT_EQ(s->GetTrackAt(2, 0, false), v2);
  EXPECT_EQ(s->GetTrackAt(5, kTrackVideo, false), 0);
  EXPECT_EQ(s->GetTrackAt(5, 0, true), 0);  // no kind: nothing to make
  const LHandle made = s->GetTrackAt(5, kTrackVideo, true);
  EXPECT_EQ(s->GetTrackIndex(made, kTrackVideo), 2);  // one track more, not five
  EXPECT_EQ(s->CountTracks(kTrackVideo), 3);

  LHandleItem* list = nullptr;
  // Both calls append to the same list, so it must start as null and ends up with the audio track
  // before the three video tracks. The caller frees it.
  s->CollectAudioTrackHandles(list);
  s->CollectVideoTrackHandles(list);
  std::string handles;
  for (const LHandleItem* i = list; i; i = i->next) handles += std::to_string(i->handle) + " ";
  EXPECT_EQ(handles, std::to_string(s->GetTracks()->GetHandle()) + " " +
                         std::to_string(s->GetTrackAt(0, kTrackVideo, false)) + " " + std::to_string(v2) + " " +
                         std::to_string(made) + " ");
  FreeHandleList(list);
}

TEST_F(SequenceEditsTest, MovingTracks) {
  s->AddTrack(kTrackVideo);
  s->AddTrack(kTrackAudio);
  // Audio Track 1; Video Track 1; Video Track 2; Audio Track 2
  const LHandle v1 = s->GetTrackAt(0, kTrackVideo, false);
  const LHandle v2 = s->GetTrackAt(1, kTrackVideo, false);
  const LHandle a1 = s->GetTrackAt(0, kTrackAudio, false);
  const LHandle a2 = s->GetTrackAt(1, kTrackAudio, false);
  // The second argument is a step relative to the track's present place, counted among tracks of
  // its own kind. A video track is refused when the step leads past either end, whereas an audio
  // track moving towards the front is stopped at the first place instead.
  EXPECT_FALSE(s->MoveTrack(v2, 1));  // the last video track
  EXPECT_FALSE(s->MoveTrack(v1, -1));
  EXPECT_FALSE(s->MoveTrack(v1, 0));
  EXPECT_FALSE(s->MoveTrack(999, 1));
  EXPECT_FALSE(s->MoveTrack(a2, 1));  // no audio track at that index
  EXPECT_TRUE(s->MoveTrack(v1, 1));
  EXPECT_EQ(Order(), "Audio Track 1;Video Track 2;Video Track 1;Audio Track 2;");
  EXPECT_FALSE(s->MoveTrack(v1, -5));  // past the first video track
  EXPECT_TRUE(s->MoveTrack(v1, -1));
  EXPECT_EQ(Order(), "Audio Track 1;Video Track 1;Video Track 2;Audio Track 2;");
  EXPECT_TRUE(s->MoveTrack(a2, -5));  // audio tracks stop at the first one
  EXPECT_EQ(Order(), "Audio Track 2;Audio Track 1;Video Track 1;Video Track 2;");
  EXPECT_TRUE(s->MoveTrack(a2, 1));
  EXPECT_EQ(Order(), "Audio Track 1;Audio Track 2;Video Track 1;Video Track 2;");
  // The first audio track moving up goes to the front of all tracks and
  // reports no move.
  s->RemoveTrack(a1);
  EXPECT_TRUE(s->MoveTrack(v1, 1));
  EXPECT_FALSE(s->MoveTrack(a2, 1));
  EXPECT_EQ(Order(), "Audio Track 2;Video Track 2;Video Track 1;");
  LTrack* audio = s->GetTracks();
  s->tracks = audio->next;  // put the audio track last by hand
  // Without clearing this link the audio track would still lead to Video Track 2, and hanging it
  // behind Video Track 1 would close the list into a ring that Order could never leave.
  audio->next = nullptr;
  s->tracks->next->next = audio;
  EXPECT_FALSE(s->MoveTrack(a2, -1));
  EXPECT_EQ(Order(), "Audio Track 2;Video Track 2;Video Track 1;");
}

TEST_F(SequenceEditsTest, Locks) {
  EXPECT_FALSE(s->AllTracksLocked());
  EXPECT_FALSE(s->AnyTrackLocked());
  s->GetTracks()->locked = true;
  EXPECT_TRUE(s->AnyTrackLocked());
  EXPECT_FALSE(s->AllTracksLocked());
  s->GetTracks()->next->locked = true;
  EXPECT_TRUE(s->AllTracksLocked());
  // Removing the head makes the next track the head, so the same line twice empties a list of two.
  s->RemoveTrack(s->GetTracks()->GetHandle());
  s->RemoveTrack(s->GetTracks()->GetHandle());
  EXPECT_TRUE(s->AllTracksLocked());  // no tracks
}

TEST_F(SequenceEditsTest, FindingCountingAndRemovingTrackClips) {
  const LHandle a = At(kTrackVideo, 0, 1000);
  const LHandle b = At(kTrackVideo, 1000, 1000);
  const LHandle sound = At(kTrackAudio, 500, 3000);
  const LHandle videoTrack = TrackOf(*s, kTrackVideo);
  const LTrack* track = nullptr;
  const LTrackClip* previous = nullptr;
  // The two optional outputs give the track holding the clip and the clip before it on that track;
  // the latter is null for the first clip, as the lookup of a shows.
  EXPECT_EQ(std::as_const(*s).FindTrackClip(b, &track, &previous)->GetHandle(), b);
  EXPECT_EQ(track->GetHandle(), videoTrack);
  EXPECT_EQ(previous->GetHandle(), a);
  LTrackClip* before = nullptr;
  EXPECT_NE(s->FindTrackClip(a, nullptr, &before), nullptr);
  EXPECT_EQ(before, nullptr);
  EXPECT_EQ(s->FindTrackClip(0), nullptr);
  EXPECT_EQ(s->FindTrackOfClip(sound), TrackOf(*s, kTrackAudio));
  EXPECT_EQ(s->FindTrackOfClip(4242), 0);
  EXPECT_EQ(s->CountTrackClips(), 3);
  EXPECT_EQ(s->CountTrackClipsOfKind(kTrackVideo), 2);
  EXPECT_FALSE(s->IsEmpty());

  const LHandle original = s->FindTrackClip(a)->GetOriginalClipHandle();
  // The same original is now used twice, on the video track at 0 and on the audio track at 9000.
  // This copy ends at 10000 and so sets the length of the sequence until it is removed.
  const LHandle again = Place(*project, *s, *project->FindMediaClip(original), kTrackAudio, 9000);
  // Tracks in order: the audio track comes first.
  EXPECT_EQ(s->FindTrackClipOfOriginal(original)->GetHandle(), again);
  EXPECT_EQ(s->FindTrackClipOfOriginal(0), nullptr);
  LHandleItem* list = nullptr;
  // The result is 0 although two clips are collected, so it must not be read as a count. The audio
  // track is visited first and each find is pushed to the front, which leaves a ahead of again;
  // the array and the object list below append and keep track order.
  EXPECT_EQ(s->CollectTrackClipsOf(original, list), 0);
  EXPECT_EQ(list->handle, a);  // each put at the front
  EXPECT_EQ(list->next->handle, again);
  FreeHandleList(list);
  LHandleArray array;
  s->CollectTrackClipHandlesOf(original, array);
  ASSERT_EQ(array.used, 2u);
  EXPECT_EQ(array[0], again);
  LClipRefList objects;
  s->CollectTrackClipObjectsOf(original, objects);
  EXPECT_EQ(objects.First()->clip->GetHandle(), again);
  EXPECT_EQ(objects.First()->next->clip->GetHandle(), a);

  LTrack* videoTrackObject = s->FindTrack(videoTrack);
  LTransition* x = videoTrackObject->SetTransitionAfter(a, CreateTransition(kTransitionCrossFade));
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(s->GetLength(), 10000);
  EXPECT_TRUE(s->RemoveTrackClip(again));
  // The length follows the last remaining end, here the sound at 500 + 3000.
  EXPECT_EQ(s->GetLength(), 3500);
  EXPECT_TRUE(s->RemoveTrackClip(b));
  // The transition after a stays; it now leads into nothing.
  ASSERT_NE(videoTrackObject->GetTransitions(), nullptr);
  EXPECT_EQ(videoTrackObject->GetTransitions()->GetClipB(), 0);
  EXPECT_TRUE(s->RemoveTrackClip(a));
  // The transition belongs to the clip it follows, so it goes when a goes, though it survived the
  // removal of b.
  EXPECT_EQ(videoTrackObject->GetTransitions(), nullptr);
  EXPECT_FALSE(s->RemoveTrackClip(a));
  EXPECT_TRUE(s->RemoveTrackClip(sound));
  EXPECT_TRUE(s->IsEmpty());
  EXPECT_EQ(s->GetLength(), 0);
}

TEST_F(SequenceEditsTest, ClipTypesInsideNestedSequences) {
  LSequence* inner = project->AddNewSequence();
  TestClip* title = AddMedia(*project, kClipTitle, u"t", 1000);
  Place(*project, *inner, *title, kTrackVideo, 0);
  At(kTrackVideo, 0, 1000);
  Place(*project, *s, *inner, kTrackVideo, 2000);
  // The title lies only on the inner sequence, so this holds only if the search goes into placed
  // sequences.
  EXPECT_TRUE(s->UsesClipType(project.get(), kClipTitle));
  EXPECT_TRUE(s->UsesClipType(project.get(), kClipVideo));
  EXPECT_FALSE(s->UsesClipType(project.get(), kClipSequence));  // sequences are searched, not counted
  EXPECT_FALSE(s->UsesClipType(project.get(), kClipImage));
}

TEST_F(SequenceEditsTest, ClosingTheGapOnAllTracks) {
  const LHandle first = At(kTrackVideo, 0, 1000);
  const LHandle later = At(kTrackVideo, 5000, 1000);
  const LHandle middle = At(kTrackAudio, 2000, 1000);
  // The audio clip at 2000 cuts the common gap to 1000 to 2000, so later clips on both tracks move
  // back by 1000, not by 4000. The value returned equals the end of the last clip afterwards, 4000
  // + 1000.
  EXPECT_EQ(s->CloseGap(1000, 5000), 5000);  // only [1000, 2000) is free everywhere
  EXPECT_EQ(Pos(first), 0);
  EXPECT_EQ(Pos(middle), 1000);
  EXPECT_EQ(Pos(later), 4000);
  EXPECT_TRUE(s->FindTrackClip(later)->IsFlaggedMoved());
  EXPECT_FALSE(s->FindTrackClip(first)->IsFlaggedMoved());
  // By now the clips cover 0 to 1000 and 1000 to 2000 without a break, so the range 500 to 1500
  // has no free part.
  EXPECT_EQ(s->CloseGap(500, 1500), 5000);  // nothing free: nothing moves
  EXPECT_EQ(Pos(middle), 1000);
  EXPECT_EQ(s->CloseGap(3000, 3000), 5000);
}

TEST_F(SequenceEditsTest, ClosingTheGapOnOneTrackTakesPartnersAlong) {
  const LHandle video = At(kTrackVideo, 4000, 1000);
  const LHandle sound = At(kTrackAudio, 4000, 1000);
  const LHandle early = At(kTrackVideo, 0, 500);
  // The link is stored on each clip separately, so a pair needs both calls.
  s->FindTrackClip(video)->SetLinkedClip(sound);
  s->FindTrackClip(sound)->SetLinkedClip(video);
  // Only the given track has to be free here. The whole range of 2000 is taken out, moving the
  // video from 4000 to 2000, and the linked sound follows by the same amount on its own track.
  s->CloseGapOnTrack(*s->FindTrack(TrackOf(*s, kTrackVideo)), 1000, 3000);
  EXPECT_EQ(Pos(early), 0);
  EXPECT_EQ(Pos(video), 2000);
  EXPECT_EQ(Pos(sound), 2000);
  EXPECT_TRUE(s->FindTrackClip(sound)->IsFlaggedMoved());
  s->CloseGapOnTrack(*s->FindTrack(TrackOf(*s, kTrackVideo)), 1000, 1000);
  EXPECT_EQ(Pos(video), 2000);
}

TEST_F(SequenceEditsTest, GroupMembersMoveOncePerCall) {
  s->AddTrack(kTrackVideo);
  const LHandle mover = At(kTrackVideo, 1000, 500);
  const LHandle sameTrack = At(kTrackVideo, 3000, 500);
  const LHandle other1 = At(kTrackVideo, 1000, 500, 1);
  const LHandle other2 = At(kTrackVideo, 3000, 500, 1);
  const LHandle sound = At(kTrackAudio, 1000, 500);
  auto* group = new LClipGroup;
  // other1 is listed twice on purpose: it must still move by 500 only once, to 1500 and not 2000.
  for (LHandle h : {mover, sameTrack, other1, other2, other1}) group->AddMember(h);
  s->AddClipGroup(group);
  // The sequence keeps the very object it was given, not a copy.
  EXPECT_EQ(s->FindClipGroupOf(other2), group);
  s->FindTrackClip(mover)->SetLinkedClip(sound);  // a group member does not drag its partner
  LHandleItem* moved = nullptr;
  // The list collects the handles of clips moved so far. Passing it again is what makes the second
  // call leave them alone, so a caller looping over several clips must use one list throughout and
  // free it at the end.
  s->MoveLinkedClips(*s->FindTrackClip(mover), 500, moved);
  EXPECT_EQ(Pos(sameTrack), 3000);  // moves with the caller's own loop
  EXPECT_EQ(Pos(other1), 1500);
  EXPECT_EQ(Pos(other2), 3500);
  EXPECT_EQ(Pos(sound), 1000);
  s->MoveLinkedClips(*s->FindTrackClip(mover), 500, moved);  // already moved
  EXPECT_EQ(Pos(other1), 1500);
  FreeHandleList(moved);

  // Removing the groups of one member dissolves the whole group, so the other members lose it too.
  s->RemoveClipGroupsOf(other1);
  EXPECT_EQ(s->FindClipGroupOf(mover), nullptr);
  EXPECT_EQ(s->GetClipGroups(), nullptr);
}

TEST_F(SequenceEditsTest, Gaps) {
  // With no clips, the out point alone bounds the single gap.
  s->out = 10000;
  LTimeRangeList gaps;
  s->ComputeGaps(gaps, nullptr);
  EXPECT_EQ(Gaps(gaps), "0-10000 ");

  const LHandle first = At(kTrackVideo, 2000, 1000);
  At(kTrackAudio, 2500, 1000);
  const LHandle excluded = At(kTrackVideo, 4000, 1000);
  At(kTrackAudio, 6000, 1000);
  s->out = 9000;
  // A gap must be free on all tracks. The clips at 2000 to 3000 and 2500 to 3500 merge into one
  // block, so the next gap starts at 3500; the last one runs from 7000 to the out point. The list
  // is started afresh, as the earlier 0-10000 is gone.
  s->ComputeGaps(gaps, nullptr);
  EXPECT_EQ(Gaps(gaps), "0-2000 3500-4000 5000-6000 7000-9000 ");
  LHandleItem* skip = nullptr;
  PushHandle(skip, excluded);
  PushHandle(skip, first);
  // Clips in the skip list count as absent. Without the first clip the audio at 2500 ends the
  // first gap, and without the one at 4000 two gaps join into 3500-6000.
  s->ComputeGaps(gaps, skip);
  EXPECT_EQ(Gaps(gaps), "0-2500 3500-6000 7000-9000 ");
  FreeHandleList(skip);
}

TEST_F(SequenceEditsTest, SnapPoints) {
  const LHandle a = At(kTrackVideo, 1000, 2000);
  const LHandle b = At(kTrackVideo, 3000, 2000);
  const LHandle skipped = At(kTrackAudio, 7000, 1000);
  LTransition* x = CreateTransition(kTransitionCrossFade);
  x->durationA = 200;
  x->durationB = 300;
  x->duration = 500;
  s->FindTrack(TrackOf(*s, kTrackVideo))->SetTransitionAfter(a, x);
  s->FindTrackClip(b)->AddBookmark(u"mark", 250, 0);
  s->AddBookmark(u"seq", 6500, 0);
  s->SetViewRange(100, 900, false);
  s->timelinePosition = 4200;
  LHandleItem* excluded = nullptr;
  PushHandle(excluded, skipped);
  LArray<int64_t> times;
  s->CollectSnapPoints(times, excluded);
  FreeHandleList(excluded);
  std::vector<int64_t> got(times.items, times.items + times.used);
  // The times are neither sorted nor freed of duplicates: 3000 appears as the end of a and the
  // start of b. The start, the view range and the timeline position come first. The transition
  // gives 3000 - 200 = 2800 and 3000 + 300 = 3300, and the bookmark on b gives 3000 + 250 = 3250.
  // The excluded clip adds neither 7000 nor 8000.
  EXPECT_EQ(got, (std::vector<int64_t>{0, 100, 900, 4200, 1000, 3000, 2800, 3300, 3000, 5000, 3250, 6500}));
}

TEST_F(SequenceEditsTest, ClipSetsCopyTheirClipsAndTransitions) {
  const LHandle a = At(kTrackVideo, 0, 1000);
  const LHandle text = Place(*project, *s, *AddMedia(*project, kClipText, u"t"), kTrackVideo, 2000);
  LClipSet set;
  set.values[5] = 42;
  set.flag = true;
  auto* entry = new LClipSetEntry;
  // The entry gets a clone, so the set does not share the clip object that the sequence holds. A
  // clone keeps its handle, which is why the copied set below has a different object with the same
  // handle.
  entry->clip = s->FindTrackClip(a)->Clone();
  entry->transition = CreateTransition(kTransitionCrossFade);
  entry->time = 77;
  entry->number = 3;
  set.entries = entry;
  LClipSet copy;
  CopyClipSet(copy, set);
  ASSERT_NE(copy.entries, nullptr);
  EXPECT_EQ(copy.values[5], 42);
  EXPECT_TRUE(copy.flag);
  EXPECT_NE(copy.entries->clip, entry->clip);
  EXPECT_EQ(copy.entries->clip->GetHandle(), a);
  ASSERT_NE(copy.entries->transition, nullptr);
  EXPECT_EQ(copy.entries->transition->GetHandle(), entry->transition->GetHandle());
  EXPECT_EQ(copy.entries->time, 77);
  EXPECT_EQ(copy.entries->number, 3);

  LClipRefList clips;
  // An empty list does not count as all text. Null entries are passed over, and a single clip of
  // another type is enough to make the answer false.
  EXPECT_FALSE(AllTextClips(clips));
  clips.Append(nullptr);
  clips.Append(s->FindTrackClip(text));
  EXPECT_TRUE(AllTextClips(clips));
  clips.Append(s->FindTrackClip(a));
  EXPECT_FALSE(AllTextClips(clips));
}

}  // namespace
