// WebVTT reading and writing.
#include <string>

#include <gtest/gtest.h>

#include "SubtitleTestSupport.h"
#include "text/subtitles/VttFile.h"

namespace {

using namespace subtitle_test;

// The count starts at -1 and ok at false, values a successful read must replace, so a reader that
// left them untouched would fail the checks.
struct Loaded {
  LSubtitleTrack track;
  int32_t count = -1;
  bool ok = false;
  // The reader leaves the track's list with the latest cue first, so the file's first cue is at
  // the back. The list must not be empty, since back() on an empty vector is undefined; callers
  // assert the count first.
  const LSubtitleClip& First() const { return *Cues(track).back(); }
};

void Load(Loaded* l, const std::u16string& text) { l->ok = ReadVttText(&l->track, text, LTextStyle(), &l->count); }

TEST(VttFile, TimingsInBothFormsAndTheirSettings) {
  struct Case {
    const char16_t* timing;
    int64_t start, length;
    int32_t halign, valign, hmargin, vmargin;
  };
  // Times become milliseconds: 01:30.500 is 90 * 1000 + 500 = 90500, and the end at 92000 gives a
  // length of 1500. Right-aligned text measures its margin from the right edge, so position:10%
  // becomes 100 - 10 = 90, while align:start keeps 30 as it is. A line of 50% is the middle with
  // no margin, -1 is top with margin 100, and no line setting means bottom.
  const Case cases[] = {
      {u"00:01.500 --> 00:04.000", 1500, 2500, 1, 2, 0, 0},
      {u"01:30.500 --> 01:32.000", 90500, 1500, 1, 2, 0, 0},
      {u"00:00:01.000 --> 00:00:02.000 align:right position:10%", 1000, 1000, 2, 2, 90, 0},
      {u"00:00:01.000 --> 00:00:02.000 line:50%", 1000, 1000, 1, 1, 0, 0},
      {u"00:00:01.000 --> 00:00:02.000 line:-1", 1000, 1000, 1, 0, 0, 100},
      {u"00:00:01.000 --> 00:00:02.000 line:0", 1000, 1000, 1, 0, 0, 0},
      {u"00:00:01.000 --> 00:00:02.000 align:start position:30% line:20%", 1000, 1000, 0, 0, 30, 20},
  };
  for (const Case& c : cases) {
    Loaded l;
    Load(&l, std::u16string(u"WEBVTT\r\n\r\n") + c.timing + u"\r\nHi\r\n");
    // The message gives the timing's length because a narrow stream has no text output for
    // char16_t strings.
    ASSERT_EQ(l.count, 1) << std::u16string(c.timing).size();
    const LSubtitleClip& cue = l.First();
    EXPECT_EQ(cue.offset, c.start);
    EXPECT_EQ(cue.length, c.length);
    EXPECT_EQ(cue.style.TextHorizontalAlign, c.halign);
    EXPECT_EQ(cue.style.TextVerticalAlign, c.valign);
    EXPECT_EQ(cue.hmargin, c.hmargin);
    EXPECT_EQ(cue.vmargin, c.vmargin);
  }
}

TEST(VttFile, TagsAndCharacterReferences) {
  struct Case {
    const char16_t* text;
    const char16_t* want;
    int32_t weight;
  };
  // References are decoded once and after the tags are taken out: &amp;lt; stops at &lt;, and
  // &lt;b&gt; stays as visible text without making the cue bold. Tag names are case sensitive, so
  // <B> is dropped but leaves the weight at 400. A tag with no closing bracket swallows the rest
  // of the line, but not the space before it.
  const Case cases[] = {
      {u"<c.yellow>Hi</c> &amp; bye", u"Hi & bye", 400},
      {u"Tom &amp;lt;3", u"Tom &lt;3", 400},
      {u"<B>Hi</B>", u"Hi", 400},
      {u"<b>Hi</b>", u"Hi", 700},
      {u"a &lt;b&gt; <unclosed", u"a <b> ", 400},
  };
  for (const Case& c : cases) {
    Loaded l;
    Load(&l, std::u16string(u"WEBVTT\n\n00:01.000 --> 00:02.000\n") + c.text + u"\n");
    ASSERT_EQ(l.count, 1);
    EXPECT_EQ(TextOf(l.First()), c.want);
    EXPECT_EQ(l.First().style.TextWeight, c.weight);
  }
}

TEST(VttFile, TheHeaderIsCaseSensitiveAndColoursComeFromStyleBlocks) {
  Loaded lower;
  Load(&lower, u"webvtt\n\n00:01.000 --> 00:02.000\nx\n");
  EXPECT_FALSE(lower.ok);
  EXPECT_EQ(lower.count, 0);

  Loaded l;
  Load(&l,
       u"WEBVTT\n\nSTYLE\n::cue(#red) { color: #FF0000;}\n\nSTYLE\n::cue(#green) { color: rgb(0, 255, 0);}\n\n"
       u"NOTE a note\nstill the note\n\nred\n00:01.000 --> 00:02.000\nR\n\ngreen\n00:03.000 --> 00:04.000\nG\n\n"
       u"00:05.000 --> 00:06.000\nW\n");
  ASSERT_EQ(l.count, 3);
  const auto cues = Cues(l.track);
  // A style block applies to the cue whose identifier line matches its # name. Colours are held
  // with red in the low byte, so #FF0000 reads as 0x0000FF. The two-line note adds no cue, which
  // is why the count is 3.
  EXPECT_EQ(cues[2]->style.TextColor, 0x0000FF);
  EXPECT_EQ(cues[1]->style.TextColor, 0x00FF00);
  EXPECT_EQ(cues[0]->style.TextColor, 0xFFFFFF);

  Loaded first;
  Load(&first, u"WEBVTT\r\n\r\n00:01.000 --> 00:02.000\r\nx\r\n");
  ASSERT_EQ(first.count, 1);
  EXPECT_EQ(first.First().style.TextColor, 0xFFFFFF);
}

TEST(VttFile, AWrittenFileReadsBackWithItsPlacement) {
  LSubtitleTrack track;
  // The later cue is added first, yet the file must number the cues by time: "first" is i1 and
  // this one i2.
  LSubtitleClip* b = AddCue(&track, 3000, 1000, u"second <&>");
  b->style.TextColor = 0x00FF00;
  b->style.TextItalic = true;
  LSubtitleClip* a = AddCue(&track, 1000, 1000, u"first");
  a->style.TextHorizontalAlign = 2;
  a->style.TextVerticalAlign = 2;
  a->hmargin = 10;
  a->vmargin = 5;
  a->style.TextWeight = 700;
  std::u16string styles, cues;
  ASSERT_TRUE(BuildVttText(track, &styles, &cues));
  EXPECT_NE(cues.find(u"i1\r\n00:00:01.000 --> 00:00:02.000 position:90%,line-right align:right line:95%\r\n"
                      u"<b>first</b>\r\n\r\n"),
            std::u16string::npos)
      << std::string(cues.begin(), cues.end());
  EXPECT_NE(cues.find(u"<i>second &lt;&amp;&gt;</i>"), std::u16string::npos);
  EXPECT_NE(styles.find(u"STYLE\r\n::cue(#i2) { color: #00FF00;}\r\n\r\n"), std::u16string::npos);

  Loaded back;
  // BuildVttText returns the style blocks and the cues apart and without the header, so the header
  // is put in front here. The styles must come before the cues they colour.
  Load(&back, u"WEBVTT\r\n\r\n" + styles + u"\r\n" + cues);
  ASSERT_EQ(back.count, 2);
  const auto read = Cues(back.track);
  const LSubtitleClip& first = *read[1];
  EXPECT_EQ(TextOf(first), u"first");
  EXPECT_EQ(first.style.TextWeight, 700);
  EXPECT_EQ(first.style.TextHorizontalAlign, 2);
  EXPECT_EQ(first.hmargin, 10);
  EXPECT_EQ(first.style.TextVerticalAlign, 0) << "bottom with 5 comes back as top with 95";
  EXPECT_EQ(first.vmargin, 95);
  const LSubtitleClip& second = *read[0];
  EXPECT_EQ(TextOf(second), u"second <&>");
  EXPECT_EQ(second.style.TextColor, 0x00FF00);
  EXPECT_TRUE(second.style.TextItalic);
  EXPECT_EQ(second.offset, 3000);
}

}  // namespace
