// The project: a new document, states and the undo list, shared track
// content between states, copies and merges, file properties, the display
// name, the project list and the video cache ids the states use.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CoverPictureCases.h"
#include "ProjectDoubles.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "project/ExportConfig.h"
#include "project/ProjectList.h"
#include "project/bins/Folder.h"

namespace {

// The helpers turn folder lists and undo lists into short strings, so that one comparison checks
// content, order and count together.
class ProjectStates : public OpenProjectTest {
 protected:
  static std::string Folders(const LProject& p) {
    std::string s;
    for (const LFolder* f = p.GetCurrentState()->folders; f; f = f->next)
      s += U8(f->name.c_str()) + "/" + std::to_string(f->folderType) + "/" + std::to_string(f->kind) + " ";
    return s;
  }
  // Runs from the oldest state to the newest. The state a project starts with has an empty label,
  // so the text begins with "[]" until that state is dropped.
  static std::string Labels(const LProject& p) {
    std::string s;
    for (const LProjectState* st = p.undoList; st; st = st->next) s += "[" + U8(st->undoLabel.c_str()) + "]";
    return s;
  }
  // The pushed state becomes the current one. Clip pointers taken before the call may belong to
  // the earlier state, so tests that go on to change a clip find it again by its handle.
  static void Edit(LProject& p, const char16_t* label) { p.PushUndoState(p.CreateUndoState(label)); }
  // Reads the given state, not the project's current one, so an older snapshot can be checked
  // without an Undo. The handle must be that of a sequence, since the clip is cast without a
  // check. The result is -1 when the sequence or the clip is not found.
  static int64_t PositionIn(const LProjectState& state, LHandle sequence, LHandle clip) {
    for (const LClip* c = state.clips; c; c = c->next)
      if (c->GetHandle() == sequence)
        if (const LTrackClip* tc = static_cast<const LSequence*>(c)->FindTrackClip(clip)) return tc->GetPosition();
    return -1;
  }
};

TEST_F(ProjectStates, NewProjectLayout) {
  LProject p;
  EXPECT_EQ(p.CountStates(), 1);
  EXPECT_EQ(p.GetCurrentIndex(), 0);
  EXPECT_EQ(p.currentState, p.undoList);
  EXPECT_EQ(U8(p.GetCurrentState()->name.c_str()), "Untitled");
  EXPECT_EQ(Folders(p), "Images/4/2 Audio/2/5 Videos/1/3 Sequences/3/6 ");
  const LSequence* s = p.GetCurrentSequence();
  // defaultSequence is what GetCurrentSequence gives when a project has no sequence of its own, so
  // a new project must not return it.
  ASSERT_NE(s, &p.defaultSequence);
  EXPECT_EQ(U8(s->name.c_str()), "Sequence 1");
  EXPECT_EQ(s->folder, p.FindRootFolder(kClipSequence));
  // The current folder is the one for videos, although Images comes first in the list.
  EXPECT_EQ(p.GetCurrentState()->currentFolder, p.FindRootFolder(kClipVideo));
  EXPECT_FALSE(p.modified);
  EXPECT_EQ(p.projectPath[0], 0);
  const std::string autosave = U8(p.autosavePath);
  // "/autosave.kqj" has 13 characters, so this compares the file name and leaves the folder open.
  EXPECT_EQ(autosave.substr(autosave.size() - 13), "/autosave.kqj");
}

TEST_F(ProjectStates, UndoAndRedoMoveAlongTheList) {
  // Static, because a lambda without captures can still reach it. It is cleared first since it
  // keeps its content if the test runs more than once in a process.
  static std::vector<std::string> refreshed;
  refreshed.clear();
  SetProjectRefreshHook([](LProject&, int32_t w, int32_t h, bool renew) {
    refreshed.push_back(std::to_string(w) + "x" + std::to_string(h) + (renew ? "+" : "-"));
  });
  LProject p;
  // Nothing to undo or redo yet. The hook is already set, so the later check of refreshed also
  // shows that a failed move causes no refresh.
  EXPECT_FALSE(p.Undo(16, 9, true));
  EXPECT_FALSE(p.Redo(16, 9, true));
  EXPECT_EQ(p.GetUndoLabel(), nullptr);
  Edit(p, u"First");
  Edit(p, u"Second");
  Edit(p, u"Third");
  EXPECT_EQ(U8(p.GetUndoLabel()), "Third");
  EXPECT_TRUE(p.Undo(16, 9, true));
  EXPECT_TRUE(p.Undo(4, 3, false));
  // Three edits give indexes 0 to 3, and two undos lead from 3 to 1. The state there is "First",
  // so the redo label names the next one, "Second".
  EXPECT_EQ(p.GetCurrentIndex(), 1);
  EXPECT_EQ(U8(p.GetRedoLabel()), "Second");
  // Each successful Undo calls the hook once and passes on its own size and renew flag.
  EXPECT_EQ(refreshed, (std::vector<std::string>{"16x9+", "4x3-"}));
  Edit(p, u"New");  // the redo states are gone
  EXPECT_EQ(Labels(p), "[][First][New]");
  EXPECT_EQ(p.GetCurrentIndex(), 2);
  EXPECT_FALSE(p.Redo(16, 9, true));
  EXPECT_EQ(p.GetRedoLabel(), nullptr);
  // The hook does not belong to one project, so without this reset it would stay set for the tests
  // that follow.
  SetProjectRefreshHook(nullptr);
}

TEST_F(ProjectStates, TheListKeepsNinetySixStates) {
  LProject p;
  // The first state and 96 edits make 97 states, one more than the list keeps, so the oldest goes
  // and the last index is 95.
  for (int i = 1; i <= 96; ++i) Edit(p, U16("Edit " + std::to_string(i)).c_str());
  EXPECT_EQ(p.CountStates(), 96);
  EXPECT_EQ(p.GetCurrentIndex(), 95);
  EXPECT_EQ(U8(p.undoList->undoLabel.c_str()), "Edit 1");  // the first state was dropped
  EXPECT_EQ(p.currentState->undoLabel.Equals(u"Edit 96"), true);
  // From index 95, 95 undos reach index 0, and the next one has to fail.
  for (int i = 0; i < 95; ++i) EXPECT_TRUE(p.Undo(0, 0, false));
  EXPECT_FALSE(p.Undo(0, 0, false));
}

TEST_F(ProjectStates, SnapshotsKeepTheirContentWhileSharingUnchangedTracks) {
  LProject p;
  LSequence* s = p.GetCurrentSequence();
  TestClip* video = AddMedia(p, kClipVideo, u"v", 5000);
  const LHandle onVideo = Place(p, *s, *video, kTrackVideo, 1000);
  const LHandle onAudio = Place(p, *s, *video, kTrackAudio, 2000);
  const LHandle sequence = s->GetHandle();

  Edit(p, u"Move");
  // Found through the project after the edit, so this is the clip of the new current state. Moving
  // it must not reach the snapshot before it.
  LTrackClip* moving = p.FindTrackClip(onVideo);
  ASSERT_NE(moving, nullptr);
  moving->SetTimelinePosition(7000);
  // The list holds two states here: its head is the one from before the edit, and currentState is
  // the one with the move.
  const LProjectState* before = p.undoList;
  const LProjectState* after = p.currentState;
  EXPECT_EQ(PositionIn(*before, sequence, onVideo), 1000);
  EXPECT_EQ(PositionIn(*after, sequence, onVideo), 7000);

  // The untouched audio track is still one block for both states.
  auto trackIn = [&](const LProjectState& st, int32_t kind) -> const LTrack* {
    for (const LClip* c = st.clips; c; c = c->next)
      if (c->GetHandle() == sequence) {
        auto& seq = static_cast<const LSequence&>(*c);
        return seq.FindTrack(TrackOf(seq, kind));
      }
    return nullptr;
  };
  EXPECT_TRUE(trackIn(*before, kTrackAudio)->SharesContentWith(*trackIn(*after, kTrackAudio)));
  // The move has to give the video track a block of its own. If it were still shared, the earlier
  // state would show 7000 as well.
  EXPECT_FALSE(trackIn(*before, kTrackVideo)->SharesContentWith(*trackIn(*after, kTrackVideo)));

  ASSERT_TRUE(p.Undo(0, 0, false));
  EXPECT_EQ(p.FindTrackClip(onVideo)->GetPosition(), 1000);
  EXPECT_EQ(p.FindTrackClip(onAudio)->GetPosition(), 2000);
  ASSERT_TRUE(p.Redo(0, 0, false));
  EXPECT_EQ(p.FindTrackClip(onVideo)->GetPosition(), 7000);
  // Dropping the redo state while the earlier one shares its tracks.
  ASSERT_TRUE(p.Undo(0, 0, false));
  Edit(p, u"Other");
  EXPECT_EQ(p.FindTrackClip(onVideo)->GetPosition(), 1000);
}

TEST_F(ProjectStates, ClearAllLeavesAnEmptyDocument) {
  LProject p;
  Edit(p, u"Edit");
  p.SetOutputResizeType(2);
  p.multicamHintCount = 2;
  // Serves only as an address that is not null. No clip lives there, so the pending pointer may be
  // stored and dropped but not followed.
  int dummy = 0;
  p.QueuePendingClip(reinterpret_cast<LClip*>(&dummy));
  p.ClearAll();
  EXPECT_EQ(p.CountStates(), 1);
  // Unlike a new project, a cleared one has no root folders either.
  EXPECT_EQ(p.GetCurrentState()->folders, nullptr);
  EXPECT_EQ(p.GetCurrentState()->clips, nullptr);
  // With no clips left, the project falls back to its built-in sequence, so callers still get a
  // pointer they can use.
  EXPECT_EQ(p.GetCurrentSequence(), &p.defaultSequence);
  EXPECT_EQ(p.GetExportConfig(), nullptr);
  EXPECT_EQ(p.multicamHintCount, 0);
  EXPECT_EQ(p.TakePendingClip(), nullptr);
}

TEST_F(ProjectStates, CopyFromTakesTheCurrentStateWithTheSameHandles) {
  LProject source;
  TestClip* video = AddMedia(source, kClipVideo, u"v");
  LSequence* s = source.GetCurrentSequence();
  Place(source, *s, *video, kTrackVideo, 0);
  source.SetOutputResizeType(3);
  source.GetCurrentState()->name.Assign(u"/home/me/Holiday.kqj");
  LStringMap tags;
  tags.SetString(u"TITLE", u"Holiday");
  source.GetCurrentState()->fileProperties = tags;
  source.cacheId = 77;
  CopyMaxPathW(source.projectPath, u"/home/me/Holiday.kqj");

  for (bool withExport : {false, true}) {
    LProject copy;
    // The copy starts with an export config and an extra state of its own, so the checks can tell
    // whether CopyFrom replaces, frees or keeps them.
    copy.SetOutputResizeType(1);
    Edit(copy, u"Kept");
    copy.CopyFrom(source, withExport);
    EXPECT_EQ(copy.CountStates(), 2);  // the undo list is not touched
    // The source was named with a full path; the copy shows it without folder and extension, while
    // projectPath keeps the whole path.
    EXPECT_EQ(U8(copy.GetCurrentState()->name.c_str()), "Holiday");
    EXPECT_EQ(U8(copy.projectPath), "/home/me/Holiday.kqj");
    EXPECT_EQ(copy.cacheId, 77);
    ASSERT_NE(copy.FindMediaClip(video->GetHandle()), nullptr);
    // The same handle but another object: the copy owns its clips, and later edits do not touch
    // the source.
    EXPECT_NE(copy.FindMediaClip(video->GetHandle()), video);
    EXPECT_EQ(copy.GetCurrentSequence()->GetHandle(), s->GetHandle());
    EXPECT_EQ(copy.GetCurrentSequence()->CountTrackClips(), 1);
    // Handles are taken over unchanged, so references to folders stay valid without any mapping.
    // MergeFrom differs in this.
    EXPECT_EQ(copy.GetCurrentState()->currentFolder, source.GetCurrentState()->currentFolder);
    EXPECT_EQ(copy.FindRootFolder(kClipAudio), source.FindRootFolder(kClipAudio));
    // The flag decides about the file properties as well as the export config.
    if (withExport) {
      ASSERT_NE(copy.GetExportConfig(), nullptr);
      EXPECT_EQ(copy.GetOutputResizeType(), 3);
      EXPECT_EQ(U8(copy.GetCurrentState()->fileProperties.Get(u"TITLE", u"")), "Holiday");
    } else {
      EXPECT_EQ(copy.GetExportConfig(), nullptr);  // freed though the source has one
      EXPECT_EQ(copy.GetCurrentState()->fileProperties.root, nullptr);
    }
  }
}

TEST_F(ProjectStates, MergeFromGivesNewHandlesAndKeepsReferencesTogether) {
  LProject target;
  CopyMaxPathW(target.projectPath, u"/home/me/Mine.kqj");
  target.GetCurrentState()->name.Assign(u"Mine");
  const LHandle targetSequence = target.GetCurrentSequence()->GetHandle();

  LProject source;
  const LHandle sourceVideos = source.FindRootFolder(kClipVideo);
  // Builds Videos > Trips > 2024 with a clip in the innermost folder, so the merge has to carry
  // over the whole chain of parents.
  const LHandle userFolder = source.GetCurrentState()->AddNamedFolder(u"Trips", sourceVideos);
  const LHandle nestedFolder = source.GetCurrentState()->AddNamedFolder(u"2024", userFolder);
  TestClip* video = AddMedia(source, kClipVideo, u"v", 10000, u"/m/v.mp4", nestedFolder);
  TestClip* sound = AddMedia(source, kClipAudio, u"v sound", 10000, u"/m/v.mp4");
  video->SetLinkedClip(sound->GetHandle());
  sound->SetLinkedClip(video->GetHandle());
  LSequence* inner = source.GetCurrentSequence();
  Place(source, *inner, *video, kTrackVideo, 0);
  LSequence* outer = source.AddNewSequence();
  // One sequence shown inside another: the track clip in outer refers to inner by handle, and that
  // reference has to follow inner to its new handle.
  Place(source, *outer, *inner, kTrackVideo, 0);
  // Makes inner current again after adding outer, so the check on the merged current sequence has
  // a known answer.
  source.SetCurrentSequence(inner->GetHandle());

  target.MergeFrom(source);
  EXPECT_EQ(U8(target.projectPath), "/home/me/Mine.kqj");
  EXPECT_EQ(U8(target.GetCurrentState()->name.c_str()), "Mine");
  ASSERT_NE(target.FindMediaClip(targetSequence), nullptr);  // the target's own content stays
  // No clip may arrive under its old handle; the links, track clips and folders checked below must
  // all use the new ones.
  for (LHandle old : {video->GetHandle(), sound->GetHandle(), inner->GetHandle(), outer->GetHandle()})
    EXPECT_EQ(target.FindMediaClip(old), nullptr) << old;

  // Appended in the source's bin order after the target's own sequence.
  std::string order;
  for (LClip* c = target.GetCurrentClipList(); c; c = c->next) order += U8(c->name.c_str()) + ";";
  // The first "Sequence 1" is the target's and the second came from the source. The merge does not
  // rename clips whose names are equal.
  EXPECT_EQ(order, "Sequence 1;Sequence 1;v;v sound;Sequence 2;");
  LClip* list = target.GetCurrentClipList();
  // The casts and next steps here rely on the order just checked: inner, video, sound, outer after
  // the target's own sequence.
  auto* newInner = static_cast<LSequence*>(list->next);
  LClip* newVideo = newInner->next;
  LClip* newSound = newVideo->next;
  auto* newOuter = static_cast<LSequence*>(newSound->next);
  // The link must hold in both directions with new handles. An old handle left here would point to
  // nothing in the target.
  EXPECT_EQ(newVideo->GetLinkedClip(), newSound->GetHandle());
  EXPECT_EQ(newSound->GetLinkedClip(), newVideo->GetHandle());
  EXPECT_NE(newInner->FindTrackClipOfOriginal(newVideo->GetHandle()), nullptr);
  EXPECT_NE(newOuter->FindTrackClipOfOriginal(newInner->GetHandle()), nullptr);
  EXPECT_TRUE(target.SequenceContains(newInner->GetHandle(), newOuter->GetHandle()));
  // Edits go to the merged current sequence, not to a hidden one.
  EXPECT_EQ(target.GetCurrentSequence(), newInner);
  // Root folders map to the target's own; user folders keep their nesting.
  EXPECT_EQ(newSound->folder, target.FindRootFolder(kClipAudio));
  EXPECT_EQ(newInner->folder, target.FindRootFolder(kClipSequence));
  const LFolder* newNested = target.FindFolder(newVideo->folder);
  ASSERT_NE(newNested, nullptr);
  EXPECT_EQ(U8(newNested->name.c_str()), "2024");
  const LFolder* newTrips = target.FindFolder(newNested->parent);
  ASSERT_NE(newTrips, nullptr);
  EXPECT_EQ(U8(newTrips->name.c_str()), "Trips");
  EXPECT_EQ(newTrips->parent, target.FindRootFolder(kClipVideo));
  EXPECT_EQ(target.FindFolder(userFolder), nullptr);
}

TEST_F(ProjectStates, CoverPictureIsCopiedToATemporaryFile) {
  ScratchFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeCoverPictureFiles(folder));
  const std::string png = ReadBytes(folder.Native("real.png"));
  const std::string jpeg = ReadBytes(folder.Native("real.jpg"));
  LProject p;
  LStringMap tags;
  tags.SetString(u"IMAGE", folder.Path("real.png").c_str());
  p.SetFileProperties(tags);
  const std::string first = U8(p.GetCurrentState()->coverCopyPath.c_str());
  // Stops the test on a short or empty path, since size() - 4 below would wrap around.
  ASSERT_GT(first.size(), 4u);
  EXPECT_EQ(first.substr(first.size() - 4), ".png");
  EXPECT_EQ(ReadBytes(first), png);

