// Writing RTF: the exact text of small documents, and documents that come
// back whole through the reader, pictures included.
#include "text/RtfWriter.h"

#include <gtest/gtest.h>

#include <string>

#include "RichTextRuns.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageBuffer.h"
#include "project/clips/RichText.h"
#include "text/PictureHex.h"
#include "text/RtfReader.h"

namespace {

// Copies the output by its stored length, not up to the first NUL. A failed write is recorded but
// does not end the test, so the caller's text comparison still runs on whatever was written.
std::string Write(const LRichText& d) {
  LStringA out;
  LRtfWriter writer(d, &out);
  EXPECT_TRUE(writer.WriteDocument());
  return std::string(out.c_str(), out.length);
}

TEST(RtfWriter, ExactTextOfSmallDocuments) {
  const struct {
    const char16_t* text;
    // Runs are listed by rising position. A run takes effect before the character at its position,
    // so one placed at the end of the text has nothing to act on: italic off at 2 in "ab" leaves
    // no \i0 in the output, and bold on an empty text writes nothing.
    std::vector<LRunAt> runs;
    std::string rtf;
  } kCases[] = {
      {u"abc", {}, "{\\rtf1\\deff0abc}"},
      {u"", {{0, kRunBold, 1}}, "{\\rtf1\\deff0}"},
      {u"a\r\nb", {}, "{\\rtf1\\deff0a\\par b}"},
      // Every break is kept: pairs as one, lone ones as one each.
      {u"a\r\nb\nc\rd\n\re", {}, "{\\rtf1\\deff0a\\par b\\par c\\par d\\par e}"},
      {u"\u4F60", {}, "{\\rtf1\\deff0\\uc0\\u20320 }"},
      {u"a\u00E9\U0001F600", {}, "{\\rtf1\\deff0a\\uc0\\u233 \\u55357 \\u56832 }"},
      {u"\\{}", {}, "{\\rtf1\\deff0\\\\\\{\\}}"},
      {u"ab",
       {{0, kRunBold, 1}, {0, kRunSize, 0}, {1, kRunBold, 0}, {1, kRunSize, 24}},
       "{\\rtf1\\deff0\\b\\fs a\\b0\\fs24 b}"},
      {u"ab", {{0, kRunItalic, 1}, {2, kRunItalic, 0}}, "{\\rtf1\\deff0\\i ab}"},
      // A picture without an image is left out with its placeholder.
      {u"a b", {{1, kRunPicture, 2}, {2, kRunPicture, -1}}, "{\\rtf1\\deff0ab}"},
      {u" b", {{0, kRunBold, 1}, {0, kRunPicture, 0}, {1, kRunPicture, -1}}, "{\\rtf1\\deff0\\b b}"},
  };
  for (const auto& c : kCases) {
    LRichText d;
    d.text.Assign(c.text);
    for (const LRunAt& r : c.runs) d.AddFormatRun(r.position, r.kind, r.value);
    EXPECT_EQ(Write(d), c.rtf);
  }
}

// The picture covers only position 1, the first space, and the document holds no image for index
// 0. Dropping that one character turns "a b c" into "ab c"; the second space must survive, so the
// end of the picture may not swallow the text behind it.
TEST(RtfWriter, TextAfterAnUnwritablePictureReadsBack) {
  LRichText d;
  d.text.Assign(u"a b c");
  d.AddFormatRun(1, kRunPicture, 0);
  d.AddFormatRun(2, kRunPicture, -1);
  LRichText back;
  ASSERT_TRUE(ReadRtfDocument(Write(d).c_str(), &back));
  EXPECT_EQ(TextOf(back), u"ab c");
}

TEST(RtfWriter, TablesAreWrittenInIndexOrder) {
  LRichText d;
  d.SetFontName(0, u"Arial");
  d.SetFontName(1, u"Caf\u00E9 {x}");
  d.SetColour(0, 0x00FF8001);
  d.text.Assign(u"x");
  EXPECT_EQ(Write(d),
            "{\\rtf1\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset0 Caf\\u233?"
            " \\{x\\};}}{\\colortbl \\red1\\green128\\blue255;}x}");
}

// The value of each kind in force at each position.
std::vector<int32_t> InForce(const LRichText& d) {
  std::vector<int32_t> out;
  for (int64_t p = 0; p < static_cast<int64_t>(d.text.length); ++p)
    for (int32_t kind = 0; kind < kRunKindCount; ++kind) {
      // The last argument is the value assumed where no run of the kind has started yet: size 10,
      // picture -1, otherwise 0. Spelling out each kind at each position lets two documents
      // compare equal even if their runs are split differently.
      out.push_back(RunValueAt(d, kind, p, kind == kRunSize ? 10 : kind == kRunPicture ? -1 : 0));
    }
  return out;
}

TEST(RtfWriter, DocumentsComeBackThroughTheReader) {
  LRichText d;
  d.SetFontName(0, u"Arial");
  d.SetFontName(1, u"Na\u00EFve Sans");
  d.SetColour(0, 0);
  d.SetColour(1, 0x0000FF);
  // Positions count UTF-16 units, with the line break as one: "bold" covers 11 to 14 and "italic"
  // starts at 16, so the underline at 18 begins inside that word. An escape or break that came
  // back with another length would shift each later run and show up in InForce.
  d.text.Assign(u"Hi {x}\\ \u4F60 \nbold italic");
  d.AddFormatRun(0, kRunFont, 0);
  d.AddFormatRun(0, kRunSize, 40);
  d.AddFormatRun(0, kRunColour, 1);
  d.AddFormatRun(3, kRunFont, 1);
  d.AddFormatRun(11, kRunBold, 1);
  d.AddFormatRun(15, kRunBold, 0);
  d.AddFormatRun(16, kRunItalic, 1);
  d.AddFormatRun(18, kRunUnderline, 1);

  LRichText back;
  ASSERT_TRUE(ReadRtfDocument(Write(d).c_str(), &back));
  EXPECT_EQ(TextOf(back), TextOf(d));
  ASSERT_EQ(back.fonts.used, 2u);
  EXPECT_TRUE(back.fonts[1].Equals(u"Na\u00EFve Sans"));
  ASSERT_EQ(back.colours.used, 2u);
  EXPECT_EQ(back.colours[1], 0xFFu);
  EXPECT_EQ(InForce(back), InForce(d));
}

void FillPicture(LImageBuffer* image, int32_t width, int32_t height) {
  image->Allocate(LImageFormat(kPixelBgra32, width, height));
  LSilentProgressSink sink;
  // Bytes are in the order blue, green, red, alpha.
  const uint8_t colour[4] = {0x20, 0x40, 0x80, 0xFF};
  image->Fill(sink, colour);
}

TEST(RtfWriter, PicturesComeBackWithTheirSizes) {
  LRichText d;
  d.text.Assign(u"a b");
  LRichTextPicture element;
  element.width = 6;
  element.height = 4;
  element.goalWidth = 500;
  element.goalHeight = 250;
  LImageBuffer picture;
  FillPicture(&picture, 6, 4);
  ASSERT_TRUE(element.SetImage(picture));
  d.SetPicture(0, element);
  d.AddFormatRun(1, kRunPicture, 0);
  d.AddFormatRun(2, kRunPicture, -1);
  const std::string rtf = Write(d);
  // rfind with start 0 can match only at the beginning, so this is a prefix test. Only the first
  // four bytes of the PNG signature are compared; the later digits depend on the encoder.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\deff0a{\\pict\\pngblip\\picw6\\pich4\\picwgoal500\\pichgoal250 89504e47", 0), 0u)
      << rtf;

  LRichText back;
  ASSERT_TRUE(ReadRtfDocument(rtf.c_str(), &back));
  EXPECT_EQ(TextOf(back), u"a b");
  ASSERT_EQ(back.pictures.used, 1u);
  const LRichTextPicture& p = back.pictures[0];
  // The goal sizes are stored apart from the pixel sizes, so 500 x 250 has to return from its own
  // control words and can't be derived from 6 x 4.
  EXPECT_EQ(p.goalWidth, 500);
  EXPECT_EQ(p.goalHeight, 250);
  ASSERT_NE(p.Image(), nullptr);
  EXPECT_EQ(p.Image()->width, 6);
  EXPECT_EQ(p.Image()->height, 4);
  EXPECT_EQ(InForce(back), InForce(d));
}

TEST(PictureHex, DigitsDecodeAcrossLineBreaksAndStopAtBrokenPairs) {
  LStringA hex;
  LImageBuffer picture;
  FillPicture(&picture, 3, 2);
  ASSERT_TRUE(EncodePictureAsHex(picture, &hex));
  std::string text(hex.c_str(), hex.length);
  LImageBuffer image;
  // The result is the number of hex digits used, or 0 on failure.
  EXPECT_EQ(DecodePictureHex(text.c_str(), &image, kRtfPicturePng, text.size()), text.size());
  EXPECT_EQ(image.width, 3);

  std::string broken = text;
  // Each insertion shifts the later ones. The breaks land after 8, 18 and 28 digits, always
  // between two pairs, and are left out of the returned count, which stays text.size().
  broken.insert(8, "\r\n");
  broken.insert(20, "\n");
  broken.insert(31, "\n\r");
  LImageBuffer again;
  EXPECT_EQ(DecodePictureHex(broken.c_str(), &again, kRtfPicturePng, text.size()), text.size());
  EXPECT_EQ(again.height, 2);

  std::string badPair = text;
  // Index 41 is the second digit of byte 20, so the pair is half valid.
  badPair[41] = 'x';
  LImageBuffer none;
  EXPECT_EQ(DecodePictureHex(badPair.c_str(), &none, kRtfPicturePng, text.size()), 0u);
  // PNG bytes are no JPEG.
  EXPECT_EQ(DecodePictureHex(text.c_str(), &none, kRtfPictureJpeg, text.size()), 0u);
}

TEST(PictureHex, HeadersNamingMoreThanTheCapAreRefusedUndecoded) {
  // A PNG signature and an IHDR of 10000 x 10000.
  const std::string huge = "89504e470d0a1a0a0000000d494844520000271000002710080600000000";
  LImageBuffer image;
  EXPECT_EQ(DecodePictureHex(huge.c_str(), &image, kRtfPicturePng, huge.size()), 0u);
  // The size is found by walking the segments: the start marker, an APP0 segment of length 4 to
  // skip, then the SOF0 frame header. That header names the height, 0x2000, before the width,
  // 0x4000.
  const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00,
                          0xFF, 0xC0, 0x00, 0x11, 0x08, 0x20, 0x00, 0x40, 0x00};
  uint32_t width = 0, height = 0;
  ASSERT_TRUE(ReadPictureHeaderSize(jpeg, sizeof jpeg, kRtfPictureJpeg, &width, &height));
  EXPECT_EQ(width, 0x4000u);
  EXPECT_EQ(height, 0x2000u);
  // Four bytes end right after the APP0 marker, before its length, so the walk has to stop there
  // instead of reading on.
  EXPECT_FALSE(ReadPictureHeaderSize(jpeg, 4, kRtfPictureJpeg, &width, &height));
}

}  // namespace
