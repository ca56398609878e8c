// Pan & Zoom: its space-separated text, ratio sizes and equality, and how
// cuts divide the movement and the span.
#include "EffectTestSupport.h"
#include "effects/EffectTypes.h"
#include "effects/PanZoomEffect.h"

namespace {

using PanZoom = LPanZoomEffect;

// The list decides how many numbers are compared, so got must hold at least that many. The index
// has already moved on when the message is built, hence the minus one.
void ExpectRect(const double* got, std::initializer_list<double> want, const char* what) {
  int i = 0;
  for (double v : want) EXPECT_NEAR(got[i++], v, 1e-12) << what << " " << i - 1;
}

TEST(PanZoomEffect, WritesAndReadsTheNumberList) {
  auto e = MakeAs<PanZoom>(kEffectTypePanZoom);
  ASSERT_TRUE(e);
  EXPECT_EQ(Text(*e), "0.000000 0.000000 1.000000 1.000000 0.250000 0.250000 0.750000 0.750000 0 0");

  struct Case {
    const char* text;
    std::initializer_list<double> start, end;
    int32_t w, h;
  };
  // A comma counts as a decimal point, and spaces and tabs both separate. Reading stops at the
  // "x", so the rest of that rectangle keeps 0, 1, 1 and the 4 3 is lost. A ratio number too large
  // for 32 bits clears both sides, even the valid 9.
  const Case cases[] = {
      {"", {0, 0, 1, 1}, {0, 0, 1, 1}, 0, 0},
      {"0,1 0,1 0,9 0,9 0 0 1 1 16 9", {0.1, 0.1, 0.9, 0.9}, {0, 0, 1, 1}, 16, 9},
      {"0 0 1 1 0.5 x 1 1 4 3", {0, 0, 1, 1}, {0.5, 0, 1, 1}, 0, 0},
      {" 0.2\t0.2 0.8 0.8 0.1 0.1 0.9 0.9 99999999999 9", {0.2, 0.2, 0.8, 0.8}, {0.1, 0.1, 0.9, 0.9}, 0, 0},
  };
  for (const Case& c : cases) {
    // A leftover width shows that reading resets the ratio when the text has none.
    e->aspectWidth = 5;
    e->ReadParams(c.text);
    ExpectRect(e->start, c.start, c.text);
    ExpectRect(e->end, c.end, c.text);
    EXPECT_EQ(e->aspectWidth, c.w) << c.text;
    EXPECT_EQ(e->aspectHeight, c.h) << c.text;
  }
  PanZoom back;
  back.ReadParams(Text(*e).c_str());
  EXPECT_TRUE(back.Equals(*e));
}

TEST(PanZoomEffect, RatioSizesAndEquality) {
  struct Case {
    int32_t aw, ah, w, h, wantW, wantH;
  };
  // The frame only ever grows: 4:3 at 1920 wide needs 1920 * 3 / 4 = 1440 lines, and 16:9 at 1080
  // high needs 1080 * 16 / 9 = 1920 columns. A zero in the ratio or the size changes nothing.
  const Case cases[] = {
      {4, 3, 1920, 1080, 1920, 1440},  {16, 9, 1440, 1080, 1920, 1080}, {0, 9, 1920, 1080, 1920, 1080},
      {16, 9, 0, 1080, 0, 1080},       {1, 100000, 1920, 1080, 1920, 1080},  // 192,000,000 high: no ratio
      {2000000000, 1, 1920, 1080, 1920, 1080},                              // no 32-bit overflow either
  };
  for (const Case& c : cases) {
    PanZoom e;
    e.aspectWidth = c.aw;
    e.aspectHeight = c.ah;
    int32_t w = c.w, h = c.h;
    e.AdjustOutputSize(&w, &h);
    EXPECT_EQ(w, c.wantW) << c.aw << ":" << c.ah;
    EXPECT_EQ(h, c.wantH) << c.aw << ":" << c.ah;
  }
  PanZoom a, b;
  a.aspectWidth = 16, a.aspectHeight = 9;
  b.aspectWidth = 32, b.aspectHeight = 18;
  EXPECT_TRUE(a.Equals(b));
  // Cross products alone would call 0:0 equal to 16:9, since both come to 0, so a missing ratio
  // has to be told apart.
  b.aspectWidth = b.aspectHeight = 0;
  EXPECT_FALSE(a.Equals(b));
  a.aspectWidth = a.aspectHeight = 0;
  b.spanStart = 0.5;  // not compared
  EXPECT_TRUE(a.Equals(b));
  b.preview = 1;
  EXPECT_FALSE(a.Equals(b));
  b.preview = 0;
  // Rectangles are compared without tolerance.
  b.end[3] += 1e-9;
  EXPECT_FALSE(a.Equals(b));
}

TEST(PanZoomEffect, CutsDivideTheMovementAndTheSpan) {
  PanZoom e;
  EffectPtr tail(e.Clone());
  // Halfway, the left edge has gone from 0 to 0.125 of its 0.25, and the right edge from 1 to
  // 0.875. Both halves share this rectangle, so the picture doesn't jump at the cut.
  e.SplitKeyframes(tail.get(), 0.5);
  auto* t = static_cast<PanZoom*>(tail.get());
  ExpectRect(e.start, {0, 0, 1, 1}, "head start");
  ExpectRect(e.end, {0.125, 0.125, 0.875, 0.875}, "head end");
  ExpectRect(t->start, {0.125, 0.125, 0.875, 0.875}, "tail start");
  ExpectRect(t->end, {0.25, 0.25, 0.75, 0.75}, "tail end");

  PanZoom s;
  s.TrimKeyframes(0.25, false);
  EXPECT_DOUBLE_EQ(s.spanStart, 0.25);
  EXPECT_DOUBLE_EQ(s.spanLength, 0.75);
  // The cut position is relative to what is left of the span: half of 0.75 is 0.375, and the start
  // stays put.
  s.TrimKeyframes(0.5, true);
  EXPECT_DOUBLE_EQ(s.spanStart, 0.25);
  EXPECT_DOUBLE_EQ(s.spanLength, 0.375);
  // Shift and scale replace the start and the length; they don't add to or multiply the old 0.25
  // and 0.375.
  s.ShiftKeyframes(0.1);
  s.ScaleKeyframes(0.2);
  EXPECT_DOUBLE_EQ(s.spanStart, 0.1);
  EXPECT_DOUBLE_EQ(s.spanLength, 0.2);
  double first = -1, last = -1;
  EXPECT_TRUE(s.GetKeyTimeRange(&first, &last));
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(last, 1.0);
}

}  // namespace
