// The selection of a sequence with its groups and linked partners, and the
// multicam switch points.
#include <gtest/gtest.h>

#include <string>

#include "ProjectDoubles.h"

namespace {

// Builds a project with four placed clips and checks how the selection list of its sequence
// changes. The clips are a linked picture and sound at 0, a second picture at 2000 on the same
// video track, and one more at 0 on an added video track. Selection turns the handle list into
// names from its head on, so the tests compare order as well as content. MulticamTest builds on
// the same fixture and uses its sequence and tracks for the switch points.
class SelectionTest : public OpenProjectTest {
 protected:
  void SetUp() override {
    OpenProjectTest::SetUp();
    project = std::make_unique<LProject>();
    s = project->GetCurrentSequence();
    s->AddTrack(kTrackVideo);
    TestClip* v = AddMedia(*project, kClipVideo, u"v", 1000);
    video = Place(*project, *s, *v, kTrackVideo, 0);
    sound = Place(*project, *s, *v, kTrackAudio, 0);
    other = Place(*project, *s, *v, kTrackVideo, 2000);
    upper = Place(*project, *s, *v, kTrackVideo, 0, 1);
    // Each clip stores just the handle of its partner, so a pair needs the link set on both sides.
    s->FindTrackClip(video)->SetLinkedClip(sound);
    s->FindTrackClip(sound)->SetLinkedClip(video);
  }
  std::string Selection() const {
    std::string text;
    for (const LHandleItem* h = s->selection; h; h = h->next) text += Name(h->handle) + " ";
    return text;
  }
  std::string Name(LHandle h) const {
    // A handle that is none of the four shows up as its number, which keeps an unexpected entry
    // visible in a failed comparison.
    return h == video ? "video" : h == sound ? "sound" : h == other ? "other" : h == upper ? "upper" : std::to_string(h);
  }

