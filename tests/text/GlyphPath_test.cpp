// Glyph outline paths: lines, spaces, decorations, visual order, fallback
// faces and arcs; judged by hb-shape's advances and FreeType's own
// rasterizer.
#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "platform/DrawingSurface.h"
#include "platform/gdi/Fonts.h"
#include "text/GlyphPath.h"

namespace {

int CountOps(const LSurfacePath& path, LPathOp op) {
  return static_cast<int>(std::count(path.ops.begin(), path.ops.end(), static_cast<uint8_t>(op)));
}

LOutlineFont& Arial(float em = 40.0f, bool underline = false) {
  static LOutlineFont plain, underlined;
  LOutlineFont& font = underline ? underlined : plain;
  if (!font.IsOpen() || font.EmPixels() != em) font.Open(u"Arial", em, false, false, underline);
  return font;
}

TEST(GlyphPath, LinesSplitAtTheirBreaks) {
  struct Case {
    const char16_t* text;
    int lines;
  } cases[] = {{u"a\r\n\r\nb", 3}, {u"a\r\n", 1}, {u"a\r\rb", 3}, {u"a\n\rb", 2}, {u"", 0}, {u"ab", 1}};
  for (const Case& c : cases) {
    LSurfacePath path;
    EXPECT_EQ(AddMultilineTextPath(Arial(), &path, c.text, -1, 0, 0.0f, 0.0f, 0.0f), c.lines)
        << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
  }
  // The b of a, empty line, b stands two line steps below the a's line.
  LSurfacePath path;
  AddMultilineTextPath(Arial(), &path, u"\r\n\r\nb", -1, 0, 0.0f, 0.0f, 0.0f);
  const float step = Arial().Ascent() + Arial().Descent();
  LPathBounds b = path.Bounds();
  EXPECT_GT(b.top, 2 * step);
  EXPECT_LT(b.bottom, 3 * step + 1);
}

TEST(GlyphPath, AnAllSpaceLineAdvancesWithoutFigures) {
  LSurfacePath path;
  float advance = AddTextPath(Arial(), &path, u"   ", -1, 0.0f, 0.0f);
  EXPECT_FALSE(path.HasPoints());
  EXPECT_GT(advance, 3 * 0.2f * 40.0f);
  // Line breaks inside a line are skipped, not drawn.
  LSurfacePath broken, whole;
  EXPECT_FLOAT_EQ(AddTextPath(Arial(), &broken, u"a\r\nb", -1, 0, 0), AddTextPath(Arial(), &whole, u"ab", -1, 0, 0));
  EXPECT_EQ(broken.points.size(), whole.points.size());
}

TEST(GlyphPath, GlyphsSitOnTheBaselineBelowTheTop) {
  LSurfacePath path;
  AddTextPath(Arial(), &path, u"x", -1, 10.0f, 20.0f);
  LPathBounds b = path.Bounds();
  // x has no descender: its bottom is the baseline, the ascent below the top.
  EXPECT_NEAR(b.bottom, 20.0f + Arial().Ascent(), 0.5f);
  EXPECT_GE(b.left, 10.0f);
  EXPECT_LT(b.left, 14.0f);
}

TEST(GlyphPath, AnUnderlineIsOneBarAsWideAsTheAdvanceWoundLikeTheGlyphs) {
  LSurfacePath plain, underlined;
  float advance = AddTextPath(Arial(), &plain, u"gg", -1, 0, 0);
  AddTextPath(Arial(40.0f, true), &underlined, u"gg", -1, 0, 0);
  ASSERT_EQ(CountOps(underlined, kPathMove), CountOps(plain, kPathMove) + 1);
  // The bar is the last figure: four points from 0 to the advance.
  LSurfacePath bar;
  size_t first = underlined.points.size() - 4;
  for (size_t k = first; k < underlined.points.size(); ++k) bar.LineTo(underlined.points[k].x, underlined.points[k].y);
  bar.Close();
  LPathBounds b = bar.Bounds();
  EXPECT_NEAR(b.left, 0.0f, 1e-3);
  EXPECT_NEAR(b.right, advance, 1e-3);
  EXPECT_GT(b.top, Arial().Ascent());
  EXPECT_EQ(IsFirstFigureCounterClockwise(bar), IsFirstFigureCounterClockwise(plain));
  // Where the bar crosses the descender no hole opens: the pixel there is filled.
  uint8_t pixels[200 * 60 * 4] = {};
  LDrawingSurface surface;
  ASSERT_TRUE(surface.Open({pixels, 200, 60, 200 * 4, kSurfaceStraightBgra}));
  const uint8_t white[4] = {255, 255, 255, 255};
  surface.FillPath(underlined, white);
  surface.Close();
  int holes = 0;
  int row = static_cast<int>((b.top + b.bottom) / 2);
  for (int x = 2; x < static_cast<int>(advance) - 2; ++x) holes += pixels[(row * 200 + x) * 4 + 3] < 250;
  EXPECT_EQ(holes, 0);
}

TEST(GlyphPath, RightToLeftRunsComeInVisualOrder) {
  // Latin, Hebrew, Latin in a left-to-right line; then a Hebrew paragraph
  // whose Latin word stands on the left.
  const std::u16string mixed = u"ab \u05D0\u05D1\u05D2 cd";
  auto runs = GetVisualRuns(mixed.data(), static_cast<int32_t>(mixed.size()));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].start, 0);
  EXPECT_FALSE(runs[0].rightToLeft);
  EXPECT_EQ(runs[1].start, 3);
  EXPECT_EQ(runs[1].length, 3);
  EXPECT_TRUE(runs[1].rightToLeft);
  const std::u16string hebrew = u"\u05D0\u05D1 ab";
  runs = GetVisualRuns(hebrew.data(), static_cast<int32_t>(hebrew.size()));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].start, 3);  // "ab" leftmost
  EXPECT_FALSE(runs[0].rightToLeft);
  EXPECT_TRUE(runs[1].rightToLeft);
  EXPECT_EQ(runs[1].start, 0);
  // Drawn: the Hebrew paragraph's Latin word lies left of its Hebrew letters.
  LOutlineFont font;
  ASSERT_TRUE(font.Open(u"DejaVu Sans", 40.0f, false, false, false));
  LSurfacePath latin, all;
  AddTextPath(font, &all, hebrew.data(), static_cast<int32_t>(hebrew.size()), 0, 0);
  AddTextPath(font, &latin, u"ab", -1, 0, 0);
  EXPECT_NEAR(all.Bounds().left, latin.Bounds().left, 0.5f);
}

