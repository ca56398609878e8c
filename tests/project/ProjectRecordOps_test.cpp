/*
 * Checks small operations on a project that is built in memory: naming a state, limiting the undo
 * list, storing the source path, moving a file path to another folder, finding clips by their
 * record, and asking about track locks and multicam. The tests share no state, since each one
 * builds its own project or path buffer.
 */
#include "project/file/ProjectRecordOps.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ProjectDoubles.h"
#include "ScratchFolder.h"
#include "project/Project.h"
#include "project/clips/ClipTypes.h"
#include "project/file/ProjectQueries.h"

namespace {

class ProjectRecordOpsTest : public OpenProjectTest {};

// Just a path ending in .kqj is cut down to its bare name. Another extension leaves the whole path
// as the name, and null gives "Untitled".
TEST_F(ProjectRecordOpsTest, StateNameFromPath) {
  LProject p;
  struct Case {
    const char16_t* path;
    std::u16string name;
  } cases[] = {{u"c:\\work\\holiday.kqj", u"holiday"},
               {u"c:\\work\\holiday.mp4", u"c:\\work\\holiday.mp4"},
               {nullptr, u"Untitled"}};
  for (const Case& c : cases) {
    p.SetProjectName(c.path);
    EXPECT_EQ(std::u16string(p.GetCurrentState()->name.c_str()), c.name);
  }
}

TEST_F(ProjectRecordOpsTest, UndoListKeepsAtMost96States) {
  LProject p;
  for (int i = 0; i < 99; ++i) p.PushUndoState(p.CreateUndoState(u"edit"));
  EXPECT_EQ(p.CountStates(), 96);
}

// The result is the number of characters kept: 300 are cut to 259, and an empty path clears the
// stored one.
TEST_F(ProjectRecordOpsTest, SourcePathIsCutTo259) {
  LProject p;
  std::u16string longPath(300, u'a');
  EXPECT_EQ(SetProjectSourcePath(p, longPath.c_str()), 259);
  EXPECT_EQ(SetProjectSourcePath(p, u""), 0);
  EXPECT_EQ(p.projectPath[0], 0);
}

// An existing folder as target receives the file itself; otherwise the last part of the target is
// replaced by the file's name. A target directly under the root must not end up with a double
// slash.
TEST_F(ProjectRecordOpsTest, MoveFileToFolder) {
  ScratchFolder scratch;
  const std::u16string folder = U16(scratch.Native());
  struct Case {
    std::u16string path, target, expected;
  } cases[] = {
      {u"/a/out.mp4", u"/b/clip.mp4", u"/b/out.mp4"},
      {u"/a/out.mp4", folder, folder + u"/out.mp4"},
      {u"/a/out.mp4", u"/clip.mp4", u"/out.mp4"},
  };
  for (const Case& c : cases) {
    char16_t path[kMaxPath];
    CopyMaxPathW(path, c.path.c_str());
    MoveFileToFolder(path, c.target.c_str());
    EXPECT_EQ(std::u16string(path), c.expected);
  }
}

// The other clip differs in both name and length, so its short record doesn't match. The caller
// frees the list that comes back.
TEST_F(ProjectRecordOpsTest, FindClipsByTheirShortRecord) {
  LProject p;
  TestClip* a = AddMedia(p, kClipVideo, u"same");
  AddMedia(p, kClipVideo, u"other", 5000);
  LStringA record;
  a->WriteParams(&record, false, false, &p, nullptr);
  LHandleItem* found = nullptr;
  FindClipsByParams(p, found, record.c_str());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->handle, a->GetHandle());
  EXPECT_EQ(found->next, nullptr);
  FreeHandleList(found);
}

TEST_F(ProjectRecordOpsTest, TrackLockAndMulticamQueries) {
  LProject p;
  TestClip* v = AddMedia(p, kClipVideo, u"v");
  LSequence* s = p.GetCurrentSequence();
  const LHandle placed = Place(p, *s, *v, 1, 0);
  ASSERT_NE(placed, 0);
  EXPECT_FALSE(IsClipTrackLocked(p, placed));
  // The lock belongs to the track, so the clip's answer changes without the clip being touched.
  p.FindTrack(TrackOf(*s, 1))->locked = true;
  EXPECT_TRUE(IsClipTrackLocked(p, placed));
  EXPECT_FALSE(IsClipTrackLocked(p, v->GetHandle()));  // a media clip, not a track clip
  EXPECT_FALSE(IsClipTrackLocked(p, 0));

  s->multicamEnabled = true;
  EXPECT_TRUE(IsCurrentSequenceMulticam(p));
  p.SetCurrentSequence(987654321);  // names nothing: the default sequence answers
  EXPECT_EQ(IsCurrentSequenceMulticam(p), p.defaultSequence.multicamEnabled);
}

}  // namespace
