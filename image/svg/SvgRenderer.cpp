/*
 * Turns SVG bytes into a picture and draws that picture either on a given graphics or into a new
 * image. LoadSvgPicture parses and builds through an LSvgReader. For an image, SvgRenderSize first
 * settles the pixel size, then RenderSvgToImage creates the buffer and runs an LSvgRenderer over
 * it with that same size. The renderer sets up a picture-wide transform once and draws the shapes
 * in list order, so later shapes cover earlier ones. The shapes share one graphics: Render
 * restores the transform after each, while the draw methods lift the clip they set.
 */
#include "image/svg/SvgRenderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "frame/ImageGraphics.h"
#include "frame/PixelFormat.h"
#include "image/svg/SvgMatrix.h"
#include "image/svg/SvgPathData.h"
#include "image/svg/SvgReader.h"
#include "platform/gdi/GdiPlus.h"

namespace {

// Serves as the threshold for "zero" and for "equal to one", so rounding noise neither counts as a
// viewBox size nor adds a transform.
constexpr float kEpsilon = 1.1920929e-7f;
// Limits width times height, not bytes: at four bytes a pixel this is about 600 MB.
constexpr double kPixelCap = 150000000.0;

// The stored color has red in its lowest byte, while the result has blue there. Color 0x332211
// with alpha 255 becomes 0xFF112233.
uint32_t Argb(uint32_t color, uint8_t alpha) {
  return uint32_t{alpha} << 24 | (color & 0xFF) << 16 | (color >> 8 & 0xFF) << 8 | (color >> 16 & 0xFF);
}

// The brush of a paint; false for none (and for a gradient without stops).
bool MakeSvgBrush(const LSvgPaint& paint, int32_t spread, LGpBrush* brush) {
  // Each branch assigns a whole new brush, which lets DrawShape pass the same object for fill and
  // then stroke.
  if (paint.kind == 1) {
    *brush = LGpBrush::Solid(Argb(paint.color, paint.alpha));
    return true;
  }
  if ((paint.kind != 2 && paint.kind != 3) || paint.stopCount < 1) return false;
  // For kind 2 these are the start and end points; otherwise they are the center followed by the
  // two radii.
  const float* g = paint.geometry;
  if (paint.kind == 2) {
    *brush = LGpBrush::Linear({g[0], g[1]}, {g[2], g[3]}, 0, 0);
  } else {
    // Written as negated comparisons so that NaN radii are refused along with zero and negative
    // ones.
    if (!(g[2] > 0) || !(g[3] > 0)) return false;
    *brush = LGpBrush::Radial({g[0], g[1]}, g[2], g[3]);
  }
  // Offsets never go back, as the stops of a gradient are read.
  float last = 0;
  for (int i = 0; i < paint.stopCount; ++i) {
    // Offsets 0.2, 0.6, 0.4, 1.5 become 0.2, 0.6, 0.6, 1. A NaN offset repeats the previous one,
    // since fmax ignores NaN.
    last = std::clamp(std::fmax(last, paint.stopOffsets[i]), 0.0f, 1.0f);
    brush->stops.push_back({last, Argb(paint.stopColors[i].color, paint.stopColors[i].alpha)});
  }
  brush->wrap = spread == 2 ? LGpWrap::Tile : spread == 1 ? LGpWrap::TileFlipXY : LGpWrap::Clamp;
  brush->transform = SvgMatrixTo2d(paint.matrix);
  return true;
}

LGpPen MakeSvgPen(const LSvgShape& shape, const LGpBrush& brush) {
  LGpPen pen;
  pen.brush = brush;
  pen.width = shape.strokeWidth;
  pen.startCap = pen.endCap = pen.dashCap = shape.lineCap;
  pen.lineJoin = shape.lineJoin;
  pen.miterLimit = shape.miterLimit;
  // The width test also guards the division below.
  if (shape.dashStyle == 5 && !shape.dashes.empty() && shape.strokeWidth > 0) {
    // The pen measures dashes in pen widths.
    pen.dashStyle = 5;
    // With a stroke width of 2, dashes of 6 and 4 become 3 and 2.
    for (float d : shape.dashes) pen.dashPattern.push_back(d / shape.strokeWidth);
  }
  return pen;
}

// The rectangle's outline: rounded corners of the larger radius.
void RectOutline(const float* g, LGpPath* path) {
  const float x = g[0], y = g[1], w = g[2], h = g[3];
  // An empty or NaN size leaves the path empty, and DrawShape then draws nothing.
  if (!(w > 0) || !(h > 0)) return;
  if (std::fabs(g[4]) <= kEpsilon && std::fabs(g[5]) <= kEpsilon) {
    path->AddRectangle(x, y, w, h);
    return;
  }
  // This is the corner diameter, the same on both axes and no longer than the shorter side. A 100
  // by 40 rectangle with radii 10 and 30 asks for 60 and gets 40, so its short sides are fully
  // round.
  const float d = std::fmin(2 * std::fmax(std::fabs(g[4]), std::fabs(g[5])), std::fmin(w, h));
  path->StartFigure();
  path->AddArc(x, y, d, d, 180, 90);
  path->AddLine(x + d / 2, y, x + w - d / 2, y);
  path->AddArc(x + w - d, y, d, d, 270, 90);
  path->AddLine(x + w, y + d / 2, x + w, y + h - d / 2);
  path->AddArc(x + w - d, y + h - d, d, d, 0, 90);
  path->AddLine(x + w - d / 2, y + h, x + d / 2, y + h);
  path->AddArc(x, y + h - d, d, d, 90, 90);
  // The outline runs clockwise from the left end of the top left corner, so closing it supplies
  // the left side.
  path->CloseFigure();
}

}  // namespace