TEST(GlyphPath, ACharacterTheFaceLacksIsDrawnInTheFallbackFace) {
  LSurfacePath path;
  float advance = AddTextPath(Arial(), &path, u"\u4F60", -1, 0, 0);
  EXPECT_TRUE(path.HasPoints());
  EXPECT_GT(advance, 30.0f);
}

TEST(GlyphPath, AnItalicTheFaceLacksIsSlanted) {
  // WenQuanYi Micro Hei has no italic file: its "l" leans when asked for one.
  LOutlineFont upright, slanted;
  ASSERT_TRUE(upright.Open(u"WenQuanYi Micro Hei", 100.0f, false, false, false));
  ASSERT_TRUE(slanted.Open(u"WenQuanYi Micro Hei", 100.0f, false, true, false));
  LSurfacePath a, b;
  AddTextPath(upright, &a, u"l", -1, 0, 0);
  AddTextPath(slanted, &b, u"l", -1, 0, 0);
  const LPathBounds ua = a.Bounds(), sb = b.Bounds();
  EXPECT_NEAR((sb.right - sb.left) - (ua.right - ua.left), 0.2126f * (ua.bottom - ua.top), 1.0f);
  // Slanting turns about the baseline: the foot stays.
  EXPECT_NEAR(sb.bottom, ua.bottom, 0.01f);
}

TEST(GlyphPath, ArcsAreBeziersOfAtMost45Degrees) {
  struct Case {
    float sweep;
    int beziers;
  } cases[] = {{90, 2}, {100, 3}, {0, 0}, {-90, 2}, {360, 8}, {720, 8}};
  for (const Case& c : cases) {
    LSurfacePath path;
    AddArcBeziers(&path, 0, 0, 100, 100, 0, c.sweep, 0);
    EXPECT_EQ(CountOps(path, kPathCubic), c.beziers) << c.sweep;
  }
  // A quarter of the circle of radius 50 about (50, 50) from 0 degrees ends
  // straight below the centre (y grows downward), and stays on the circle.
  LSurfacePath path;
  AddArcBeziers(&path, 0, 0, 100, 100, 0, 90, 0);
  EXPECT_NEAR(path.points.front().x, 100.0f, 1e-3);
  EXPECT_NEAR(path.points.front().y, 50.0f, 1e-3);
  EXPECT_NEAR(path.points.back().x, 50.0f, 1e-3);
  EXPECT_NEAR(path.points.back().y, 100.0f, 1e-3);
  for (const auto& figure : path.Flatten(0.1f))
    for (const LPathPoint& p : figure) EXPECT_NEAR(std::hypot(p.x - 50, p.y - 50), 50.0f, 0.05f);
}

