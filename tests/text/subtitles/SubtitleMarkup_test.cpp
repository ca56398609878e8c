// SubRip markup, time stamps, lines and the decoding of subtitle files.
#include <string>

#include <gtest/gtest.h>

#include "project/subtitles/TextStyle.h"
#include "text/subtitles/SubtitleMarkup.h"
#include "text/subtitles/SubtitleText.h"

namespace {

// Checks the building blocks below the subtitle readers and writers: taking tags out of cue text,
// printing time stamps, splitting text into lines and turning file bytes into UTF-16. Markup has
// two results, the text that is left and the style it changes in place. The other parts stand
// alone, and the tests can run in any order.
TEST(SubtitleMarkup, TagsChangeTheWholeCueAndUnknownTagsStay) {
  struct Case {
    const char16_t* in;
    const char16_t* text;
    int32_t weight;
    bool italic;
    int32_t colour;
  };
  const int32_t white = 0xFFFFFF;
  // A tag applies to the whole cue wherever it stands, and even a lone closing tag switches its
  // look on. Colours swap from red first to red in the low byte, so #FF8000 is stored as 0x0080FF.
  // The 0x in the last font tag is skipped, which leaves red AB, green CD and blue 0. A
  // three-digit colour changes nothing though its tag is removed, and a "<" that is never closed
  // takes the rest of the text with it.
  const Case cases[] = {
      {u"<b>Hello</b> world", u"Hello world", 700, false, white},
      {u"</i>only closing", u"only closing", 400, true, white},
      {u"<font color='#FF8000'>Hi</font>", u"Hi", 400, false, 0x0080FF},
      {u"<FONT COLOR='#FF8000'>Hi</FONT>", u"<FONT COLOR='#FF8000'>Hi", 400, false, white},
      {u"<font color='#F80'>Hi</font>", u"Hi", 400, false, white},
      {u"<font face='Arial'>Hi</font>", u"<font face='Arial'>Hi", 400, false, white},
      {u"a < b", u"a ", 400, false, white},
      {u"<x>text", u"<x>text", 400, false, white},
      {u"<font\tcolor = '#0xABCD'>z", u"z", 400, false, 0x00CDAB},
      {u"<x><B>bold", u"<x>bold", 700, false, white},
  };
  for (const Case& c : cases) {
    // Needs a fresh style for each case, since markup writes into it and leaves alone what no tag
    // sets.
    LTextStyle style;
    EXPECT_EQ(ApplySubtitleMarkup(c.in, &style), c.text);
    EXPECT_EQ(style.TextWeight, c.weight);
    EXPECT_EQ(style.TextItalic, c.italic);
    EXPECT_EQ(style.TextColor, c.colour);
  }
}

TEST(SubtitleMarkup, AMegabyteOfAngleBracketsEndsQuickly) {
  // Looking for the end anew from each "<" could take 500000 x 500000 steps. The sizes stay equal
  // because unknown tags remain in the text.
  std::u16string text(500000, u'<');
  text.append(500000, u'>');
  LTextStyle style;
  const std::u16string out = ApplySubtitleMarkup(text, &style);
  EXPECT_EQ(out.size(), text.size());
  std::u16string pairs;
  for (int i = 0; i < 100000; ++i) pairs.append(u"<>");
  EXPECT_EQ(ApplySubtitleMarkup(pairs, &style).size(), pairs.size());
  std::u16string fonts;
  // A font tag without a colour is kept as text, so nothing may be lost here either.
  for (int i = 0; i < 20000; ++i) fonts.append(u"<font>");
  EXPECT_EQ(ApplySubtitleMarkup(fonts, &style).size(), fonts.size());
}

TEST(SubtitleTimes, StampsPrintInEachFormat) {
  char16_t buffer[64];
  // 3723004 is 3600000 + 2 x 60000 + 3 x 1000 + 4, that is 1 h, 2 min, 3 s and 4 ms.
  FormatSrtTime(3723004, buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"01:02:03,004");
  FormatVttTime(3723004, buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"01:02:03.004");
  // 100 hours: the two digits are a minimum, and the field grows.
  FormatSrtTime(360000000, buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"100:00:00,000");
  FormatSsaTime(1234, buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"0:00:01.23");
  FormatSsaTime(1235, buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"0:00:01.24");
  // Negative times print as zero.
  FormatSrtTime(-5, buffer, 64);
  EXPECT_EQ(std::u16string(buffer), u"00:00:00,000");
}

TEST(SubtitleLinesTest, CrLfAndLfCrAreOneLineEndAndEveryCallAdvances) {
  // CR LF and LF CR each end one line, but the same character twice ends two, hence the empty line
  // after d. The e has no line end and is still returned.
  LSubtitleLines lines(u"a\r\nb\n\rc\rd\n\ne");
  std::u16string_view line;
  std::u16string got;
  while (lines.Next(&line)) got.append(line).push_back(u'|');
  EXPECT_EQ(got, u"a|b|c|d||e|");
  const std::u16string crs(100000, u'\r');
  LSubtitleLines onlyCr(crs);
  int n = 0;
  while (onlyCr.Next(&line)) ++n;
  // As many lines as CRs: nothing more is returned after the last one.
  EXPECT_EQ(n, 100000);
}

TEST(SubtitleDecoding, EachEncodingReadsAndBadBytesFallBack) {
  struct Case {
    std::string bytes;
    std::u16string text;
  };
  // Literals with their lengths: several hold NUL bytes.
#define BYTES(literal) std::string(literal, sizeof(literal) - 1)
  // One bad sequence sends the whole text to Windows-1252, where 0x80 is the euro sign and 0x90,
  // which has no character there, keeps its number. Some literals are split because a letter such
  // as A or c would continue the hex escape before it.
  const Case cases[] = {
      {BYTES("\xFF\xFE" "A\0\xE9\0" "B"), u"A\u00e9"},         // UTF-16 LE, odd tail dropped
      {BYTES("\xFE\xFF\0A\0\xE9"), u"A\u00e9"},                  // UTF-16 BE
      {BYTES("\xEF\xBB\xBF" "caf\xC3\xA9"), u"caf\u00e9"},      // UTF-8 with its mark
      {BYTES("caf\xC3\xA9"), u"caf\u00e9"},                        // UTF-8
      {BYTES("caf\xE9 \x80"), u"caf\u00e9 \u20ac"},                // Windows-1252
      {BYTES("\xC0\xAF"), u"\u00c0\u00af"},                        // an overlong form is not UTF-8
      {BYTES("\xED\xA0\x80"), u"\u00ed\u00a0\u20ac"},              // nor a surrogate
      {BYTES("\xF4\x90\x80\x80"), u"\u00f4\u0090\u20ac\u20ac"},    // nor a value above 0x10FFFF
      {BYTES("1\0\n\0"), u"1\n"},                                 // NULs are left out, not the end
  };
#undef BYTES
  for (const Case& c : cases) {
    std::u16string out;
    DecodeSubtitleBytes(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), &out);
    EXPECT_EQ(out, c.text);
  }
}

}  // namespace
