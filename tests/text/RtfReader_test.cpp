// Reading RTF: the tables, the body's runs, escapes and code pages, the
// malformed inputs that stop a read, and the clamps on outside numbers.
#include "text/RtfReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RichTextRuns.h"
#include "project/clips/RichText.h"

namespace {


// RTF strings are fed to ReadRtfDocument, and the text, tables and format runs it leaves in an
// LRichText are compared with expected values. Read serves the cases where only the text and the
// success flag matter; the others keep the document and list its runs with RunsOf as position,
// kind and value. A failed read still leaves the text gathered before the error, so tests of bad
// input check both the flag and the text.
std::u16string Read(const char* rtf, bool expected = true) {
  LRichText d;
  EXPECT_EQ(ReadRtfDocument(rtf, &d), expected) << rtf;
  return TextOf(d);
}

TEST(RtfReader, TablesAndBodyRunsOfAPlainDocument) {
  LRichText d;
  ASSERT_TRUE(ReadRtfDocument(
      "{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\f0\\fs40\\cf1 Hello\\par World}",
      &d));
  EXPECT_EQ(TextOf(d), u"Hello\nWorld");
  EXPECT_TRUE(d.text.Equals(u"Hello\nWorld"));  // terminated
  ASSERT_EQ(d.fonts.used, 1u);
  EXPECT_TRUE(d.fonts[0].Equals(u"Arial"));
  // The lone semicolon that opens the colour table makes entry 0, colour 0, so \cf1 means the red
  // entry. Red sits in the low byte, hence 0xFF.
  ASSERT_EQ(d.colours.used, 2u);
  EXPECT_EQ(d.colours[0], 0u);
  EXPECT_EQ(d.colours[1], 0xFFu);
  // The text is 11 characters long, and the runs at 11 put size and colour back to their defaults.
  // Font 0 is already the default, so no font run closes it.
  EXPECT_EQ(RunsOf(d), (std::vector<LRunAt>{{0, kRunFont, 0},
                                       {0, kRunSize, 40},
                                       {0, kRunColour, 1},
                                       {11, kRunSize, 10},
                                       {11, kRunColour, 0}}));
}

TEST(RtfReader, CharactersFromWordsEscapesAndCodePages) {
  // The \rtf1 group is left open here; each case that uses this prefix closes it.
  const char* kFont0 = "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset134 SimSun;}}";
  const struct {
    std::string rtf;
    std::u16string text;
  } kCases[] = {
      {"{\\rtf1 \\u8364?}", u"\u20AC"},
      {kFont0 + std::string("\\f0 \\u8364\\'80}"), u"\u20AC\u20AC"},  // fallback read as text, in 1252
      {kFont0 + std::string("\\f0 \\'e9}"), u"\u00E9"},
      {kFont0 + std::string("\\f1 \\'c4\\'e3}"), u"\u4F60"},  // one character of code page 936
      {"{\\rtf1 \xE9}", u"\u00E9"},
      {"{\\rtf1 a\\tab b\tc}", u"abc"},
      {"{\\rtf1 a\\\nb\\\rc}", u"a\nbc"},
      {"{\\rtf1 a{\\*\\generator Someone 1.0;}b}", u"ab"},
      {"{\\rtf1 \\{\\}\\\\}", u"{}\\"},
      {"{\\rtf1 \\lquote\\rquote\\ldblquote\\rdblquote\\line}", u"\u2018\u2019\u201C\u201D\n"},
      {"{\\rtf1 \\u-3913?}", u"\uF0B7"},
      {"{\\rtf1 \\unknownword123 x}", u"x"},
      // A parameter of 20 characters is none; its rest is text.
      {"{\\rtf1 \\fs12345678901234567890}", u"0"},
  };
  // The ? after a Unicode word is its fallback and is dropped. A negative parameter wraps by
  // 65536: 65536 - 3913 = 61623, which is U+F0B7. Both \tab and a raw tab leave nothing in the
  // text.
  for (const auto& c : kCases) EXPECT_EQ(Read(c.rtf.c_str()), c.text) << c.rtf;
}

TEST(RtfReader, PropertyWordsAndTheirDefaults) {
  LRichText d;
  ASSERT_TRUE(ReadRtfDocument("{\\rtf1\\fs\\b0\\i\\ul\\ulnone x}", &d));
  EXPECT_EQ(RunsOf(d), (std::vector<LRunAt>{{0, kRunSize, 10},
                                       {0, kRunBold, 0},
                                       {0, kRunItalic, 1},
                                       {0, kRunUnderline, 1},
                                       {0, kRunUnderline, 0},
                                       {1, kRunItalic, 0}}));
}

TEST(RtfReader, MalformedInputStopsAndKeepsWhatWasRead) {
  const struct {
    const char* rtf;
    std::u16string kept;
  } kCases[] = {
      {"{\\rtf1 Hello}} World", u"Hello"},
      {"{\\rtf1 Hello\\", u"Hello"},
      {"{\\rtf1 ab\\'4x}", u"ab"},
      {"{\\rtf1 ab\\abcdefghijklmnopqrstuvwxyzabcd}", u"ab"},
  };
  // The stops are a closing brace too many, a backslash at the very end, a bad hex digit and a
  // control word of 30 letters.
  for (const auto& c : kCases) EXPECT_EQ(Read(c.rtf, false), c.kept) << c.rtf;
  // Twenty-nine letters are still a word; an unclosed group is no error.
  EXPECT_EQ(Read("{\\rtf1 ab\\abcdefghijklmnopqrstuvwxyzabc {c"), u"abc");
}

TEST(RtfReader, OutsideNumbersAreClamped) {
  LRichText d;
  ASSERT_TRUE(ReadRtfDocument(
      "{\\rtf1{\\fonttbl{\\f99999 Big;}}{\\colortbl\\red511\\green256\\blue-1;}"
      "\\f99999\\fs0\\cf-5\\fs99999\\cf70000 x}",
      &d));
  ASSERT_EQ(d.fonts.used, 32768u);
  EXPECT_TRUE(d.fonts[32767].Equals(u"Big"));
  // Colour parts keep their low byte: 511 becomes 255, 256 becomes 0 and -1 becomes 255.
  EXPECT_EQ(d.colours[0], 0xFF00FFu);
  // Font and colour indexes are held to 0 to 32767, sizes to 1 to 3276. Both size words leave a
  // run at position 0, in the order they were read.
  EXPECT_EQ(RunsOf(d), (std::vector<LRunAt>{{0, kRunFont, 32767},
                                       {0, kRunSize, 1},
                                       {0, kRunColour, 0},
                                       {0, kRunSize, 3276},
                                       {0, kRunColour, 32767},
                                       {1, kRunFont, 0},
                                       {1, kRunSize, 10},
                                       {1, kRunColour, 0}}));
}

TEST(RtfReader, GroupsNestAtMostAThousandDeep) {
  std::string deep = "{\\rtf1 a";
  // The \rtf1 group is level 1, so the loop starts at 1 and b stands exactly at the deepest level
  // allowed. One more brace fails the read, and c is not taken.
  for (int i = 1; i < kMaxRtfGroupDepth; ++i) deep += "{";
  deep += "b";
  EXPECT_EQ(Read(deep.c_str()), u"ab");
  deep += "{c";
  EXPECT_EQ(Read(deep.c_str(), false), u"ab");
}

TEST(RtfReader, AppendsToTheDocument) {
  LRichText d;
  d.text.Assign(u"ab");
  ASSERT_TRUE(ReadRtfDocument("{\\rtf1\\b c}", &d));
  EXPECT_EQ(TextOf(d), u"abc");
  // Run positions count from the start of the document, not of the RTF: the new c is character 2.
  EXPECT_EQ(RunsOf(d), (std::vector<LRunAt>{{2, kRunBold, 1}, {3, kRunBold, 0}}));
}

}  // namespace