TEST(GlyphPathJudges, ArabicAdvancesEqualHbShape) {
  if (std::system("command -v hb-shape >/dev/null 2>&1") != 0) GTEST_SKIP() << "hb-shape is not installed";
  LFaceFile file;
  ASSERT_TRUE(PlatformFaceFile(u"DejaVu Sans", false, false, &file));
  // hb-shape at its default size works in font units: shape at an em of
  // the units per em so our pixels are those units.
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, file.path.c_str(), file.index, &face), 0);
  const float upem = face->units_per_EM;
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  const std::u16string line = u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645";
  const std::string utf8 = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD8\xA7\xD9\x84\xD8\xB9\xD8\xA7\xD9\x84\xD9\x85";
  std::string shaped = ShellOutput("hb-shape --no-glyph-names '" + file.path + "' '" + utf8 + "'");
  ASSERT_FALSE(shaped.empty());
  std::vector<long> theirs;
  std::regex advance("\\+(-?[0-9]+)");
  for (auto it = std::sregex_iterator(shaped.begin(), shaped.end(), advance); it != std::sregex_iterator(); ++it)
    theirs.push_back(std::stol((*it)[1]));
  ASSERT_FALSE(theirs.empty());
  LOutlineFont font;
  ASSERT_TRUE(font.Open(u"DejaVu Sans", upem, false, false, false));
  std::vector<float> perChar;
  float total = MeasureTextAdvance(font, line.data(), static_cast<int32_t>(line.size()), &perChar);
  long sum = 0;
  for (long a : theirs) sum += a;
  EXPECT_EQ(std::lround(total), sum);
  // Each character's share, added up in visual order, gives the same glyph advances.
  std::vector<long> ours;
  for (float a : perChar)
    if (a != 0.0f) ours.push_back(std::lround(a));
  std::vector<long> theirsNonZero;
  for (long a : theirs)
    if (a != 0) theirsNonZero.push_back(a);
  std::sort(ours.begin(), ours.end());
  std::sort(theirsNonZero.begin(), theirsNonZero.end());
  EXPECT_EQ(ours, theirsNonZero);
}

TEST(GlyphPathJudges, AvaAt100PixelsMatchesFreeTypesRasterizer) {
  LFaceFile file;
  ASSERT_TRUE(PlatformFaceFile(u"Arial", false, false, &file));
  LOutlineFont font;
  ASSERT_TRUE(font.Open(u"Arial", 100.0f, false, false, false));
  const int W = 300, H = 140;
  std::vector<uint8_t> ours(W * H * 4, 0);
  std::vector<float> perChar;
  LSurfacePath path;
  // The baseline on a whole row, where the judge places its bitmaps.
  const float baseline = std::round(font.Ascent());
  AddTextPath(font, &path, u"AVA", -1, 10.0f, baseline - font.Ascent(), &perChar);
  LDrawingSurface surface;
  ASSERT_TRUE(surface.Open({ours.data(), W, H, W * 4, kSurfaceStraightBgra}));
  const uint8_t white[4] = {255, 255, 255, 255};
  surface.FillPath(path, white);
  surface.Close();
  // FreeType renders each glyph unhinted at the same pen positions.
  FT_Library library;
  FT_Face face;
  ASSERT_EQ(FT_Init_FreeType(&library), 0);
  ASSERT_EQ(FT_New_Face(library, file.path.c_str(), file.index, &face), 0);
  ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 100), 0);
  std::vector<uint8_t> theirs(W * H, 0);
  float pen = 10.0f;
  for (int k = 0; k < 3; ++k) {
    FT_Vector delta{static_cast<FT_Pos>(std::lround((pen - std::floor(pen)) * 64)), 0};
    FT_Set_Transform(face, nullptr, &delta);
    FT_UInt glyph = FT_Get_Char_Index(face, k == 1 ? 'V' : 'A');
    ASSERT_EQ(FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | FT_LOAD_RENDER), 0);
    FT_Bitmap& bm = face->glyph->bitmap;
    int left = static_cast<int>(std::floor(pen)) + face->glyph->bitmap_left;
    int top = static_cast<int>(baseline) - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bm.rows; ++r)
      for (unsigned c = 0; c < bm.width; ++c) {
        int x = left + static_cast<int>(c), y = top + static_cast<int>(r);
        if (x < 0 || y < 0 || x >= W || y >= H) continue;
        uint8_t v = bm.buffer[r * bm.pitch + c];
        theirs[y * W + x] = std::max(theirs[y * W + x], v);
      }
    pen += perChar[k];
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  int inside = 0, worst = 0;
  for (int i = 0; i < W * H; ++i) {
    int a = ours[i * 4 + 3], b = theirs[i];
    if (b == 255 && a == 255) ++inside;
    if (b == 255 || b == 0) EXPECT_TRUE(std::abs(a - b) <= 32) << "pixel " << i % W << "," << i / W;
    worst = std::max(worst, std::abs(a - b));
  }
  EXPECT_GT(inside, 1000);
  EXPECT_LE(worst, 32);
}

}  // namespace
