/*
 * Opens project files from disk in two stages and checks what each accepts, reports and builds.
 * OpenProjectFile takes the path from a buffer, checks the file and fills in its text and version;
 * LoadProjectBody then builds the project from a context that points into that text. The buffer
 * must therefore outlive the load, and the version has to be carried over from it. The tests work
 * in a scratch folder on the real file system, while media imports and cache ids come from the
 * load double.
 */
#include "project/file/ProjectOpen.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ProjectLoadDoubles.h"
#include "ScratchFolder.h"
#include "base/text/CharsetConversion.h"
#include "project/Project.h"
#include "project/file/OldProjectReader.h"
#include "project/file/ProjectFileWriter.h"

namespace {

using ErrorSink = TestErrorSink;

class ProjectOpenTest : public ProjectLoadTest {
 protected:
  // The buffer is both input and output: its path has to be set before the call, and its text and
  // version are read after it. It may be reused, as some tests do, but then holds the values of
  // the last call.
  int32_t Open(const std::u16string& path, ErrorSink& errors, LProjectFileBuffer& file) {
    CopyMaxPathW(file.path, path.c_str());
    return OpenProjectFile(errors, file);
  }
  ScratchFolder scratch;
};

// To pass, a name must end in .kqj in lower case, the text must begin with "version=" without a
// space before it, and the number may not exceed 13. Low and negative numbers pass this stage, so
// whatever reads the body has to cope with them. A refusal leaves version at -1 and shows exactly
// one error.
TEST_F(ProjectOpenTest, OpenStageRefusesWhatIsNoProject) {
  struct Case {
    const char* name;
    std::string bytes;
    int32_t result;
    // Null means that the file should open without an error, and its text is then compared with
    // the written bytes.
    const char16_t* error;
    int32_t version;
  } cases[] = {
      {"p.kqj", "version=13\n", 0, nullptr, 13},
      {"p.kqj", "version= 13\nhindex=1\n", 0, nullptr, 13},
      {"p.kqj", "version=7\n", 0, nullptr, 7},
      {"p.kqj", "version=-5\n", 0, nullptr, -5},
      {"p.KQJ", "version=13\n", 2, u"Couldn't open a project file.\nNot a valid Roduvido project file.", -1},
      {"p", "version=13\n", 2, u"Couldn't open a project file.\nNot a valid Roduvido project file.", -1},
      {"p.kqj", " version=13\n", 2, u"The file provided is not a valid Roduvido project file.", -1},
      {"p.kqj", "", 2, u"The file provided is not a valid Roduvido project file.", -1},
      {"p.kqj", "version=14\n", 2, u"This version of the project file is not supported.\nTry to update Roduvido to the latest version.", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.bytes);
    WriteBytes(scratch.Native(c.name), c.bytes);
    // A new sink and buffer for each case keep the errors and version of one case from passing as
    // those of the next.
    ErrorSink errors;
    LProjectFileBuffer file;
    EXPECT_EQ(Open(scratch.Path(c.name), errors, file), c.result);
    EXPECT_EQ(file.version, c.version);
    if (c.error) {
      ASSERT_EQ(errors.errors.size(), 1u);
      EXPECT_EQ(errors.errors[0], c.error);
    } else {
      EXPECT_TRUE(errors.errors.empty());
      EXPECT_EQ(std::string(file.text.c_str(), file.text.length), c.bytes);
    }
    // Removed at once, so that p.KQJ can't meet a leftover p.kqj on a file system that ignores
    // case.
    unlink(scratch.Native(c.name).c_str());
  }
  ErrorSink errors;
  LProjectFileBuffer file;
  EXPECT_EQ(Open(scratch.Path("missing.kqj"), errors, file), 2);
  EXPECT_EQ(errors.errors.back(), u"Could not find the project file.");
}

TEST_F(ProjectOpenTest, HugeFilesAndFifosAreRefusedWithoutReading) {
  const std::string big = scratch.Native("big.kqj");
  WriteBytes(big, "version=13\n");
  // Grows the file to 300 MiB, or 314572800 bytes. Its start is still a valid version line, so the
  // size alone must cause the refusal.
  ASSERT_EQ(truncate(big.c_str(), (int64_t{300} << 20)), 0);  // sparse: nothing is written
  ErrorSink errors;
  LProjectFileBuffer file;
  EXPECT_EQ(Open(scratch.Path("big.kqj"), errors, file), 2);
  EXPECT_EQ(errors.errors.back(), u"The file format is not supported.");
  // Opening a pipe for reading normally blocks until a writer appears, and none does here. An
  // opener that didn't rule out pipes beforehand would hang the test instead of failing it.
  ASSERT_EQ(mkfifo(scratch.Native("pipe.kqj").c_str(), 0600), 0);
  EXPECT_EQ(Open(scratch.Path("pipe.kqj"), errors, file), 2);
}

// A name that is too long is cut to 38 characters plus three dots, 41 in all; the second name has
// 48. The folder part is dropped first, and "C:" leaves nothing after it.
TEST_F(ProjectOpenTest, DisplayNameIsShortened) {
  char16_t out[kMaxPath];
  ShortenNameForDisplay(u"/a/b/short.kqj", out);
  EXPECT_EQ(std::u16string(out), u"short.kqj");
  ShortenNameForDisplay(u"/a/a very long project name that goes on and on.kqj", out);
  EXPECT_EQ(std::u16string(out).size(), 41u);
  EXPECT_EQ(std::u16string(out).substr(38), u"...");
  ShortenNameForDisplay(u"C:", out);
  EXPECT_EQ(std::u16string(out), u"");
}

TEST_F(ProjectOpenTest, CacheFolderRules) {
  const std::u16string root = scratch.Path("cache");
  load.cacheRoot = root;
  mkdir(scratch.Native("cache").c_str(), 0700);
  // The smallest body these loads need: one sequence with a video and an audio track, and zero
  // counts for the other tables. The version line is there too, but the loader is told the version
  // through the context.
  const std::string v13 =
      "version=13\nhindex=10\nfolders=0\nclips=1&relativepaths=0\nh=1&type=6&name=S\ntracks=2\n"
      "h=2&type=1&hsequence=1\nh=3&type=2&hsequence=1\ntrackclips=0\nsubtitletracks=0\nsubtitleclips=0\n"
      "transitions=0\neffectchains=0\ngroups=0\nbookmarks=0\n";
  // The text is local and the context merely points at it, which works because the load has
  // finished before the lambda returns.
  auto load13 = [&](const std::string& cacheLine, LProject& p) {
    const std::string text = v13 + "exportdialog=1\nvideooutput=1\ntags=0\nwizardused=0\n" + cacheLine + "\n";
    LProjectLoadContext context;
    context.text = text.data();
    context.length = text.size();
    context.version = 13;
    return LoadProjectBody(p, sink, context);
  };
  // A zero id gets a fresh id and its folder.
  load.freeIds = {0xabc};
  LProject fresh;
  ASSERT_EQ(load13("cacheid=0", fresh), 0);
  EXPECT_EQ(fresh.cacheId, 0xabc);
  EXPECT_TRUE(Exists(scratch.Native("cache/abc")));
  EXPECT_EQ(load.videoCacheFolder, root + u"/abc");
  // A kept id keeps its folder, made when missing.
  LProject kept;
  ASSERT_EQ(load13("cacheid=255", kept), 0);
  EXPECT_EQ(kept.cacheId, 255);
  EXPECT_TRUE(Exists(scratch.Native("cache/ff")));

  // No free id: the root is cleaned of empty folders only, then asked again.
  mkdir(scratch.Native("cache/full").c_str(), 0700);
  WriteBytes(scratch.Native("cache/full/frames.cache"), "x");
  mkdir(scratch.Native("cache/RoduvidoSoundCache").c_str(), 0700);
  mkdir(scratch.Native("cache/outside").c_str(), 0700);
  WriteBytes(scratch.Native("cache/outside/keep"), "");
  // The link leads to a folder that the cleaning removes. It must be neither followed nor deleted
  // itself.
  symlink(scratch.Native("cache/outside").c_str(), scratch.Native("cache/link").c_str());
  // The first answer is 0, which sets off the cleaning, and the second gives id 5. By now abc is
  // an empty folder and goes, full holds one byte and stays, and RoduvidoSoundCache stays although
  // it is empty.
  load.freeIds = {-1, 0x5};
  LProject cleaned;
  ASSERT_EQ(load13("cacheid=0", cleaned), 0);
  EXPECT_EQ(cleaned.cacheId, 5);
  EXPECT_FALSE(Exists(scratch.Native("cache/abc")));
  EXPECT_FALSE(Exists(scratch.Native("cache/outside")));  // empty files weigh nothing
  EXPECT_TRUE(Exists(scratch.Native("cache/full/frames.cache")));
  EXPECT_TRUE(Exists(scratch.Native("cache/RoduvidoSoundCache")));
  struct stat st;
  // Uses lstat because the link's target is gone: stat would follow the link and fail even though
  // the link is still there.
  EXPECT_EQ(lstat(scratch.Native("cache/link").c_str(), &st), 0);  // links are left as they are
  // Still none: the project keeps id 0.
  load.freeIds = {-1, -1};
  LProject none;
  ASSERT_EQ(load13("cacheid=0", none), 0);
  EXPECT_EQ(none.cacheId, 0);
}

TEST_F(ProjectOpenTest, OldAndNewFilesOpenFromDiskEndToEnd) {
  load.cacheRoot = scratch.Path("cache");
  const std::string media = scratch.Native("v.avi");
  WriteBytes(media, "media");
  load.media[scratch.Path("v.avi")] = {kClipVideo, 8000, true};
  // Percent signs inside values are encoding, so data0=s%3D50 carries "s=50". Records refer to
  // each other by handle: 20 and 21 are placed clips of files 11 and 12, and sound clip 30 belongs
  // to 20. File 12 has a colour in place of a path and needs no import.
  const std::string v5 =
      "version=5\nhindex=100\nfolders=1\nh=50&name=Old&hfolder=0\n"
      "files=3&relativepath=1\n"
      "h=10&type=1&path=v.avi\nh=11&type=0&path=v.avi\nh=12&path=SolidRGB255%20128%200&duration=2000\n"
      "clips=0\nsequenceclips=2\nh=20&hfile=11&in=0&out=4000\nh=21&hfile=12&in=0&out=2000\n"
      "transitions=1\nhclipA=20&hclipB=21&durationA=500&durationB=500&type=2\n"
      "effects=2\nhclip=20&effectobjects=1&type0=20&data0=s%3D50\nhclip=21&effectobjects=1&type0=15\n"
      "subtitleclips=0\noverlayclips=0\nsequence=21,20\n"
      "tracks=2\nname=Music&soundprocesschain=1&data0=type%3Decho%26Gain%3D3\nname=Other&mute=1\n"
      "soundclips=2&relativepath=1\n"
      "h=30&hsequenceclip=20&position=0&trackno=0&connected=1&cutlistaudio=path0%3Dv.avi%26samplerate%3D1000%26length0%3D4000\n"
      "h=31&position=1000&trackno=0&cutlistaudio=path0%3Dv.avi%26samplerate%3D1000%26length0%3D1000\n"
      "bookmarks=1\nname=Here&position=7&color=3\n";
  WriteBytes(scratch.Native("old.kqj"), v5);
  ErrorSink errors;
  LProjectFileBuffer file;
  ASSERT_EQ(Open(scratch.Path("old.kqj"), errors, file), 0);
  LProject p;
  // The media paths in the text are relative, so the project must know its own path before the
  // body is loaded. Otherwise v.avi couldn't be resolved to the entry in the media table.
  CopyMaxPathW(p.projectPath, file.path);
  LProjectLoadContext context;
  context.text = file.text.c_str();
  context.length = file.text.length;
  context.version = file.version;
  ASSERT_EQ(LoadProjectBody(p, sink, context), 0);
  EXPECT_EQ(load.imported.size(), 1u);  // the sound and video lines of one file import once
  LSequence* s = p.GetCurrentSequence();
  LTrackClip* video = s->FindTrackClip(20);
  LTrackClip* blank = s->FindTrackClip(21);
  ASSERT_TRUE(video && blank);
  // The sequence line lists 21 before 20. The blank clip lasts 2000 and starts at 0, so the video
  // follows at 2000.
  EXPECT_EQ(blank->GetPosition(), 0);  // laid out in the saved order
  EXPECT_EQ(video->GetPosition(), 2000);
  EXPECT_DOUBLE_EQ(video->GetEffectChain().GetSpeed(), 0.5);
  EXPECT_EQ(p.FindMediaClip(12)->GetType(), kClipBlank);
  ASSERT_TRUE(s->FindTrackClip(30));
  EXPECT_EQ(s->FindTrackClip(30)->GetLinkedClip(), 20);
  // The record of clip 30 gives no speed; it takes the 0.5 of the video clip it is connected to,
  // which keeps the two in step.
  EXPECT_DOUBLE_EQ(s->FindTrackClip(30)->GetEffectChain().GetSpeed(), 0.5);
  ASSERT_TRUE(s->FindTrackClip(30)->GetEffectChain().effects);
  EXPECT_EQ(s->FindTrackClip(30)->GetEffectChain().effects->typeId, 1005);
  // The second sound clip overlaps the first on track 0 and moves on.
  EXPECT_NE(s->FindTrackOfClip(31), s->FindTrackOfClip(30));
  // The clip that gave way went to the second track already in the file, so no third one was
  // created.
  EXPECT_EQ(s->CountTracks(kTrackAudio), 2);
  EXPECT_EQ(std::u16string(s->GetBookmarks()->name), u"Here");
  EXPECT_NE(p.cacheId, 0);

  // A version-13 file written by the writer opens the same way.
  LStringA text;
  WriteProjectText(p, &text, false);
  WriteBytes(scratch.Native("new.kqj"), std::string(text.c_str(), text.length));
  LProjectFileBuffer again;
  ASSERT_EQ(Open(scratch.Path("new.kqj"), errors, again), 0);
  EXPECT_EQ(again.version, 13);
  LProject q;
  LProjectLoadContext context13;
  context13.text = again.text.c_str();
  context13.length = again.text.length;
  context13.version = again.version;
  ASSERT_EQ(LoadProjectBody(q, sink, context13), 0);
  EXPECT_TRUE(q.FindTrackClip(30));
  // The saved id is kept on reopening, so both projects use the same cache folder. A new id would
  // leave the existing cache files unused.
  EXPECT_EQ(q.cacheId, p.cacheId);
}

// The path is stored encoded but reported decoded, so %2Fnowhere%2Fx.png appears as
// /nowhere/x.png. One missing file makes the whole read end with 2.
TEST_F(ProjectOpenTest, OldFileWithAMissingMediaFileFails) {
  const std::string v2 = "version=2\nhindex=5\nfolders=0\nfiles=1&relativepath=0\nh=3&type=2&path=%2Fnowhere%2Fx.png\n";
  LProjectLoadContext context;
  context.text = v2.data();
  context.length = v2.size();
  context.version = 2;
  LProject q;
  EXPECT_EQ(ReadOldProjectFile(q, sink, context), 2);
  // A fatal check, because calling back() on an empty vector is undefined.
  ASSERT_FALSE(load.failedFiles.empty());
  EXPECT_EQ(load.failedFiles.back(), u"/nowhere/x.png: Couldn't locate file.");
}

}  // namespace
