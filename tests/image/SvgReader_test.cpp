// The SVG reader: document sizes and budgets, values, paint servers, path
// data, text layout and images, read from small documents.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "Utf.h"
#include "base/bytes/Base64.h"
#include "base/math/Matrix4.h"
#include "frame/PixelFormat.h"
#include "image/still/ImageMemory.h"
#include "image/svg/SvgMatrix.h"
#include "image/svg/SvgPathData.h"
#include "image/svg/SvgReader.h"
#include "image/svg/SvgRenderer.h"
#include "image/svg/SvgTextLayout.h"

namespace {

// The result stays -1 until LoadSvgPicture has answered. In these tests 0 means loaded and 2 means
// refused.
struct Loaded {
  LSvgPicture picture;
  int32_t result = -1;
};

Loaded Load(const std::string& text) {
  Loaded out;
  out.result = LoadSvgPicture(reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr, &out.picture);
  return out;
}

// The body is pasted in unescaped, so callers pass well-formed markup. The xlink prefix is
// declared here because the bodies use xlink:href; passing other attributes replaces the default
// 300 x 200 size altogether.
std::string Svg(const std::string& body, const std::string& attributes = "width=\"300\" height=\"200\"") {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" " + attributes +
         ">" + body + "</svg>";
}

// The base64 text of a PNG of the size: red on the left half, blue on the
// right; with line breaks when asked.
std::string PngBase64(int width, int height, bool lineBreaks = false) {
  LImageBuffer image;
  EXPECT_TRUE(image.Create(width, height, kPixelBgra32));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are found through stride0, since a row may be longer than width * 4 bytes. The byte
      // order is blue, green, red, alpha.
      uint8_t* p = image.GetBits() + y * image.stride0 + x * 4;
      const bool left = x < width / 2;
      p[0] = left ? 0 : 255, p[1] = 0, p[2] = left ? 255 : 0, p[3] = 255;
    }
  LStringA png;
  EncodeImageAsPng(image, png);
  LStringA text;
  Base64EncodeAppend(png.c_str(), png.length, &text, lineBreaks ? 0 : kBase64NoLineBreaks);
  return std::string(text.c_str(), text.length);
}

// at() throws on a missing index, so a picture with too few shapes fails the test instead of
// reading past the vector.
const LSvgShape& Shape(const Loaded& l, size_t i) { return *l.picture.shapes.at(i); }

// A reader with one record on its stack, for the value grammars.
struct ValueReader {
  LSvgReader reader;
  ValueReader() { reader.PushStyle(); }
  LSvgStyle& Style() { return reader.Style(); }
  void Set(const std::string& name, const std::string& value) {
    reader.SetAttribute(U16(name), U16(value), u"rect", false);
  }
};

TEST(SvgDocument, SizesFromTheRootOrTheViewBoxOrTheExtent) {
  struct Case {
    std::string document;
    int32_t result;
    float width, height;
  } cases[] = {
      {Svg("<rect width=\"10\" height=\"10\"/>"), 0, 300, 200},
      {Svg("<rect width=\"10\" height=\"10\"/>", "viewBox=\"0 0 200 100\""), 0, 200, 100},
      {Svg("<rect width=\"10\" height=\"10\"/>", "width=\"12.9\" height=\"7\""), 0, 12, 7},
      // Only one side given: both come from what is drawn, half the stroke
      // width beyond the corner, rounded.
      {Svg("<rect x=\"1\" y=\"2\" width=\"10.6\" height=\"20\"/>", "width=\"50\""), 0, 12, 23},
      {Svg("", ""), 2, 0, 0},
      {"this is not XML <", 2, 0, 0},
  };
  // Given sizes lose their fraction: 12.9 becomes 12. With only the width given, the 50 is ignored
  // and the drawn extent counts: 1 + 10.6 + 0.5 = 12.1 gives 12, and 2 + 20 + 0.5 = 22.5 gives 23.
  // With neither size nor anything drawn, the document is refused.
  for (const Case& c : cases) {
    Loaded l = Load(c.document);
    EXPECT_EQ(l.result, c.result) << c.document;
    if (c.result != 0) continue;
    EXPECT_EQ(l.picture.width, c.width) << c.document;
    EXPECT_EQ(l.picture.height, c.height) << c.document;
    EXPECT_EQ(l.picture.bitsPerPixel, 32);
  }
}

