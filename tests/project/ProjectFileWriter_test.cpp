/*
 * Checks the text that the project writer makes and how it is saved to disk. Most tests build a
 * small project in memory, write it to a string, split that into lines and compare positions, keys
 * and escaped values; the checksum is verified on the whole text. Two tests install process-wide
 * hooks, one for writing relative clip records and one for allocating memory, and must put them
 * back before they end. The save test works on a real file in a scratch folder and competes for
 * its lock file.
 */
#include "project/file/ProjectFileWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ProjectDoubles.h"
#include "ScratchFolder.h"
#include "base/text/CharsetConversion.h"
#include "base/containers/CheckedAlloc.h"
#include "base/files/LockFile.h"
#include "base/files/RelativePath.h"
#include "project/Project.h"
#include "project/clips/ClipTypes.h"
#include "project/file/ProjectChecksum.h"
#include "project/sequence/Sequence.h"
#include "project/subtitles/SubtitleClip.h"

namespace {

// Splits at line feeds only, so a carriage return stays at the end of its line, which the check
// for the settings line needs.
std::vector<std::string> Lines(const LStringA& text) {
  std::vector<std::string> lines;
  std::string s(text.c_str(), text.length), line;
  std::istringstream in(s);
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// A record gives "h" because its handle comes first. A line without an equals sign comes back
// whole.
std::string KeyOf(const std::string& line) { return line.substr(0, line.find_first_of("=")); }

bool Verifies(const LStringA& text) { return VerifyProjectChecksum(text.c_str(), text.length, 13); }

class ProjectFileWriterTest : public OpenProjectTest {};

// Building twice without a change between must give equal text, so writing may not draw handles or
// alter anything that is written.
TEST_F(ProjectFileWriterTest, NewProjectWritesLinesInOrderAndTwiceTheSame) {
  LProject p;
  LStringA a, b;
  BuildProjectText(p, &a, false);
  BuildProjectText(p, &b, false);
  EXPECT_EQ(std::string(a.c_str(), a.length), std::string(b.c_str(), b.length));
  ASSERT_TRUE(Verifies(a));

  const std::vector<std::string> lines = Lines(a);
  std::vector<std::string> keys;
  for (const std::string& l : lines) keys.push_back(KeyOf(l));
  const std::vector<std::string> expected = {
      "version", "hindex", "folders", "h", "h", "h", "h", "clips", "h", "tracks", "h", "h", "trackclips",
      "subtitletracks", "h", "subtitleclips", "transitions", "effectchains", "groups", "bookmarks",
      "Type", "videooutput", "tags", "wizardused", "cacheid", "revision", "checksum"};
  ASSERT_EQ(keys, expected) << a.c_str();
  EXPECT_EQ(lines[0], "version=13");
  EXPECT_EQ(lines[2], "folders=4");
  for (int i = 3; i < 7; ++i) EXPECT_NE(lines[i].find("&selected="), std::string::npos);
  EXPECT_EQ(lines[7], "clips=1&relativepaths=0");
  EXPECT_NE(lines[8].find("&selected=1"), std::string::npos);
  EXPECT_NE(lines[14].find("subtitlechannels=0"), std::string::npos);
  EXPECT_EQ(lines[21].back(), '\r');  // the settings line alone ends in CRLF
  EXPECT_EQ(lines[22], "tags=0");
  EXPECT_EQ(lines[25], "revision=891606");
  // Nine characters for "checksum=" and 64 for its value.
  EXPECT_EQ(lines[26].size(), 73u);
  EXPECT_GT(p.textSizeHint, a.length);
}

TEST_F(ProjectFileWriterTest, ClipsChainsBookmarksAndTags) {
  LProject p;
  TestClip* video = AddMedia(p, kClipVideo, u"v");
  TestClip* audio = AddMedia(p, kClipAudio, u"a");
  TestClip* image = AddMedia(p, kClipImage, u"i");
  // The video clip is linked to the audio clip and must follow it.
  video->SetLinkedClip(audio->GetHandle());
  audio->SetLinkedClip(video->GetHandle());
  image->GetEffectChain().speed = 2.0;
  // The name holds the characters that would break a record: the separators & and =, the escape
  // sign % and a line feed. The position 0x100000001 is 4294967297, just past 32 bits.
  image->AddBookmark(u"a&b=%\nc", int64_t{0x100000001}, 0x0000FF);
  LStringMap tags;
  tags.SetString(u"Title", u"A&B");
  tags.SetString(u"IMAGE", u"c:\\x.png");
  p.GetCurrentState()->fileProperties.Assign(tags);

  LStringA text;
  WriteProjectText(p, &text, false);
  ASSERT_TRUE(Verifies(text));
  const std::vector<std::string> lines = Lines(text);
  // Gives the index of the first line that starts with the prefix, or the number of lines when
  // there is none.
  auto find = [&](const std::string& prefix) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].rfind(prefix, 0) == 0) return i;
    return lines.size();
  };
  const size_t clips = find("clips=");
  ASSERT_LT(clips, lines.size());
  // The sequence of the new project plus the three media clips.
  EXPECT_EQ(lines[clips], "clips=4&relativepaths=0");
  const std::string aHandle = "h=" + std::to_string(audio->GetHandle()) + "&";
  const std::string vHandle = "h=" + std::to_string(video->GetHandle()) + "&";
  // The sequence takes the first record, so the audio clip is second and the video third, although
  // the video was added first.
  EXPECT_EQ(lines[clips + 2].rfind(aHandle, 0), 0u);
  EXPECT_EQ(lines[clips + 3].rfind(vHandle, 0), 0u);

  const size_t chains = find("effectchains=");
  // Only the image has a changed chain, its speed of 2, so the other clips write none.
  EXPECT_EQ(lines[chains], "effectchains=1");
  EXPECT_NE(lines[chains + 1].find("&hclip=" + std::to_string(image->GetHandle())), std::string::npos);

  const size_t marks = find("bookmarks=");
  EXPECT_EQ(lines[marks], "bookmarks=1");
  EXPECT_EQ(lines[marks + 1], "name=a%26b%3D%25%0Ac&position=4294967297&color=255&hclip=" +
                                  std::to_string(image->GetHandle()));

  const size_t tagLine = find("tags=");
  EXPECT_EQ(lines[tagLine], "tags=2");
  // The count gives the number of tags, but both share one line. IMAGE comes first although it was
  // set second.
  EXPECT_EQ(lines[tagLine + 1], "IMAGE=c%3A%5Cx.png&Title=A%26B");
}

