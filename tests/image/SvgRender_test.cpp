// Rendered SVG pictures judged by rsvg-convert at the same size: shapes,
// gradients, clips and images by their pixels, text by its ink bounds.
#include <cmath>
#include <string>
#include <tuple>

#include "ToolFixtures.h"
#include "base/bytes/Base64.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "image/still/ImageMemory.h"
#include "image/svg/SvgRenderer.h"
#include "image/svg/SvgResources.h"
#include "platform/Resources.h"

namespace {

constexpr int32_t kPng = 12;

// The defaults are the worst values, so a Judged returned early fails the limits of the callers
// that check them. Bounds are inclusive, and a right or bottom of -1 means that no ink was found.
struct Judged {
  double meanDifference = 1;    // per channel, 0..1
  double overShare = 1;         // share of pixels with a channel over 32/255
  int ours[4] = {0, 0, -1, -1};  // ink bounds: left, top, right, bottom
  int judge[4] = {0, 0, -1, -1};
};

// Straight BGRA or RGBA composited over white, channel c of pixel i.
int OverWhite(const uint8_t* p, int c) { return (p[c] * p[3] + 255 * (255 - p[3]) + 127) / 255; }

// Only the fourth byte is read, so the function serves BGRA and RGBA alike. Alpha up to 64 is
// ignored, which keeps faint antialiased edges from moving the bounds. The start values are inside
// out, so the first inked pixel sets all four sides.
void InkBounds(const uint8_t* pixels, int64_t stride, int width, int height, int* bounds) {
  bounds[0] = width, bounds[1] = height, bounds[2] = -1, bounds[3] = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pixels[y * stride + x * 4 + 3] > 64) {
        bounds[0] = std::min(bounds[0], x), bounds[1] = std::min(bounds[1], y);
        bounds[2] = std::max(bounds[2], x), bounds[3] = std::max(bounds[3], y);
      }
}

// Renders the document with ours and with rsvg-convert at width × height;
// both pictures are kept as PNG files in the test data folder.
Judged Judge(const std::string& name, const std::string& svg, int width, int height) {
  Judged j;
  LSvgPicture picture;
  EXPECT_EQ(LoadSvgPicture(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), nullptr, &picture), 0) << name;
  LImageBuffer ours;
  EXPECT_EQ(RenderSvgToImage(nullptr, &ours, picture, {width, height, 96}), 0) << name;
  // The loops below address both pictures with the requested width and height, so each picture
  // must have that size before its pixels are read. The return keeps the failing defaults.
  if (ours.width != width || ours.height != height) {
    ADD_FAILURE() << name << ": " << ours.width << " x " << ours.height;
    return j;
  }
  Bytes png;
  EncodeBytes(ours, kPng, png);
  WriteFileBytes(TestDir() + "/svg-" + name + "-ours.png", png);
  const std::string source = TestDir() + "/svg-" + name + ".svg";
  WriteFileBytes(source, Bytes(svg.begin(), svg.end()));
  const std::string judged = TestDir() + "/svg-" + name + "-rsvg.png";
  // The same bytes that were loaded above are written out for the tool, so both renderers see one
  // document. The paths are in single quotes for the shell.
  EXPECT_TRUE(RunTool("rsvg-convert -w " + std::to_string(width) + " -h " + std::to_string(height) + " -o '" +
                      judged + "' '" + source + "'"))
      << name;
  int jw = 0, jh = 0;
  Bytes rgba = PillowRgba(judged, jw, jh);
  if (jw != width || jh != height || rgba.empty()) {
    ADD_FAILURE() << name << ": the judge made " << jw << " x " << jh;
    return j;
  }
  double sum = 0;
  int64_t over = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Our rows are stride0 bytes apart, while the rows from PillowRgba follow each other without
      // gaps.
      const uint8_t* a = ours.GetBits() + y * ours.stride0 + x * 4;
      const uint8_t* b = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        // Ours is BGRA and the judge's is RGBA, so blue, channel 0, has to be compared with
        // channel 2.
        const int d = std::abs(OverWhite(a, c) - OverWhite(b, 2 - c));
        sum += d;
        worst = std::max(worst, d);
      }
      // A pixel counts once, by its worst channel. The mean tolerates small differences
      // everywhere; this share catches a few large ones that the mean would hide, such as a small
      // shape gone missing.
      if (worst > 32) ++over;
    }
  j.meanDifference = sum / (3.0 * width * height * 255.0);
  j.overShare = static_cast<double>(over) / (static_cast<double>(width) * height);
  InkBounds(ours.GetBits(), static_cast<int64_t>(ours.stride0), width, height, j.ours);
  InkBounds(rgba.data(), int64_t{width} * 4, width, height, j.judge);
  return j;
}

