// The curves and levels editors, the gradient stop bar, direction box and
// stop editor, and the fill swatch's blend: pointer edits against their
// models, and what is painted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/control/CurvesEditor.h"
#include "ui/control/EditListener.h"
#include "ui/control/FillSwatch.h"
#include "ui/control/GradientControls.h"
#include "ui/control/GradientStopEditor.h"
#include "ui/control/LevelsEditor.h"
#include "ui/draw/DrawContext.h"

namespace {

// A drawing context over a pixel array that can be read back. The array starts as 0x123456, so a
// pixel that nothing has painted can be recognised. The destructor releases GDI+ first, then the
// device context, and the array they draw into goes last.
class PixelSurface {
 public:
  PixelSurface(int32_t w, int32_t h) : w_(w), pixels_(static_cast<size_t>(w) * h, 0xFF123456u) {
    dc_ = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels_.data()), w, h, int64_t{w} * 4);
    context.Attach(dc_, {0, 0, w, h});
    context.EnableGdiplus();
  }
  ~PixelSurface() {
    context.ReleaseGdiplus();
    PlatformDeleteDc(dc_);
  }
  // Drops the alpha byte, so comparisons are against 0xRRGGBB. Colours given to the controls have
  // red in the low byte instead: 0x0000FF is read back as 0xFF0000.
  uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * w_ + x] & 0xFFFFFF; }
  LDrawContext context;

 private:
  int32_t w_;
  std::vector<uint32_t> pixels_;
  PlatformDc dc_ = 0;
};

// Logs the edit callbacks as one letter each, so a single string comparison checks both their
// number and their order.
struct Recorder : LEditListener {
  std::string seen;
  void OnEditBegin() override { seen += "b"; }
  void OnEditChanged() override { seen += "c"; }
  void OnEditEnd() override { seen += "e"; }
};

int32_t Points(const LCurvesEditor& e) {
  int32_t n = 0;
  for (const LPointNode* p = e.curve.points; p; p = p->next) ++n;
  return n;
}

// At 256 by 256 one pixel is one level, with y counted upwards on the curve. The neighbours sit at
// x 0 and 255, so the new point may move from 1 to 254. The log reads begin and change for the
// press, a change for each of the two moves, then the end.
TEST(CurvesEditor, AClickAddsAPointThatDragsBetweenItsNeighbours) {
  Recorder r;
  LCurvesEditor e(0, &r);
  e.width = e.height = 256;
  e.OnLButtonDown(128, 128);  // empty spot: a new point at (128, 128)
  EXPECT_EQ(r.seen, "bc");
  ASSERT_EQ(Points(e), 3);
  EXPECT_EQ(e.selected, 1);
  EXPECT_EQ(e.dragMinX, 1);
  EXPECT_EQ(e.dragMaxX, 254);
  e.OnMouseMove(300, -40);  // limited into the control, then to the neighbours' x - 1
  EXPECT_EQ(e.curve.PointAt(1)->x, 254);
  EXPECT_EQ(e.curve.PointAt(1)->y, 255);
  e.OnMouseMove(-10, 60);
  EXPECT_EQ(e.curve.PointAt(1)->x, 1);
  e.OnLButtonUp(0, 0);
  EXPECT_EQ(r.seen, "bccce");
  EXPECT_EQ(e.selected, -1);
}

TEST(CurvesEditor, ATwoPointCurveRefusesDeletion) {
  Recorder r;
  LCurvesEditor e(1, &r);
  e.width = e.height = 256;
  e.OnRButtonDown(0, 255);  // on the point (0, 0)
  EXPECT_EQ(Points(e), 2);
  // The selection is set by hand to reach the key's own refusal. Neither this nor the right click
  // may report an edit.
  e.selected = 0;
  EXPECT_FALSE(e.OnKeyDown(VK_DELETE));
  EXPECT_EQ(r.seen, "");
  e.OnLButtonDown(100, 50);
  e.OnLButtonUp(100, 50);
  // Clears what adding the third point logged, so the next check sees only the deletion's begin,
  // change and end.
  r.seen.clear();
  e.OnRButtonDown(100, 50);
  EXPECT_EQ(Points(e), 2);
  EXPECT_EQ(r.seen, "bce");
  EXPECT_TRUE(e.curve.IsIdentity());
}