namespace {

// Cut anywhere, a document still reads without going past its end: every
// prefix of one with tables, escapes, Unicode and a picture.
TEST(RtfReader, EveryPrefixOfADocumentReadsSafely) {
  const std::string full =
      "{\\rtf1\\deff0{\\fonttbl{\\f0\\fcharset134 SimSun;}{\\f1\\fcharset0 Arial;}}{\\colortbl \\red1\\green2\\blue3;}"
      "\\f0\\fs40\\cf0 \\'c4\\'e3\\f1 caf\\'e9\\uc0\\u20320 \\b x\\b0\\par {\\pict\\pngblip\\picw2\\pich2\\picwgoal30"
      "\\pichgoal30 89504e470d0a1a0a0000000d4948445200000002000000020806000000 }\\tab end\\\\\\{\\}}";
  // The range takes in both the empty string and the whole document. The result of the read is
  // ignored, because a cut inside an escape may rightly fail.
  for (size_t n = 0; n <= full.size(); ++n) {
    const std::string cut = full.substr(0, n);
    LRichText d;
    ReadRtfDocument(cut.c_str(), &d);
    // The whole document gives 14 characters besides its picture, so 16 is a loose upper bound for
    // each prefix.
    EXPECT_LE(d.text.length, 16u) << n;
    EXPECT_LE(d.pictures.used, 1u) << n;
  }
}

}  // namespace