std::string PngDataUrl() {
  LImageBuffer image;
  EXPECT_TRUE(image.Create(40, 20, kPixelBgra32));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) {
      uint8_t* p = image.GetBits() + y * image.stride0 + x * 4;
      // Blue grows with x and green with y, up to 234 and 228, so no two pixels are alike and a
      // flipped, shifted or badly scaled image shows up. Neither product leaves the range of a
      // byte.
      p[0] = static_cast<uint8_t>(x * 6), p[1] = static_cast<uint8_t>(y * 12), p[2] = 200, p[3] = 255;
    }
  LStringA png;
  EncodeImageAsPng(image, png);
  LStringA text;
  Base64EncodeAppend(png.c_str(), png.length, &text, kBase64NoLineBreaks);
  return "data:image/png;base64," + std::string(text.c_str(), text.length);
}

// The svg element is left open: each user appends its body and the closing tag. The view box
// equals the size, so rendering at 400 x 300 is an even scale of 2.
const char* const kHead =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"200\" "
    "height=\"150\" viewBox=\"0 0 200 150\">";

TEST(SvgRender, PicturesMatchRsvgConvert) {
  struct Case {
    std::string name, body;
  } cases[] = {
      {"shapes",
       "<rect x=\"10\" y=\"10\" width=\"60\" height=\"40\" rx=\"8\" fill=\"#f80\" stroke=\"navy\" stroke-width=\"3\"/>"
       "<circle cx=\"120\" cy=\"35\" r=\"25\" fill=\"rgb(20,160,90)\" fill-opacity=\"0.6\"/>"
       "<ellipse cx=\"170\" cy=\"100\" rx=\"20\" ry=\"40\" fill=\"none\" stroke=\"purple\" stroke-width=\"4\" "
       "stroke-dasharray=\"6 3\"/>"
       "<line x1=\"10\" y1=\"140\" x2=\"190\" y2=\"120\" stroke=\"black\" stroke-width=\"2\" "
       "stroke-linecap=\"round\"/>"
       "<polygon points=\"20,70 60,70 40,110\" fill=\"teal\" stroke=\"black\" stroke-linejoin=\"round\"/>"
       "<polyline points=\"70,70 90,110 110,70\" fill=\"none\" stroke=\"crimson\" stroke-width=\"3\"/>"
       "<path d=\"M120 80 q20 -30 40 0 t40 0 M120 130 a15 10 30 1 1 30 0 z\" fill=\"gold\" stroke=\"black\" "
       "fill-rule=\"evenodd\" transform=\"translate(-5 -5)\"/>"},
      {"gradients",
       "<defs><linearGradient id=\"a\"><stop offset=\"0\" stop-color=\"red\"/><stop offset=\".5\" "
       "stop-color=\"yellow\"/><stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
       "<linearGradient id=\"b\" gradientUnits=\"userSpaceOnUse\" x1=\"110\" y1=\"0\" x2=\"140\" y2=\"0\" "
       "spreadMethod=\"reflect\"><stop offset=\"0\" stop-color=\"white\"/><stop offset=\"1\" "
       "stop-color=\"green\"/></linearGradient>"
       "<radialGradient id=\"c\"><stop offset=\"0\" stop-color=\"white\"/><stop offset=\"1\" "
       "stop-color=\"darkblue\" stop-opacity=\"0.8\"/></radialGradient>"
       "<radialGradient id=\"d\" xlink:href=\"#c\" gradientUnits=\"userSpaceOnUse\" cx=\"150\" cy=\"110\" "
       "r=\"30\" spreadMethod=\"repeat\"/></defs>"
       "<rect x=\"10\" y=\"10\" width=\"90\" height=\"50\" fill=\"url(#a)\"/>"
       "<rect x=\"110\" y=\"10\" width=\"80\" height=\"50\" fill=\"url(#b)\"/>"
       "<rect x=\"10\" y=\"70\" width=\"70\" height=\"70\" fill=\"url(#c)\" stroke=\"url(#a)\" stroke-width=\"4\"/>"
       "<rect x=\"100\" y=\"70\" width=\"95\" height=\"75\" fill=\"url(#d)\"/>"},
      {"bounding-boxes",
       "<defs><linearGradient id=\"a\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"><stop offset=\"0\" "
       "stop-color=\"orange\"/><stop offset=\"1\" stop-color=\"purple\"/></linearGradient>"
       "<radialGradient id=\"r\" cx=\"0.3\" cy=\"0.4\" r=\"0.6\"><stop offset=\"0\" stop-color=\"white\"/>"
       "<stop offset=\"1\" stop-color=\"teal\"/></radialGradient></defs>"
       "<circle cx=\"50\" cy=\"60\" r=\"40\" fill=\"url(#a)\"/>"
       "<path d=\"M110 20 h80 v80 h-80 z\" fill=\"url(#r)\" stroke=\"url(#a)\" stroke-width=\"6\"/>"},
      {"clips",
       "<defs><clipPath id=\"c\"><circle cx=\"60\" cy=\"60\" r=\"45\"/><rect x=\"100\" y=\"10\" width=\"30\" "
       "height=\"120\"/></clipPath><clipPath id=\"s\"><path d=\"M0 0 L40 0 L20 40 Z\"/></clipPath></defs>"
       "<g clip-path=\"url(#c)\"><rect width=\"200\" height=\"150\" fill=\"steelblue\"/>"
       "<rect x=\"20\" y=\"20\" width=\"40\" height=\"100\" fill=\"orange\"/></g>"
       "<rect x=\"0\" y=\"0\" width=\"40\" height=\"40\" fill=\"red\" clip-path=\"url(#s)\" "
       "transform=\"translate(150 90) scale(1.2)\"/>"},
      {"image",
       "<image x=\"10\" y=\"10\" width=\"80\" height=\"40\" preserveAspectRatio=\"none\" xlink:href=\"" +
           PngDataUrl() + "\"/><g transform=\"rotate(20 150 90)\"><image x=\"110\" y=\"60\" width=\"80\" "
           "height=\"40\" xlink:href=\"" + PngDataUrl() + "\"/></g>"},
  };
  // Antialiased edges differ between renderers, so equality is not asked for. The limits are a
  // mean of 2 levels out of 255 and 1% of the pixels, which is 1200 of the 120,000 here.
  for (const Case& c : cases) {
    Judged j = Judge(c.name, kHead + c.body + "</svg>", 400, 300);
    EXPECT_LE(j.meanDifference, 2.0 / 255) << c.name;
    EXPECT_LE(j.overShare, 0.01) << c.name;
  }
}