TEST_F(ProjectFileWriterTest, RelativePathsGoThroughTheFileClipsWriter) {
  LProject p;
  TestClip* video = AddMedia(p, kClipVideo, u"v", 10000, u"/work/media/v.mp4");
  TestClip* text = AddMedia(p, kClipText, u"t");
  CopyMaxPathW(p.projectPath, u"/work/p.kqj");
  SetRelativeClipRecordWriter([](const LClip& clip, LStringA* out, const char16_t* folder) {
    char16_t relative[kMaxPath];
    // Returning false tells the caller that no relative record was made, so the full one is
    // written; the text clip takes this way.
    if (!MakeRelativePath(relative, folder, clip.GetMediaPath())) return false;
    LUtf8Buf utf8(relative);
    out->Clear();
    out->Append("path=");
    out->Append(utf8.text);
    return true;
  });
  LStringA out;
  WriteProjectText(p, &out, true);
  // Cleared before the checks, so that no later test writes through this hook.
  SetRelativeClipRecordWriter(nullptr);
  const std::string s(out.c_str(), out.length);
  EXPECT_NE(s.find("clips=3&relativepaths=1\n"), std::string::npos);
  EXPECT_NE(s.find("\npath=media/v.mp4\n"), std::string::npos) << s;
  // A text clip has no file: its full record is written.
  EXPECT_NE(s.find("\nh=" + std::to_string(text->GetHandle()) + "&"), std::string::npos);
  (void)video;
}

TEST_F(ProjectFileWriterTest, TextCutByAFailedAllocationNeverVerifies) {
  LProject p;
  for (int i = 0; i < 40; ++i) AddMedia(p, kClipImage, u"picture with a long enough name");
  LStringA whole;
  WriteProjectText(p, &whole, false);
  // The full text must verify first; otherwise the failure expected at the end would prove nothing
  // about the cut. It must also be longer than 4096 bytes, which the 40 long names provide for.
  ASSERT_TRUE(Verifies(whole));
  // Strings cannot grow past 4 KB: appends are dropped and the text comes out short.
  SetRawAllocatorForTesting([](size_t n) -> void* { return n > 4096 ? nullptr : std::malloc(n); });
  LStringA cut;
  WriteProjectText(p, &cut, false);
  // Restored before the checks, which may allocate as well.
  SetRawAllocatorForTesting(nullptr);
  EXPECT_LT(cut.length, whole.length);
  EXPECT_FALSE(Verifies(cut));
}