  tags.SetString(u"IMAGE", folder.Path("real.jpg").c_str());
  p.SetFileProperties(tags);
  const std::string second = U8(p.GetCurrentState()->coverCopyPath.c_str());
  EXPECT_EQ(second.substr(second.size() - 4), ".jpg");
  EXPECT_EQ(ReadBytes(second), jpeg);
  // Replacing the cover deletes the earlier copy, so a project does not pile up temporary files.
  EXPECT_FALSE(Exists(first));

  LStringMap none;
  none.SetString(u"TITLE", u"x");
  // Tags without IMAGE mean no cover: the copy is deleted and its path emptied, while the other
  // tags are still stored.
  p.SetFileProperties(none);
  EXPECT_TRUE(p.GetCurrentState()->coverCopyPath.IsEmpty());
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(U8(p.GetCurrentState()->fileProperties.Get(u"TITLE", u"")), "x");
}

// The path comes from a project file: only a small JPEG or PNG is copied, and
// a refused file drops the earlier copy like a missing one.
TEST_F(ProjectStates, OnlyASmallJpegOrPngBecomesTheCover) {
  ScratchFolder folder;
  ASSERT_NO_FATAL_FAILURE(MakeCoverPictureFiles(folder));
  for (const CoverPictureCase& c : CoverPictureCases()) {
    SCOPED_TRACE(c.name);
    LProject p;
    LStringMap earlier;
    earlier.SetString(u"IMAGE", folder.Path("real.png").c_str());
    // Each case starts with an accepted picture, so a refused file has an earlier copy that must
    // visibly disappear.
    p.SetFileProperties(earlier);
    const std::string earlierCopy = U8(p.GetCurrentState()->coverCopyPath.c_str());
    ASSERT_TRUE(Exists(earlierCopy));

    LStringMap tags;
    tags.SetString(u"IMAGE", folder.Path(c.name).c_str());
    tags.SetString(u"TITLE", u"Trip");
    p.SetFileProperties(tags);
    const std::string copy = U8(p.GetCurrentState()->coverCopyPath.c_str());
    EXPECT_FALSE(Exists(earlierCopy));
    if (c.copied) {
      ASSERT_FALSE(copy.empty());
      EXPECT_EQ(ReadBytes(copy), ReadBytes(folder.Native(c.name)));
    } else {
      EXPECT_EQ(copy, "");
    }
    // A refused picture does not hold back the other tags of the same call.
    EXPECT_EQ(U8(p.GetCurrentState()->fileProperties.Get(u"TITLE", u"")), "Trip");
  }
}