TEST(SvgDocument, UseChainsAndNestingAreBounded) {
  // The chain holds exactly the given number of use elements: uses - 1 in the defs, each pointing
  // at the one before, and a last one that draws. So 32 is the longest chain accepted and 33 the
  // first refused.
  auto chain = [](int uses) {
    std::string body = "<defs><rect id=\"u0\" width=\"5\" height=\"5\"/>";
    for (int i = 1; i < uses; ++i)
      body += "<use id=\"u" + std::to_string(i) + "\" xlink:href=\"#u" + std::to_string(i - 1) + "\"/>";
    body += "</defs><use xlink:href=\"#u" + std::to_string(uses - 1) + "\"/>";
    return Svg(body);
  };
  EXPECT_EQ(Load(chain(32)).result, 0);
  EXPECT_EQ(Load(chain(33)).result, 2);
  auto nested = [](int levels) {
    std::string open, close;
    // The root is level 1 and the rectangle the last level.
    for (int i = 2; i < levels; ++i) open += "<g>", close += "</g>";
    return Svg(open + "<rect width=\"3\" height=\"3\"/>" + close);
  };
  EXPECT_EQ(Load(nested(256)).result, 0);
  EXPECT_EQ(Load(nested(257)).result, 2);
  // Copies of copies spend the element budget: a fan-out of uses fails
  // instead of growing without bound.
  std::string fan = "<defs><g id=\"a0\"><rect width=\"1\" height=\"1\"/></g>";
  // Each group uses the one before it twice, so a11 stands for 2^11 = 2048 copies of the
  // rectangle. The chain is only 12 uses deep, well under the limit of 32, so it is the number of
  // copies that gets it refused.
  for (int i = 1; i < 12; ++i)
    fan += "<g id=\"a" + std::to_string(i) + "\">" + std::string(4, ' ') + "<use xlink:href=\"#a" +
           std::to_string(i - 1) + "\"/><use xlink:href=\"#a" + std::to_string(i - 1) + "\"/></g>";
  fan += "</defs><use xlink:href=\"#a11\"/>";
  EXPECT_EQ(Load(Svg(fan)).result, 2);
  // Ids nested in ids copy their subtrees again and again: bounded too,
  // while one id over a large group is fine.
  std::string ids, closing;
  // Each of the 200 open groups has an id and contains all 2000 leaves, which makes 400,000 leaf
  // copies if every id keeps its subtree. The depth stays under 256 levels. The second document
  // has twice the leaves under a single id, and loads.
  for (int i = 0; i < 200; ++i) ids += "<g id=\"n" + std::to_string(i) + "\">", closing += "</g>";
  std::string leaves;
  for (int i = 0; i < 2000; ++i) leaves += "<g/>";
  EXPECT_EQ(Load(Svg(ids + leaves + closing)).result, 2);
  EXPECT_EQ(Load(Svg("<g id=\"all\">" + leaves + leaves + "<rect width=\"1\" height=\"1\"/></g>")).result, 0);
}

TEST(SvgDocument, UseTakesTheTargetsValuesAndTheFirstIdWins) {
  Loaded l = Load(Svg("<defs><rect id=\"r\" x=\"1\" width=\"4\" height=\"4\"/><rect id=\"r\" x=\"9\"/></defs>"
                      "<use xlink:href=\"#r\" x=\"5\"/><symbol><circle r=\"2\"/></symbol>"
                      "<mask><circle r=\"3\"/></mask>"));
  ASSERT_EQ(l.result, 0);
  // The use gives the rectangle with x = 1: neither its own x of 5 nor the 9 of the second element
  // called r is taken. Of the circles in the symbol and the mask just one is drawn.
  ASSERT_EQ(l.picture.shapes.size(), 2u);
  EXPECT_EQ(Shape(l, 0).kind, kSvgRect);
  EXPECT_EQ(Shape(l, 0).geometry[0], 1);
  EXPECT_EQ(Shape(l, 1).kind, kSvgCircle);
}

