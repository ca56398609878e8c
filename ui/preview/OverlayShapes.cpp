/*
 * Builds a rectangle or an ellipse as a closed path and strokes or fills it through the draw
 * context. The dashed shapes end in DrawDashedPath, which lays a solid white line and then
 * coloured dashes of the same width over it; the integer rectangle forwards to the float one. The
 * shape functions build their path anew on a call, so nothing is kept between calls.
 */
#include "ui/preview/OverlayShapes.h"

#include "platform/gdi/GdiPlus.h"
#include "ui/draw/DrawContext.h"

namespace {

LPenStyle DashStyle(float width) {
  LPenStyle style;
  style.dashStyle = 5;
  style.dashArray = {4.0f, 4.0f};
  style.miterLimit = 10.0f;
  style.width = width;
  return style;
}

void RectanglePath(LGraphicsPath& p, float l, float t, float r, float b) {
  p.path.AddLine(l, t, r, t);
  p.path.AddLine(r, t, r, b);
  p.path.AddLine(r, b, l, b);
  p.path.CloseFigure();
}

void EllipsePath(LGraphicsPath& p, int32_t l, int32_t t, int32_t r, int32_t b) {
  // The arc takes a corner and a size, so the edges become r - l and b - t; the 360 degree sweep
  // makes it a whole ellipse.
  p.path.AddArc(float(l), float(t), float(r - l), float(b - t), 0.0f, 360.0f);
  p.path.CloseFigure();
}

}  // namespace

void DrawDashedPath(LDrawContext& context, uint32_t colour, const LGraphicsPath& path, float width) {
  // White goes first: it then shows through the gaps of the dashed pen, and the outline stays
  // visible on a picture of its own colour.
  context.DrawPath(0xFFFFFF, path, width);
  const LPenStyle style = DashStyle(width);
  context.DrawPath(colour, path, width, &style);
}

void DrawDashedRectangle(LDrawContext& context, uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t b) {
  DrawDashedRectangleF(context, colour, float(l), float(t), float(r), float(b));
}

void DrawDashedRectangleF(LDrawContext& context, uint32_t colour, float l, float t, float r, float b) {
  LGraphicsPath path;
  RectanglePath(path, l, t, r, b);
  DrawDashedPath(context, colour, path, 1.0f);
}

void DrawRectangleOutline(LDrawContext& context, uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t b,
                          float width) {
  LGraphicsPath path;
  RectanglePath(path, float(l), float(t), float(r), float(b));
  context.DrawPath(colour, path, width);
}

void DrawDashedEllipse(LDrawContext& context, uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t b) {
  LGraphicsPath path;
  EllipsePath(path, l, t, r, b);
  DrawDashedPath(context, colour, path, 1.0f);
}

void DrawEllipseOutline(LDrawContext& context, uint32_t colour, int32_t l, int32_t t, int32_t r, int32_t b,
                        float width) {
  LGraphicsPath path;
  EllipsePath(path, l, t, r, b);
  context.DrawPath(colour, path, width);
}

void FillEllipse(LDrawContext& context, const LColorAlpha& colour, int32_t l, int32_t t, int32_t r, int32_t b) {
  LGraphicsPath path;
  EllipsePath(path, l, t, r, b);
  LSolidBrush brush(colour);
  // A context without graphics gets no fill.
  if (context.graphics) context.graphics->FillPath(brush.gpBrush, path.path);
}
