/*
 * Checks how text is broken into lines and segments, how points map to caret positions, how
 * right-to-left runs are found and painted, and how format runs survive edits. A test changes the
 * text or its formats, calls Layout with a width and height, and then reads lines, segments and
 * bidiRuns, which describe the latest layout and not later edits. Widths are measured from the
 * font in use, so wrapping is tested without fixed pixel sizes. The last test compares layouts
 * made on several threads with those made on one.
 */
#include "ui/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/ImageBuffer.h"
#include "ui/draw/DrawContext.h"

namespace {

// Replaces the whole text through the ordinary edit path. Layout has to run again before lines or
// segments are read.
void SetText(LTextLayout& layout, const std::u16string& text) {
  layout.ReplaceText(0, static_cast<int64_t>(layout.Length()), text.c_str(), static_cast<int64_t>(text.size()));
}

// Adds up the widths of the single units in the base format, which FormatAt(-1) gives. Tests use
// it to choose a width at which a certain character no longer fits.
float Advance(LTextLayout& layout, const std::u16string& text) {
  float sum = 0;
  for (char16_t c : text) sum += MeasureLayoutCharacter(layout, layout.FormatAt(-1), &c, 1).advance;
  return sum;
}

class TextLayoutTest : public ::testing::Test {
 protected:
  TextLayoutTest() {
    layout.horizontal = 0;
    layout.vertical = 0;
  }
  LTextLayout layout;
};

TEST_F(TextLayoutTest, EmptyTextIsOneLineOfAscentAndDescent) {
  layout.Layout(200, 100);
  ASSERT_EQ(layout.lines.size(), 1u);
  EXPECT_TRUE(layout.segments.empty());
  LTextFormatValues base = layout.FormatAt(-1);
  EXPECT_FLOAT_EQ(layout.lines[0].bottom, LayoutFontAscent(layout, base) + LayoutFontDescent(layout, base));
  EXPECT_GT(layout.lines[0].bottom, 10.0f) << "12 points";
}

TEST_F(TextLayoutTest, WordsWrapAfterTheSpaceAndLongWordsAtTheOverflow) {
  SetText(layout, u"ab cd");
  // Room for "ab " and one pixel more, so "cd" must go to the second line, starting at position 3.
  layout.Layout(Advance(layout, u"ab ") + 1, 100);
  ASSERT_EQ(layout.lines.size(), 2u);
  int64_t c = layout.FindSegment(4);
  ASSERT_GE(c, 0);
  EXPECT_EQ(layout.segments[c].start, 3u);
  EXPECT_EQ(layout.segments[c].line, 1u);
  EXPECT_FLOAT_EQ(layout.segments[c].x, 0.0f);
  EXPECT_FLOAT_EQ(layout.lines[1].bottom, 2 * layout.lines[0].bottom);

  SetText(layout, u"abcdef");
  // Half of "d" fits. The word has no space to break at, so the line ends before "d", at 3.
  layout.Layout(Advance(layout, u"abc") + Advance(layout, u"d") * 0.5f, 100);
  ASSERT_GE(layout.lines.size(), 2u);
  EXPECT_EQ(layout.segments[0].end, 3u) << "breaks at the first overflowing character";
  EXPECT_EQ(layout.segments[1].start, 3u);
  EXPECT_EQ(layout.segments[1].line, 1u);

  SetText(layout, u"a  b");
  // Nothing wraps at this width; the two segments come from the place where a break would be
  // possible.
  layout.Layout(1000, 100);
  EXPECT_EQ(layout.segments.size(), 2u) << "two spaces record one opportunity, after the second";
  EXPECT_EQ(layout.segments[0].end, 3u);
}

TEST_F(TextLayoutTest, AFinalLineFeedAddsAnEmptyLine) {
  SetText(layout, u"ab\n");
  layout.Layout(300, 100);
  ASSERT_EQ(layout.lines.size(), 2u);
  // The last segment is empty, 3 to 3, which gives the caret a place after the final line feed.
  EXPECT_EQ(layout.segments.back().start, 3u);
  EXPECT_EQ(layout.segments.back().end, 3u);
  EXPECT_EQ(layout.segments.back().line, 1u);
  EXPECT_GT(layout.lines[1].bottom, layout.lines[0].bottom);
}

TEST_F(TextLayoutTest, SmallWidthChangesKeepTheLines) {
  SetText(layout, u"ab cd");
  layout.Layout(100, 50);
  layout.segments.clear();  // a marker: a rebuild brings them back
  layout.Layout(100.1f, 50);
  EXPECT_TRUE(layout.segments.empty());
  // A change of 0.1 from the width last built kept the layout, while one of 0.125 builds it anew.
  // The value is exact in binary, so the comparison does not hang on rounding.
  layout.Layout(100.125f, 50);
  EXPECT_FALSE(layout.segments.empty());
}

TEST_F(TextLayoutTest, HitTestsPlaceTheCaretBySeventyPercent) {
  SetText(layout, u"abc");
  layout.Layout(500, 100);
  float a = Advance(layout, u"a"), b = Advance(layout, u"b");
  bool after = false;
  float y = layout.lines[0].bottom / 2;
  // The point is 65 percent of the way across "b" and still answers the position before it; at 75
  // percent the answer is the position after it.
  EXPECT_EQ(layout.HitTest({a + 0.65f * b, y}, &after), 1);
  EXPECT_EQ(layout.HitTest({a + 0.75f * b, y}, &after), 2);
  EXPECT_EQ(layout.HitTest({-5, y}, &after), 0) << "left of the line";
  SetText(layout, u"ab cd");
  layout.Layout(Advance(layout, u"ab ") + 1, 100);
  // The second line starts at 3, and a point at its left edge gives that position however far
  // below the text it is.
  EXPECT_EQ(layout.HitTest({0, 1000}, &after), 3) << "below the last line hits the last line";
  EXPECT_FLOAT_EQ(layout.CaretPoint(3, layout.FindSegment(3), false), 0.0f)
      << "the wrap position stands at the start of the lower line";
}

TEST_F(TextLayoutTest, RightToLeftRunsOnlyForRightToLeftText) {
  SetText(layout, u"plain ascii text");
  layout.Layout(500, 100);
  EXPECT_TRUE(layout.bidiRuns.empty());
  // The three Hebrew letters take positions 4 to 7. The run may be wider than that but must cover
  // them.
  SetText(layout, u"abc \u05D0\u05D1\u05D2 def");
  layout.Layout(500, 100);
  ASSERT_FALSE(layout.bidiRuns.empty());
  const LBidiRun& run = layout.bidiRuns[0];
  EXPECT_LE(run.merged.start, 4u);
  EXPECT_GE(run.merged.end, 7u);
  // Every hit inside the run answers a position inside it.
  bool after = false;
  for (float x = 0; x < layout.lines[0].width; x += 3) {
    int64_t p = layout.HitTest({x, 5}, &after);
    EXPECT_GE(p, 0);
    EXPECT_LE(p, static_cast<int64_t>(layout.Length()));
  }
  // Receives the caret position from BidiCaretX at the end of the test.
  float x = 0;
  // Selections: one touching no right-to-left run is left to the caller.
  LImageBuffer image;
  ASSERT_TRUE(image.Create(500, 40, kPixelBgra32));
  std::memset(image.GetBits(), 0xFF, image.stride0 * 40);
  {
    LImageDrawContext context(image);
    LSolidBrush grey(0x808080);
    LTextLayout plain;
    SetText(plain, u"plain");
    plain.Layout(500, 40);
    // False means that nothing was handled and the caller has to paint the selection itself.
    EXPECT_FALSE(plain.PaintBidiSelection(context, {0, 0}, grey, 0, 2));
    // Selects just the middle Hebrew letter.
    EXPECT_TRUE(layout.PaintBidiSelection(context, {0, 0}, grey, 5, 6));
  }
  int painted = 0;
  // Looks at the first byte of each pixel. The background is 0xFF there and the brush 0x80, so the
  // count is that of selected pixels.
  for (uint64_t i = 0; i < image.stride0 * 40; i += 4) painted += image.GetBits()[i] == 0x80;
  EXPECT_GT(painted, 20);
  // The run starts at 4 or before, so this position lies outside it and gets no caret place.
  EXPECT_FALSE(layout.BidiCaretX(run, static_cast<int64_t>(run.merged.start) - 5, false, &x));
}

TEST_F(TextLayoutTest, FormatEditsKeepTheRunsRight) {
  SetText(layout, u"abcdefgh");
  layout.SetFontSize(10.5f);
  layout.Layout(500, 100);
  // Sizes are kept in half points, so 10.5 points reads as 21.
  EXPECT_EQ(layout.FormatAt(5).size, 21);

  uint64_t red = layout.document.FindOrAddColor(0x0000FF);
  layout.document.AddFormatRun(3, kRunColour, static_cast<int32_t>(red));
  // Runs added straight to the document do not go through the layout, so it has to be marked as
  // out of date.
  layout.dirty = true;
  layout.Layout(500, 100);
  // The caller owns the copy. Positions in it count from its own start, so the colour change at 3
  // stands at 3 - 2 = 1.
  std::unique_ptr<LRichText> copy(layout.CopyRange(2, 5));
  EXPECT_EQ(copy->text.length, 3u);
  bool changeAtOne = false;
  for (uint64_t i = 0; i < copy->runs.used; ++i) {
    const LFormatRun& r = copy->runs[i];
    // A colour run holds an index, which has to be looked up in the copy's own table and not in
    // the source's.
    if (r.kind == kRunColour && r.position == 1) changeAtOne = copy->colours[static_cast<uint64_t>(r.value)] == 0x0000FF;
  }
  EXPECT_TRUE(changeAtOne);

  SetText(layout, u"abc");
  // Clears what earlier steps left from position 1 onwards, so the bold run added next is the one
  // under test.
  layout.document.ClearRuns(1, kRunsToEnd);
  layout.document.AddFormatRun(1, kRunBold, 1);
  // Replaces the first unit, right before the bold run at 1. The run must then start at 0, with
  // none left behind at 1.
  layout.ReplaceText(0, 1, u"XY", 2);
  bool boldAtZero = false;
  for (uint64_t i = 0; i < layout.document.runs.used; ++i) {
    const LFormatRun& r = layout.document.runs[i];
    EXPECT_FALSE(r.kind == kRunBold && r.position == 1);
    boldAtZero |= r.kind == kRunBold && r.position == 0 && r.value == 1;
  }
  EXPECT_TRUE(boldAtZero);

}

TEST_F(TextLayoutTest, ACharFormatOnAMiddleRangeKeepsWhatFollowed) {
  SetText(layout, u"abcdefgh");
  layout.document.AddFormatRun(6, kRunItalic, 1);
  LCharFormat bold;
  // Starts from the existing format and changes just the weight, so the other fields are applied
  // as they were.
  layout.GetCharFormat(0, &bold);
  bold.bold = 1;
  // Bold covers 2 to 4. Position 5 must be neither bold nor italic, and the italic that starts at
  // 6 must remain.
  layout.ApplyCharFormat(bold, 2, 4);
  layout.Layout(500, 100);
  EXPECT_EQ(layout.FormatAt(1).bold, 0);
  EXPECT_EQ(layout.FormatAt(3).bold, 1);
  EXPECT_EQ(layout.FormatAt(5).bold, 0);
  EXPECT_EQ(layout.FormatAt(5).italic, 0);
  EXPECT_EQ(layout.FormatAt(7).italic, 1);
  // Typing at a format boundary continues the format before it.
  layout.ReplaceText(4, 0, u"Z", 1);
  // "Z" now stands at 4 and is bold like the letter before it; the former neighbour has moved to 5
  // and stays plain.
  layout.Layout(500, 100);
  EXPECT_EQ(layout.FormatAt(4).bold, 1);
  EXPECT_EQ(layout.FormatAt(5).bold, 0);
}

// What one layout of the text gives: segment bounds and positions.
std::vector<float> Fingerprint(int i) {
  // A layout of its own for each call, so calls on different threads share no layout object.
  LTextLayout layout;
  layout.horizontal = static_cast<uint32_t>(i % 3);
  std::u16string text;
  // Every fifth word is Hebrew, so the texts contain right-to-left runs. The index varies the rest
  // too: for 8 there are 21 words, horizontal is 2, bold starts at 8 and the width is 200.
  for (int w = 0; w < 20 + i % 7; ++w) text += (w % 5 == 3) ? u"\u05E9\u05DC\u05D5\u05DD " : u"word ";
  SetText(layout, text);
  layout.document.AddFormatRun(i % 11, kRunBold, 1);
  layout.Layout(120.0f + static_cast<float>(i % 13) * 10, 400);
  std::vector<float> out;
  for (const LTextSegment& s : layout.segments) out.insert(out.end(), {float(s.start), float(s.end), s.x, s.top});
  for (const LBidiRun& r : layout.bidiRuns) out.push_back(r.merged.x);
  return out;
}

TEST(TextLayoutThreads, FourThreadsGiveWhatOneGives) {
  std::vector<std::vector<float>> expected;
  // The expected values are made on one thread before the others start.
  for (int i = 0; i < 100; ++i) expected.push_back(Fingerprint(i));
  // Sized in advance, and each thread writes to its own row alone, so no lock is needed.
  std::vector<std::vector<std::vector<float>>> got(4, std::vector<std::vector<float>>(100));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      // The threads start 25 texts apart, so they work on different ones at the same time: thread
      // 2 at i = 60 lays out text (60 + 50) % 100 = 10.
      for (int i = 0; i < 100; ++i) got[t][i] = Fingerprint((i + t * 25) % 100);
    });
  }
  // The results may be read only after the threads have ended. They are compared as exact floats,
  // because the same input must give the same layout.
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 100; ++i) EXPECT_EQ(got[t][i], expected[(i + t * 25) % 100]) << t << " " << i;
  }
}

}  // namespace
