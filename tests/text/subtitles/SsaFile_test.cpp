// SubStation Alpha reading and building.
#include <string>

#include <gtest/gtest.h>

#include "SubtitleTestSupport.h"
#include "text/subtitles/SsaFile.h"

namespace {

using namespace subtitle_test;

// Checks how SubStation Alpha scripts become cues and how cues become a script. Script puts an
// info part and a style line around one fixed dialogue line, and Load reads the result into a
// Loaded, whose start values of -1 and false show up if the reader sets nothing. The success flag
// and the cue count are separate results: a read can fail and still keep the cues found before it
// stopped. The last test builds a script from a track and sends it through the same reader.
struct Loaded {
  LSubtitleTrack track;
  int32_t count = -1;
  bool ok = false;
};

// Checks nothing itself, because a failed read is the wanted result in one of the tests.
void Load(Loaded* l, const std::u16string& text) {
  LTextStyle defaults;
  l->ok = ReadSsaText(&l->track, text, defaults, &l->count);
}

const char16_t kHead[] = u"[Script Info]\r\n";
// Runs from 1.50 s to 4.00 s, names the style Main and ends in CR LF, so that copies can be joined
// into several lines.
const char16_t kDialogue[] =
    u"Dialogue: Marked=0,0:00:01.50,0:00:04.00,Main,,0010,0010,0020,,Line one\\NLine two\r\n";

// The info lines come before the styles, whose font sizes depend on the play height. With an empty
// style the dialogue names a style that the script lacks.
std::u16string Script(const std::u16string& info, const std::u16string& style) {
  return std::u16string(kHead) + info + u"[V4 Styles]\r\n" + style + u"[Events]\r\n" + kDialogue;
}

TEST(SsaFile, SizesReadAgainstTheScriptHeight) {
  struct Case {
    const char16_t* info;
    const char16_t* fontSize;
    int32_t height;
  };
  // height = |MulDiv(size / resY x 2160, 72, 1080)|
  const Case cases[] = {
      {u"PlayResY: 720\r\n", u"36", 7},
      {u"PlayResX: 1280\r\n", u"36", 4},   // against 1204
      {u"PlayResX: 640\r\n", u"36", 11},   // against 480
      {u"PlayResY: 50\r\n", u"36", 5},     // counts as 1080
      {u"", u"36", 5},                     // unknown: 1080
  };
  // For 36 against 720, 36 / 720 x 2160 = 108 and 108 x 72 / 1080 = 7.2, which gives 7. Against
  // 480 the steps are 162 and 10.8, which rounds up to 11.
  for (const Case& c : cases) {
    Loaded l;
    Load(&l, Script(c.info, std::u16string(u"Style: Main,Arial,") + c.fontSize +
                                u",255,0,0,0,0,0,1,2,0,2,10,10,10,0,0\r\n"));
    ASSERT_EQ(l.count, 1) << std::u16string(c.info).size();
    EXPECT_EQ(Cues(l.track)[0]->style.TextHeightPercent, c.height) << std::u16string(c.info).size();
  }
}

TEST(SsaFile, TheDialogueExampleGivesItsTimesMarginsAndLines) {
  Loaded l;
  Load(&l, Script(u"", u""));
  ASSERT_TRUE(l.ok);
  ASSERT_EQ(l.count, 1);
  const LSubtitleClip& c = *Cues(l.track)[0];
  EXPECT_EQ(c.offset, 1500);
  EXPECT_EQ(c.length, 2500);
  // The zeros in front do not make the margin octal: 0010 is 10, and 0020 below is 20.
  EXPECT_EQ(c.hmargin, 10);
  EXPECT_EQ(c.vmargin, 20);
  EXPECT_EQ(TextOf(c), u"Line one\r\nLine two");
  EXPECT_EQ(c.style.TextHeightPercent, 5) << "an unknown style is the built-in Default";
}

TEST(SsaFile, StylesGiveColoursAlignmentAndOutline) {
  Loaded l;
  Load(&l, Script(u"PlayResY: 1080\r\n",
                  u"Style: Main,DejaVu Sans,72,&H0000FF,0,&H00FF00,&HFF0000,-1,1,1,3,2,10,10,10,10,0,0\r\n"));
  ASSERT_EQ(l.count, 1);
  const LTextStyle& s = Cues(l.track)[0]->style;
  EXPECT_EQ(std::u16string(s.TextFace), u"DejaVu Sans");
  // 72 / 1080 x 2160 = 144, and 144 x 72 / 1080 = 9.6, which rounds to 10.
  EXPECT_EQ(s.TextHeightPercent, 10);
  EXPECT_EQ(s.TextColor, 0x0000FF);
  EXPECT_EQ(s.TextBorderColor, 0x00FF00);
  EXPECT_EQ(s.TextBackColor, 0xFF0000);
  // Bold is given as -1 and italic as 1 in the style line; both count as set.
  EXPECT_EQ(s.TextWeight, 700);
  EXPECT_TRUE(s.TextItalic);
  EXPECT_TRUE(s.TextBorder);
  EXPECT_FLOAT_EQ(s.TextBorderScale, 3.0f / 75.0f);  // size = MulDiv(5, 1080, 72)
  EXPECT_EQ(s.TextVerticalAlign, 1);  // 10: middle, centre
  EXPECT_EQ(s.TextHorizontalAlign, 1);
}

TEST(SsaFile, BadLinesAddNothingAndABangLineStopsTheRead) {
  Loaded comma;
  // The comma inside the first start time splits it into two fields and shifts all that follow.
  // The second line fails on its lower-case keyword and the third on its empty text. Such lines
  // are skipped without failing the read.
  Load(&comma, u"Dialogue: Marked=0,0:00:01,50,0:00:04.00,Main,,0,0,0,,x\r\n"
               u"dialogue: Marked=0,0:00:01.50,0:00:04.00,Main,,0,0,0,,lower case\r\n"
               u"Dialogue: Marked=0,0:00:01.50,0:00:04.00,Main,,0,0,0,,\r\n");
  EXPECT_TRUE(comma.ok);
  EXPECT_EQ(comma.count, 0);

  Loaded bang;
  // Two cues stand before the bang line and one after it, so a count of 2 shows that the read
  // stopped there and kept what it had.
  Load(&bang, std::u16string(kDialogue) + kDialogue + u"!x\r\n" + kDialogue);
  EXPECT_FALSE(bang.ok);
  EXPECT_EQ(bang.count, 2);
  EXPECT_EQ(Cues(bang.track).size(), 2u);
}

TEST(SsaFile, BuildingSharesStylesOfEqualCuesAndPrintsCentiseconds) {
  LSubtitleTrack track;
  // The later cue is added first, so the order of the events below comes from sorting by start.
  // Times round to the nearest centisecond: 1235 prints as 1.24 and 1234 as 1.23.
  LSubtitleClip* second = AddCue(&track, 1235, 1000, u"two");
  LSubtitleClip* first = AddCue(&track, 1234, 1000, u"one\r\nlines");
  first->hmargin = 3;
  first->vmargin = 4;
  std::u16string head, events;
  // The line break in the title must go, or it would split the Title line of the header in two.
  ASSERT_TRUE(BuildSsaText(track, &head, &events, 1920, 1080, u"My\r\ntitle", u"me"));
  EXPECT_EQ(events,
            u"Dialogue: Marked=0,0:00:01.23,0:00:02.23,Style1,,0003,0003,0004,!Effect,one\\Nlines\r\n"
            u"Dialogue: Marked=0,0:00:01.24,0:00:02.24,Style2,,0000,0000,0000,!Effect,two\r\n");
  // Building also stores the finished line on the cue, with its line end.
  EXPECT_EQ(std::u16string(second->ssaLine.c_str()),
            u"Dialogue: Marked=0,0:00:01.24,0:00:02.24,Style2,,0000,0000,0000,!Effect,two\r\n");
  EXPECT_NE(head.find(u"Title: Mytitle\r\nOriginal Script: me\r\nScriptType: v4.00\r\n"), std::u16string::npos);
  const size_t s2 = head.find(u"Style: Style2,"), s1 = head.find(u"Style: Style1,"),
               d = head.find(u"Style: Default,");
  ASSERT_NE(s2, std::u16string::npos);
  // Styles stand in the header in reverse order of their numbers, with Default after them.
  EXPECT_LT(s2, s1);
  EXPECT_LT(s1, d);
  EXPECT_NE(head.find(u",0.000000\r\n"), std::u16string::npos);
  EXPECT_NE(head.find(u"\r\n[Events]\r\nFormat: Marked, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, "
                      u"Text\r\n"),
            std::u16string::npos);

  // Read back: the same times, texts and margins.
  Loaded back;
  Load(&back, head + events);
  ASSERT_EQ(back.count, 2);
  const auto cues = Cues(back.track);
  EXPECT_EQ(TextOf(*cues[1]), u"one\r\nlines");
  // 1234 was printed as 1.23, so it comes back as 1230; the last 4 ms are lost in the format.
  EXPECT_EQ(cues[1]->offset, 1230);
  EXPECT_EQ(cues[1]->hmargin, 3);
  EXPECT_EQ(cues[1]->vmargin, 4);
}

}  // namespace
