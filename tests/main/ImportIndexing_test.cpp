// The program's import: a transport stream is indexed once into its ".vidx"
// and its clip reads frames exactly through that index.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "../export/ExportHelpers.h"
#include "ProgramWorld.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "app/Settings.h"
#include "audio/cache/AudioCacheStore.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/VideoFrame.h"
#include "media/index/VideoIndex.h"
#include "media/index/VideoIndexJob.h"
#include "project/Project.h"
#include "project/RenderNodes.h"
#include "project/clips/VideoClip.h"
#include "project/file/ProjectLoadServices.h"

namespace {

class ImportIndexing : public ::testing::Test {
 protected:
  void SetUp() override {
    program_test::World();
    RegisterSettingsStore();
    SetAudioCacheFolder(cache_.Path().c_str());
  }
  void TearDown() override { SetAudioCacheFolder(u""); }

  // Imports the file; its video clip, or null.
  LVideoClip* Import(LProject& project, const std::string& file) {
    LMediaImportRequest request;
    request.project = &project;
    SetPath(request.filePath, U16(file));
    LSilentProgressSink sink;
    EXPECT_EQ(GetProjectLoadServices().ImportMediaFile(sink, request), 0);
    LClip* clip = project.FindMediaClip(request.createdClip);
    if (clip && clip->GetType() != kClipVideo) clip = project.FindMediaClip(clip->GetLinkedClip());
    return clip && clip->GetType() == kClipVideo ? static_cast<LVideoClip*>(clip) : nullptr;
  }

  ScratchFolder cache_;
};

TEST_F(ImportIndexing, TransportStreamIsIndexedOnceAndReadsFramesExactly) {
  const std::string file = program_test::World().folder.Native("indexed.m2ts");
  // Two sound streams: the import lists them before choosing one.
  ASSERT_TRUE(program_test::RunFfmpeg(
      "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2 "
      "-f lavfi -i sine=frequency=880:duration=2 -map 0 -map 1 -map 2 -c:v mpeg2video -g 12 -c:a mp2 "
      "-metadata:s:a:0 language=eng -metadata:s:a:1 language=ger -f mpegts '" + file + "'"));
  const std::u16string path = U16(file);
  const std::u16string vidx = GetVideoIndexFileName(path.c_str());
  ASSERT_FALSE(vidx.empty());
  unlink(U8(vidx).c_str());

  LProject project;
  LVideoClip* clip = Import(project, file);
  ASSERT_NE(clip, nullptr);
  EXPECT_TRUE(clip->indexed);
  EXPECT_EQ(access(U8(vidx).c_str(), F_OK), 0);
  EXPECT_TRUE(IsVideoIndexFileInUse(vidx));

  LRenderOutput output;
  output.width = 160;
  output.height = 120;
  output.frameRate = 25.0;
  LFrameSourcePtr source = clip->CreateSourceNode(&project, output, LRenderSettings());
  ASSERT_FALSE(source->IsNull());
  LSilentProgressSink sink;
  LVideoFrame frame;
  ASSERT_TRUE(source->Seek(1200));
  ASSERT_TRUE(source->ReadFrame(sink, frame, 0));
  // The picture shown at 1200 ms: the stream's pictures lie on the
  // container's clock, which the sound starts.
  EXPECT_LE(frame.time, 1200);
  EXPECT_GT(frame.time, 1200 - 40);
  const int64_t shown = frame.time;
  ASSERT_TRUE(source->Seek(0));
  LVideoFrame straight;
  int64_t last = -1;
  while (source->ReadFrame(sink, straight, 0) && straight.time <= 1200) last = straight.time;
  EXPECT_EQ(last, shown);

  // A second import reads the stored index: the file stays as written.
  struct stat before {};
  ASSERT_EQ(stat(U8(vidx).c_str(), &before), 0);
  LProject again;
  LVideoClip* second = Import(again, file);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->indexed);
  struct stat after {};
  ASSERT_EQ(stat(U8(vidx).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  unlink(U8(vidx).c_str());
}

}  // namespace
