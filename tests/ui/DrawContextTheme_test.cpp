/*
 * Checks an LDrawContext, and the theme and frame helpers used with it, by drawing on pixels the
 * test owns and reading them back. Surface ties a pixel vector, a DC over it and an attached
 * context together, so a fill through the context and one made directly on the DC both show up in
 * At(). The transform tests pass 16-float arrays in and out and compare single elements. The fill
 * tests pass colours as COLORREF, with red in the low byte, and read them back with red in the
 * high one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/Dialog.h"
#include "platform/testing/WindowRecorder.h"
#include "ui/ThemeApi.h"
#include "ui/draw/DrawContext.h"

namespace {

// A white 32-bit surface under a DC with a GDI+ context on it.
class Surface {
 public:
  // The DC draws straight into pixels_, so the vector must not be resized while the DC exists.
  // Rows are w * 4 bytes apart, without padding.
  Surface(int32_t w, int32_t h) : w_(w), pixels_(static_cast<size_t>(w) * h, 0xFFFFFFFFu) {
    dc_ = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels_.data()), w, h, int64_t{w} * 4);
    context.Attach(dc_, {0, 0, w, h});
    context.EnableGdiplus();
  }
  ~Surface() {
    // The GDI+ context sits on the DC, so it goes first.
    context.ReleaseGdiplus();
    PlatformDeleteDc(dc_);
  }
  // Drops the top byte, so comparisons ignore whatever a drawing call leaves in alpha.
  uint32_t At(int32_t x, int32_t y) const { return pixels_[static_cast<size_t>(y) * w_ + x] & 0xFFFFFF; }
  PlatformDc dc() const { return dc_; }
  LDrawContext context;

 private:
  int32_t w_;
  std::vector<uint32_t> pixels_;
  PlatformDc dc_ = 0;
};

// Row-major 4 x 4: rotation by the angle (degrees), then the offset.
std::vector<float> Matrix(float degrees, float dx, float dy) {
  const float r = degrees * 3.14159265f / 180.0f;
  std::vector<float> m(16, 0.0f);
  // The x axis maps to (m[0], m[1]) and the y axis to (m[4], m[5]): at 90 degrees (1, 0) goes to
  // (0, 1).
  m[0] = std::cos(r);
  m[1] = std::sin(r);
  m[4] = -std::sin(r);
  m[5] = std::cos(r);
  m[10] = m[15] = 1;
  m[12] = dx;
  m[13] = dy;
  return m;
}

TEST(DrawContextTransforms, GetThenSetKeepsTheTransformAndTheCallersOtherElements) {
  Surface s(40, 40);
  std::vector<float> set = Matrix(30, 5, 7);
  s.context.SetGraphicsTransform(set.data());
  std::vector<float> got(16, 42.0f);
  s.context.GetGraphicsTransform(got.data());
  for (int i : {0, 1, 4, 5, 12, 13}) EXPECT_NEAR(got[i], set[i], 1e-5) << i;
  for (int i : {2, 3, 6, 7, 8, 9, 10, 11, 14, 15}) EXPECT_EQ(got[i], 42.0f) << i << " is the caller's";
  // The array still holds 42 in the ten other elements, so this also shows that the setter ignores
  // them.
  s.context.SetGraphicsTransform(got.data());
  std::vector<float> again(16, 0.0f);
  s.context.GetGraphicsTransform(again.data());
  for (int i : {0, 1, 4, 5, 12, 13}) EXPECT_NEAR(again[i], set[i], 1e-5) << i;
}

TEST(DrawContextTransforms, MultiplyingPrependsSoATranslationMovesInTheRotatedFrame) {
  Surface s(40, 40);
  std::vector<float> rotate = Matrix(90, 0, 0), shift = Matrix(0, 10, 0);
  s.context.SetGraphicsTransform(rotate.data());
  s.context.MultiplyGraphicsTransform(shift.data());
  std::vector<float> got(16, 0.0f);
  s.context.GetGraphicsTransform(got.data());
  // (0, 0) goes 10 along x first, then turns a quarter: to (0, 10).
  EXPECT_NEAR(got[12], 0.0f, 1e-4);
  EXPECT_NEAR(got[13], 10.0f, 1e-4);
  // Without GDI+ nothing is read or written.
  LDrawContext bare;
  std::vector<float> untouched(16, 3.0f);
  bare.GetGraphicsTransform(untouched.data());
  EXPECT_EQ(untouched[12], 3.0f);
}

TEST(DrawContextTransforms, PathsTransformCopyAndReportTheirPoints) {
  LGraphicsPath path;
  path.AddEllipse(20, 20, 10, 5);
  // The arguments are centre and radii: 20 - 10 puts the left edge at 10, and the box is 20 by 10.
  LGpRectF box = path.path.Bounds();
  EXPECT_NEAR(box.x, 10, 0.5);
  EXPECT_NEAR(box.width, 20, 0.5);
  EXPECT_NEAR(box.height, 10, 0.5);
  std::vector<float> shift = Matrix(0, 100, 0);
  LGraphicsPath copy;
  copy.CopyFrom(path);
  copy.Transform(shift.data());
  EXPECT_NEAR(copy.path.Bounds().x, 110, 0.5);
  EXPECT_NEAR(path.path.Bounds().x, 10, 0.5) << "the original stays";
  LPathData data;
  GetPathData(&data, copy);
  ASSERT_GT(data.count, 4);
  EXPECT_EQ(data.points.size(), static_cast<size_t>(data.count));
  EXPECT_EQ(data.types[0], 0) << "a figure starts";
  // data still holds the ellipse's points, so an empty path has to reset the count and the vector.
  GetPathData(&data, LGraphicsPath());
  EXPECT_EQ(data.count, 0);
  EXPECT_TRUE(data.points.empty());
}

// A parent that answers WM_CTLCOLORSTATIC with its user data as the brush.
int64_t ParentProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_CTLCOLORSTATIC) return PlatformGetWindowLong(window, GWLP_USERDATA);
  return PlatformDefWindowProc(window, message, wparam, lparam);
}

TEST(DrawContextFills, ParentBackgroundGradientsAndInsetFrames) {
  LWindowClass c;
  c.name = u"ThemeOpsParent";
  c.proc = &ParentProc;
  PlatformRegisterClass(c);
  PlatformWindow parent = PlatformCreateWindow(0, u"ThemeOpsParent", u"", WS_POPUP, 0, 0, 50, 50, 0, 0, nullptr);
  ASSERT_NE(parent, 0u);
  PlatformWindow control = PlatformCreateWindow(0, u"ThemeOpsParent", u"", WS_CHILD, 0, 0, 10, 10, parent, 1, nullptr);
  Surface s(40, 20);
  // The parent's user data is not set yet, so its answer is a null brush and the fill falls back
  // to grey.
  s.context.ClearWithParentBackground(control);
  EXPECT_EQ(s.At(5, 5), 0x808080u) << "a null brush";
  PlatformGdiObject brush = PlatformCreateSolidBrush(0x00332211);  // COLORREF: red 0x11
  PlatformSetWindowLong(parent, GWLP_USERDATA, static_cast<int64_t>(brush));
  s.context.ClearWithParentBackground(control);
  EXPECT_EQ(s.At(5, 5), 0x112233u);
  PlatformDeleteObject(brush);
  PlatformDestroyWindow(parent);

  s.context.GradientFillHorizontal(0x000000, 0xFFFFFF, 0, 0, 40, 20);
  // Column 1 is about 1/40 of the way, near 10 of 255, and column 38 near 245, so both bounds
  // leave room for rounding.
  EXPECT_LT(s.At(1, 10) & 0xFF, 0x20u);
  EXPECT_GT(s.At(38, 10) & 0xFF, 0xE0u);
  s.context.GradientFillTopDown(0x0000FF, 0xFF0000, 40, 20);
  // The first row meets the tiled brush's seam, as GDI+ draws it.
  EXPECT_GT((s.At(20, 2) >> 16) & 0xFF, 0xD0u) << "red on top";
  EXPECT_GT(s.At(20, 18) & 0xFF, 0xD0u) << "blue at the bottom";
  s.context.ClearBlack();
  EXPECT_EQ(s.At(20, 10), 0u);
  DrawInsetFrame(s.dc(), {0, 0, 40, 20}, 0x0000FF);
  EXPECT_EQ(s.At(1, 1), 0xFF0000u);
  EXPECT_EQ(s.At(38, 18), 0xFF0000u);
  EXPECT_EQ(s.At(0, 0), 0u) << "outside the inset";
  EXPECT_EQ(s.At(20, 10), 0u) << "inside stays";
  const LGpPointF triangle[3] = {{0, 0}, {39, 0}, {0, 19}};
  // (3, 3) lies well inside the slanted edge: 3/39 + 3/19 is about 0.24, and the edge is at 1.
  s.context.FillPolygonF(0x00FF00, triangle, 3);
  EXPECT_EQ(s.At(3, 3), 0x00FF00u);
}

TEST(DrawContextFills, WithoutATheme) {
  LThemeApi theme;
  Surface s(10, 10);
  // With no theme behind it the call must leave the white surface as it was, and the text colour
  // falls back to black.
  DrawThemePart(theme, s.dc(), 1, {0, 0, 10, 10});
  EXPECT_EQ(s.At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(GetThemeTextColor(theme), 0u);
}

}  // namespace
