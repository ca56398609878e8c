// The bins' command ids of the "Move to this Bin" submenu and the test of
// what may move where.
#include <gtest/gtest.h>

#include "project/Project.h"
#include "project/ProjectState.h"
#include "project/bins/Folder.h"
#include "project/clips/TitleClips.h"
#include "project/sequence/Sequence.h"
#include "text/BinMoveCommands.h"

namespace {

// A project whose folders are only the ones the test adds.
class Bins {
 public:
  // The next pointer is saved before the delete because it lives in the deleted folder. The head
  // moves along each time and ends as null.
  Bins() {
    LProjectState* state = project.GetCurrentState();
    while (state->folders) {
      LFolder* next = state->folders->next;
      delete state->folders;
      state->folders = next;
    }
  }
  // Tests name a folder by the returned handle, also as the parent of a later one; parent 0 makes
  // a top-level bin.
  LHandle Folder(int32_t kind, LHandle parent) {
    auto* f = new LFolder(u"bin", parent);
    f->kind = kind;
    project.GetCurrentState()->AppendFolder(f);
    return f->handle;
  }
  // A title clip (a video clip as the bins see it) in the folder.
  LHandle Video(LHandle folder) {
    LTitleClip* clip = CreateTitleClip(kTitleCount);
    clip->folder = folder;
    project.GetCurrentState()->AppendClip(clip);
    return clip->handle;
  }
  LProject project;
};

// Keeps a handle list for one scope and frees the list at its end. The order of the arguments is
// the order of the AppendHandle calls.
struct Selection {
  explicit Selection(std::initializer_list<LHandle> handles) {
    for (LHandle h : handles) AppendHandle(head, h);
  }
  ~Selection() { FreeHandleList(head); }
  LHandleItem* head = nullptr;
};

TEST(BinMoveCommands, BinsAreNumberedInFolderOrder) {
  Bins bins;
  LHandle folders[4];
  for (LHandle& f : folders) f = bins.Folder(0, 0);
  const LHandle clip = bins.Video(folders[0]);
  Selection one{clip};
  LKeyedItem* list = nullptr;
  BuildBinCommandList(list, bins.project, one.head);
  // The bin that already holds the clip is numbered too, so the ids have no gap at folders[0].
  for (int i = 0; i < 4; ++i) {
    const LKeyedItem* entry = FindKeyedItem(list, folders[i]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->value, kFirstBinCommand + i);
  }
  FreeKeyedList(list);
  // Without a selection there is nothing to move, hence no commands.
  BuildBinCommandList(list, bins.project, nullptr);
  EXPECT_EQ(list, nullptr);
  FindBinForCommand(list, bins.project, one.head);
  // This list runs the other way, from command id to bin. The third bin sits at 12560, so the ids
  // start at 12558.
  ASSERT_NE(FindKeyedItem(list, 12560), nullptr);
  EXPECT_EQ(FindKeyedItem(list, 12560)->value, folders[2]);
  FreeKeyedList(list);
}

TEST(BinMoveCommands, MoreBinsThanIdsGiveNoCommands) {
  // With 751 bins the last one gets the last id. One more bin empties both lists, instead of
  // leaving just the extra bin without a command.
  for (int count : {751, 752}) {
    Bins bins;
    LHandle last = 0;
    for (int i = 0; i < count; ++i) last = bins.Folder(0, 0);
    Selection one{bins.Video(last)};
    LKeyedItem* ids = nullptr;
    LKeyedItem* bins2 = nullptr;
    BuildBinCommandList(ids, bins.project, one.head);
    FindBinForCommand(bins2, bins.project, one.head);
    if (count == 751) {
      ASSERT_NE(FindKeyedItem(ids, last), nullptr);
      EXPECT_EQ(FindKeyedItem(ids, last)->value, kLastBinCommand);
      EXPECT_NE(FindKeyedItem(bins2, kLastBinCommand), nullptr);
    } else {
      EXPECT_EQ(ids, nullptr);
      EXPECT_EQ(bins2, nullptr);
    }
    FreeKeyedList(ids);
    FreeKeyedList(bins2);
  }
}

TEST(BinMoveCommands, ClipsGoOnlyWhereTheirKindBelongs) {
  Bins bins;
  const LHandle images = bins.Folder(2, 0), videos = bins.Folder(3, 0), plain = bins.Folder(0, 0);
  // Both are of kind 0 and differ in the parent: one has the video bin above it, the other a
  // handle that no folder has.
  const LHandle videoSub = bins.Folder(0, videos), orphanSub = bins.Folder(0, 987654321);
  const LHandle clip = bins.Video(videos);
  Selection video{clip};
  EXPECT_FALSE(CanMoveClipsToBin(images, bins.project, video.head));
  EXPECT_TRUE(CanMoveClipsToBin(videoSub, bins.project, video.head));
  EXPECT_TRUE(CanMoveClipsToBin(plain, bins.project, video.head));
  EXPECT_FALSE(CanMoveClipsToBin(videos, bins.project, video.head));  // already there
  // Kind 0 alone is not enough, as plain shows by contrast: a sub-bin whose parent cannot be found
  // is refused.
  EXPECT_FALSE(CanMoveClipsToBin(orphanSub, bins.project, video.head));
  EXPECT_FALSE(CanMoveClipsToBin(123456789, bins.project, video.head));
  // The clip alone could go to plain; having the target among the selected items refuses the whole
  // move.
  Selection withTarget{clip, plain};
  EXPECT_FALSE(CanMoveClipsToBin(plain, bins.project, withTarget.head));
  // One handle that belongs to nothing spoils the selection in the same way.
  Selection unknown{clip, 55555555};
  EXPECT_FALSE(CanMoveClipsToBin(plain, bins.project, unknown.head));
  // An empty selection passes this check, although BuildBinCommandList makes no commands for it.
  EXPECT_TRUE(CanMoveClipsToBin(plain, bins.project, nullptr));
}

TEST(BinMoveCommands, OnlyPlainBinsMoveAndOnlyToTheTopLevel) {
  Bins bins;
  const LHandle videos = bins.Folder(3, 0), a = bins.Folder(0, 0), b = bins.Folder(0, 0);
  const LHandle inA = bins.Folder(0, a), sub = bins.Folder(0, b);
  Selection plainBin{inA};
  EXPECT_FALSE(CanMoveClipsToBin(sub, bins.project, plainBin.head));  // not a top-level bin
  EXPECT_FALSE(CanMoveClipsToBin(a, bins.project, plainBin.head));    // already there
  EXPECT_TRUE(CanMoveClipsToBin(b, bins.project, plainBin.head));
  // A bin of kind 3 stays where it is, even when the target is a plain top-level bin.
  Selection root{videos};
  EXPECT_FALSE(CanMoveClipsToBin(a, bins.project, root.head));
  EXPECT_FALSE(CanMoveClipsToBin(b, bins.project, root.head));
}

TEST(BinMoveCommands, TrackClipsOfSequencesAreFound) {
  Bins bins;
  const LHandle images = bins.Folder(2, 0), plain = bins.Folder(0, 0);
  auto* sequence = new LSequence();
  bins.project.GetCurrentState()->AppendClip(sequence);
  const LTrack* track = sequence->GetTracks();
  ASSERT_NE(track, nullptr);
  // The test keeps this clip and frees it itself; what is checked below is the handle that
  // AddClipToTrack returns.
  std::unique_ptr<LTitleClip> source(CreateTitleClip(kTitleCount));
  source->out = source->length = 1000;
  const LHandle placed = sequence->AddClipToTrack(&bins.project, *source, track->handle, 0);
  ASSERT_NE(placed, 0);
  Selection trackClip{placed};
  // The placed clip sits on a track and was not appended to the project by the test, so the check
  // must find its kind through the sequence.
  EXPECT_TRUE(CanMoveClipsToBin(plain, bins.project, trackClip.head));
  EXPECT_FALSE(CanMoveClipsToBin(images, bins.project, trackClip.head));
}

}  // namespace