TEST(SvgValues, LengthsColoursAndTransforms) {
  ValueReader v;
  struct LengthCase {
    const char16_t* text;
    float value;
    bool found, relative;
  } lengths[] = {{u"10cm", 377.95276f, true, false}, {u"1in", 96, true, false}, {u"12pt", 16, true, false},
                 {u"2pc", 32, true, false},         {u"50%", 0.5f, true, true}, {u"10foo", 10, false, false}};
  // One inch is 96 units, so 10cm is 10 / 2.54 * 96 = 377.95 and 12pt is 12 / 72 * 96 = 16. A
  // percentage comes back as a fraction with relative set. An unknown unit still yields the
  // number, but found is false, so a caller must look at found before using the value.
  for (const LengthCase& c : lengths) {
    float value = 0;
    bool found = false, relative = false;
    v.reader.ParseLength(c.text, &value, &found, &relative);
    EXPECT_NEAR(value, c.value, 1e-3) << U8(c.text);
    EXPECT_EQ(found, c.found) << U8(c.text);
    EXPECT_EQ(relative, c.relative) << U8(c.text);
  }
  // em and ex follow the font size of the record on top of the stack: 2em is 2 * 20, and ex counts
  // as half the font size.
  v.Style().fontSize = 20;
  float value = 0;
  bool found = false, relative = false;
  v.reader.ParseLength(u"2em", &value, &found, &relative);
  EXPECT_EQ(value, 40);
  v.reader.ParseLength(u"2ex", &value, &found, &relative);
  EXPECT_EQ(value, 20);

  struct ColourCase {
    const char16_t* text;
    bool parsed;
    uint32_t colour;  // 0x00BBGGRR
  } colours[] = {{u"#f80", true, 0x0088FF}, {u"#FF8000", true, 0x0080FF}, {u"#ff80", false, 0},
                 {u"#ff80000", false, 0},   {u"  red", true, 0x0000FF},  {u"Red", true, 0x0000FF},
                 {u"rgb(300,0,0)", true, 0xFF}, {u"rgb(100%, 50%, 0%)", true, 0x0080FF},
                 {u"rgb(-5, 20, 30)", true, 0x1E1400}, {u"grey", true, 0x808080}, {u"nosuch", false, 0}};
  // Red sits in the low byte, so #f80 is 0x0088FF. Parts out of range are clamped: 300 becomes 255
  // and -5 becomes 0. 50% rounds up to 0x80. Hex colours of 4 or 7 digits are refused; leading
  // spaces and upper case are accepted. When parsing fails the colour is not looked at.
  for (const ColourCase& c : colours) {
    uint32_t colour = 0;
    uint8_t alpha = 0;
    EXPECT_EQ(LSvgReader::ParseColor(c.text, &colour, &alpha), c.parsed) << U8(c.text);
    if (c.parsed) EXPECT_EQ(colour, c.colour) << U8(c.text);
  }

  struct TransformCase {
    const char16_t* text;
    float x, y, tx, ty;
  } transforms[] = {{u"translate(10) scale(2)", 1, 1, 12, 2},
                    {u"rotate(90 10 10)", 20, 10, 10, 20},
                    {u"matrix(1 0 0 1 5 6)", 1, 1, 6, 7},
                    {u"skewX(45)", 0, 10, 10, 10}};
  // The matrix starts as identity for each case. In a list the last transform reaches the point
  // first: (1,1) is scaled to (2,2) and then moved to (12,2), where the other order would give
  // (22,2). The rotation about (10,10) takes the offset (10,0) to (0,10).
  for (const TransformCase& c : transforms) {
    float m[16];
    SetIdentityMatrix4(m);
    v.reader.ParseTransform(c.text, m);
    LGpPointF p = MapSvgPoint(m, c.x, c.y);
    EXPECT_NEAR(p.x, c.tx, 1e-4) << U8(c.text);
    EXPECT_NEAR(p.y, c.ty, 1e-4) << U8(c.text);
  }
}

