// SubRip reading and writing.
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "SubtitleTestSupport.h"
#include "text/subtitles/SrtFile.h"

namespace {

using namespace subtitle_test;

// Checks SubRip reading and writing on tracks held in memory, and at the end through files in a
// scratch folder. Read parses text over a default style and returns the number of cues it added,
// while Written builds the text of a track. Cues lists a track's cues, and those just read come
// last one first, so index 0 is the end of the file. The tests make their own tracks and share no
// state.
int32_t Read(LSubtitleTrack* track, const std::u16string& text) { return ReadSrtText(track, text, LTextStyle()); }

// Uses EXPECT because ASSERT cannot stand in a function that returns a value; after a failed build
// the caller still gets whatever text there is.
std::u16string Written(const LSubtitleTrack& track) {
  std::u16string text;
  EXPECT_TRUE(BuildSrtText(track, &text));
  return text;
}

TEST(SrtFile, ACueReadsWithTheSubRipLook) {
  LSubtitleTrack track;
  EXPECT_EQ(Read(&track, u"1\r\n00:00:01,000 --> 00:00:03,500\r\nHello\r\n\r\n"), 1);
  const auto cues = Cues(track);
  ASSERT_EQ(cues.size(), 1u);
  const LSubtitleClip& c = *cues[0];
  EXPECT_EQ(c.offset, 1000);
  EXPECT_EQ(c.length, 2500);
  // GetOut counts from the cue's own start: 3500 - 1000 = 2500, not the 3500 at which the cue ends
  // on the track.
  EXPECT_EQ(c.GetOut(), 2500);
  EXPECT_EQ(TextOf(c), u"Hello");
  EXPECT_EQ(c.style.TextHorizontalAlign, 1);
  EXPECT_EQ(c.style.TextVerticalAlign, 2);
  EXPECT_TRUE(c.style.TextBorder);
  EXPECT_EQ(c.style.TextBorderColor, 0);
  EXPECT_FLOAT_EQ(c.style.TextBorderScale, 0.05f);
  EXPECT_EQ(c.style.TextHeightPercent, 14);
}

TEST(SrtFile, TimingFormsAndMarkupRead) {
  struct Case {
    const char16_t* file;
    int64_t start, length;
    const char16_t* text;
    bool italic;
  };
  // The digits after the comma are a plain count of milliseconds, so ",50" is 50 and the start is
  // 1050, which leaves 2000 - 1050 = 950 as the length. Cue numbers need not start at 1, stray
  // lines before a cue are passed over, and the last line may lack its line end. Line ends inside
  // the text come out as CR LF.
  const Case cases[] = {
      {u"1\n00:00:01,000-->00:00:02,000\nA\n", 1000, 1000, u"A", false},
      {u"1\n00:00:01,50 --> 00:00:02,000\nA\n", 1050, 950, u"A", false},
      {u"7\n00:00:01,000 --> 00:00:02,000\n<i>Hi</i>\nthere\n\n", 1000, 1000, u"Hi\r\nthere", true},
      {u"junk\n0\n2\n00:00:00,000 --> 00:00:00,500\nB", 0, 500, u"B", false},
  };
  for (const Case& c : cases) {
    LSubtitleTrack track;
    // Must stop here on a wrong count, since the next line takes element 0.
    ASSERT_EQ(Read(&track, c.file), 1);
    const LSubtitleClip& cue = *Cues(track)[0];
    EXPECT_EQ(cue.offset, c.start);
    EXPECT_EQ(cue.length, c.length);
    EXPECT_EQ(TextOf(cue), c.text);
    EXPECT_EQ(cue.style.TextItalic, c.italic);
  }
}

TEST(SrtFile, CuesReadInReverseAndWriteSorted) {
  LSubtitleTrack track;
  EXPECT_EQ(Read(&track,
                 u"1\n00:00:01,000 --> 00:00:02,000\nfirst\n\n2\n00:00:03,000 --> 00:00:04,000\nsecond\n\n"
                 u"3\n00:00:05,000 --> 00:00:06,000\nthird\n"),
            3);
  const auto cues = Cues(track);
  ASSERT_EQ(cues.size(), 3u);
  EXPECT_EQ(TextOf(*cues[0]), u"third");
  EXPECT_EQ(TextOf(*cues[2]), u"first");
  const std::u16string text = Written(track);
  // 36 characters are the number line (5), the two stamps with their arrow (29) and the CR LF (2).
  EXPECT_EQ(text.substr(0, 36), u"001\r\n00:00:01,000 --> 00:00:02,000\r\n");
  EXPECT_LT(text.find(u"first"), text.find(u"second"));
  EXPECT_LT(text.find(u"second"), text.find(u"third"));
  EXPECT_NE(text.find(u"003\r\n"), std::u16string::npos);
}

TEST(SrtFile, ABoldRedCueWritesItsTagsOnEveryLineUpToAnEmptyOne) {
  LSubtitleTrack track;
  // An empty line ends a cue in SubRip, so the writer stops at the one inside this text and C is
  // left out.
  LSubtitleClip* cue = AddCue(&track, 0, 1000, u"A\r\nB\r\n\r\nC");
  cue->style.TextWeight = 700;
  // Red sits in the low byte here, while the tag prints red first: 0x0000FF becomes #FF0000.
  cue->style.TextColor = 0x0000FF;
  EXPECT_EQ(Written(track),
            u"001\r\n00:00:00,000 --> 00:00:01,000\r\n<b><font color='#FF0000'>A</font></b>\r\n"
            u"<b><font color='#FF0000'>B</font></b>\r\n\r\n");
}

TEST(SrtFile, AnEmptyChannelWritesAnEmptyFileAndAFileReadsBack) {
  ScratchFolder folder;
  LSubtitleTrack empty;
  LFileHandle file = PlatformCreateFile(folder.Path("empty.srt").c_str(), kFileAccessWrite, 0, kFileCreateAlways);
  ASSERT_NE(file, kInvalidFileHandle);
  EXPECT_TRUE(WriteSrtFile(empty, file));
  PlatformCloseFile(file);
  // A track without cues is still a successful write, and leaves a file of zero bytes.
  EXPECT_EQ(ReadBytes(folder.Native("empty.srt")), "");

  LSubtitleTrack track;
  // The last character takes two UTF-16 units, so the round trip also covers surrogate pairs.
  AddCue(&track, 1500, 2000, u"caf\u00e9 \U0001F600");
  file = PlatformCreateFile(folder.Path("one.srt").c_str(), kFileAccessWrite, 0, kFileCreateAlways);
  EXPECT_TRUE(WriteSrtFile(track, file));
  PlatformCloseFile(file);
  LSubtitleTrack back;
  int32_t count = -1;
  ASSERT_TRUE(ReadSrtFile(&back, folder.Path("one.srt").c_str(), &count));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(TextOf(*Cues(back)[0]), u"caf\u00e9 \U0001F600");
  EXPECT_EQ(Cues(back)[0]->offset, 1500);
  EXPECT_FALSE(ReadSrtFile(&back, folder.Path("missing.srt").c_str(), &count));
}

}  // namespace