TEST_F(ProjectFileWriterTest, ProjectFolderOfSourcePath) {
  // The separator is dropped from the folder except at the root, where "/" itself remains. A bare
  // file name gives an empty folder.
  struct Case {
    const char16_t* path;
    std::u16string folder;
  } cases[] = {{u"c:\\work\\a.kqj", u"c:\\work"}, {u"/a.kqj", u"/"}, {u"a.kqj", u""}, {u"/w/p/a.kqj", u"/w/p"}};
  for (const Case& c : cases) {
    char16_t folder[kMaxPath];
    GetProjectFolder(c.path, folder);
    EXPECT_EQ(std::u16string(folder), c.folder);
  }
}

TEST_F(ProjectFileWriterTest, SaveReplacesTheFileWhole) {
  ScratchFolder scratch;
  const std::string path = scratch.Native("p.kqj");
  { std::ofstream(path) << "old"; }
  LProject p;
  LStringW wide;
  wide.SetUtf8(path.c_str());
  std::u16string w(wide.c_str());
  std::copy(w.begin(), w.end(), p.projectPath);
  // The copy above brings no terminator, so it is set by hand.
  p.projectPath[w.size()] = 0;
  ASSERT_TRUE(SaveProjectFile(p));
  // Read in binary so that the line ends reach the checksum exactly as they were stored.
  std::ifstream in(path, std::ios::binary);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(VerifyProjectChecksum(saved.data(), saved.size(), 13));
  // While another saver holds the project's lock file the save waits and
  // then fails, leaving the saved file as it was.
  LFileHandle lock = kInvalidFileHandle;
  ASSERT_TRUE(ClaimLockFile(&lock, p.projectPath));
  EXPECT_FALSE(SaveProjectText(p.projectPath, LStringA("other")));
  // Released only after the refused save; the comparison below then shows that the file still
  // holds the first save.
  PlatformCloseFile(lock);
  std::ifstream again(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), saved);
  // A save into a folder that does not exist fails and creates nothing.
  EXPECT_FALSE(SaveProjectText(u"/nonexistent-rodu/x.kqj", LStringA("x")));
}

}  // namespace

namespace {

TEST_F(ProjectFileWriterTest, SubtitleTracksChannelsAndCues) {
  LProject p;
  LSequence* seq = static_cast<LSequence*>(p.GetCurrentSequence());
  ASSERT_NE(seq, nullptr);
  seq->GetMainSubtitleTrack().name.Assign(u"Main");
  auto* channel = new LSubtitleTrack();
  channel->name.Assign(u"Second");
  // Kept because the cue is added by track handle and the expected lines name it too.
  const LHandle channelHandle = channel->handle;
  LSubtitleTrack* list = channel;
  seq->AppendSubtitleChannels(list);
  auto* cue = new LSubtitleClip();
  // One past the largest unsigned 32-bit value, so a narrower offset would be written as 0.
  cue->offset = 0x100000000LL;
  cue->style.Text.Assign(u"hi");
  ASSERT_TRUE(seq->AddSubtitleClipToTrack(channelHandle, cue));

  LStringA text;
  BuildProjectText(p, &text, false);
  ASSERT_TRUE(Verifies(text));
  const std::vector<std::string> lines = Lines(text);
  size_t at = 0;
  while (at < lines.size() && KeyOf(lines[at]) != "subtitletracks") ++at;
  ASSERT_LT(at + 4, lines.size());
  // The count covers only the main track. Its extra channel is announced by subtitlechannels=1 and
  // follows on a line of its own without hsequence.
  EXPECT_EQ(lines[at], "subtitletracks=1");
  EXPECT_EQ(lines[at + 1], "h=" + std::to_string(seq->GetMainSubtitleTrack().handle) +
                               "&name=Main&subtitlechannels=1&hsequence=" + std::to_string(seq->GetHandle()));
  EXPECT_EQ(lines[at + 2], "h=" + std::to_string(channelHandle) + "&name=Second");
  EXPECT_EQ(lines[at + 3], "subtitleclips=1");
  const std::string prefix =
      "hsubtitletrack=" + std::to_string(channelHandle) + "&offset=4294967296&h=" + std::to_string(cue->GetHandle());
  // Only the start of the cue line is compared, since its style values follow; the text is then
  // looked for anywhere in the line.
  EXPECT_EQ(lines[at + 4].substr(0, prefix.size()), prefix);
  EXPECT_NE(lines[at + 4].find("&text=hi"), std::string::npos);
  EXPECT_EQ(KeyOf(lines[at + 5]), "transitions");
}

}  // namespace