TEST(SvgValues, KeywordsListsAndTheCascade) {
  ValueReader v;
  v.Set("preserveAspectRatio", "xMidYMid slice");
  // Alignment is held as a number: 5 is the middle in both directions and 9 the far end in both.
  EXPECT_EQ(v.Style().align, 5);
  EXPECT_FALSE(v.Style().meet);
  v.Set("preserveAspectRatio", "defer xMaxYMax");
  EXPECT_TRUE(v.Style().defer);
  EXPECT_EQ(v.Style().align, 9);
  v.Set("stroke-dasharray", "5 3 2");
  // An odd list is written twice, so that dashes and gaps still alternate when the pattern
  // repeats. A list of zeros only means a solid line.
  EXPECT_EQ(v.Style().dashes, (std::vector<float>{5, 3, 2, 5, 3, 2}));
  v.Set("stroke-dasharray", "0 0");
  EXPECT_EQ(v.Style().dashStyle, 0);
  // 550 is not taken as a weight, which leaves 400. The weight is then set by hand to show that
  // bolder does not climb past 900.
  v.Set("font-weight", "550");
  EXPECT_EQ(v.Style().fontWeight, 400);
  v.Style().fontWeight = 900;
  v.Set("font-weight", "bolder");
  EXPECT_EQ(v.Style().fontWeight, 900);
  // With inText set, x takes a whole list of positions; its first number is also stored as the
  // plain x.
  v.Style().inText = true;
  v.Set("x", "10,20 30");
  EXPECT_EQ(v.Style().given.list[0], (std::vector<float>{10, 20, 30}));
  EXPECT_EQ(v.Style().x.value, 10);

  // Attributes apply in name order: style overrides fill, text-anchor
  // overrides style; a repeated rule keeps its first values.
  Loaded l = Load(Svg("<style>.a{fill:red}.a{fill:blue}</style>"
                      "<rect class=\"a\" width=\"5\" height=\"5\"/>"
                      "<rect fill=\"blue\" style=\"fill:red\" width=\"5\" height=\"5\"/>"
                      "<style type=\"text/xsl\">.b{fill:lime}</style><rect class=\"b\" width=\"5\" height=\"5\"/>"));
  ASSERT_EQ(l.result, 0);
  ASSERT_EQ(l.picture.shapes.size(), 3u);
  EXPECT_EQ(Shape(l, 0).fill.color, 0x0000FFu);
  EXPECT_EQ(Shape(l, 1).fill.color, 0x0000FFu);
  // The text/xsl sheet is not read as CSS, so class b finds no rule and the fill stays black.
  EXPECT_EQ(Shape(l, 2).fill.color, 0u);
}

