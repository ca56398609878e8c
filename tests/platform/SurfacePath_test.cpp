// Vector paths on the drawing surface: winding fills (figures wound alike
// join, opposite ones cut holes), pens along a path, paths with
// non-finite points refused, bounds and flattening; and the font file the
// font layer picks for a face and style.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/DrawingSurface.h"
#include "platform/SurfacePath.h"
#include "platform/gdi/Fonts.h"

namespace {

struct Pixels {
  std::vector<uint8_t> px = std::vector<uint8_t>(40 * 40 * 4, 0);
  LSurfaceImage Image() { return {px.data(), 40, 40, 40 * 4, kSurfaceStraightBgra}; }
  uint8_t Alpha(int x, int y) const { return px[(y * 40 + x) * 4 + 3]; }
};

void Square(LSurfacePath* path, float x0, float y0, float x1, float y1, bool clockwise) {
  path->MoveTo(x0, y0);
  if (clockwise) {
    path->LineTo(x1, y0);
    path->LineTo(x1, y1);
    path->LineTo(x0, y1);
  } else {
    path->LineTo(x0, y1);
    path->LineTo(x1, y1);
    path->LineTo(x1, y0);
  }
  path->Close();
}

const uint8_t kWhite[4] = {255, 255, 255, 255};

TEST(SurfacePath, WindingFillsJoinAlikeFiguresAndCutOppositeOnes) {
  for (bool sameWay : {true, false}) {
    Pixels p;
    LSurfacePath path;
    Square(&path, 0, 0, 40, 40, true);
    Square(&path, 10, 10, 30, 30, sameWay);
    LDrawingSurface s;
    ASSERT_TRUE(s.Open(p.Image()));
    EXPECT_TRUE(s.FillPath(path, kWhite));
    s.Close();
    EXPECT_EQ(p.Alpha(5, 5), 255);
    EXPECT_EQ(p.Alpha(20, 20), sameWay ? 255 : 0) << sameWay;
  }
}

TEST(SurfacePath, APenCoversHalfItsWidthOnEachSideAndBadPathsDrawNothing) {
  Pixels p;
  LSurfacePath line;
  line.MoveTo(5, 20);
  line.LineTo(35, 20);
  LDrawingSurface s;
  ASSERT_TRUE(s.Open(p.Image()));
  EXPECT_TRUE(s.StrokePath(line, kWhite, 6.0));
  LSurfacePath bad;
  Square(&bad, 0, 0, NAN, 10, true);
  EXPECT_FALSE(s.FillPath(bad, kWhite));
  EXPECT_FALSE(s.StrokePath(line, kWhite, -1.0));
  s.Close();
  EXPECT_EQ(p.Alpha(20, 17), 255);
  EXPECT_EQ(p.Alpha(20, 22), 255);
  EXPECT_EQ(p.Alpha(20, 24), 0);
  EXPECT_EQ(p.Alpha(3, 20), 0);  // flat caps end at the ends
  EXPECT_EQ(p.Alpha(1, 1), 0);   // the refused square left nothing
}

TEST(SurfacePath, BoundsHoldControlPointsAndFlatteningFollowsTheCurve) {
  LSurfacePath path;
  EXPECT_TRUE(path.Bounds().empty);
  path.MoveTo(0, 0);
  path.CubicTo(0, -10, 10, -10, 10, 0);
  path.Translate(5, 5);
  LPathBounds b = path.Bounds();
  EXPECT_FLOAT_EQ(b.left, 5);
  EXPECT_FLOAT_EQ(b.top, -5);
  EXPECT_FLOAT_EQ(b.right, 15);
  auto figures = path.Flatten(0.25f);
  ASSERT_EQ(figures.size(), 1u);
  EXPECT_GT(figures[0].size(), 4u);
  // The curve's top at t = 1/2 is three quarters of the way to the controls.
  float top = 1e9f;
  for (const LPathPoint& q : figures[0]) top = std::min(top, q.y);
  EXPECT_NEAR(top, 5 - 7.5f, 0.3f);
  // A line without a figure starts one.
  LSurfacePath open;
  open.LineTo(3, 4);
  EXPECT_EQ(open.ops.size(), 1u);
  EXPECT_EQ(open.ops[0], kPathMove);
}

TEST(FontFiles, TheFaceAndStyleFindTheirFileOrSayTheStyleIsMadeUp) {
  LFaceFile arial, bold, cjkItalic;
  ASSERT_TRUE(PlatformFaceFile(u"Arial", false, false, &arial));
  EXPECT_NE(arial.path.find("LiberationSans"), std::string::npos) << arial.path;
  EXPECT_FALSE(arial.bold);
  ASSERT_TRUE(PlatformFaceFile(u"Arial", true, false, &bold));
  EXPECT_TRUE(bold.bold);
  EXPECT_NE(bold.path, arial.path);
  // WenQuanYi Micro Hei has no italic: the file is upright.
  ASSERT_TRUE(PlatformFaceFile(u"WenQuanYi Micro Hei", false, true, &cjkItalic));
  EXPECT_FALSE(cjkItalic.italic);
}

}  // namespace
