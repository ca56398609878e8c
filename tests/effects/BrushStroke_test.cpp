// Brush settings text and dab placement along stroke pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/brush/BrushSettings.h"
#include "effects/brush/StrokeDabber.h"
#include "frame/ImageBuffer.h"

namespace {

// Each control point sits on the nearer end, which makes the piece a straight line. A test can
// then work out dab positions from plain distances.
LStrokeSegment Line(float x0, float y0, float x1, float y1) { return {x0, y0, x0, y0, x1, y1, x1, y1}; }

// Builds a new dabber for each call, so no distance carried from an earlier stroke can shift the
// first dab. With settings left null, only the radius and spacing passed here shape the result.
std::vector<LStrokeDab> Place(const std::vector<LStrokeSegment>& segments, float radius, float spacing,
                              const LBrushSettings* settings = nullptr) {
  static const float zero = 0;
  LStrokeDabber dabber(radius, zero, zero, settings, spacing);
  return dabber.PlaceStroke(segments);
}

TEST(BrushSettingsTest, TextReadsFieldsAndKeepsMissingOnes) {
  LBrushSettings s;
  // The flags are read as a hexadecimal bit mask, flag k from bit k: 84 hex is binary 10000100,
  // which sets flags 2 and 7.
  s.FromText("bdat=84");
  for (int k = 0; k < 11; ++k) EXPECT_EQ(s.flags[k], k == 2 || k == 7) << k;
  // Text that does not start with a hex digit leaves the flags as they were.
  s.FromText("bdat=zz");
  EXPECT_EQ(s.flags[2], 1);
  EXPECT_EQ(s.flags[7], 1);

  LBrushSettings c;
  // When the two fade fields are missing, they follow the count just read, so both become 4.
  c.FromText("cnt=4");
  EXPECT_EQ(c.count, 4u);
  EXPECT_EQ(c.countFade, 4u);
  EXPECT_EQ(c.scatterFade, 4u);
  // An empty fsc counts as missing and takes the new count 7, while the written fct=2 wins over
  // it.
  c.FromText("cnt=7&fct=2&fsc=");
  EXPECT_EQ(c.countFade, 2u);
  EXPECT_EQ(c.scatterFade, 7u);

  LBrushSettings r;
  // Bad input differs by field. The radius reads abc as 0 and loses its old value, while the
  // colour takes the leading hex digits ff00 and stops at the z.
  r.FromText("rad=abc&spc=0.25&col=ff00zz");
  EXPECT_EQ(r.radius, 0.0f);
  EXPECT_EQ(r.spacing, 0.25f);
  EXPECT_EQ(r.colour, 0x0000FF00u);
  EXPECT_EQ(r.rotation, 0.0f);  // missing: kept
  // With no leading hex digit at all, the colour stays as the earlier read left it.
  r.FromText("col=nothex");
  EXPECT_EQ(r.colour, 0x0000FF00u);
}

TEST(BrushSettingsTest, CountsAreClamped) {
  LBrushSettings s;
  // This is the largest 64-bit value. The fade that follows the count has to take the clamped
  // number, not the raw one.
  s.FromText("cnt=18446744073709551615");
  EXPECT_EQ(s.count, kMostBrushCount);
  EXPECT_EQ(s.countFade, kMostBrushCount);
}

TEST(BrushSettingsTest, TextRoundTripsAndEqualsIgnoresTip) {
  LBrushSettings s;
  EXPECT_EQ(s.ToText(),
            "bdat=0&rad=5.000000&rnd=1.000000&rot=0.000000&hrd=1.000000&spc=0.500000&jsc=0.000000&jrt=0.000000"
            "&jct=0.000000&jsz=0.000000&jcr=0.000000&swd=1.000000&cnt=1&fct=0&fsc=0&col=00000000");
  // Bits 0 and 10 give 1 + 1024 = 401 hex, which the search for bdat=401 below relies on.
  s.flags[0] = s.flags[10] = 1;
  s.radius = 12.5f;
  s.rotation = -30.25f;
  // The count and the two fades differ, so a fade that wrongly followed the count on reading back
  // would show up.
  s.count = 9;
  s.countFade = 3;
  s.scatterFade = 2;
  s.scatter = 0.75f;
  s.colour = 0xFF10A0C0;
  LBrushSettings back;
  back.FromText(s.ToText().c_str());
  EXPECT_TRUE(back.Equals(s));
  EXPECT_EQ(back.ToText(), s.ToText());
  EXPECT_NE(s.ToText().find("bdat=401&"), std::string::npos);

  LImageBuffer tip;
  tip.Allocate(LImageFormat(kPixelBgra32, 3, 2));
  ASSERT_TRUE(back.SetTipImage(tip));
  EXPECT_TRUE(back.Equals(s));
  // The tip left the two equal, so this small step in scatter is the sole cause of the difference.
  back.scatter += 0.001f;
  EXPECT_FALSE(back.Equals(s));

  LBrushSettings copy;
  copy.CopyFrom(back);
  EXPECT_EQ(copy.tipImage, back.tipImage);
  // Both settings hold the same image object, so a change to its pixels through one would be seen
  // through the other.
  EXPECT_EQ(copy.tipImage.use_count(), 2);
  LBrushSettings none;
  copy.CopyFrom(none);  // no tip in the source: the own one stays
  EXPECT_TRUE(copy.tipImage);
  EXPECT_EQ(copy.tipImage->width, 3);
}

TEST(StrokeDabberTest, StraightStrokeSpacingAndJoint) {
  std::vector<LStrokeDab> one = Place({Line(0, 0, 100, 0)}, 5, 0.5f);
  // The step is radius times spacing, 5 * 0.5 = 2.5 px. A 100 px line has 40 steps, plus the dab
  // at the start.
  ASSERT_EQ(one.size(), 41u);
  for (size_t i = 0; i < one.size(); ++i) EXPECT_FLOAT_EQ(one[i].x, 2.5f * float(i));

  // 51 + 49 px: the carried 1 px shortens the first step of the second piece.
  std::vector<LStrokeDab> two = Place({Line(0, 0, 51, 0), Line(51, 0, 100, 0)}, 5, 0.5f);
  // The first piece ends 1 px after its dab at 50, so the next dab falls 1.5 px into the second
  // piece, at 52.5. The joint adds no dab of its own, and the total stays 41.
  ASSERT_EQ(two.size(), 41u);
  for (size_t i = 0; i < two.size(); ++i) EXPECT_NEAR(two[i].x, 2.5f * float(i), 1e-4) << i;
}

TEST(StrokeDabberTest, OnePointAndDegenerateBrushes) {
  LStrokeHandlePoint p{4, 6, 4, 6, 4, 6};
  // One handle point makes no piece, so a single click needs the zero-length piece below to leave
  // its one dab.
  EXPECT_TRUE(BuildStrokeSegments(&p, 1).empty());
  std::vector<LStrokeSegment> dot = {{4, 6, 4, 6, 4, 6, 4, 6}};
  EXPECT_EQ(Place(dot, 5, 0.5f).size(), 1u);
  // Radius 0: the least step, not a loop for ever.
  EXPECT_EQ(Place({Line(0, 0, 10, 0)}, 0, 0.5f).size(), 41u);
  // The least step is 0.25 px, as 41 dabs over 10 px show. This line would ask for about four
  // thousand million dabs, so the cap has to end the loop.
  EXPECT_LE(Place({Line(0, 0, 1e9f, 0)}, 0, 0.5f).size(), kMostStrokeDabs);
  LBrushSettings shrink;
  // Without the flag a 2.5 px step would leave 5 dabs on this line. The 41 expected show the step
  // down at 0.25 px.
  shrink.flags[7] = 1;  // factor 1: the step shrinks to its least
  EXPECT_EQ(Place({Line(0, 0, 10, 0)}, 5, 0.5f, &shrink).size(), 41u);
}

TEST(StrokeDabberTest, CurveDabsKeepTheSpacing) {
  // A point holds its position and then two handles. The first control point of the piece comes
  // from the last pair of the first point, here (0, 60).
  LStrokeHandlePoint pts[2] = {{0, 0, 0, 0, 0, 60}, {100, 0, 100, 60, 100, 0}};
  std::vector<LStrokeSegment> segs = BuildStrokeSegments(pts, 2);
  ASSERT_EQ(segs.size(), 1u);
  EXPECT_EQ(segs[0].control1Y, 60);
  EXPECT_EQ(segs[0].control2X, 100);
  std::vector<LStrokeDab> dabs = Place(segs, 5, 0.5f);
  // The ends are 100 px apart and the arch is longer than that, so steps of 2.5 px must give at
  // least 41 dabs.
  ASSERT_GT(dabs.size(), 40u);
  for (size_t i = 1; i < dabs.size(); ++i) {
    // This measures the straight distance between neighbours, not the length along the curve, so
    // the limits leave 6 percent on each side: 2.35 to 2.65 px.
    const double gap = std::hypot(dabs[i].x - dabs[i - 1].x, dabs[i].y - dabs[i - 1].y);
    EXPECT_GT(gap, 2.5 * 0.94) << i;
    EXPECT_LT(gap, 2.5 * 1.06) << i;
  }
  // The last dab can fall short of the end by up to one step of 2.5 px, hence the tolerance of 3.
  EXPECT_NEAR(dabs.back().x, 100, 3);
}

}  // namespace