TEST(SvgPaint, GradientsOnARectangle) {
  const std::string stops = "<stop offset=\"0\" stop-color=\"red\"/><stop offset=\"1\" stop-color=\"blue\" "
                            "stop-opacity=\"0.5\"/>";
  std::string many;
  for (int i = 0; i < 25; ++i) many += "<stop offset=\"" + std::to_string(i / 24.0) + "\" stop-color=\"lime\"/>";
  Loaded l = Load(Svg("<defs><linearGradient id=\"l\">" + stops + "</linearGradient>"
                      "<radialGradient id=\"r\">" + stops + "</radialGradient>"
                      "<linearGradient id=\"m\">" + many + "</linearGradient>"
                      "<linearGradient id=\"u\" gradientUnits=\"userSpaceOnUse\" x1=\"10\" x2=\"90\">" + stops +
                      "</linearGradient></defs>"
                      "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#l)\"/>"
                      "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#r)\"/>"
                      "<rect x=\"10\" y=\"20\" width=\"100\" height=\"50\" fill=\"url(#m)\"/>"
                      "<rect width=\"100\" height=\"50\" fill=\"url(#u)\"/>",
                      "width=\"300\" height=\"200\" viewBox=\"5 0 300 200\""));
  ASSERT_EQ(l.result, 0);
  ASSERT_EQ(l.picture.shapes.size(), 4u);
  const LSvgPaint& linear = Shape(l, 0).fill;
  // Paint kinds, as checked in this file: 0 is none, 1 a plain colour, 2 a linear gradient and 3 a
  // radial one. By default a linear gradient runs along the top edge of the shape's box, here from
  // (10,20) to (110,20).
  EXPECT_EQ(linear.kind, 2);
  EXPECT_FLOAT_EQ(linear.geometry[0], 10);
  EXPECT_FLOAT_EQ(linear.geometry[1], 20);
  EXPECT_FLOAT_EQ(linear.geometry[2], 110);
  EXPECT_FLOAT_EQ(linear.geometry[3], 20);
  EXPECT_EQ(linear.stopCount, 2);
  EXPECT_EQ(linear.stopColors[1].alpha, 128);
  const LSvgPaint& radial = Shape(l, 1).fill;
  EXPECT_EQ(radial.kind, 3);
  EXPECT_FLOAT_EQ(radial.geometry[0], 60);
  EXPECT_FLOAT_EQ(radial.geometry[1], 45);
  // The radius is half of the box diagonal divided by the square root of 2: sqrt(100^2 + 50^2) =
  // 111.80, over 1.4142 = 79.06, halved = 39.53.
  EXPECT_NEAR(radial.geometry[2], 39.528, 1e-3);
  EXPECT_EQ(Shape(l, 2).fill.stopCount, 20);
  // The view box begins at x = 5. Ends given in user space carry that offset, 10 + 5 and 90 + 5,
  // while the gradients fitted to a shape's box above do not.
  EXPECT_FLOAT_EQ(Shape(l, 3).fill.geometry[0], 15);
  EXPECT_FLOAT_EQ(Shape(l, 3).fill.geometry[2], 95);

  LSvgPaint source;
  source.stopCount = 25;
  LSvgPaint copy;
  // CopyFrom keeps the limit of 20 stops itself, even when the count in the source has been set
  // beyond it.
  copy.CopyFrom(source);
  EXPECT_EQ(copy.stopCount, 20);
}

TEST(SvgPaint, ClipsAndFileReferences) {
  Loaded l = Load(Svg("<defs><clipPath id=\"c\"><circle cx=\"50\" cy=\"50\" r=\"40\"/></clipPath></defs>"
                      "<rect width=\"100\" height=\"100\" clip-path=\"url(#c)\" transform=\"translate(5 0)\"/>"
                      "<rect width=\"10\" height=\"10\" clip-path=\"url(#missing)\"/>"
                      "<image x=\"0\" y=\"0\" width=\"10\" height=\"10\" xlink:href=\"/etc/passwd\"/>"
                      "<line x1=\"0\" y1=\"0\" x2=\"5\" y2=\"5\" fill=\"red\" stroke=\"blue\"/>"));
  ASSERT_EQ(l.result, 0);
  ASSERT_EQ(l.picture.shapes.size(), 3u);  // no image from a file path
  const LSvgShape& clipped = Shape(l, 0);
  EXPECT_FALSE(clipped.clipPath.Empty());
  // The element's transform was folded into its coordinates.
  EXPECT_FLOAT_EQ(clipped.geometry[0], 5);
  EXPECT_TRUE(IsIdentityMatrix4(clipped.transform));
  LGpRectF box = clipped.clipPath.Bounds();
  // The circle covers 10 to 90 in x. The element's translate(5 0) moves its clip along with its
  // geometry, so the box starts at 15 and is still 80 wide.
  EXPECT_NEAR(box.x, 15, 0.01);
  EXPECT_NEAR(box.width, 80, 0.01);
  // A reference to a clip that does not exist leaves the shape unclipped; it is still drawn.
  EXPECT_TRUE(Shape(l, 1).clipPath.Empty());
  EXPECT_EQ(Shape(l, 2).fill.kind, 0);  // a line is never filled
  EXPECT_EQ(Shape(l, 2).stroke.kind, 1);
}