  std::unique_ptr<LProject> project;
  // Borrowed from project, which has to outlive each use of it.
  LSequence* s = nullptr;
  LHandle video = 0, sound = 0, other = 0, upper = 0;
};

TEST_F(SelectionTest, PlainSelection) {
  s->SelectClip(other);
  s->SelectClip(video);
  // Selecting a clip again must not add a second entry: other appears once and stands at the head.
  s->SelectClip(other);
  EXPECT_EQ(Selection(), "other video ");
  EXPECT_EQ(s->currentTrack, TrackOf(*s, kTrackVideo));
  EXPECT_EQ(s->GetFirstSelected(), other);
  EXPECT_EQ(s->GetTrackOfFirstSelected(), TrackOf(*s, kTrackVideo));
  // A handle that belongs to no clip still affects the sequence: the current track falls back to
  // 0.
  s->SelectClip(424242);
  EXPECT_EQ(s->currentTrack, 0);

  LHandleItem* first = s->selection;
  s->ClearSelection();
  s->SelectClip(sound);
  // The address is kept because equal content alone would not show that the entry was reused
  // instead of freed and allocated anew.
  first = s->selection;
  s->SetSingleSelection(upper);  // one entry: replaced in place
  EXPECT_EQ(s->selection, first);
  EXPECT_EQ(Selection(), "upper ");
  // Handle 0 is ignored here; it does not clear the selection.
  s->SetSingleSelection(0);
  EXPECT_EQ(Selection(), "upper ");
  // The list comes out in the reverse of the track order seen in SelectedClipsInTrackOrder, with
  // the audio clip last. The clip already selected is not listed twice.
  s->SelectAll();
  EXPECT_EQ(Selection(), "upper other video sound ");
  s->SetSingleSelection(video);
  EXPECT_EQ(Selection(), "video ");
  s->ClearSelection();
  EXPECT_EQ(s->GetFirstSelected(), 0);
}

TEST_F(SelectionTest, LinkedPartnersComeAlong) {
  s->AddToSelectionWithLinked(project.get(), video);
  EXPECT_EQ(Selection(), "video sound ");
  s->AddToSelectionWithLinked(project.get(), video);  // already there
  EXPECT_EQ(Selection(), "video sound ");
  s->RemoveFromSelectionWithLinked(project.get(), video);
  EXPECT_EQ(Selection(), "");
  s->AddToSelectionWithLinked(project.get(), 0);
  s->AddToSelectionWithLinked(project.get(), 987654);
  EXPECT_EQ(Selection(), "");
  // A partner that cannot be found keeps the clip out too.
  s->FindTrackClip(other)->SetLinkedClip(555555);
  s->AddToSelectionWithLinked(project.get(), other);
  EXPECT_EQ(Selection(), "");
}

TEST_F(SelectionTest, GroupMembersComeAlong) {
  auto* group = new LClipGroup;
  for (LHandle h : {other, upper, video}) group->AddMember(h);
  s->AddClipGroup(group);
  // The clip asked for comes first and the other members follow. The sound stays out although it
  // is linked to video, a member of the group: a group does not pull in the partners of its
  // members.
  s->AddToSelectionWithLinked(project.get(), upper);
  EXPECT_EQ(Selection(), "upper video other ");
  s->SelectClip(sound);
  s->RemoveFromSelectionWithLinked(project.get(), other);
  EXPECT_EQ(Selection(), "sound ");
}

TEST_F(SelectionTest, SelectedClipsInTrackOrder) {
  s->SelectClip(upper);
  s->SelectClip(video);
  // PushHandle goes past the duplicate check of SelectClip, so the list really holds sound twice
  // while the result must name it once.
  PushHandle(s->selection, sound);
  PushHandle(s->selection, sound);  // named twice
  LClipRefList clips;
  s->GetSelectedTrackClips(clips);
  std::string order;
  for (const LClipRef* r = clips.First(); r; r = r->next) order += Name(r->clip->GetHandle()) + " ";
  EXPECT_EQ(order, "sound video upper ");
  EXPECT_FALSE(s->AnySelectedOnLockedTrack());
  s->FindTrack(TrackOf(*s, kTrackVideo, 1))->locked = true;
  EXPECT_TRUE(s->AnySelectedOnLockedTrack());
}

class MulticamTest : public SelectionTest {
 protected:
  LHandle PointWithTransition(int64_t position, int64_t duration) {
    const LHandle h = s->AddMulticamPoint(position, nullptr);
    for (LMulticamPoint* p = s->multicamPoints; p; p = p->next) {
      // AddMulticamPoint gives back just a handle, so the point itself is searched for in the
      // list. A duration of 0 means a plain point without a transition.
      if (p->handle != h || duration == 0) continue;
      p->transition = CreateTransition(kTransitionCrossFade);
      p->transition->duration = duration;
    }
    return h;
  }
  std::string Positions() const {
    std::string text;
    for (const LMulticamPoint* p = s->multicamPoints; p; p = p->next) text += std::to_string(p->position) + " ";
    return text;
  }
};

TEST_F(MulticamTest, WherePointsFit) {
  // The length is set by hand, so that the limits under test do not depend on the placed clips.
  s->length = 60000;
  EXPECT_TRUE(s->CanAddMulticamPointAt(15000));
  EXPECT_FALSE(s->CanAddMulticamPointAt(-1));
  EXPECT_FALSE(s->CanAddMulticamPointAt(60001));
  // The transition lies centred on its point and covers 9000 up to 11000. Its end is already free,
  // which is why 11000 is accepted below and 10500 is not.
  PointWithTransition(10000, 2000);
  const LHandle second = PointWithTransition(20000, 0);
  EXPECT_TRUE(s->CanAddMulticamPointAt(15000));
  EXPECT_FALSE(s->CanAddMulticamPointAt(10500));  // inside the transition at 10000
  EXPECT_FALSE(s->CanAddMulticamPointAt(10000));
  EXPECT_TRUE(s->CanAddMulticamPointAt(11000));
  EXPECT_TRUE(s->CanAddMulticamPointAt(19500));
  for (LMulticamPoint* p = s->multicamPoints; p; p = p->next) {
    if (p->handle != second) continue;
    p->transition = CreateTransition(kTransitionCrossFade);
    // Half of 1200 on each side makes the zone start at 19400. That start belongs to the zone, so
    // 19400 is refused and 19300 still fits, while 19500 fitted as long as the point had no
    // transition.
    p->transition->duration = 1200;
  }
  EXPECT_FALSE(s->CanAddMulticamPointAt(19500));
  EXPECT_FALSE(s->CanAddMulticamPointAt(19400));
  EXPECT_TRUE(s->CanAddMulticamPointAt(19300));
}

TEST_F(MulticamTest, FindingAndMovingPoints) {
  s->length = 60000;
  EXPECT_EQ(s->GetMulticamPointAt(5000), 0);
  const LHandle a = PointWithTransition(10000, 2000);
  const LHandle b = PointWithTransition(20000, 0);
  EXPECT_EQ(s->GetMulticamPointAt(8999), 0);
  EXPECT_EQ(s->GetMulticamPointAt(9000), a);  // from the start of its transition
  EXPECT_EQ(s->GetMulticamPointAt(19999), a);
  EXPECT_EQ(s->GetMulticamPointAt(50000), b);
  const LHandle c = PointWithTransition(20000, 0);  // after the equal one
  // With two points at the same position the later one in the list wins.
  EXPECT_EQ(s->GetMulticamPointAt(20000), c);

  // The point carries 1000 of transition on each side: 500 - 1000 is below 0, and 59500 + 1000
  // passes 60000.
  EXPECT_FALSE(s->CanMoveMulticamPoint(a, 500));      // its transition would start before 0
  EXPECT_FALSE(s->CanMoveMulticamPoint(a, 59500));    // or end after the length
  EXPECT_FALSE(s->CanMoveMulticamPoint(0, 5000));
  EXPECT_FALSE(s->CanMoveMulticamPoint(a, 21000));    // the point at 20000 is not after it
  EXPECT_FALSE(s->MoveMulticamPoint(b, 10500));
  EXPECT_TRUE(s->MoveMulticamPoint(b, 5000));
  EXPECT_EQ(Positions(), "5000 10000 20000 ");
  // A point may jump over others. It goes from 10000 past the one at 20000, and the list is put
  // back in order of position.
  EXPECT_TRUE(s->MoveMulticamPoint(a, 40000));
  EXPECT_EQ(Positions(), "5000 20000 40000 ");
}

TEST_F(MulticamTest, HiddenTracksAndInitTracks) {
  LHandleItem* hidden = nullptr;
  PushHandle(hidden, TrackOf(*s, kTrackVideo));
  const LHandle point = s->AddMulticamPoint(1000, hidden);
  // The list is freed right after the call while the point goes on using its hidden tracks, so the
  // point has to hold a copy of its own.
  FreeHandleList(hidden);
  ASSERT_NE(point, 0);
  const LHandle upperTrack = TrackOf(*s, kTrackVideo, 1);
  // Toggling adds a track that is not in the list, at the head, and takes out one that is.
  s->ToggleHiddenTrack(point, upperTrack);
  EXPECT_EQ(s->multicamPoints->hiddenTracks->handle, upperTrack);
  s->ToggleHiddenTrack(point, TrackOf(*s, kTrackVideo));
  s->ToggleHiddenTrack(point, upperTrack);
  EXPECT_EQ(s->multicamPoints->hiddenTracks, nullptr);
  s->ToggleHiddenTrack(0, upperTrack);
  s->ToggleHiddenTrack(point + 1000, upperTrack);
  EXPECT_EQ(s->multicamPoints->hiddenTracks, nullptr);

  s->FindTrack(upperTrack)->multicamInit = false;
  LHandleItem* init = nullptr;
  // The made-up entry shows that the call replaces what the list held before. Only the lower video
  // track may remain: the upper one is switched off above, and the audio track is not reported.
  PushHandle(init, 77);
  s->GetMulticamInitTracks(init);
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->handle, TrackOf(*s, kTrackVideo));
  EXPECT_EQ(init->next, nullptr);
  FreeHandleList(init);
}

}  // namespace
