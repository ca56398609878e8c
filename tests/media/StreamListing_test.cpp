// Stream listing and the stream choice: the dialog's texts, FFmpeg's list
// and best stream, and the dialog's answer (a double stands in for the
// window layer's dialog).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Utf.h"
#include "media/components/ComponentStore.h"
#include "media/ffmpeg/FfmpegStreamList.h"
#include "media/open/StreamListing.h"

namespace {

// Checks the stream choice in three steps: the texts built for one stream, the list and best
// stream FFmpeg gives for a real file, and the selection a dialog writes back. Fixtures() makes
// that file with the ffmpeg tool and returns its folder, which both file-based tests share. The
// work is done in a folder named after the process and renamed at the end, so parallel runs don't
// see half a fixture; the loser of a race deletes its own copy. DialogDouble is installed through
// SetStreamSelectorHook and talks to the test through two globals.
std::string Fixtures() {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  std::string base = std::string(root ? root : "testdata");
  std::string folder = base + "/stream_listing_1";
  // The script touches .made after its last ffmpeg command, and set -e stops it at the first
  // failure, so the marker stands for a complete folder.
  if (access((folder + "/.made").c_str(), F_OK) == 0) return folder;
  std::string work = base + "/stream_listing.tmp" + std::to_string(getpid());
  std::string ff = "ffmpeg -nostdin -v error -y ";
  std::string tone = "-f lavfi -i sine=r=48000:d=0.3 ";
  // Three audio streams, the second marked as the default one.
  std::string script =
      "set -e; mkdir -p '" + base + "' '" + work + "' && cd '" + work + "'\n" + ff +
      "-f lavfi -i testsrc=s=64x48:r=25:d=0.3 " + tone + tone + "-f lavfi -i sine=r=22050:d=0.3 " +
      "-map 0 -map 1 -map 2 -map 3 -c:v mpeg4 -c:a pcm_s16le -ac:a:1 2 "
      "-metadata:s:a:0 language=und -metadata:s:a:1 language=deu -metadata:s:a:2 language=eng "
      "-disposition:a:0 0 -disposition:a:1 default -disposition:a:2 0 three.nut\n" +
      "touch .made; cd ..; mv -T '" + work + "' '" + folder + "' 2>/dev/null || rm -rf '" + work + "'\n";
  std::string scriptFile = base + "/stream_listing" + std::to_string(getpid()) + ".sh";
  std::system(("mkdir -p '" + base + "'").c_str());
  std::ofstream(scriptFile) << script;
  EXPECT_EQ(std::system(("bash '" + scriptFile + "'").c_str()), 0);
  std::remove(scriptFile.c_str());
  return folder;
}

TEST(StreamListing, ItemsAndPathTexts) {
  LAudioStreamInfo stream;
  stream.channels = 2;
  stream.sampleRate = 48000;
  std::u16string eng = u"eng";
  std::copy(eng.begin(), eng.end(), stream.language);
  EXPECT_EQ(U8(FormatStreamItem(2, stream)), "Stream 2 (eng): 2 channel(s), 48000 Hertz");
  // An undetermined language is left out of the label like an empty one, whatever its case, so the
  // parentheses go too.
  std::u16string und = u"UND";
  std::copy(und.begin(), und.end(), stream.language);
  EXPECT_EQ(U8(FormatStreamItem(1, stream)), "Stream 1: 2 channel(s), 48000 Hertz");
  stream.language[0] = 0;
  EXPECT_EQ(U8(FormatStreamItem(3, stream)), "Stream 3: 2 channel(s), 48000 Hertz");
  EXPECT_EQ(U8(StreamSelectorFileName(u"C:\\clips\\a.mts")), "File Name: a.mts");
  EXPECT_EQ(U8(StreamSelectorLocation(u"C:\\clips\\a.mts")), "Location: C:\\clips");
  // For a file in the root the slash itself stays as the location.
  EXPECT_EQ(U8(StreamSelectorLocation(u"/a.mts")), "Location: /");
  EXPECT_EQ(U8(StreamSelectorFileName(u"C:")), "File Name: ");
}

TEST(StreamListing, FfmpegListsEveryStreamAndItsBestChoice) {
  InstallComponentStore();
  LVideoStreamInfo* video = nullptr;
  LAudioStreamInfo* audio = nullptr;
  int32_t choice = -1;
  ASSERT_TRUE(ListFfmpegStreams(U16(Fixtures() + "/three.nut").c_str(), video, audio, &choice));
  // The second audio stream carries the default flag. Choices count audio streams from 0, so it is
  // 1 here although the video comes first in the file.
  EXPECT_EQ(choice, 1);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->width, 64);
  int n = 0;
  for (LAudioStreamInfo* s = audio; s; s = s->next, ++n) EXPECT_EQ(s->streamId, n);
  ASSERT_EQ(n, 3);
  EXPECT_EQ(U8(audio->next->language), "ger");  // the bibliographic form
  EXPECT_EQ(audio->next->channels, 2u);
  EXPECT_EQ(audio->next->next->sampleRate, 22050u);
  FreeStreamInfoList(video);
  FreeStreamInfoList(audio);
  EXPECT_STREQ(BibliographicLanguageCode("fra"), "fre");
  EXPECT_STREQ(BibliographicLanguageCode("eng"), "eng");
}

int gDialogRuns = 0;
bool gDialogAnswer = false;
// Writes the selection on acceptance and leaves it untouched on cancel, so a changed value after a
// cancel would come from ListMediaStreams.
bool DialogDouble(uint64_t, const char16_t*, const LAudioStreamInfo*, int32_t* selection) {
  ++gDialogRuns;
  if (gDialogAnswer) *selection = 2;
  return gDialogAnswer;
}

TEST(StreamListing, CancelKeepsThePreviousChoice) {
  InstallComponentStore();
  std::u16string path = U16(Fixtures() + "/three.nut");
  SetStreamSelectorHook(&DialogDouble);
  LVideoStreamInfo* video = nullptr;
  LAudioStreamInfo* audio = nullptr;
  int32_t videoChoice = 0, choice = 0;
  gDialogAnswer = false;
  EXPECT_TRUE(ListMediaStreams(path.c_str(), &videoChoice, &choice, video, audio, 1, true));
  EXPECT_EQ(gDialogRuns, 1);
  // FFmpeg's best stream is 1, so a 0 shows that the caller's value survived the cancel.
  EXPECT_EQ(choice, 0);
  EXPECT_EQ(videoChoice, -1);
  gDialogAnswer = true;
  EXPECT_TRUE(ListMediaStreams(path.c_str(), &videoChoice, &choice, video, audio, 1, true));
  EXPECT_EQ(choice, 2);
  // No parent window: no dialog, the caller's choice stays.
  choice = 0;
  // gDialogAnswer is still true, so a dialog run here would turn the choice into 2.
  EXPECT_TRUE(ListMediaStreams(path.c_str(), &videoChoice, &choice, video, audio, 0, true));
  EXPECT_EQ(gDialogRuns, 2);
  EXPECT_EQ(choice, 0);
  SetStreamSelectorHook(nullptr);
  FreeStreamInfoList(video);
  FreeStreamInfoList(audio);
}

}  // namespace