TEST(SvgPathData, NumbersCommandsAndArcs) {
  // The lambda returns a copy because the picture dies with l. EXPECT is used since the ASSERT
  // macros only work in functions that return void.
  auto path = [](const std::string& d) {
    Loaded l = Load(Svg("<path d=\"" + d + "\"/>"));
    EXPECT_EQ(l.result, 0) << d;
    return l.picture.shapes.empty() ? std::vector<LSvgPathSegment>() : l.picture.shapes[0]->segments;
  };
  // Numbers need no separator: a second point starts a new number, so 1.5.5 is 1.5 and .5, and in
  // the next path the minus sign does the same.
  auto segments = path("M0 0 L1.5.5");
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[1].values, (std::vector<float>{1.5f, 0.5f}));
  segments = path("M0 0L10-5");
  EXPECT_EQ(segments[1].values, (std::vector<float>{10, -5}));
  // Further pairs after a move are lines, relative after a small m. Segments are stored in
  // absolute coordinates: 10 + 20 = 30.
  segments = path("m10 10 20 20");
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[1].values, (std::vector<float>{30, 30}));
  // Numbers after Z belong to no command, and F is not a command. Both end the reading, and the
  // segments read so far are kept.
  segments = path("M0 0 Z 5 5");
  EXPECT_EQ(segments.size(), 2u);
  segments = path("M0 0 L10 10 F 5");
  EXPECT_EQ(segments.size(), 2u);
  segments = path("M0 0 C0 10 10 10 10 0 S20 -10 20 0");
  ASSERT_EQ(segments.size(), 3u);
  // S mirrors the last control point of the curve before it in the current point: (10,10) about
  // (10,0) gives (10,-10).
  EXPECT_EQ(segments[2].values[0], 10);
  EXPECT_EQ(segments[2].values[1], -10);
  segments = path("M0 0 A5 5 0 2 1 10 0");
  ASSERT_EQ(segments.size(), 2u);
  EXPECT_EQ(segments[1].values[3], 0);  // a large-arc value of 2 counts as 0

  // Radii too small for the end points grow to reach them; a zero radius
  // draws a line.
  LGpPath arc;
  arc.StartFigure();
  // The end points are 10 apart, so radii of 1 grow to 5. That makes a half circle 10 wide and 5
  // high.
  AddSvgArc(&arc, 0, 0, 1, 1, 0, false, true, 10, 0);
  LGpRectF box = arc.Bounds();
  EXPECT_NEAR(box.width, 10, 1e-3);
  EXPECT_NEAR(box.height, 5, 1e-2);
  LGpPath line;
  AddSvgArc(&line, 0, 0, 0, 5, 0, false, true, 10, 0);
  EXPECT_NEAR(line.Bounds().width, 10, 1e-4);
  EXPECT_NEAR(line.Bounds().height, 0, 1e-4);
}