// Returns the reader's codes: 0 done, 1 cancelled, 2 failed. The final size check can fail after
// the picture has been filled, so callers must go by the result.
int32_t LoadSvgPicture(const uint8_t* data, uint64_t size, LProgressSink* progress, LSvgPicture* picture) {
  if (!picture) return 2;
  LSvgReader reader;
  int32_t result = reader.ReadSvgText(data, size, progress);
  if (result != 0) return result;
  result = reader.Build(picture, progress);
  if (result != 0) return result;
  picture->bitsPerPixel = 32;
  return picture->width > 0 && picture->height > 0 ? 0 : 2;
}

LSvgRenderer::LSvgRenderer(const LSvgPicture& picture, LGpGraphics* graphics, int32_t width, int32_t height,
                           int32_t dpi)
    : picture_(picture), graphics_(graphics), offsetX_(picture.viewBox[0]), offsetY_(picture.viewBox[1]) {
  // Without a usable viewBox size the picture's own size stands in, which makes that axis's ratio
  // below 1.
  const float vw = std::fabs(picture.viewBox[2]) <= kEpsilon ? picture.width : picture.viewBox[2];
  const float vh = std::fabs(picture.viewBox[3]) <= kEpsilon ? picture.height : picture.viewBox[3];
  const float f = std::fmin(picture.mmPerUnitX, picture.mmPerUnitY);
  // On these sizes the scales stay as the class initializes them.
  if (!(vw > 0) || !(vh > 0) || !(f > 0)) return;
  const double perMm = dpi / 25.4;
  const double m = perMm * f * std::min(picture.width / vw, picture.height / vh);
  if (width > 0 && height > 0) {
    // The factor f * perMm cancels against the one in m, leaving target size over picture size,
    // times the smaller viewBox ratio. A 200 by 100 picture with a 400 by 200 viewBox drawn at 600
    // by 300 gives 3 * 0.5 = 1.5 on both axes.
    scaleX_ = static_cast<float>(width / (picture.width * f * perMm) * m);
    scaleY_ = static_cast<float>(height / (picture.height * f * perMm) * m);
  }
}

