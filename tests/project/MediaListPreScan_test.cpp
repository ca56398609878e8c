/*
 * Runs the quick media scans over project text, ScanProjectMedia for the newer layout and
 * ScanOldProjectMedia for the older one. Both hand back a linked list with the last clip of the
 * text first, set a flag for relative paths and return whether they found media. The caller owns
 * the list and gives it to FreeScannedMedia.
 */
#include "project/file/MediaListPreScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectLoadDoubles.h"
#include "project/Project.h"

namespace {

class MediaListPreScanTest : public ProjectLoadTest {};

std::vector<std::u16string> Paths(const LClip* list) {
  std::vector<std::u16string> paths;
  // A clip without a path becomes an empty string, so it still holds its place in the compared
  // order.
  for (; list; list = list->next) paths.push_back(list->GetMediaPath() ? list->GetMediaPath() : u"");
  return paths;
}

TEST_F(MediaListPreScanTest, ListsFileClipsInReverseOrderWithResolvedPaths) {
  const std::string text =
      "version=13\nhindex=9\nsecuritybookmarks=1\nclips=1\nfolders=1\nh=1&name=F\n"
      "clips=6&relativepaths=1\r\n"
      "h=2&type=3&name=v&hlinked=3&path=..%2Fm%2Fv.mp4\r\n"
      "h=3&type=5&name=s&path=%2Fabs%2Fs.wav\n"
      "h=4&type=13&name=seq&path=x.isq\n"
      "h=5&type=2&name=i\n"
      "h=6&type=4&name=t\n"
      "h=7&type=6&name=S\n";
  LProject p;
  CopyMaxPathW(p.projectPath, u"/w/proj/p.kqj");
  LClip* list = nullptr;
  bool relative = false;
  ASSERT_TRUE(ScanProjectMedia(p, text.data(), text.size(), &list, &relative));
  EXPECT_TRUE(relative);
  // Three of the six clips come back, one of them without a path. The project folder /w/proj
  // joined with ../m/v.mp4 gives /w/m/v.mp4.
  EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"", u"/abs/s.wav", u"/w/m/v.mp4"}));
  EXPECT_EQ(list->next->next->GetHandle(), 2);
  EXPECT_EQ(list->next->next->GetLinkedClip(), 0);  // the base record keeps no link
  FreeScannedMedia(list);

  const std::string onlySequence = "version=13\nhindex=9\nfolders=0\nclips=1&relativepaths=0\nh=4&type=13&path=x.isq\n";
  // Both outputs still hold values from the first scan here, so the checks below show that a scan
  // without a result resets them.
  EXPECT_FALSE(ScanProjectMedia(p, onlySequence.data(), onlySequence.size(), &list, &relative));
  EXPECT_FALSE(relative);
  EXPECT_EQ(list, nullptr);
}

TEST_F(MediaListPreScanTest, OldFilesPairSoundAndVideoOfOnePath) {
  const std::string text =
      "version=5\nhindex=9\nfolders=0\nfiles=5&relativepath=0\n"
      "path=%2Fm%2Fv.avi&type=0\npath=%2Fm%2Fv.avi&type=1\npath=SoundFile%2Fm%2Fa.wav\n"
      "path=SolidBlack\npath=%2Fm%2Fi.png&type=7\n";
  LProject p;
  LClip* list = nullptr;
  bool relative = true;
  ASSERT_TRUE(ScanOldProjectMedia(p, text.data(), text.size(), &list, &relative));
  EXPECT_FALSE(relative);
  // The prefix SoundFile is cut from the path, and that clip counts as sound. SolidBlack and the
  // line with type 7 give no record.
  EXPECT_EQ(Paths(list), (std::vector<std::u16string>{u"/m/a.wav", u"/m/v.avi", u"/m/v.avi"}));
  EXPECT_EQ(list->GetType(), kClipAudio);
  // Reversed order puts the record of the type 1 line before that of the type 0 line.
  const LClip* sound = list->next;
  const LClip* video = list->next->next;
  EXPECT_EQ(sound->GetLinkedClip(), video->GetHandle());
  EXPECT_EQ(video->GetLinkedClip(), sound->GetHandle());
  FreeScannedMedia(list);
}

}  // namespace