TEST_F(ProjectStates, DisplayNames) {
  struct Case {
    const char16_t* text;
    const char* name;
  };
  LProject p;
  // The name is cut to the bare file name only when the text ends in ".kqj" in lower case, so
  // "/a/Trip.KQJ" stays whole. A null text, or a path with nothing before the extension, gives
  // "Untitled".
  for (const Case& c : {Case{nullptr, "Untitled"}, Case{u"/a/b/Trip.kqj", "Trip"}, Case{u"/a/.kqj", "Untitled"},
                        Case{u"/a/Trip.KQJ", "/a/Trip.KQJ"}, Case{u"My film", "My film"}}) {
    p.SetProjectName(c.text);
    EXPECT_EQ(U8(p.GetCurrentState()->name.c_str()), c.name);
  }
}

TEST_F(ProjectStates, ProjectListMakesWhatIsMissing) {
  LProjectList list;
  // The list is still empty, so asking for the current project creates the first one; asking again
  // returns the same one.
  LProject* first = GetCurrentProject(list);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(list.first, first);
  EXPECT_EQ(GetCurrentProject(list), first);
  LProject* second = AppendNewProject(list);
  list.currentIndex = 1;
  EXPECT_EQ(GetCurrentProject(list), second);
  // Index 5 lies past the two projects. One new project is added right after the second and
  // returned; the list is not filled up to index 5.
  list.currentIndex = 5;
  LProject* third = GetCurrentProject(list);
  EXPECT_EQ(second->next, third);
  FreeProjectList(list);
  EXPECT_EQ(list.first, nullptr);
}

