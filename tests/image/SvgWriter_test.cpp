// The SVG writer: the document's sizes, one-line data URI, the cancel after
// the PNG step, a failed PNG step, and xmllint and rsvg-convert as judges.
#include <string>

#include "RasterTestSupport.h"
#include "image/codecs/XmpMetadata.h"

namespace {

constexpr int32_t kSvg = 35;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SvgWriter, SizesAndOneLineDataUri) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgra32, 640, 480);
  Bytes out;
  RecordingSink sink;
  ASSERT_EQ(EncodeBytes(picture, kSvg, out, nullptr, &sink), 0);
  const std::string text(out.begin(), out.end());
  EXPECT_EQ(Count(text, "width=\"640\""), 2);
  EXPECT_EQ(Count(text, "height=\"480\""), 2);
  EXPECT_EQ(Count(text, "<xmp:CreatorTool>Roduvido "), 1);
  size_t uri = text.find("data:image/png;base64,");
  ASSERT_NE(uri, std::string::npos);
  size_t end = text.find('"', uri);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.find_first_of("\r\n", uri), end + 3);  // after the closing "/>
  EXPECT_GT(end - uri, 1000u);
  EXPECT_EQ(text.rfind("</svg>\r\n"), text.size() - 8);
  ASSERT_FALSE(sink.fractions.empty());
  EXPECT_DOUBLE_EQ(sink.fractions.back(), 0.8);
}

TEST(SvgWriter, CancelAfterThePngStepWritesNothing) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 20, 10);
  Bytes out;
  CancelAfter sink(0);
  EXPECT_EQ(EncodeBytes(picture, kSvg, out, nullptr, &sink), 1);
  EXPECT_TRUE(out.empty());
  CancelAfter late(1);
  EXPECT_EQ(EncodeBytes(picture, kSvg, out, nullptr, &late), 1);
  EXPECT_TRUE(out.empty());
}

// The PNG step cannot make its BGR24 copy of an RGB24 picture: the save
// fails instead of embedding an empty image.
TEST(SvgWriter, FailedPngStepFailsTheSave) {
  LImageBuffer picture;
  picture.Allocate(LImageFormat(kPixelRgb24, 5, 3));
  picture.Clear();
  Bytes out;
  RecordingSink sink;
  {
    // An image store asks for its size plus 64 bytes of alignment.
    ExactSizeFailure failure(size_t(LImageFormat(kPixelBgr24, 5, 3).GetImageSize()) + 64);
    EXPECT_EQ(EncodeBytes(picture, kSvg, out, nullptr, &sink), 2);
  }
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(sink.errors.size(), 1u);
  EXPECT_EQ(sink.errors[0], u"The image could not be saved");
}

TEST(XmpMetadata, EscapedOneLineBlockWithoutDeclaration) {
  struct Case {
    std::string creator, expected;
  } cases[] = {
      {"A & \"B\" <c>", "A &amp; &quot;B&quot; &lt;c&gt;"},
      // 300 bytes of two-byte characters are cut to 258, a whole character.
      {[] {
         std::string s;
         for (int i = 0; i < 150; ++i) s += "\xC3\xA9";
         return s;
       }(),
       [] {
         std::string s;
         for (int i = 0; i < 129; ++i) s += "\xC3\xA9";
         return s;
       }()},
  };
  for (const Case& c : cases) {
    LStringA block;
    ASSERT_TRUE(AppendXmpMetadata(block, c.creator.c_str()));
    const std::string text(block.c_str(), block.length);
    EXPECT_EQ(text.rfind("<metadata><rdf:RDF xmlns:rdf=", 0), 0u);
    EXPECT_NE(text.find("<xmp:CreatorTool>" + c.expected + "</xmp:CreatorTool>"), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(text.find("<?xml"), std::string::npos);
  }
}

TEST(SvgWriter, XmllintAndRsvgConvertJudge) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 37, 21);
  Bytes out;
  ASSERT_EQ(EncodeBytes(picture, kSvg, out), 0);
  const std::string svg = TestDir() + "/ours.svg";
  const std::string png = TestDir() + "/ours.svg.png";
  WriteFileBytes(svg, out);
  EXPECT_TRUE(RunTool("xmllint --noout '" + svg + "'"));
  // The creator text as an XML tool reads it.
  const std::string creator = TestDir() + "/ours.svg.creator";
  ASSERT_TRUE(RunTool("(xmllint --xpath \"string(//*[local-name()='CreatorTool'])\" '" + svg + "' > '" + creator +
                      "')"));
  const Bytes read = ReadFileBytes(creator);
  EXPECT_EQ(std::string(read.begin(), read.end()).substr(0, 9), "Roduvido ");
  ASSERT_TRUE(RunTool("rsvg-convert -o '" + png + "' '" + svg + "'"));
  int w = 0, h = 0;
  Bytes rgba = PillowRgba(png, w, h);
  EXPECT_EQ(MaxDifference(picture, rgba, w, h), 0);
}

}  // namespace
