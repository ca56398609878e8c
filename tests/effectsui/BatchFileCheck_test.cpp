/*
 * Checks how a batch's file list is validated before use, with real video files decoded by the
 * real reader. The fixture makes two short videos and one text file posing as a video, then passes
 * their paths to ValidateBatchFiles. That call edits the list in place, reports unreadable files
 * through a flag and returns true when the user cancelled.
 */
#include "effectsui/BatchFileCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "base/threads/SilentProgressSink.h"
#include "media/components/ComponentStore.h"
#include "media/sources/MatroskaSources.h"

namespace {

// The batch's real reader of the test files.
LFrameSource* OpenMatroska(const std::u16string& path, const LImageFormat&, void*) {
  // The format and the pointer go unused; they are there to fit the callback that
  // ValidateBatchFiles takes.
  return OpenMatroskaVideoSource(path.c_str());
}

// Cancelled before anything is read.
class LCancelledSink : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return true; }
};

class BatchFileCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v ffmpeg >/dev/null 2>&1"), 0) << "the tests need ffmpeg";
    InstallComponentStore();  // the decoders the reader finds
    for (const char* name : {"a.mkv", "c.mkv"}) {
      // 0.2 seconds at 25 frames a second makes five frames, which keeps the encoding quick.
      const std::string command = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x90:rate=25:duration=0.2 "
                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p '" + folder.Native(name) + "'";
      ASSERT_EQ(std::system(command.c_str()), 0);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // check reads it.
    std::ofstream(folder.Native("b.mkv")) << "not a video at all";
    // The bad file sits in the middle, so dropping it must keep both neighbours and their order.
    paths = {folder.Path("a.mkv"), folder.Path("b.mkv"), folder.Path("c.mkv")};
  }
  ScratchFolder folder;
  std::vector<std::u16string> paths;
};

TEST_F(BatchFileCheck, OnlyTheUnreadableFileIsDropped) {
  LSilentProgressSink sink;
  bool failed = false;
  EXPECT_FALSE(ValidateBatchFiles(&paths, sink, &failed, &OpenMatroska, nullptr));
  EXPECT_TRUE(failed);
  EXPECT_EQ(paths, (std::vector<std::u16string>{folder.Path("a.mkv"), folder.Path("c.mkv")}));

  // Cleared by hand, so that a true afterwards could come only from the second run, which gets the
  // shortened list.
  failed = false;
  EXPECT_FALSE(ValidateBatchFiles(&paths, sink, &failed, &OpenMatroska, nullptr));
  EXPECT_FALSE(failed) << "all of them decode: the list stays and the flag clear";
  EXPECT_EQ(paths.size(), 2u);
}

TEST_F(BatchFileCheck, CancellingKeepsTheFilesLeft) {
  LCancelledSink sink;
  bool failed = false;
  // The unreadable b.mkv is still in the list: a cancelled check drops nothing and leaves the flag
  // clear.
  EXPECT_TRUE(ValidateBatchFiles(&paths, sink, &failed, &OpenMatroska, nullptr));
  EXPECT_FALSE(failed);
  EXPECT_EQ(paths.size(), 3u);
  const LImageFormat format = BatchTestFormat();
  EXPECT_EQ(format.width, 512);
  EXPECT_EQ(format.height, 288);
  // 512 pixels of 4 bytes each make 2048.
  EXPECT_EQ(format.rowBytes0, 2048u);
}

}  // namespace
