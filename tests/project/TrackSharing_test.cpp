// Copies of a track share its clips and transitions until one of them
// changes: reading never copies, every change lands in the changing track's
// own copy, and copies may live and die on other threads.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "ProjectDoubles.h"
#include "project/sequence/Track.h"

namespace {

class TrackSharing : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    video.out = video.length = 1000;
    a = Add(0);
    b = Add(1000);
    LTransition* t = CreateTransition(kTransitionCrossFade);
    t->durationA = t->durationB = 100;
    t->duration = 200;
    transition = track.SetTransitionAfter(a, t)->GetHandle();
  }
  LHandle Add(int64_t position) {
    auto* clip = new LTrackClip(video, position, true);
    const LHandle h = clip->GetHandle();
    EXPECT_TRUE(track.InsertClipSorted(clip));
    return h;
  }

  TestClip video{kClipVideo};
  LTrack track{kTrackVideo, false};
  LHandle a = 0, b = 0, transition = 0;
};

TEST_F(TrackSharing, ReadingACopyKeepsItShared) {
  LTrack copy(track);
  EXPECT_TRUE(copy.SharesContentWith(track));
  const LTrack& view = copy;
  EXPECT_EQ(view.FindClip(b)->GetPosition(), 1000);
  EXPECT_EQ(view.FindClipAt(1950, nullptr)->GetHandle(), b);
  EXPECT_EQ(view.GetTransitions()->GetHandle(), transition);
  EXPECT_TRUE(view.AnyClip([&](const LTrackClip& c) { return c.GetHandle() == a; }));
  EXPECT_EQ(view.GetClips(), std::as_const(track).GetClips());
  // A search that finds nothing leaves it shared too.
  EXPECT_EQ(copy.FindClip(424242), nullptr);
  EXPECT_TRUE(copy.SharesContentWith(track));
}

TEST_F(TrackSharing, ChangesLandInTheChangingCopyOnly) {
  LTrack copy(track);
  LTrackClip* mine = copy.FindClip(b);
  EXPECT_FALSE(copy.SharesContentWith(track));
  mine->SetTimelinePosition(5000);
  EXPECT_EQ(std::as_const(track).FindClip(b)->GetPosition(), 1000);
  EXPECT_TRUE(copy.MoveClip(a, 7000));
  EXPECT_EQ(std::as_const(track).GetClips()->GetHandle(), a);
  EXPECT_NE(std::as_const(track).FindTransition(transition), nullptr);  // MoveClip took only the copy's

  LTrack second(track);
  second.RemoveClip(a);
  EXPECT_NE(std::as_const(track).FindClip(a), nullptr);
  EXPECT_EQ(std::as_const(second).FindClip(a), nullptr);

  // A clip pointer from another copy changes only this track's own clip.
  LTrack third(track);
  third.RemoveTransitionOf(track.FindClip(a));
  EXPECT_EQ(std::as_const(third).GetTransitions(), nullptr);
  EXPECT_EQ(std::as_const(track).FindClip(a)->GetTransitionHandle(), transition);
  EXPECT_NE(std::as_const(track).GetTransitions(), nullptr);
}

TEST_F(TrackSharing, ContentOutlivesTheTrackItCameFrom) {
  auto first = std::make_unique<LTrack>(track);
  LTrack second(*first);
  track.RemoveClip(a);
  first.reset();
  ASSERT_NE(std::as_const(second).FindClip(a), nullptr);
  EXPECT_EQ(second.GetClips()->GetHandle(), a);
}

TEST_F(TrackSharing, CopiesMayBeDroppedOnOtherThreads) {
  std::vector<std::unique_ptr<LTrack>> copies;
  for (int i = 0; i < 200; ++i) copies.push_back(std::make_unique<LTrack>(track));
  std::thread dropper([&] { copies.clear(); });
  for (int i = 0; i < 200; ++i) {
    LTrack mine(track);
    mine.FindClip(a)->SetTimelinePosition(i);
  }
  dropper.join();
  EXPECT_EQ(std::as_const(track).FindClip(a)->GetPosition(), 0);
}

}  // namespace
