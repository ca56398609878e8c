// The colour picker's swatch grid: creation, layout and painting, and the
// painted grid judged against librsvg's drawing of the same circles.
#include "ui/control/SwatchGrid.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "ProgramOutput.h"
#include "ScratchFolder.h"
#include "ui/draw/DrawContext.h"

namespace {

// Six pixels a character across, thirteen a line down.
class LTestParent final : public LPanel {
 public:
  LTestParent() : LPanel(nullptr, 1) { rect = {0, 0, 260, 170}; }
  // lround takes halves away from zero: a quarter of a character is 1.5 pixels and counts as 2.
  int32_t CharsToPixelsX(float chars) override { return static_cast<int32_t>(std::lround(chars * 6)); }
  int32_t LinesToPixelsY(float lines) override { return static_cast<int32_t>(std::lround(lines * 13)); }
};

// Copies the sibling chain into a vector in list order, so callers can index the children and
// compare the order with that of creation.
std::vector<LElement*> Children(const LPanel& panel) {
  std::vector<LElement*> out;
  for (LElement* e = panel.firstChild; e; e = e->nextSibling) out.push_back(e);
  return out;
}

// Paints the panel's swatches onto grey into BGRA pixels.
std::vector<uint8_t> Render(LSwatchPanel* panel, int width, int height) {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  // One statement joined by commas: blue, green and red become 0x60 and alpha 0xFF. The reference
  // SVG uses the same grey, #606060, and the two must stay equal.
  for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = pixels[i + 1] = pixels[i + 2] = 0x60, pixels[i + 3] = 0xFF;
  PlatformDc dc = PlatformCreateDcOverPixels(pixels.data(), width, height, width * 4);
  {
    // The inner scope ends the context before the device context it draws on is deleted below.
    LDrawContext context;
    context.Attach(dc, LRect{0, 0, width, height});
    context.EnableGdiplus();
    // Paints the children one by one and not the panel itself, so the grey stays visible between
    // the swatches.
    for (LElement* e : Children(*panel)) e->Paint(context);
    context.ReleaseGdiplus();
    // Detaches the context from the device context, which this function created and deletes
    // itself.
    context.hdc = 0;
  }
  PlatformDeleteDc(dc);
  return pixels;
}

// Gives a pixel as 0xRRGGBB, the reverse of the order in a swatch's colour, where red is the low
// byte. Fractions are cut off, so 68.2 reads row 68; the point must lie inside the picture, since
// nothing is checked here.
uint32_t Pixel(const std::vector<uint8_t>& p, int width, float x, float y) {
  const uint8_t* q = &p[(static_cast<size_t>(y) * width + static_cast<size_t>(x)) * 4];
  return uint32_t{q[2]} << 16 | uint32_t{q[1]} << 8 | q[0];
}

class SwatchGrid : public ::testing::Test {
 protected:
  // Goes two levels deep, first the swatches of a panel and then the panel, because both have
  // entries in the element table. It runs before the parent member is destroyed, while the
  // pointers still hold.
  void TearDown() override {
    // The table must not keep handles of elements the parent deletes.
    for (LElement* e : Children(parent)) {
      if (auto* p = dynamic_cast<LPanel*>(e)) {
        for (LElement* s : Children(*p)) GetElementTable()->Free(s->handle);
      }
      GetElementTable()->Free(e->handle);
    }
  }
  LTestParent parent;
};

TEST(SwatchCircle, ASwatchInTwentyByTwelveAtAHalfHasRadiusFiveAndAHalfCentred) {
  // The box is 20 by 12. Half the shorter side is 6, less the inset of 0.5 gives 5.5, and the
  // centre is (10 + 30) / 2 and (20 + 32) / 2.
  const LSwatchCircle c = SwatchCircleIn(LFloatRect{10, 20, 30, 32}, 0.5f);
  EXPECT_FLOAT_EQ(c.radius, 5.5f);
  EXPECT_FLOAT_EQ(c.cx, 20.0f);
  EXPECT_FLOAT_EQ(c.cy, 26.0f);
}

TEST_F(SwatchGrid, ThePanelHoldsThirtyFiveSwatchesInRowsOfSevenInCreationOrder) {
  LSwatchPanel* panel = CreateSwatchPanel(&parent);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(Children(parent).back(), panel);
  EXPECT_EQ(panel->id, kSwatchPanelId);
  EXPECT_EQ(ResolveElement(panel->handle), panel);
  // The grid is laid out inside the panel's rectangle, so that has to be set before
  // LayoutSwatchGrid.
  panel->rect = {0, 0, 260, 170};
  LayoutSwatchGrid(panel);
  const std::vector<LElement*> swatches = Children(*panel);
  ASSERT_EQ(swatches.size(), 35u);
  // A set drops duplicates, so a size of 35 at the end means no two swatches share a handle.
  std::set<uint64_t> handles;
  for (size_t i = 0; i < swatches.size(); ++i) {
    EXPECT_EQ(swatches[i]->id, kFirstSwatchId + static_cast<int32_t>(i));
    handles.insert(swatches[i]->handle);
  }
  EXPECT_EQ(handles.size(), 35u) << "distinct handles";
  // 33 wide, gaps of 3: a row of 249 centred in 260.
  EXPECT_FLOAT_EQ(swatches[0]->rect.left, 5.5f);
  EXPECT_FLOAT_EQ(swatches[0]->Width(), 33.0f);
  // One swatch and one gap further on: 5.5 + 33 + 3.
  EXPECT_FLOAT_EQ(swatches[1]->rect.left, 41.5f);
  // Swatches are 30 high with a gap of 3, so rows start 33 apart. Swatch 7 opens the second row at
  // 33; swatch 34, in the fifth row, runs from 132 to 162.
  EXPECT_FLOAT_EQ(swatches[7]->rect.top, 30.0f + 3.0f);
  EXPECT_FLOAT_EQ(swatches[34]->rect.bottom, 4 * 33.0f + 30.0f);
}

TEST_F(SwatchGrid, AFreshSwatchPaintsWhiteAndOnlyTheSelectedOneGetsTheBlackRing) {
  LSwatchPanel* panel = CreateSwatchPanel(&parent);
  ASSERT_NE(panel, nullptr);
  panel->rect = {0, 0, 260, 170};
  LayoutSwatchGrid(panel);
  // Added after the layout, so the grid has not placed it. It gets a rectangle by hand below the
  // last row, which ends at 162, and the picture is 200 high to make room for it.
  LSwatchElement* fresh = CreateSwatchElement(panel, 1100);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->colour, 0xFFFFFF);
  fresh->rect = {100, 172, 130, 198};
  LSwatchElement* chosen = panel->Swatch(16);  // yellow
  chosen->selected = 1;
  const std::vector<uint8_t> pixels = Render(panel, 260, 200);
  EXPECT_EQ(Pixel(pixels, 260, 115, 185), 0xFFFFFFu) << "a fresh swatch is white";
  // Samples the outline at the circle's topmost point. The 0.2 moves the point slightly inwards
  // before Pixel cuts off the fraction.
  auto ringTop = [&](LSwatchElement* s) {
    const LSwatchCircle c = SwatchCircleIn(s->rect, 2.0f);
    return Pixel(pixels, 260, c.cx, c.cy - c.radius + 0.2f);
  };
  EXPECT_LT(ringTop(chosen) & 0xFF, 0x40u) << "black ring";
  const uint32_t plain = ringTop(panel->Swatch(17));
  EXPECT_GT(plain & 0xFF, 0x80u) << "grey outline only";
  const LSwatchCircle c = SwatchCircleIn(chosen->rect, 2.0f);
  EXPECT_EQ(Pixel(pixels, 260, c.cx, c.cy), 0xFFFF00u) << "COLORREF 0x00FFFF is yellow";
}