TEST(LevelsEditor, MarkersDragWithinTheirLimitsAndMissesDoNotCapture) {
  Recorder r;
  LLevelsEditor e(0, &r);
  // The markers span the width less 13 pixels: 268 - 13 = 255, one pixel per level.
  e.width = 268, e.height = 100;  // s = 255: marker x = level
  e.levels.inputWhite = 200;
  BuildToneCurveTable(e.levels);
  EXPECT_EQ(e.HitTest(5, 50), -1);  // above the marker strip
  e.OnLButtonDown(150, 95);         // between the markers: misses
  EXPECT_FALSE(e.dragging);
  e.OnLButtonUp(150, 95);
  EXPECT_EQ(r.seen, "b");  // the press reports a begin, the miss no end
  e.OnLButtonDown(3, 95);
  ASSERT_EQ(e.selected, kLevelsMarkerBlack);
  e.OnMouseMove(260, 95);  // past the white point: stops at it
  EXPECT_EQ(e.levels.inputBlack, 200);
  e.OnLButtonUp(260, 95);
  // Black and white now share level 200, so the gamma drag is set up by hand instead of through a
  // hit test. With no range between the two, the midtone comes out as 0.
  e.selected = kLevelsMarkerGamma, e.dragging = true;
  e.OnMouseMove(100, 95);
  EXPECT_EQ(e.levels.midtone, 0.0f);  // inBlack = inWhite
  e.OnLButtonUp(0, 0);
  // The two begins come from the missed press and the press on the black marker. The two ends come
  // from the black drag and the gamma drag, which had no press. The moves log no change.
  EXPECT_EQ(r.seen, "bbee");
}

TEST(LevelsEditor, ThirteenPixelsWideDrawsNothing) {
  // Width 13 leaves a marker span of 0 and nothing is drawn, while 14 leaves a span of 1 and gives
  // three shapes.
  for (int32_t w : {13, 14}) {
    PixelSurface s(w, 40);
    LLevelsEditor e(0, nullptr);
    e.width = w, e.height = 40;
    e.Draw(s.context);
    EXPECT_EQ(e.drawnShapes, w == 13 ? 0 : 3) << w;
    EXPECT_EQ(s.At(13, 0), w == 13 ? 0x123456u : 0x4B4B4Bu) << w;
  }
}