int32_t LSvgRenderer::Render(LProgressSink* progress) {
  if (!graphics_) return 0;
  // Prepending makes the last call act first on a point: picture transform, then offset, then
  // scale. With offset 10 and scale 2, x = 15 goes to 5 and then 10. These transforms stay on the
  // graphics after the return, so a second Render on it would compound them.
  if (std::fabs(scaleX_ - 1) > kEpsilon || std::fabs(scaleY_ - 1) > kEpsilon)
    graphics_->ScaleTransform(scaleX_, scaleY_, LGpMatrixOrder::Prepend);
  if (std::fabs(offsetX_) > kEpsilon || std::fabs(offsetY_) > kEpsilon)
    graphics_->TranslateTransform(-offsetX_, -offsetY_, LGpMatrixOrder::Prepend);
  graphics_->MultiplyTransform(SvgMatrixTo2d(picture_.transform), LGpMatrixOrder::Prepend);
  const size_t count = picture_.shapes.size();
  for (size_t i = 0; i < count; ++i) {
    // The draw methods prepend the shape's matrix and may leave it there; restoring here keeps it
    // from reaching the next shape.
    const LGpMatrix saved = graphics_->Transform();
    const LSvgShape& shape = *picture_.shapes[i];
    if (shape.kind == kSvgText) DrawText(shape);
    else if (shape.kind == kSvgImage) DrawImage(shape);
    else DrawShape(shape);
    graphics_->SetTransform(saved);
    if (progress) {
      // Cancelling takes effect between shapes and leaves those already drawn in place.
      if (progress->IsCancelled()) return 1;
      progress->SetProgress(static_cast<double>(i + 1) / static_cast<double>(count));
    }
  }
  return 0;
}

// Returns whether a clip was set, which tells the caller to reset it after drawing. The clip path
// is in the shape's own coordinates, so the shape's matrix is applied just while setting it.
bool LSvgRenderer::ApplyClip(const LSvgShape& shape) {
  if (shape.clipPath.Empty()) return false;
  const LGpMatrix saved = graphics_->Transform();
  graphics_->MultiplyTransform(SvgMatrixTo2d(shape.transform), LGpMatrixOrder::Prepend);
  graphics_->SetClipPath(shape.clipPath, LGpCombine::Intersect);
  graphics_->SetTransform(saved);
  return true;
}

void LSvgRenderer::DrawShape(const LSvgShape& shape) {
  LGpPath path;
  const float* g = shape.geometry;
  switch (shape.kind) {
    case kSvgCircle:
    case kSvgEllipse: {
      const float rx = g[2], ry = shape.kind == kSvgCircle ? g[2] : g[3];
      if (!(rx > 0) || !(ry > 0)) return;
      path.AddEllipse(g[0] - rx, g[1] - ry, 2 * rx, 2 * ry);
      break;
    }
    case kSvgLine:
      path.AddLine(g[0], g[1], g[2], g[3]);
      break;
    case kSvgPolygon:
    case kSvgPolyline:
      path.StartFigure();
      path.AddLines(shape.points.data(), static_cast<int32_t>(shape.points.size()));
      // Only the polygon gets its closing side, which matters for the stroke.
      if (shape.kind == kSvgPolygon) path.CloseFigure();
      break;
    case kSvgRect:
      RectOutline(g, &path);
      break;
    case kSvgPath:
      BuildSvgOutline(shape, &path);
      break;
    default:
      return;
  }
  if (path.Empty()) return;
  // Must come before the shape's matrix is multiplied in: ApplyClip applies that matrix itself,
  // and the clip would otherwise be transformed twice.
  const bool clipped = ApplyClip(shape);
  graphics_->MultiplyTransform(SvgMatrixTo2d(shape.transform), LGpMatrixOrder::Prepend);
  LGpBrush brush;
  // The fill goes first so that the inner half of the stroke stays visible on top of it.
  if (MakeSvgBrush(shape.fill, shape.spreadMethod, &brush)) {
    path.fill = shape.fillRule == 0 ? LGpPath::kWinding : LGpPath::kAlternate;
    graphics_->FillPath(brush, path);
  }
  if (shape.strokeWidth > 0 && MakeSvgBrush(shape.stroke, shape.spreadMethod, &brush))
    graphics_->DrawPath(MakeSvgPen(shape, brush), path);
  if (clipped) graphics_->ResetClip();
}

