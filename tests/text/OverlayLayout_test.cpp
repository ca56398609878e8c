// The overlay layout: em sizes from the frame height, lines and empty
// lines, shared baselines, pictures, fallback font and colour, wrapping.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "frame/ImageBuffer.h"
#include "project/clips/RichText.h"
#include "project/clips/TextLook.h"
#include "text/OverlayLayout.h"

namespace {

// Small rich-text documents are laid out here, and the resulting items' line numbers, bounds,
// outlines, colours and picture rectangles are measured. A test fills an LRichText through its
// font, colour and run tables, then passes it to LayoutOverlayLines, mostly by way of Lay, or to
// LayoutOverlayWrapped with a frame width as well. Runs refer to those tables by index and to the
// text by character position. Expected sizes come from OverlayScale or from comparing two layouts,
// so few pixel positions are fixed.
void SetText(LRichText* d, const std::u16string& text) { d->text.Assign(text.c_str()); }

LOverlayLayout Lay(const LRichText& d, int32_t height = 1080, LTextLook look = {}) {
  LOverlayLayout layout;
  LayoutOverlayLines(d, look, height, &layout);
  return layout;
}

// A line without items leaves a gap in the set, which is how the tests see empty lines: A, CR, CR,
// B gives {0, 2}.
std::set<int64_t> LinesOf(const LOverlayLayout& layout) {
  std::set<int64_t> lines;
  for (const LTextLayoutItem& item : layout.items) lines.insert(item.line);
  return lines;
}

TEST(OverlayLayout, Size20At1080LinesIsAn88Point56PixelEm) {
  // 88.56 / 20 makes the scale 4.428 pixels per size unit at a height of 1080.
  EXPECT_NEAR(OverlayScale(1080) * 20, 88.56f, 1e-3);
  LRichText d;
  d.SetFontName(0, u"Arial");
  SetText(&d, u"Hi");
  LOverlayLayout layout = Lay(d);
  ASSERT_EQ(layout.items.size(), 1u);
  EXPECT_NEAR(layout.items[0].pixelSize, 88.56f, 1e-3);
  // The H's cap height is about 0.716 em in Arial's metric twin.
  LPathBounds b = layout.items[0].fill.Bounds();
  EXPECT_NEAR(b.bottom - b.top, 0.716f * 88.56f, 2.0f);
}

TEST(OverlayLayout, BreaksMakeLinesAndEmptyLinesKeepTheirHeight) {
  struct Case {
    std::u16string text;
    std::set<int64_t> lines;
  } cases[] = {{u"A\r\nB", {0, 1}}, {u"A\r\rB", {0, 2}}, {u"A\n\rB", {0, 1}}, {u"A\r\n", {0}}};
  // CR LF and LF CR each count as one break, CR CR as two. The set for the trailing break shows
  // only that no item lands on a second line.
  for (const Case& c : cases) {
    LRichText d;
    d.SetFontName(0, u"Arial");
    SetText(&d, c.text);
    EXPECT_EQ(LinesOf(Lay(d)), c.lines);
  }
  // A, CR, CR, B: the empty line is as high as the font's lines.
  LRichText two, three;
  two.SetFontName(0, u"Arial");
  three.SetFontName(0, u"Arial");
  SetText(&two, u"A\rB");
  SetText(&three, u"A\r\rB");
  LOverlayLayout a = Lay(two), b = Lay(three);
  // Each line holds one item, so items[1] is the B and the difference of the tops is one line
  // step.
  const float lineHeight = a.items[1].bounds.top - a.items[0].bounds.top;
  EXPECT_GT(lineHeight, 80.0f);
  EXPECT_NEAR(b.items[1].bounds.top - b.items[0].bounds.top, 2 * lineHeight, 0.01f);
  EXPECT_NEAR(b.totalHeight - a.totalHeight, lineHeight, 0.01f);
}

TEST(OverlayLayout, RunsOfTwoSizesShareOneBaseline) {
  LRichText d;
  d.SetFontName(0, u"Arial");
  SetText(&d, u"xx");
  // The run starts at the second x and the first keeps the default size of 20, hence two items and
  // a ratio of 2 below.
  d.AddFormatRun(1, kRunSize, 40);
  LOverlayLayout layout = Lay(d);
  ASSERT_EQ(layout.items.size(), 2u);
  LPathBounds small = layout.items[0].fill.Bounds(), large = layout.items[1].fill.Bounds();
  // An x has no descender, so the bottom of its outline is the baseline.
  EXPECT_NEAR(small.bottom, large.bottom, 0.5f);
  EXPECT_NEAR((large.bottom - large.top) / (small.bottom - small.top), 2.0f, 0.05f);
  // The line is as high as the larger font: the total height holds it.
  EXPECT_GT(layout.totalHeight, 1.1f * 40 * OverlayScale(1080));
  EXPECT_GE(layout.items[1].bounds.left, layout.items[0].bounds.left);
}

TEST(OverlayLayout, APictureTakesItsGoalSizeOverFiveWhateverTheFrame) {
  for (int32_t height : {480, 1080}) {
    LRichText d;
    SetText(&d, u"a\uFFFC");
    // Character 1 is the U+FFFC placeholder; the run's value 0 is the index of the picture set
    // below.
    d.AddFormatRun(1, kRunPicture, 0);
    LImageBuffer image;
    image.Allocate(LImageFormat(kPixelBgra32, 8, 4));
    LRichTextPicture picture;
    picture.goalWidth = 500;
    picture.goalHeight = 250;
    ASSERT_TRUE(picture.SetImage(image));
    d.SetPicture(0, picture);
    LOverlayLayout layout = Lay(d, height);
    ASSERT_EQ(layout.items.size(), 2u);
    const LOverlayRect& r = layout.items[1].pictureRect;
    // 500 / 5 = 100 wide and 250 / 5 = 50 high at both frame heights; the image's own 8 by 4
    // pixels play no part.
    EXPECT_NEAR(r.right - r.left, 100.0f, 1e-3);
    EXPECT_NEAR(r.bottom - r.top, 50.0f, 1e-3);
    EXPECT_NE(layout.items[1].picture, nullptr);
    // A text item's bounds reach 0.2 em past the point where the next item starts, so that much is
    // taken off before comparing.
    EXPECT_NEAR(r.left, layout.items[0].bounds.right - 0.2f * layout.items[0].pixelSize, 1.0f);
  }
}

TEST(OverlayLayout, IndexesOutsideTheTablesDrawArialInBlack) {
  LRichText arial, stray;
  arial.SetFontName(0, u"Arial");
  arial.SetColour(0, 0x0000FF);
  SetText(&arial, u"Wg");
  arial.AddFormatRun(0, kRunColour, 0);
  stray.SetFontName(0, u"DejaVu Serif");
  SetText(&stray, u"Wg");
  // Font 7 and colour 9 have no table entry: only font 0 is set and no colour at all. The layout
  // must not fall back to entry 0, which is DejaVu Serif.
  stray.AddFormatRun(0, kRunFont, 7);
  stray.AddFormatRun(0, kRunColour, 9);
  LOverlayLayout a = Lay(arial), s = Lay(stray);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(a.items[0].colour, 0x0000FFu);
  EXPECT_EQ(s.items[0].colour, 0u);
  // Equal point counts for the same two letters stand in for comparing the faces themselves.
  EXPECT_EQ(s.items[0].fill.points.size(), a.items[0].fill.points.size());
}

TEST(OverlayLayout, WrappingBreaksBetweenWordsWithinTheWidth) {
  LRichText d;
  d.SetFontName(0, u"Arial");
  SetText(&d, u"one two three four five six seven eight\r\n\r\nnine");
  LTextLook look;
  look.wrap = true;
  LOverlayLayout wrapped;
  LayoutOverlayWrapped(d, look, 640, 720, &wrapped);
  std::set<int64_t> lines = LinesOf(wrapped);
  EXPECT_GT(lines.size(), 2u);
  for (const LTextLayoutItem& item : wrapped.items)
    EXPECT_LE(item.bounds.right - 0.2f * item.pixelSize, 0.95f * 640 + 0.5f);
  // The empty line stays: nine is two lines below the last wrapped line.
  const LTextLayoutItem& last = wrapped.items.back();
  const LTextLayoutItem& before = wrapped.items[wrapped.items.size() - 2];
  EXPECT_EQ(last.line, before.line + 2);
  LOverlayLayout unwrapped;
  LayoutOverlayLines(d, look, 720, &unwrapped);
  EXPECT_EQ(LinesOf(unwrapped).size(), 2u);
  // Chinese has no spaces; the line breaker still breaks between ideographs.
  LRichText chinese;
  chinese.SetFontName(0, u"Arial");
  std::u16string many;
  for (int k = 0; k < 16; ++k) many += u"你好";
  SetText(&chinese, many);
  LOverlayLayout cjk;
  LayoutOverlayWrapped(chinese, look, 640, 720, &cjk);
  EXPECT_GT(LinesOf(cjk).size(), 2u);
  for (const LTextLayoutItem& item : cjk.items)
    EXPECT_LE(item.bounds.right - 0.2f * item.pixelSize, 0.95f * 640 + 0.5f);
}

TEST(OverlayLayout, AligningALineMovesItsItemsInTheBlock) {
  LRichText d;
  d.SetFontName(0, u"Arial");
  SetText(&d, u"ab");
  LOverlayLayout layout = Lay(d);
  LOverlayRect block{0, 0, 1000, 200};
  LTextLayoutItem* item = layout.items.data();
  // AlignOverlayLine moves the items in place, so the old positions must be saved first.
  const float right = item->bounds.right;
  const float firstX = item->fill.points[0].x;
  // The items are a half-open range, here just one. Alignment 2 puts the right edge on the block's
  // right edge, and the outline must shift by the same distance as the bounds.
  AlignOverlayLine(2, item, item + 1, block);
  EXPECT_NEAR(item->bounds.right, 1000.0f, 1e-3);
  EXPECT_NEAR(item->fill.points[0].x - firstX, 1000.0f - right, 1e-2);
  // Alignment 1 centres: left + right = 1000 means a middle of 500. The item starts from its
  // right-aligned place, so the result must not depend on where it stood before.
  AlignOverlayLine(1, item, item + 1, block);
  EXPECT_NEAR(item->bounds.left + item->bounds.right, 1000.0f, 1e-3);
}

}  // namespace
