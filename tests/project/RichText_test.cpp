// The rich text document's editing operations: runs, tables, pictures.
#include "project/clips/RichText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RichTextRuns.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"

namespace {


TEST(RichTextRuns, LaterRunAtOnePositionWinsAndAppendRunTakesTheTextEnd) {
  LRichText d;
  // With no text yet the end is 0; after three characters the same call writes at 3.
  d.AppendRun(kRunBold, 1);
  d.text.Assign(u"abc");
  d.AppendRun(kRunBold, 0);
  d.AddFormatRun(1, kRunSize, 20);
  d.AddFormatRun(1, kRunSize, 30);
  EXPECT_EQ(RunsOf(d), (std::vector<LRunAt>{{0, kRunBold, 1}, {1, kRunSize, 20}, {1, kRunSize, 30}, {3, kRunBold, 0}}));
  // Both size runs sit at 1 and the later one counts; -99 would show that no run was found.
  EXPECT_EQ(RunValueAt(d, kRunSize, 1, -99), 30);
}

TEST(RichTextRuns, KindsOutsideTheTableAreDropped) {
  LRichText d;
  d.AddFormatRun(0, 13, 1);
  d.AddFormatRun(0, -1, 1);
  d.AppendRun(99, 1);
  // The one valid kind shows that the rejected calls left the list usable.
  d.AddFormatRun(0, kRunHighlight, 1);
  EXPECT_EQ(RunsOf(d), (std::vector<LRunAt>{{0, kRunHighlight, 1}}));
}

TEST(RichTextRuns, ClearRunsKeepsWhatHeldAtTheEndOfTheRange) {
  LRichText d;
  d.text.Assign(u"abcdefg");
  d.AddFormatRun(0, kRunColour, 1);
  d.AddFormatRun(3, kRunColour, 4);
  d.AddFormatRun(4, kRunBold, 1);
  d.AddFormatRun(5, kRunBold, 0);
  // Removes the runs at 3 and 4 but not the one at 5, since the end is exclusive.
  d.ClearRuns(2, 5);
  // Colour 4 is carried to 5; bold is set again at 5 itself.
  EXPECT_EQ(RunsOf(d), (std::vector<LRunAt>{{0, kRunColour, 1}, {5, kRunBold, 0}, {5, kRunColour, 4}}));

  d.ClearRuns(0, kRunsToEnd);
  EXPECT_TRUE(RunsOf(d).empty());

  LRichText e;
  e.text.Assign(u"abc");
  e.AddFormatRun(1, kRunItalic, 1);
  e.ClearRuns(0, 3);  // to at the end of the text adds nothing back
  EXPECT_TRUE(RunsOf(e).empty());
}

TEST(RichTextRuns, RemoveRunsOfKindTellsWhetherTheEndIsSetAlready) {
  LRichText d;
  d.text.Assign(u"abcdef");
  d.AddFormatRun(1, kRunSize, 20);
  d.AddFormatRun(2, kRunBold, 1);
  d.AddFormatRun(4, kRunSize, 30);
  // The run at 1 goes, while the one at 4, the exclusive end, stays and already sets the size
  // there, hence false.
  EXPECT_FALSE(d.RemoveRunsOfKind(kRunSize, 0, 4));
  EXPECT_EQ(RunsOf(d), (std::vector<LRunAt>{{2, kRunBold, 1}, {4, kRunSize, 30}}));
  // No bold run stands at 3, so the result is true: a caller wanting a value from there on has to
  // add one.
  EXPECT_TRUE(d.RemoveRunsOfKind(kRunBold, 0, 3));
  EXPECT_TRUE(d.RemoveRunsOfKind(kRunSize, 0, kRunsToEnd));
  EXPECT_TRUE(RunsOf(d).empty());
}

TEST(RichTextTables, FontsAreCutFoundExactlyAndSkipEmptyEntries) {
  LRichText d;
  // Writing to index 3 of an empty table fills 0 to 2 with empty names.
  d.SetFontName(3, u"Arial");
  ASSERT_EQ(d.fonts.used, 4u);
  for (uint64_t i = 0; i < 3; ++i) EXPECT_TRUE(d.fonts[i].IsEmpty());
  EXPECT_EQ(d.FindOrAddFont(u"Arial"), 3u);
  // The search is case-sensitive, so another spelling gets an entry of its own.
  EXPECT_EQ(d.FindOrAddFont(u"arial"), 4u);
  EXPECT_EQ(d.FindOrAddFont(u""), 5u);  // empty entries are never found

  const std::u16string longName(300, u'x');
  const uint64_t cut = d.FindOrAddFont(longName.c_str());
  // Names are stored with at most 259 characters, but the search compares the full name given. An
  // overlong name therefore never matches its own stored form and is added again each time.
  EXPECT_EQ(d.fonts[cut].length, 259u);
  EXPECT_EQ(d.FindOrAddFont(longName.c_str()), cut + 1);  // the full name is not the cut one
  EXPECT_EQ(d.FindOrAddFont(longName.substr(0, 259).c_str()), cut);
}

TEST(RichTextTables, ColoursGrowWithZerosAndAreFoundByValue) {
  LRichText d;
  d.SetColour(5, 0xFF);
  ASSERT_EQ(d.colours.used, 6u);
  for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(d.colours[i], 0u);
  // Filler entries count as real colours, so 0 is found at index 0, whereas empty font names are
  // skipped.
  EXPECT_EQ(d.FindOrAddColor(0), 0u);
  EXPECT_EQ(d.FindOrAddColor(0xFF), 5u);
  EXPECT_EQ(d.FindOrAddColor(0xFF00), 6u);
}

TEST(RichTextTables, CharsetsGiveTheirCodePages) {
  const struct {
    int32_t charset;
    uint32_t page;
  } kCases[] = {{0, 1252}, {2, 42}, {128, 932}, {134, 936}, {222, 874}, {255, 850}, {3, 0}, {-1, 0}, {1000, 0}};
  // Charsets without a known page, negative and large values included, give 0.
  for (const auto& c : kCases) EXPECT_EQ(CharsetToCodePage(c.charset), c.page) << c.charset;
}

// Returns an image the caller owns until a picture table takes it over. All three colour channels
// hold grey, so the first byte of the pixels identifies the picture.
LImageBuffer* NewPicture(uint8_t grey) {
  auto* image = new LImageBuffer;
  image->Allocate(LImageFormat(kPixelBgra32, 4, 2));
  LSilentProgressSink sink;
  const uint8_t colour[4] = {grey, grey, grey, 255};
  image->Fill(sink, colour);
  return image;
}

TEST(RichTextPictures, TablesCopyPrivatelyOrBorrow) {
  LRichText source;
  LRichTextPicture element;
  element.width = 10;
  element.goalWidth = 300;
  element.image = NewPicture(7);
  // Index 1 makes the table grow to two entries, and entry 0 has no image.
  source.SetPicture(1, element);
  EXPECT_EQ(element.image, nullptr);  // moved into the table
  source.SetFontName(0, u"Arial");
  source.SetColour(0, 0xFF);
  ASSERT_EQ(source.pictures.used, 2u);
  EXPECT_EQ(source.pictures[0].Image(), nullptr);

  {
    LRichText shared;
    // With true the images are borrowed: the copy shows the same image object, and its destruction
    // at the end of this block must not free it.
    shared.CopyTablesFrom(source, true);
    ASSERT_EQ(shared.pictures.used, 2u);
    EXPECT_EQ(shared.pictures[1].Image(), source.pictures[1].image);
    EXPECT_EQ(shared.pictures[1].goalWidth, 300);
    EXPECT_EQ(shared.fonts.used, 1u);
    EXPECT_EQ(shared.colours[0], 0xFFu);
  }
  ASSERT_NE(source.pictures[1].image, nullptr);  // the borrower left it alone
  EXPECT_EQ(source.pictures[1].image->GetBits()[0], 7);

  LRichText copy;
  copy.CopyFrom(source);
  ASSERT_NE(copy.pictures[1].image, nullptr);
  // A full copy owns a second image with the same pixels.
  EXPECT_NE(copy.pictures[1].image, source.pictures[1].image);
  EXPECT_EQ(copy.pictures[1].image->GetBits()[0], 7);
  // Equality holds although the image pointers differ, so it does not depend on sharing them.
  EXPECT_TRUE(copy.Equals(source));
}

}  // namespace