void LSvgRenderer::DrawText(const LSvgShape& shape) {
  LGpBrush fill, stroke;
  const bool hasFill = MakeSvgBrush(shape.fill, shape.spreadMethod, &fill);
  const bool hasStroke = shape.strokeWidth > 0 && MakeSvgBrush(shape.stroke, shape.spreadMethod, &stroke);
  // A text with neither fill nor stroke shows nothing.
  if (!hasFill && !hasStroke) return;
  const bool clipped = ApplyClip(shape);
  // World units make the text scale with the transform like the other shapes.
  const LGpFont font{shape.font.face, shape.font.size, shape.font.style, LGpUnit::World};
  // A span's position lies on the baseline, but text is placed by its top, hence the shift up.
  // With an ascent of 12, a span at y = 100 starts at 88.
  const float ascent = static_cast<float>(font.Ascent());
  const LGpMatrix base = graphics_->Transform();
  for (const LSvgTextSpan& span : shape.spans) {
    // Starting again from the base keeps one span's offset and rotation out of the next.
    graphics_->SetTransform(base);
    graphics_->MultiplyTransform(SvgMatrixTo2d(shape.transform), LGpMatrixOrder::Prepend);
    graphics_->TranslateTransform(span.x, span.y, LGpMatrixOrder::Prepend);
    // Coming after the translation, this turns the span around its baseline start point.
    if (span.rotation != 0) graphics_->RotateTransform(span.rotation, LGpMatrixOrder::Prepend);
    const int32_t n = static_cast<int32_t>(span.text.size());
    // Stroking needs the glyph outlines as a path. The other branch can rely on a fill, since text
    // with neither has already returned.
    if (hasStroke) {
      LGpPath outline;
      outline.AddString(span.text.c_str(), n, font.family.c_str(), font.style, font.size, {0, -ascent});
      outline.fill = LGpPath::kWinding;
      if (hasFill) graphics_->FillPath(fill, outline);
      graphics_->DrawPath(MakeSvgPen(shape, stroke), outline);
    } else {
      graphics_->DrawString(span.text.c_str(), n, font, {0, -ascent, 0, 0}, LGpStringFormat::Typographic(), fill);
    }
  }
  graphics_->SetTransform(base);
  if (clipped) graphics_->ResetClip();
}

void LSvgRenderer::DrawImage(const LSvgShape& shape) {
  const LImageBuffer& image = shape.image;
  if (!image.IsValid() || image.format != kPixelBgra32) return;
  LGpImage picture;
  if (!picture.FromMemory(const_cast<LImageBuffer&>(image).GetBits(), image.width, image.height,
                          static_cast<int64_t>(image.stride0), LGpPixelFormat::Argb32))
    return;
  const bool clipped = ApplyClip(shape);
  graphics_->MultiplyTransform(SvgMatrixTo2d(shape.transform), LGpMatrixOrder::Prepend);
  const float* g = shape.geometry;
  // The whole image is stretched into the shape's rectangle; no aspect ratio is kept here.
  graphics_->DrawImage(picture, {g[0], g[1], g[2], g[3]},
                       {0, 0, static_cast<float>(image.width), static_cast<float>(image.height)}, 1.0f);
  if (clipped) graphics_->ResetClip();
}

