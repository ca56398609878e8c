/*
 * Exercises BackupProjectWithMedia, which copies a project's media into a target folder, writes a
 * project file beside the copies and returns 0 when done, 1 when cancelled and 2 when refused or
 * failed. The fixture makes source folders a and b and the target folder, and installs two
 * process-wide hooks that TearDown removes: a free-space query and a writer for clip records with
 * relative paths. The tests point clips or a cover at files, run the backup with a recording sink,
 * then compare folder contents, messages and the paths left in the project.
 */
#include "project/file/ProjectBackup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoverPictureCases.h"
#include "ProjectLoadDoubles.h"
#include "ScratchFolder.h"
#include "base/text/CharsetConversion.h"
#include "base/files/RelativePath.h"
#include "project/Project.h"
#include "project/file/ProjectFileReader.h"
#include "project/file/ProjectFileWriter.h"
#include "project/file/ProjectOpen.h"

namespace {

// The free-space query captures nothing, so it reads its answer from these two globals. With
// gFreeKnown false it reports the space as unknown, and the backup goes ahead even when gFreeBytes
// is 0.
uint64_t gFreeBytes = 0;
bool gFreeKnown = false;

using BackupSink = TestErrorSink;

class ProjectBackupTest : public ProjectLoadTest {
 protected:
  void SetUp() override {
    ProjectLoadTest::SetUp();
    // Earlier tests may leave the counter past the handles a load accepts.
    ResetHandleCounterForTesting();
    gFreeKnown = false;
    SetBackupFreeSpaceQuery([](const char16_t*, uint64_t* free) {
      *free = gFreeBytes;
      return gFreeKnown;
    });
    // As the media clips do: the full record with the path relative to the folder.
    SetRelativeClipRecordWriter([](const LClip& clip, LStringA* out, const char16_t* folder) {
      char16_t relative[kMaxPath];
      if (!MakeRelativePath(relative, folder, clip.GetMediaPath())) return false;
      out->Clear();
      clip.WriteBaseParams(out, true, true, nullptr, nullptr);
      AppendInt64Param(out, "&hlinked=%I64d", clip.GetLinkedClip());
      out->Append("&path=");
      AppendEncodedCut(out, relative, ~uint64_t{0});
      out->Terminate();
      return true;
    });
    target = scratch.Path("backup");
    ASSERT_EQ(mkdir(scratch.Native("backup").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(scratch.Native("a").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(scratch.Native("b").c_str(), 0700), 0);
  }
  void TearDown() override {
    SetRelativeClipRecordWriter(nullptr);
    SetBackupFreeSpaceQuery(nullptr);
    ProjectLoadTest::TearDown();
  }
  // The path is stored whether or not the file exists, which is how a missing file is set up. The
  // clip goes to the project by raw pointer.
  TestFileClip* AddFile(LProject& p, int32_t type, const char16_t* name, const std::string& file) {
    auto* clip = new TestFileClip(type);
    clip->name.Assign(name);
    clip->out = clip->length = 4000;
    clip->path = scratch.Path(file);
    p.ResolveClipFolder(&clip->folder, type);
    p.AddClip(clip);
    return clip;
  }
  // The name becomes the project file's name in the target folder, so "safe" gives
  // backup/safe.kqj; a name with a slash points into a subfolder.
  int32_t Backup(LProject& p, BackupSink& s, const char16_t* name = u"safe") {
    LBackupJob job;
    CopyMaxPathW(job.targetFolder, target.c_str());
    job.projectName.Assign(name);
    job.project = &p;
    return BackupProjectWithMedia(s, job);
  }
  // A null clip or null path gives an empty string, so a failed lookup shows as a mismatch instead
  // of a crash.
  static std::u16string PathOf(const LClip* c) { return c && c->GetMediaPath() ? c->GetMediaPath() : u""; }

  ScratchFolder scratch;
  std::u16string target;
};

TEST_F(ProjectBackupTest, CopiesEachFileOnceNumbersCollisionsAndReopensFromTheBackupFolder) {
  WriteBytes(scratch.Native("a/out.mp4"), "first video");
  WriteBytes(scratch.Native("b/out.mp4"), "second video");
  WriteBytes(scratch.Native("a/voice.wav"), "voice");
  WriteBytes(scratch.Native("backup/out.mp4"), "already there");
  LProject p;
  TestFileClip* v1 = AddFile(p, kClipVideo, u"one", "a/out.mp4");
  TestFileClip* v1again = AddFile(p, kClipVideo, u"again", "a/out.mp4");
  TestFileClip* v2 = AddFile(p, kClipVideo, u"two", "b/out.mp4");
  TestFileClip* linked = AddFile(p, kClipAudio, u"sound", "a/voice.wav");
  linked->linkedClip = v2->handle;
  // gone.png is not created: the backup must report no error for it and leave its path as it is.
  TestFileClip* missing = AddFile(p, kClipImage, u"gone", "a/gone.png");
  BackupSink s;
  ASSERT_EQ(Backup(p, s), 0);
  EXPECT_TRUE(s.errors.empty());
  // One copy per file; the existing out.mp4 is kept and the copies numbered.
  EXPECT_EQ(FolderNames(scratch.Native("backup")),
            (std::vector<std::string>{"out - 1.mp4", "out - 2.mp4", "out.mp4", "safe.kqj"}));
  EXPECT_EQ(ReadBytes(scratch.Native("backup/out.mp4")), "already there");
  // The files found last are copied first.
  EXPECT_EQ(ReadBytes(scratch.Native("backup/out - 1.mp4")), "second video");
  // v2 was added after v1, so b/out.mp4 is handled first and takes number 1; a/out.mp4 takes 2,
  // and its one copy serves both v1 and v1again.
  EXPECT_EQ(ReadBytes(scratch.Native("backup/out - 2.mp4")), "first video");
  EXPECT_EQ(s.texts.back(), u"Completed backing up.");
  EXPECT_DOUBLE_EQ(s.fractions.back(), 1.0);
  // The private copy gets its own paths back.
  EXPECT_EQ(PathOf(v1), scratch.Path("a/out.mp4"));
  EXPECT_EQ(PathOf(v1again), scratch.Path("a/out.mp4"));
  EXPECT_EQ(PathOf(missing), scratch.Path("a/gone.png"));
  // Unlike the media paths, the project path is not put back: afterwards it names the written
  // backup file.
  EXPECT_EQ(std::u16string(p.projectPath), scratch.Path("backup/safe.kqj"));

  const std::string written = ReadBytes(scratch.Native("backup/safe.kqj"));
  EXPECT_NE(written.find("&relativepaths=1\n"), std::string::npos);
  EXPECT_NE(written.find("&path=out%20-%201.mp4\n"), std::string::npos) << written;
  EXPECT_NE(written.find("&path=out%20-%202.mp4\n"), std::string::npos);
  // The clips that were not copied keep their paths (relative to the backup).
  EXPECT_NE(written.find("&path=..%2Fa%2Fvoice.wav\n"), std::string::npos);
  EXPECT_NE(written.find("&path=..%2Fa%2Fgone.png\n"), std::string::npos);

  // The backup opens on its own, its relative paths resolved in its folder.
  load.media[scratch.Path("backup/out - 1.mp4")] = {kClipVideo, 4000, false};
  load.media[scratch.Path("backup/out - 2.mp4")] = {kClipVideo, 4000, false};
  load.media[scratch.Path("a/voice.wav")] = {kClipAudio, 4000, false};
  load.cacheRoot = scratch.Path("cache");
  LProjectFileBuffer file;
  CopyMaxPathW(file.path, scratch.Path("backup/safe.kqj").c_str());
  ASSERT_EQ(OpenProjectFile(s, file), 0);
  LProject q;
  // The context is given text, length and version but no folder, so the path must be in the
  // project before the load for out - 1.mp4 to resolve to the backup folder.
  CopyMaxPathW(q.projectPath, file.path);
  LProjectLoadContext context;
  context.text = file.text.c_str();
  context.length = file.text.length;
  context.version = file.version;
  ASSERT_EQ(LoadProjectBody(q, s, context), 0);
  // Handles survive the round trip, so the clips of p are found in q under the same numbers.
  EXPECT_EQ(PathOf(q.FindMediaClip(v1->handle)), scratch.Path("backup/out - 2.mp4"));
  EXPECT_EQ(PathOf(q.FindMediaClip(v1again->handle)), scratch.Path("backup/out - 2.mp4"));
  EXPECT_EQ(PathOf(q.FindMediaClip(v2->handle)), scratch.Path("backup/out - 1.mp4"));
}

TEST_F(ProjectBackupTest, TooLittleFreeSpaceIsRefusedBeforeAnythingIsWritten) {
  WriteBytes(scratch.Native("a/v.mp4"), std::string(1000, 'v'));
  WriteBytes(scratch.Native("a/i.png"), std::string(24, 'i'));
  // The backup wants strictly more than 1048576 bytes plus the media sizes, here 1049600: exactly
  // that much is refused, 1049601 passes, and unknown space is no reason to refuse.
  const uint64_t needed = 1048576 + 1000 + 24;
  struct Case {
    uint64_t free;
    bool known;
    int32_t result;
  } cases[] = {{needed, true, 2}, {needed - 1, true, 2}, {needed + 1, true, 0}, {0, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    // Files left by an earlier case would be kept and the new copies numbered, so the count of 3
    // (two copies and safe.kqj) would no longer hold.
    for (const std::string& name : FolderNames(scratch.Native("backup")))
      unlink(scratch.Native("backup/" + name).c_str());
    LProject p;
    AddFile(p, kClipVideo, u"v", "a/v.mp4");
    AddFile(p, kClipImage, u"i", "a/i.png");
    gFreeBytes = c.free;
    gFreeKnown = c.known;
    BackupSink s;
    EXPECT_EQ(Backup(p, s), c.result);
    if (c.result == 2) {
      EXPECT_EQ(s.errors, std::vector<std::u16string>{
                              u"You do not have enough free space on the selected drive to backup this project."});
      EXPECT_TRUE(FolderNames(scratch.Native("backup")).empty());
    } else {
      EXPECT_EQ(FolderNames(scratch.Native("backup")).size(), 3u);
    }
  }
}

TEST_F(ProjectBackupTest, NumberedNamesThatRunOutNeverOverwriteAFile) {
  WriteBytes(scratch.Native("a/out.mp4"), "new");
  WriteBytes(scratch.Native("backup/out.mp4"), "kept");
  // With out.mp4 and the numbers 1 to 98 all taken, MakeBackupFileName gives up, although 99 is
  // free.
  for (int j = 1; j <= 98; ++j) WriteBytes(scratch.Native("backup/out - " + std::to_string(j) + ".mp4"), "kept");
  char16_t name[kMaxPath];
  EXPECT_FALSE(MakeBackupFileName(target.c_str(), scratch.Path("a/out.mp4").c_str(), name));
  LProject p;
  AddFile(p, kClipVideo, u"v", "a/out.mp4");
  BackupSink s;
  // A copy that fails is reported to the sink but does not fail the backup, hence 0.
  EXPECT_EQ(Backup(p, s), 0);
  EXPECT_EQ(s.errors, std::vector<std::u16string>{u"Failed to backing up file: " + scratch.Path("a/out.mp4")});
  EXPECT_EQ(ReadBytes(scratch.Native("backup/out - 98.mp4")), "kept");
  EXPECT_EQ(ReadBytes(scratch.Native("backup/out.mp4")), "kept");

  // Names without an extension or made of a leading dot.
  struct Case {
    const char* file;
    const char* expected;
  } cases[] = {{"a/plain", "backup/plain"}, {"a/x.tar.gz", "backup/x.tar.gz"}, {"a/.rc", "backup/.rc.rc"}};
  for (const Case& c : cases) {
    // The sources of these cases are not created: the name is built from the path and from what
    // the target folder already holds, and since none of these names is taken no number is added.
    ASSERT_TRUE(MakeBackupFileName(target.c_str(), scratch.Path(c.file).c_str(), name)) << c.file;
    EXPECT_EQ(std::u16string(name), scratch.Path(c.expected));
  }
}

TEST_F(ProjectBackupTest, AProjectFileThatCannotBeWrittenFailsTheBackup) {
  WriteBytes(scratch.Native("a/v.mp4"), "v");
  LProject p;
  TestFileClip* v = AddFile(p, kClipVideo, u"v", "a/v.mp4");
  BackupSink s;
  // The target has no such subfolder, so the project file cannot be created; the clip must still
  // get its old path back.
  EXPECT_EQ(Backup(p, s, u"no-such-folder/p"), 2);
  EXPECT_EQ(s.errors, std::vector<std::u16string>{u"Project file failed being written."});
  EXPECT_EQ(PathOf(v), scratch.Path("a/v.mp4"));
}

// The cover path comes from a project file: only a small JPEG or PNG goes
// along; anything else fails like a missing picture and keeps its path.
TEST_F(ProjectBackupTest, OnlyASmallJpegOrPngCoverGoesAlong) {
  ScratchFolder pictures;
  ASSERT_NO_FATAL_FAILURE(MakeCoverPictureFiles(pictures));
  for (const CoverPictureCase& c : CoverPictureCases()) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : FolderNames(scratch.Native("backup")))
      unlink(scratch.Native("backup/" + name).c_str());
    LProject p;
    LStringMap tags;
    tags.SetString(u"IMAGE", pictures.Path(c.name).c_str());
    p.SetFileProperties(tags);
    BackupSink s;
    ASSERT_EQ(Backup(p, s), 0);
    // For a copied cover the property keeps naming the copy after the backup, while clip paths are
    // put back.
    const std::u16string image = p.GetCurrentState()->fileProperties.Get(u"IMAGE", u"");
    const std::vector<std::string> names = FolderNames(scratch.Native("backup"));
    if (c.copied) {
      EXPECT_TRUE(s.errors.empty());
      ASSERT_EQ(names.size(), 2u);
      const std::string copy = names[0] == "safe.kqj" ? names[1] : names[0];
      EXPECT_EQ(image, scratch.Path("backup/" + copy));
      EXPECT_EQ(ReadBytes(scratch.Native("backup/" + copy)), ReadBytes(pictures.Native(c.name)));
    } else {
      // A refused cover costs one error message: the backup still returned 0 and wrote the project
      // file.
      EXPECT_EQ(s.errors, std::vector<std::u16string>{u"Failed to backing up file: " + pictures.Path(c.name)});
      EXPECT_EQ(names, std::vector<std::string>{"safe.kqj"});
      EXPECT_EQ(image, pictures.Path(c.name));
    }
  }
}

TEST_F(ProjectBackupTest, CancelDuringTheCopiesRestoresThePaths) {
  WriteBytes(scratch.Native("a/v.mp4"), "v");
  WriteBytes(scratch.Native("a/w.mp4"), "w");
  LProject p;
  TestFileClip* v = AddFile(p, kClipVideo, u"v", "a/v.mp4");
  TestFileClip* w = AddFile(p, kClipVideo, u"w", "a/w.mp4");
  BackupSink s;
  s.cancelAt = 5;  // two tests before the copies, then one per copy (and the copy's own)
  // Stopping among the copies comes before the project file is written, so safe.kqj must not
  // exist; the test says nothing of media already copied.
  EXPECT_EQ(Backup(p, s), 1);
  EXPECT_EQ(PathOf(v), scratch.Path("a/v.mp4"));
  EXPECT_EQ(PathOf(w), scratch.Path("a/w.mp4"));
  EXPECT_FALSE(Exists(scratch.Native("backup/safe.kqj")));
}

}  // namespace