TEST(SvgText, RunsAnchorsAndWhitespace) {
  std::string text(600, 'a');
  Loaded l = Load(Svg("<text x=\"10 20 30\" y=\"50\">" + text + "</text>"));
  ASSERT_EQ(l.result, 0);
  ASSERT_EQ(l.picture.shapes.size(), 1u);
  const auto& spans = Shape(l, 0).spans;
  // A run holds at most 259 characters, so 600 split into 259 + 259 + 82. The x list is used up
  // one value per run, not one per character.
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].text.size(), 259u);
  EXPECT_EQ(spans[1].text.size(), 259u);
  EXPECT_EQ(spans[2].text.size(), 82u);
  EXPECT_EQ(spans[0].x, 10);
  EXPECT_EQ(spans[1].x, 20);
  EXPECT_EQ(spans[2].x, 30);

  float w = 0, h = 0;
  LSvgFont font;
  font.face = u"Liberation Sans";
  font.size = 20;
  // The expected positions come from the same measuring function, so the loop tests the anchor
  // arithmetic and not the font's widths. A middle anchor starts half the width before x = 100, an
  // end anchor the full width.
  ASSERT_TRUE(MeasureSvgText(font, u"Hi", 2, &w, &h));
  for (auto [anchor, from] : {std::pair{"middle", 100 - w / 2}, std::pair{"end", 100 - w}}) {
    Loaded a = Load(Svg(std::string("<text x=\"100\" y=\"50\" font-family=\"Liberation Sans\" font-size=\"20\" "
                                    "text-anchor=\"") + anchor + "\">Hi</text>"));
    ASSERT_EQ(a.picture.shapes.size(), 1u);
    EXPECT_NEAR(a.picture.shapes[0]->spans[0].x, from, 1e-3) << anchor;
  }

  Loaded ws = Load(Svg("<text>\n  Hi  </text><text xml:space=\"preserve\">\n  Hi  </text>"
                       "<text><tspan>A</tspan> <tspan>B</tspan></text>"));
  // The two plain texts give one shape each, and the third text gives three: A, the space between
  // the tspans, and B. By default leading white space goes and trailing spaces shrink to one; with
  // preserve the line feed turns into a space, which makes three before Hi.
  ASSERT_EQ(ws.picture.shapes.size(), 5u);
  EXPECT_EQ(U8(ws.picture.shapes[0]->spans[0].text), "Hi ");
  EXPECT_EQ(U8(ws.picture.shapes[1]->spans[0].text), "   Hi  ");
  EXPECT_EQ(U8(ws.picture.shapes[3]->spans[0].text), " ");
}

TEST(SvgText, TrefBudgetsAndTextOnAPath) {
  std::string deep = "<defs><g id=\"deep\">";
  // The groups are opened and closed in balance, so the markup is valid and only its depth is
  // extreme. The load has to end with a result, not by exhausting the stack.
  for (int i = 0; i < 20000; ++i) deep += "<g>";
  for (int i = 0; i < 20000; ++i) deep += "</g>";
  deep += "</g></defs><text><tref xlink:href=\"#deep\"/></text>";
  EXPECT_EQ(Load(Svg(deep)).result, 2);
  EXPECT_EQ(Load(Svg("<text><tref xlink:href=\"#none\"/>x</text>")).result, 0);
  Loaded t = Load(Svg("<defs><text id=\"t\">Hello</text></defs><text x=\"5\" y=\"9\"><tref xlink:href=\"#t\"/></text>"));
  ASSERT_EQ(t.picture.shapes.size(), 1u);
  EXPECT_EQ(U8(t.picture.shapes[0]->spans[0].text), "Hello");

  Loaded p = Load(Svg("<defs><path id=\"p\" d=\"M0 100 L400 100\"/></defs>"
                      "<text font-size=\"20\"><textPath xlink:href=\"#p\">AB</textPath></text>"));
  ASSERT_EQ(p.result, 0);
  ASSERT_EQ(p.picture.shapes.size(), 1u);
  const auto& glyphs = p.picture.shapes[0]->spans;
  // On a path every glyph gets its own span, with its own position and rotation. The path is level
  // at y = 100, so B only moves right by the advance of A and is not turned.
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_EQ(glyphs[0].x, 0);
  EXPECT_EQ(glyphs[0].y, 100);
  EXPECT_GT(glyphs[1].x, 5);
  EXPECT_EQ(glyphs[1].rotation, 0);

  // The repeated first point makes a segment of length 0, which has no direction and must be
  // stepped over. The remaining segment points down, which is 90 degrees; a distance of 11 lies
  // beyond the total length of 10 and gives false.
  LGpPointF line[] = {{0, 0}, {0, 0}, {0, 10}};
  LGpPointF point, tangent, normal;
  float angle = 0;
  ASSERT_TRUE(SvgPointAtDistance(line, 3, 4, &point, &tangent, &normal, &angle));
  EXPECT_EQ(point.y, 4);
  EXPECT_EQ(angle, 90);
  EXPECT_FALSE(SvgPointAtDistance(line, 3, 11, &point, &tangent, &normal, &angle));
}