bool SvgRenderSize(const LSvgPicture& picture, const LSvgRenderRequest& request, int32_t* width, int32_t* height) {
  const double perMm = request.dpi / 25.4;
  // A side not requested takes its natural size: 100 units of 1 mm at 300 dpi give 1181.1, cut to
  // 1181.
  double w = request.width > 0 ? request.width : static_cast<int64_t>(picture.mmPerUnitX * picture.width * perMm);
  double h = request.height > 0 ? request.height : static_cast<int64_t>(picture.mmPerUnitY * picture.height * perMm);
  if (w * h > kPixelCap) {
    // The square root spreads the reduction over both sides: 30000 by 20000 is four times the cap,
    // so each side is halved.
    const double k = std::sqrt(kPixelCap / (w * h));
    w = std::trunc(w * k);
    h = std::trunc(h * k);
  }
  const float vw = std::fabs(picture.viewBox[2]) <= kEpsilon ? picture.width : picture.viewBox[2];
  const float vh = std::fabs(picture.viewBox[3]) <= kEpsilon ? picture.height : picture.viewBox[3];
  const float f = std::fmin(picture.mmPerUnitX, picture.mmPerUnitY);
  if (!(vw > 0) || !(vh > 0) || !(f > 0) || !(picture.width > 0) || !(picture.height > 0)) return false;
  // Pixels per viewBox unit at natural size; the step below fits it into the wanted box. For a 200
  // by 100 picture with a 400 by 200 viewBox, at one pixel per picture unit, this is 0.5. A
  // request of 600 by 600 multiplies it by min(3, 6), giving 1.5 and an image of 600 by 300.
  double o = perMm * f * std::min(picture.width / vw, picture.height / vh);
  if (w > 0 && h > 0)
    o *= std::min(w / (picture.width * f * perMm), h / (picture.height * f * perMm));
  // Truncated, but not below a whole number that float units just miss.
  double iw = std::max(1.0, std::trunc(o * vw * (1 + 1e-6))), ih = std::max(1.0, std::trunc(o * vh * (1 + 1e-6)));
  // The fit may enlarge one side again: the cap holds for the image made.
  if (iw * ih > kPixelCap) {
    const double k = std::sqrt(kPixelCap / (iw * ih));
    iw = std::max(1.0, std::trunc(iw * k));
    ih = std::max(1.0, std::trunc(ih * k));
  }
  // Refuses sides that would overflow the cast, and NaN; the outputs are written only on success.
  if (!(iw <= INT32_MAX) || !(ih <= INT32_MAX)) return false;
  *width = static_cast<int32_t>(iw);
  *height = static_cast<int32_t>(ih);
  return true;
}

int32_t RenderSvgToImage(LProgressSink* progress, LImageBuffer* image, const LSvgPicture& picture,
                         const LSvgRenderRequest& request) {
  if (!image) return 2;
  int32_t w = 0, h = 0;
  if (!SvgRenderSize(picture, request, &w, &h)) return 2;
  // Runs after the size check, so a picture that cannot be sized leaves the caller's image as it
  // was.
  image->Reset();
  if (!image->Create(w, h, picture.bitsPerPixel == 32 || picture.bitsPerPixel == 0 ? kPixelBgra32 : kPixelBgr24))
    return 2;
  // White with zero alpha: undrawn areas stay transparent, and a format without alpha has a white
  // ground.
  const uint8_t clear[4] = {255, 255, 255, 0};
  image->FillColor(clear);
  LImageGraphics painter(*image);
  painter.Open();
  if (!painter.Surface()) return 2;
  std::unique_ptr<LGpGraphics> graphics = LGpGraphics::FromSurface(painter.Surface()->CairoSurface());
  if (!graphics) return 2;
  // Shapes lie on the pixel grid as drawn, without GDI+'s half-pixel shift.
  graphics->SetPixelOffsetMode(4);
  graphics->SetInterpolationMode(2);
  LSvgRenderer renderer(picture, graphics.get(), w, h, request.dpi);
  const int32_t result = renderer.Render(progress);
  // The graphics draws on the painter's surface, so it is released before the painter closes. This
  // also happens after a cancel, when the image keeps what was drawn so far.
  graphics.reset();
  painter.Close();
  return result;
}