TEST_F(SwatchGrid, TheGridMatchesLibrsvgDrawingTheSameCircles) {
  LSwatchPanel* panel = CreateSwatchPanel(&parent);
  ASSERT_NE(panel, nullptr);
  panel->rect = {0, 0, 260, 170};
  LayoutSwatchGrid(panel);
  const int width = 260, height = 170;
  const std::vector<uint8_t> ours = Render(panel, width, height);
  ScratchFolder scratch;
  std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='260' height='170'>"
                    "<rect width='260' height='170' fill='#606060'/>";
  for (LElement* e : Children(*panel)) {
    auto* s = static_cast<LSwatchElement*>(e);
    const LSwatchCircle c = SwatchCircleIn(s->rect, 2.0f);
    // Graphics paths put pixel centres on whole coordinates; SVG puts them
    // half a pixel in.
    char circle[200];
    // Red is in the low byte, so the shifts by 0, 8 and 16 below give SVG's order of red, green
    // and blue: 0x00FFFF becomes #ffff00.
    const uint32_t rgb = static_cast<uint32_t>(s->colour);
    std::snprintf(circle, sizeof circle,
                  "<circle cx='%g' cy='%g' r='%g' fill='#%02x%02x%02x' stroke='#c8c8c8' stroke-width='1'/>",
                  c.cx + 0.5, c.cy + 0.5, c.radius, rgb & 0xFF, rgb >> 8 & 0xFF, rgb >> 16 & 0xFF);
    svg += circle;
  }
  svg += "</svg>";
  const std::string svgPath = scratch.Native("grid.svg"), pngPath = scratch.Native("grid.png");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before rsvg-convert opens it.
  std::ofstream(svgPath) << svg;
  ProgramOutput({"/usr/bin/rsvg-convert", "-o", pngPath, svgPath});
  cairo_surface_t* reference = cairo_image_surface_create_from_png(pngPath.c_str());
  // Cairo returns a surface object even when reading fails, so the status is checked and not the
  // pointer.
  ASSERT_EQ(cairo_surface_status(reference), CAIRO_STATUS_SUCCESS) << "rsvg-convert made no picture";
  ASSERT_EQ(cairo_image_surface_get_width(reference), width);
  const uint8_t* theirs = cairo_image_surface_get_data(reference);
  // Cairo may pad its rows, so the reference is indexed by its stride while our pixels are packed
  // at width * 4.
  const int stride = cairo_image_surface_get_stride(reference);
  double total = 0;
  int far = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Compares blue, green and red and leaves out alpha.
      for (int k = 0; k < 3; ++k) {
        const int d = std::abs(int{ours[(static_cast<size_t>(y) * width + x) * 4 + k]} - int{theirs[y * stride + x * 4 + k]});
        total += d;
        if (d > 96) ++far;
      }
    }
  }
  // Keeps both pictures for looking at when the variable names a folder. It comes before the
  // expectations, so a failing comparison leaves its pictures too.
  if (const char* keep = std::getenv("RODUVIDO_KEEP_PICTURES")) {
    // This surface borrows our pixels without owning them; the const_cast is needed because cairo
    // takes a writable pointer, though writing a PNG just reads.
    cairo_surface_t* mine = cairo_image_surface_create_for_data(const_cast<uint8_t*>(ours.data()), CAIRO_FORMAT_ARGB32,
                                                                width, height, width * 4);
    cairo_surface_write_to_png(mine, (std::string(keep) + "/swatches-ours.png").c_str());
    cairo_surface_write_to_png(reference, (std::string(keep) + "/swatches-rsvg.png").c_str());
    cairo_surface_destroy(mine);
  }
  cairo_surface_destroy(reference);
  // There are 260 * 170 * 3 = 132600 channel values. The mean bounds the overall difference, while
  // the next check allows fewer than 663 values to differ by more than 96.
  EXPECT_LT(total / (width * height * 3), 2.0) << "mean difference per channel";
  EXPECT_LT(far, width * height * 3 / 200) << "only edge pixels may differ much";
}

}  // namespace