// A blend has to start at 0 and reach 1, so missing ends are added: one stop at 0.5 becomes three
// entries. A stop slightly past 1 already counts as the end, and an empty list stays empty.
TEST(FillSwatch, BlendEntriesAroundTheStops) {
  struct Case {
    std::vector<float> positions;
    std::vector<float> expected;
  } cases[] = {
      {{0.5f}, {0.0f, 0.5f, 1.0f}},
      {{0.0f, 1.0f}, {0.0f, 1.0f}},
      {{0.25f, 1.0000001f}, {0.0f, 0.25f, 1.0000001f}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<LGradientStop> stops;
    for (float p : c.positions) stops.push_back({0x0000FF, 100, p});
    std::vector<LBlendEntry> blend = BuildFillBlend(stops);
    std::vector<float> got;
    for (const LBlendEntry& e : blend) got.push_back(e.position);
    EXPECT_EQ(got, c.expected);
  }
  std::vector<LBlendEntry> one = BuildFillBlend({{0x0000FF, 100, 0.5f}});
  ASSERT_EQ(one.size(), 3u);
  // The added start entry is opaque although the stop it comes from has alpha 100.
  EXPECT_EQ(one[0].alpha, 255);
  EXPECT_EQ(one[1].alpha, 100);
  EXPECT_EQ(one[2].colour, 0x0000FFu);
  std::vector<LBlendEntry> radial = RadialFillBlend(one, 0.0f);  // to == from: all at the centre
  ASSERT_EQ(radial.size(), 4u);
  EXPECT_EQ(radial[0].position, 0.0f);
  EXPECT_EQ(radial[3].position, 1.0f);
}

TEST(FillSwatch, SolidDisabledAndPatternPaint) {
  PixelSurface s(30, 20);
  LColorSwatch swatch(nullptr);
  swatch.width = 30, swatch.height = 20;
  swatch.colour = 0x0000FF;
  swatch.Draw(s.context);
  EXPECT_EQ(s.At(15, 10), 0xFF0000u);  // pixels are BGRA: red
  swatch.SetPattern(60);               // no such pattern: black
  EXPECT_EQ(swatch.kind, kBlankPattern);
  swatch.Draw(s.context);
  EXPECT_EQ(s.At(15, 10), 0u);
}

TEST(PatternGrid, ClicksSelectCellsInFlowOrderOnce) {
  LPatternGrid grid;
  grid.width = 120, grid.height = 200;
  grid.cellSize = 32;  // pitch 40: three cells a row
  // Row 1, column 2 at three cells a row: 1 * 3 + 2 = 5.
  EXPECT_EQ(grid.CellAt(85, 45), 5);
  grid.OnLButtonUp(85, 45);
  grid.OnLButtonUp(86, 46);  // the selected cell again: no command
  EXPECT_EQ(grid.selected, 5);
  EXPECT_EQ(grid.commandsSent, 1);
  grid.rowFlow = false;  // five cells a column
  // In column flow the 200 pixel height holds five cells, so column 1, row 2 gives 1 * 5 + 2 = 7.
  EXPECT_EQ(grid.CellAt(45, 85), 7);
  EXPECT_EQ(grid.CellAt(119, 199 + 40 * 60), -1);  // past the last item
}

TEST(GradientStopBar, StopsAreAddedUpToEighteenAndTheLastStays) {
  LGradientStopBar bar;
  bar.width = 40, bar.height = 114;  // span 100 from y = 7
  bar.newColour = 0x00FF00;
  for (int i = 0; i < 19; ++i) {
    // Clearing the hover makes each press count as one on an empty spot, not as a grab of an
    // existing marker. The nineteenth press must leave the count at its limit.
    bar.hover = nullptr;
    bar.OnLButtonDown(5, 7 + 5 * i);
    bar.OnLButtonUp(5, 7 + 5 * i);
  }
  EXPECT_EQ(bar.StopCount(), kMaxGradientBarStops);
  bar.hover = nullptr;
  bar.OnLButtonDown(5, 2);  // above the bar
  EXPECT_EQ(bar.StopCount(), kMaxGradientBarStops);
  while (bar.StopCount() > 1) {
    // A right click removes the hovered stop, so the hover is pointed at the head of the list
    // again before each one. The loop ends only because every click removes a stop.
    bar.hover = bar.stops;
    bar.OnRButtonUp(35, 0);
  }
  bar.hover = bar.stops;
  bar.OnRButtonUp(35, 0);
  EXPECT_EQ(bar.StopCount(), 1);
  bar.OnMouseMove(35, 7 + 0);  // over the last marker: hovered
  bar.OnLButtonDown(35, 7);
  EXPECT_TRUE(bar.dragging);
  // Far below the bar, the position is limited to 1.
  bar.OnMouseMove(35, 500);
  EXPECT_EQ(bar.stops->position, 1.0f);
}

// In the last case x = 0.95 is close to an edge but y = 0.2 is close to nothing, so x stays as it
// is too.
TEST(GradientDirectionEditor, PointsSnapOnlyWhenBothCoordinatesDo) {
  LGradientDirectionEditor box;
  box.width = box.height = 110;  // inner box 100, tolerance 0.1
  struct Case {
    float x, y, sx, sy;
  } cases[] = {{0.47f, 0.55f, 0.5f, 0.5f}, {0.05f, 0.45f, 0.0f, 0.5f}, {0.3f, 0.5f, 0.3f, 0.5f}, {0.95f, 0.2f, 0.95f, 0.2f}};
  for (const Case& c : cases) {
    float x = c.x, y = c.y;
    box.Snap(&x, &y);
    EXPECT_EQ(x, c.sx);
    EXPECT_EQ(y, c.sy);
  }
  box.startX = box.startY = 0.2f;
  // The start handle at 0.2 lies 5 + 20 = 25 pixels in on both axes, so (27, 23) is within reach
  // of it.
  box.OnMouseMove(5 + 22, 5 + 18);
  EXPECT_EQ(box.hoverPart, 1);
  box.OnLButtonDown(27, 23);
  // The pointer is at (0.52, 0.47) of the inner box, near enough to the middle on both axes to
  // snap.
  box.OnMouseMove(5 + 52, 5 + 47);
  EXPECT_EQ(box.startX, 0.5f);
  EXPECT_EQ(box.startY, 0.5f);
}

TEST(GradientStopEditor, DraggingPastANeighbourReordersAndKeepsTheSelection) {
  Recorder r;
  LGradientStopEditor e(&r, {{0xFF0000, 0.0f}, {0x00FF00, 0.5f}, {0x0000FF, 1.0f}});
  e.width = 112, e.height = 40;  // n = 100
  e.OnLButtonDown(6 + 50, 30);
  ASSERT_EQ(e.selected, 1);
  e.OnMouseMove(6 + 90, 30);
  // 200 is limited to position 1, where the blue stop already is. The dragged green stop still
  // goes behind it, and the selected index moves from 1 to 2 with it.
  e.OnMouseMove(200, 30);  // past the blue stop
  EXPECT_EQ(e.selected, 2);
  EXPECT_EQ(e.stops[2].colour, 0x00FF00u);
  EXPECT_EQ(e.stops[2].position, 1.0f);
  EXPECT_EQ(e.stops[1].colour, 0x0000FFu);
  e.OnLButtonUp(200, 30);
  EXPECT_EQ(r.seen, "bcce");
  e.SetStops({{1, 0.1f}});
  EXPECT_EQ(e.selected, 0);
  // The only stop cannot be deleted, so the list never becomes empty here.
  e.DeleteSelected();
  EXPECT_EQ(e.stops.size(), 1u);
  // The position 2 is limited to 1, and the added stop becomes the selected one.
  e.AddStop(7, 2.0f);
  EXPECT_EQ(e.selected, 1);
  EXPECT_EQ(e.stops[1].position, 1.0f);
}

TEST(GradientStopEditor, PreviewRowMixesTheStopsAroundEachColumn) {
  std::vector<uint32_t> row(4);
  GradientPreviewRow({{0x000000, 0.0f}, {0xFF00FF, 1.0f}}, 4, row.data());
  // Column x mixes at x / 4, not x / 3, so the last column stops at 0.75. Rounded, 255 * 0.25
  // gives 0x40, 0.5 gives 0x80 and 0.75 gives 0xBF.
  EXPECT_EQ(row, (std::vector<uint32_t>{0x000000, 0x400040, 0x800080, 0xBF00BF}));
  GradientPreviewRow({{0x123456, 0.5f}}, 4, row.data());
  EXPECT_EQ(row[3], 0x123456u);
}

}  // namespace
