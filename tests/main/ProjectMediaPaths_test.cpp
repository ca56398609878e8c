// Media paths across working folders, through the program's registrations:
// a file added by a path relative to the working folder is stored so that
// the project reopens from any other one, and a project whose media is gone
// still loads, naming the missing files and keeping their clips.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ProgramExport.h"
#include "ProgramWorld.h"
#include "project/Project.h"
#include "project/clips/VideoClip.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectFileWriter.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/Track.h"
#include "project/sequence/TrackClip.h"

namespace {

using namespace program_test;

class ProjectMediaPathsTest : public ProgramExportFixture {};

// Runs the test body in another working folder and returns to the old one.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder) {
    EXPECT_NE(getcwd(old_, sizeof old_), nullptr);
    EXPECT_EQ(chdir(folder.c_str()), 0) << folder;
  }
  ~WorkingFolder() { EXPECT_EQ(chdir(old_), 0); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  char old_[4096] = {};
};

int32_t ClipsOnTrack(const LSequence& s, int32_t kind) {
  int32_t n = 0;
  if (const LTrack* t = s.FindTrack(TrackOf(s, kind)))
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) ++n;
  return n;
}

TEST_F(ProjectMediaPathsTest, MediaAddedByARelativePathReopensFromAnyWorkingFolderAndMissingMediaStays) {
  const std::string media = World().folder.Native("media");
  const std::string projects = World().folder.Native("projects");
  mkdir(media.c_str(), 0755);
  mkdir(projects.c_str(), 0755);
  const std::string clipFile = media + "/clip.mov";
  ASSERT_TRUE(RunFfmpeg("-i '" + World().first + "' -c copy '" + clipFile + "'"));
  const std::string kqj = projects + "/relative.kqj";

  LHandle soundHandle = 0, videoHandle = 0;
  {
    // Added as "media/clip.mov" while the working folder is the scratch folder.
    WorkingFolder there(World().folder.Native());
    LProject project;
    SetPath(project.projectPath, U16(kqj));
    LVideoClip* video = Import(project, "media/clip.mov");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(std::u16string(video->GetMediaPath()), U16(clipFile));
    videoHandle = video->GetHandle();
    soundHandle = video->GetLinkedClip();
    LSequence& s = *project.GetCurrentSequence();
    ASSERT_NE(s.AddClipToTrack(&project, *video, TrackOf(s, kTrackVideo), 0), 0);
    ASSERT_NE(s.AddClipToTrack(&project, *project.FindMediaClip(soundHandle), TrackOf(s, kTrackAudio), 0), 0);
    s.UpdateLength(false);
    LStringA text;
    WriteProjectText(project, &text, true);
    EXPECT_NE(std::string(text.c_str()).find("&path=..%2Fmedia%2Fclip.mov"), std::string::npos) << text.c_str();
    ASSERT_TRUE(SaveProjectText(U16(kqj).c_str(), text));
  }

  {
    WorkingFolder elsewhere("/");
    LProject project;
    LProjectLoadContext context;
    LoadProject(kqj, &project, &context);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(context.missingMedia.used, 0u);
    const LClip* video = project.FindMediaClip(videoHandle);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(std::u16string(video->GetMediaPath()), U16(clipFile));
    EXPECT_EQ(video->GetLength(), kClipMs);
    ASSERT_NE(project.FindMediaClip(soundHandle), nullptr);
    EXPECT_EQ(ClipsOnTrack(*project.GetCurrentSequence(), kTrackVideo), 1);
    EXPECT_EQ(ClipsOnTrack(*project.GetCurrentSequence(), kTrackAudio), 1);
  }

  // Without its media the project still loads; the load names the file, and
  // the clips stay with their records and paths for a relink.
  ASSERT_EQ(std::remove(clipFile.c_str()), 0);
  LProject project;
  LProjectLoadContext context;
  LoadProject(kqj, &project, &context);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(context.missingMedia.used, 2u);
  for (uint64_t i = 0; i < context.missingMedia.used; ++i)
    EXPECT_EQ(std::u16string(context.missingMedia[i].path), U16(clipFile));
  EXPECT_EQ(context.missingMedia[0].clip, soundHandle);
  EXPECT_EQ(context.missingMedia[1].clip, videoHandle);
  const LClip* video = project.FindMediaClip(videoHandle);
  const LClip* sound = project.FindMediaClip(soundHandle);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(sound, nullptr);
  EXPECT_EQ(video->GetType(), kClipVideo);
  EXPECT_EQ(sound->GetType(), kClipAudio);
  EXPECT_EQ(video->GetLinkedClip(), soundHandle);
  EXPECT_EQ(sound->GetLinkedClip(), videoHandle);
  EXPECT_EQ(video->GetLength(), kClipMs);
  EXPECT_EQ(ClipsOnTrack(*project.GetCurrentSequence(), kTrackVideo), 1);
  EXPECT_EQ(ClipsOnTrack(*project.GetCurrentSequence(), kTrackAudio), 1);
  LStringA again;
  WriteProjectText(project, &again, true);
  EXPECT_NE(std::string(again.c_str()).find("&path=..%2Fmedia%2Fclip.mov"), std::string::npos) << again.c_str();
}

}  // namespace