TEST(SvgRender, TextInkLiesWhereRsvgConvertPutsIt) {
  const std::string svg = std::string(kHead) +
                          "<text x=\"100\" y=\"60\" font-family=\"Liberation Sans\" font-size=\"30\" "
                          "text-anchor=\"middle\" fill=\"black\">Roduvido</text>"
                          "<text x=\"10\" y=\"120\" font-family=\"Liberation Sans\" font-size=\"24\" "
                          "fill=\"yellow\" stroke=\"black\">A<tspan dy=\"10\" font-weight=\"bold\">B</tspan>C</text>"
                          "<text fill=\"none\">hidden</text></svg>";
  Judged j = Judge("text", svg, 400, 300);
  // Compares left, top, right and bottom in turn. The picture is rendered at twice its size, so 8
  // pixels are 4 user units. The dy of 10 on B also moves the C after it, which the bottom bound
  // depends on.
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(j.ours[k], j.judge[k], 8) << k;
}

TEST(SvgRender, ArtworkResourcesMatchRsvgConvert) {
  RegisterSvgSteps();
  for (auto [id, width, height] : {std::tuple{kSvgSplashLogo, 600, 430}, std::tuple{kSvgEmptyPreview, 150, 150}}) {
    const uint8_t* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(PlatformFindResource(RT_RCDATA, id, &data, &size)) << id;
    LImageBuffer image;
    ASSERT_EQ(RenderSvgResource(id, width, height, 96, &image), 0) << id;
    EXPECT_EQ(image.width, width);
    EXPECT_EQ(image.height, height);
    // RenderSvgResource is checked for its result and size only. The pixel comparison loads and
    // renders the raw bytes of the same resource again through Judge, at the same size.
    Judged j = Judge("resource-" + std::to_string(id), std::string(reinterpret_cast<const char*>(data), size), width,
                     height);
    EXPECT_LE(j.meanDifference, 2.0 / 255) << id;
    EXPECT_LE(j.overShare, 0.01) << id;
  }
  LImageBuffer none;
  // An id with no resource gives 2, the same result as a document that cannot be read.
  EXPECT_EQ(RenderSvgResource(12345, 10, 10, 96, &none), 2);
}