TEST(SvgImage, AspectRatioAndBase64) {
  const std::string png = PngBase64(200, 100);
  auto image = [&](const std::string& extra, const std::string& data) {
    Loaded l = Load(Svg("<image width=\"100\" height=\"100\" " + extra + " xlink:href=\"" + data + "\"/>"));
    EXPECT_EQ(l.result, 0);
    return l.picture.shapes.empty() ? std::vector<float>() : std::vector<float>(l.picture.shapes[0]->geometry,
                                                                               l.picture.shapes[0]->geometry + 4);
  };
  const std::string url = "data:image/png;base64," + png;
  // The 200 x 100 picture is halved to fit the 100 x 100 box, giving 100 x 50, and it stays at y =
  // 0. Without the attribute the whole box is filled, the same as with none.
  EXPECT_EQ(image("preserveAspectRatio=\"xMidYMid\"", url), (std::vector<float>{0, 0, 100, 50}));
  EXPECT_EQ(image("", url), (std::vector<float>{0, 0, 100, 100}));
  EXPECT_EQ(image("preserveAspectRatio=\"none\"", url), (std::vector<float>{0, 0, 100, 100}));
  EXPECT_EQ(image("preserveAspectRatio=\"xMidYMid slice\"", url), (std::vector<float>{0, 0, 100, 100}));
  std::string broken = PngBase64(200, 100, true);
  // Makes sure the data really contains line breaks, as otherwise the next check would prove
  // nothing.
  ASSERT_NE(broken.find('\n'), std::string::npos);
  EXPECT_EQ(image("preserveAspectRatio=\"xMidYMid\"", "data:image/png;base64," + broken),
            (std::vector<float>{0, 0, 100, 50}));
  // The payload is the same, but without the base64 mark in the URL no shape is made.
  EXPECT_TRUE(image("", "data:image/png," + png).empty());
}

TEST(SvgRender, SizesAndTheMatrixInverse) {
  Loaded l = Load(Svg("<rect width=\"10\" height=\"10\"/>", "width=\"100000\" height=\"100000\""));
  ASSERT_EQ(l.result, 0);
  int32_t w = 0, h = 0;
  ASSERT_TRUE(SvgRenderSize(l.picture, {100000, 100000, 96}, &w, &h));
  // 12247 squared is just under 150 million, so a huge request is scaled down to about that many
  // pixels with its shape kept.
  EXPECT_NEAR(w, 12247, 1);
  EXPECT_NEAR(h, 12247, 1);
  Loaded wide = Load(Svg("<rect width=\"10\" height=\"10\"/>", "width=\"300\" height=\"200\" viewBox=\"0 0 200 100\""));
  ASSERT_TRUE(SvgRenderSize(wide.picture, {400, 400, 96}, &w, &h));
  // The 2 : 1 ratio comes from the view box. The document's own 300 x 200 would give a height of
  // about 267.
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 200);

  float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1};
  ASSERT_TRUE(InvertMatrix4(scale));
  EXPECT_FLOAT_EQ(scale[0], 0.5f);
  // The translation sits in elements 12 and 13, and its inverse is the opposite move. A matrix
  // with a row of zeros has no inverse: the call returns false, and element 0 still holds its old
  // value.
  float move[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
  ASSERT_TRUE(InvertMatrix4(move));
  EXPECT_FLOAT_EQ(move[12], -3);
  EXPECT_FLOAT_EQ(move[13], -4);
  float zeroRow[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  EXPECT_FALSE(InvertMatrix4(zeroRow));
  EXPECT_EQ(zeroRow[0], 1);
}

}  // namespace