TEST_F(ProjectStates, CacheIdsOfTheStatesNearTheCurrentOne) {
  LProject p;
  TestClip* clip = AddMedia(p, kClipVideo, u"v");
  // One id for each of the five states, so the ids that get marked show which states were visited.
  std::vector<uint16_t> ids = {11, 12, 13, 14, 15};
  clip->SetCacheIdWithEffects(ids[0]);
  for (size_t i = 1; i < ids.size(); ++i) {
    Edit(p, u"Edit");
    // Written to the clip of the state just pushed, found by handle, so that the earlier states
    // keep their own ids.
    static_cast<TestClip*>(p.FindMediaClip(clip->GetHandle()))->SetCacheIdWithEffects(ids[i]);
  }
  p.Undo(0, 0, false);
  p.Undo(0, 0, false);  // current index 2
  auto marked = [&](int64_t depth) {
    // 8192 bytes hold 65536 bits, one for each value of a 16-bit id. Id 13, for example, is bit 5
    // of byte 1.
    std::vector<uint8_t> bitmap(8192, 0);
    p.MarkCacheIdsInUse(bitmap.data(), depth);
    std::string s;
    for (uint16_t id : ids) s += (bitmap[id / 8] >> (id % 8)) & 1 ? "1" : "0";
    return s;
  };
  // The depth counts states on either side of the current one. At index 2, depth 0 marks only id
  // 13 and depth 1 marks 12 to 14. Depth 5 reaches past both ends of the list and simply marks all
  // five.
  EXPECT_EQ(marked(0), "00100");
  EXPECT_EQ(marked(1), "01110");
  EXPECT_EQ(marked(5), "11111");
}

}  // namespace