TEST(SvgRender, RoundedCornersTakeTheLargerRadius) {
  // rx 5 with ry 20: circular corners of radius 20, filled rounded.
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
                          "<rect width=\"100\" height=\"100\" rx=\"5\" ry=\"20\" fill=\"black\"/></svg>";
  LSvgPicture picture;
  ASSERT_EQ(LoadSvgPicture(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), nullptr, &picture), 0);
  LImageBuffer image;
  ASSERT_EQ(RenderSvgToImage(nullptr, &image, picture, {100, 100, 96}), 0);
  auto alpha = [&](int x, int y) { return image.GetBits()[y * image.stride0 + x * 4 + 3]; };
  // The corner's centre is (20,20). The middle of pixel (6,2) is 13.5 and 17.5 away from it, a
  // distance of 22.1, so it lies outside. With the rx of 5 as written, x = 6 would be past the
  // corner and filled, so this pixel tells the two readings apart.
  EXPECT_EQ(alpha(6, 2), 0);     // outside a corner of radius 20
  EXPECT_EQ(alpha(50, 50), 255);
  // The middle of this pixel is about 18.5 from the centre, less than the radius of 20, so it is
  // fully covered.
  EXPECT_EQ(alpha(20, 1), 255);  // inside it
}

TEST(SvgRender, CancelStopsTheDrawing) {
  const std::string svg = std::string(kHead) + "<rect width=\"5\" height=\"5\"/><rect width=\"5\" height=\"5\"/></svg>";
  LSvgPicture picture;
  ASSERT_EQ(LoadSvgPicture(reinterpret_cast<const uint8_t*>(svg.data()), svg.size(), nullptr, &picture), 0);
  struct Cancelling : LSilentProgressSink {
    bool IsCancelled() override { return true; }
  } sink;
  LImageBuffer image;
  // The sink reports a cancel from the first time it is asked. Result 1 keeps a cancelled drawing
  // apart from success, 0, and from failure, 2.
  EXPECT_EQ(RenderSvgToImage(&sink, &image, picture, {50, 50, 96}), 1);
}

}  // namespace
