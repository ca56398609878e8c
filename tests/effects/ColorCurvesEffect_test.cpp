// Color Curves: the point text, clamping, ordering, the emptied curves and
// the cap on points read.
#include <string>

#include "EffectTestSupport.h"
#include "effects/ColorCurvesEffect.h"
#include "effects/EffectTypes.h"

namespace {

using Curves = LColorCurvesEffect;

// Walks the linked list in its stored order without sorting, so the tests see the order the curve
// keeps. A curve without points gives an empty list.
std::vector<std::pair<int, int>> Points(const LCurveTable& c) {
  std::vector<std::pair<int, int>> out;
  for (const LPointNode* p = c.points; p; p = p->next) out.emplace_back(p->x, p->y);
  return out;
}

using PointList = std::vector<std::pair<int, int>>;

TEST(ColorCurvesEffect, NewTextReadsBackEqual) {
  auto e = MakeAs<Curves>(kEffectTypeColorCurves);
  ASSERT_TRUE(e);
  EXPECT_EQ(Text(*e),
            "rgbcount=2&rgbx0=0&rgby0=0&rgbx1=255&rgby1=255&redcount=2&redx0=0&redy0=0&redx1=255&redy1=255"
            "&greencount=2&greenx0=0&greeny0=0&greenx1=255&greeny1=255&bluecount=2&bluex0=0&bluey0=0&bluex1=255"
            "&bluey1=255");
  Curves back;
  back.ReadParams(Text(*e).c_str());
  EXPECT_TRUE(back.Equals(*e));
  EXPECT_TRUE(back.IsActive());
  EXPECT_FALSE(back.HasKeyframes());

  Curves empty;
  // Spoils one table entry first, so the identity check below shows that reading an empty text
  // rebuilds the table even when no points are read.
  empty.red.table[10] = 99;
  empty.ReadParams("");
  // Both effects map each value to itself, but one holds two points per curve and the other none.
  // The comparison looks at the points, so they differ.
  EXPECT_FALSE(empty.Equals(*e));
  EXPECT_TRUE(empty.red.IsIdentity());
  EXPECT_EQ(empty.red.points, nullptr);
  EXPECT_EQ(Text(empty), "rgbcount=0&redcount=0&greencount=0&bluecount=0");
}

TEST(ColorCurvesEffect, ReadsClampedOrderedPoints) {
  struct Case {
    const char* text;
    PointList rgb, red;
  };
  // Points are clamped to 0..255 and then ordered by x, and points with the same x keep the order
  // they were read in. In the second case (300, -5) becomes (255, 0) and stays behind (255, 255),
  // which was read before it. A count that is negative or not a number gives no points.
  const Case cases[] = {
      {"rgbcount=2&rgbx0=200&rgby0=10&rgbx1=50&rgby1=60", {{50, 60}, {200, 10}}, {}},
      {"redcount=6&redx0=-5&redy0=0&redx1=0&redy1=1&redx2=1&redy2=254&redx3=254&redy3=255&redx4=255&redy4=300"
       "&redx5=300&redy5=-5",
       {},
       {{0, 0}, {0, 1}, {1, 254}, {254, 255}, {255, 255}, {255, 0}}},
      {"redcount=2&redx0=100&redy0=1&redx1=100&redy1=2", {}, {{100, 1}, {100, 2}}},
      {"redcount=1&redx0=99999999999&redy0=-99999999999", {}, {{255, 0}}},
      {"redcount=3&redx0=9&redy0=9", {}, {{0, 0}, {0, 0}, {9, 9}}},  // missing points read as (0, 0)
      {"redcount=abc&redx0=9&redy0=9", {}, {}},
      {"redcount=-4", {}, {}},
  };
  for (const Case& c : cases) {
    // A new effect for each case, so points from one text cannot leak into the next.
    Curves e;
    e.ReadParams(c.text);
    EXPECT_EQ(Points(e.rgb), c.rgb) << c.text;
    EXPECT_EQ(Points(e.red), c.red) << c.text;
    EXPECT_TRUE(Points(e.green).empty()) << c.text;
  }
  Curves e;
  e.ReadParams("rgbcount=2&rgbx0=200&rgby0=10&rgbx1=50&rgby1=60");
  // A search from the end limited to position 0 is a test for a prefix. The points are numbered
  // again in sorted order: x=200, read as point 0, is written as point 1.
  EXPECT_EQ(Text(e).rfind("rgbcount=2&rgbx0=50&rgby0=60&rgbx1=200&rgby1=10&redcount=0", 0), 0u);
  EXPECT_FALSE(e.rgb.IsIdentity());
}

TEST(ColorCurvesEffect, HugeCountsAreCappedAndSplitsCopyCurves) {
  Curves e;
  e.ReadParams("bluecount=2000000000&bluex0=128&bluey0=64");
  // Only one point is given. The missing ones read as (0, 0) and still count, so the list grows
  // exactly to the cap instead of to two thousand million nodes.
  EXPECT_EQ(Points(e.blue).size(), size_t{Curves::kMaxCurvePoints});
  Curves source;
  source.ReadParams("greencount=3&greenx0=0&greeny0=0&greenx1=128&greeny1=200&greenx2=255&greeny2=255");
  Curves tail;
  // The curves have no keys to divide, so the tail gets them whole, wherever the cut falls.
  source.SplitAt(&tail, 0.5);
  EXPECT_EQ(Points(tail.green), Points(source.green));
  // The lookup table must come across with the points. Entry 128 is 200 because (128, 200) is one
  // of them.
  EXPECT_EQ(tail.green.table[128], 200);
}

}  // namespace
