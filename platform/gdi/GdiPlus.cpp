/*
 * Implements a GDI+ style drawing layer on cairo and Pango: matrices, paths, brushes, pens, fonts,
 * images and the graphics object that draws with them. A path is a list of move, line, curve and
 * close operations, which Trace replays into a cairo context for filling, stroking, clipping or
 * measuring. Drawing calls run between Begin, which rebuilds clip and transform from the object's
 * own fields, and End, which undoes them; a null Begin means nothing is drawn and End is not
 * called. Failures are recorded in lastStatus instead of being thrown. Scratch contexts, a spare
 * image surface, a conversion buffer and text layouts are kept per thread, so they need no locks.
 */
#include "platform/gdi/GdiPlus.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/gdi/PangoText.h"
#include "platform/gdi/PixelRows.h"

namespace {

// The result applies b to a point first and a second. Multiply rests on this: Prepend makes the
// new matrix act before the existing one, Append after it.
LGpMatrix Compose(const LGpMatrix& a, const LGpMatrix& b) {  // a after b
  LGpMatrix r;
  r.m[0] = a.m[0] * b.m[0] + a.m[2] * b.m[1];
  r.m[1] = a.m[1] * b.m[0] + a.m[3] * b.m[1];
  r.m[2] = a.m[0] * b.m[2] + a.m[2] * b.m[3];
  r.m[3] = a.m[1] * b.m[2] + a.m[3] * b.m[3];
  r.m[4] = a.m[0] * b.m[4] + a.m[2] * b.m[5] + a.m[4];
  r.m[5] = a.m[1] * b.m[4] + a.m[3] * b.m[5] + a.m[5];
  return r;
}

// The six values already stand in cairo's order xx, yx, xy, yy, x0, y0, so m[1] feeds x into y and
// m[2] feeds y into x.
cairo_matrix_t CairoMatrix(const LGpMatrix& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.m[0], m.m[1], m.m[2], m.m[3], m.m[4], m.m[5]);
  return c;
}

bool Finite(float v) { return std::isfinite(v); }
bool Finite(LGpRectF r) { return Finite(r.x) && Finite(r.y) && Finite(r.width) && Finite(r.height); }

// A context on a 1 x 1 surface for path building and hit tests.
cairo_t* Scratch() {
  // The context is shared by the path helpers of one thread. Clearing path and matrix on entry
  // gives callers a known start, but tolerance and fill rule carry over from the last use, so
  // whoever changes or depends on them must set them.
  thread_local struct Holder {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    ~Holder() {
      cairo_destroy(cr);
      cairo_surface_destroy(s);
    }
  } holder;
  cairo_new_path(holder.cr);
  cairo_identity_matrix(holder.cr);
  return holder.cr;
}

// The colour goes in with straight alpha, as cairo_set_source_rgba expects. For example 0x80FF0000
// becomes red 1.0 with alpha 128/255, about 0.5.
void SetArgb(cairo_t* cr, uint32_t argb) {
  cairo_set_source_rgba(cr, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        (argb >> 24) / 255.0);
}

// Values without a case of their own, such as 1, fall back to bilinear.
cairo_filter_t FilterOf(int32_t quality) {
  switch (quality) {
    case 0: return CAIRO_FILTER_NEAREST;
    case 2:
    case 3: return CAIRO_FILTER_GOOD;
    case 4: return CAIRO_FILTER_BEST;
    default: return CAIRO_FILTER_BILINEAR;
  }
}

cairo_line_cap_t CapOf(int32_t cap) {
  switch (cap) {
    case 1: return CAIRO_LINE_CAP_SQUARE;
    case 2:
    case 3: return CAIRO_LINE_CAP_ROUND;  // cairo has no triangle cap: the round one is nearest
    default: return CAIRO_LINE_CAP_BUTT;
  }
}

}  // namespace

// Matrices.

void LGpMatrix::Multiply(const LGpMatrix& other, LGpMatrixOrder order) {
  *this = order == LGpMatrixOrder::Prepend ? Compose(*this, other) : Compose(other, *this);
}

// Relies on a new LGpMatrix being the identity, as just the offsets are set. Order matters: after
// Translate(10, 0), a prepended Scale(2, 2) takes (1, 1) to (2, 2) and then (12, 2), while an
// appended one takes it to (11, 1) and then (22, 2).
void LGpMatrix::Translate(double dx, double dy, LGpMatrixOrder order) {
  LGpMatrix t;
  t.m[4] = dx;
  t.m[5] = dy;
  Multiply(t, order);
}

void LGpMatrix::Scale(double sx, double sy, LGpMatrixOrder order) {
  LGpMatrix s;
  s.m[0] = sx;
  s.m[3] = sy;
  Multiply(s, order);
}

// Positive angles turn the x axis towards the y axis, which is clockwise on a surface whose y
// grows downwards: 90 degrees takes (1, 0) to (0, 1).
void LGpMatrix::Rotate(double degrees, LGpMatrixOrder order) {
  double a = degrees * M_PI / 180.0;
  LGpMatrix r;
  r.m[0] = std::cos(a);
  r.m[1] = std::sin(a);
  r.m[2] = -std::sin(a);
  r.m[3] = std::cos(a);
  Multiply(r, order);
}

// Begin, SetClipPath and LGpPath::Transform use this as their gate. Scales of 0.001 by 0.001 give
// a determinant of 1e-6 and pass; 1e-7 by 1e-7 gives 1e-14 and counts as singular.
bool LGpMatrix::Invertible() const {
  for (double v : m)
    if (!std::isfinite(v)) return false;
  // The offsets play no part in the determinant, but the loop above has already refused them if
  // they are infinite or NaN.
  double det = m[0] * m[3] - m[1] * m[2];
  return std::isfinite(det) && std::fabs(det) > 1e-12;
}

LGpPointF LGpMatrix::Apply(LGpPointF p) const {
  return {static_cast<float>(m[0] * p.x + m[2] * p.y + m[4]), static_cast<float>(m[1] * p.x + m[3] * p.y + m[5])};
}

// Paths.

void LGpPath::StartFigure() { open_ = false; }

// With no open figure there is nothing to close, so no operation is stored and repeated calls are
// harmless.
void LGpPath::CloseFigure() {
  if (open_) ops_.push_back({3, {}});
  open_ = false;
}

// The entry point for points: operation 0 starts a figure and 1 continues it, chosen by open_. A
// point that is not finite is dropped with an error status, while operations stored earlier stay
// in the path.
void LGpPath::LineTo(LGpPointF p) {
  if (!Finite(p.x) || !Finite(p.y)) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  ops_.push_back({open_ ? 1 : 0, {p}});
  open_ = true;
  last_ = p;
}

// The first point joins an open figure with a line instead of starting a new one. AddLine(0, 0,
// 10, 0) followed by AddLine(10, 10, 0, 10) therefore stores one move and three lines.
void LGpPath::AddLine(float x1, float y1, float x2, float y2) {
  LineTo({x1, y1});
  LineTo({x2, y2});
}

// A null array or a count of zero or less adds nothing and leaves lastStatus alone.
void LGpPath::AddLines(const LGpPointF* points, int32_t count) {
  for (int32_t i = 0; points && i < count; ++i) LineTo(points[i]);
}

// Operation 2 holds two control points and the end point. Its start is implied by the operation
// before it, so p1 has to be placed first.
void LGpPath::AddBezier(LGpPointF p1, LGpPointF p2, LGpPointF p3, LGpPointF p4) {
  LineTo(p1);
  ops_.push_back({2, {p2, p3, p4}});
  last_ = p4;
}

namespace {

// Appends what a cairo drawing made to the path's operations.
template <typename Add>
void AppendFromCairo(const std::function<void(cairo_t*)>& draw, Add add) {
  // The drawing is made on the scratch context, copied out as path elements and handed to add one
  // by one, with the kind numbers that ops_ uses.
  cairo_t* cr = Scratch();
  draw(cr);
  cairo_path_t* path = cairo_copy_path(cr);
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    LGpPointF p[3];
    // header.length counts the header itself, so a curve has length 4 and three points, and a
    // close has length 1 and none.
    for (int k = 0; k < d->header.length - 1 && k < 3; ++k)
      p[k] = {static_cast<float>(d[k + 1].point.x), static_cast<float>(d[k + 1].point.y)};
    switch (d->header.type) {
      case CAIRO_PATH_MOVE_TO: add(0, p); break;
      case CAIRO_PATH_LINE_TO: add(1, p); break;
      case CAIRO_PATH_CURVE_TO: add(2, p); break;
      case CAIRO_PATH_CLOSE_PATH: add(3, p); break;
    }
  }
  cairo_path_destroy(path);
  cairo_new_path(cr);
}

}  // namespace

// An arc is drawn as a unit circle that is moved to the box's centre and scaled by half its width
// and height. An empty or negative box is refused, since its scale could not be inverted.
void LGpPath::AddArc(float x, float y, float w, float h, float startDegrees, float sweepDegrees) {
  if (!(w > 0 && h > 0) || !Finite(startDegrees) || !Finite(sweepDegrees) || !Finite(LGpRectF{x, y, w, h})) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  double a0 = startDegrees * M_PI / 180.0, a1 = (startDegrees + sweepDegrees) * M_PI / 180.0;
  AppendFromCairo(
      [&](cairo_t* cr) {
        cairo_save(cr);
        cairo_translate(cr, x + w / 2.0, y + h / 2.0);
        cairo_scale(cr, w / 2.0, h / 2.0);
        // cairo_arc raises an end angle below the start by full turns. With start 0 and sweep -90
        // it would run 270 degrees the other way, so negative sweeps need the other call.
        if (sweepDegrees >= 0) cairo_arc(cr, 0, 0, 1, a0, a1);
        else cairo_arc_negative(cr, 0, 0, 1, a0, a1);
        // The matrix has to be restored before the path is copied: cairo returns path points in
        // current user units, which would otherwise be those of the unit circle.
        cairo_restore(cr);
      },
      [&](int kind, const LGpPointF* p) {
        // The arc's opening move goes through LineTo without ending the figure, so an arc added to
        // an open figure is joined to it by a straight line. Curves can then be stored directly,
        // because a start point exists.
        if (kind == 0) LineTo(p[0]);
        else if (kind == 1) LineTo(p[0]);
        else if (kind == 2) {
          ops_.push_back({2, {p[0], p[1], p[2]}});
          last_ = p[2];
        }
      });
}

// StartFigure keeps the corners from being joined to an earlier figure, and CloseFigure adds the
// fourth side. Coordinates that are not finite are caught by LineTo.
void LGpPath::AddRectangle(float x, float y, float w, float h) {
  StartFigure();
  LGpPointF pts[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  AddLines(pts, 4);
  CloseFigure();
}

// A width or height of zero is refused by AddArc, which leaves its error in lastStatus for callers
// to check.
void LGpPath::AddEllipse(float x, float y, float w, float h) {
  StartFigure();
  AddArc(x, y, w, h, 0, 360);
  CloseFigure();
}

void LGpPath::AddPolygon(const LGpPointF* points, int32_t count) {
  StartFigure();
  AddLines(points, count);
  CloseFigure();
}

// Turns text into outlines that fill and transform like other path parts. The origin is the top
// left of the laid-out text, not its baseline, because Pango places a layout by its top corner.
// Style bits 1 (bold) and 2 (italic) are used here.
void LGpPath::AddString(const char16_t* text, int32_t length, const char16_t* family, int32_t style, float emSize,
                        LGpPointF origin) {
  if (!text || !(emSize > 0)) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  LGpFont font{family ? family : u"", emSize, style, LGpUnit::Pixel};
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, GdiUtf8(font.family.c_str(), -1).c_str());
  // An absolute size is in device units times PANGO_SCALE, which is 1024, so an em of 16 is passed
  // as 16384 and no screen resolution enters into it.
  pango_font_description_set_absolute_size(d, emSize * PANGO_SCALE);
  if (style & 1) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  if (style & 2) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
  PangoLayout* layout = pango_layout_new(GdiPangoContext());
  pango_layout_set_font_description(layout, d);
  std::string utf8 = GdiUtf8(text, length);
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  StartFigure();
  AppendFromCairo(
      [&](cairo_t* cr) {
        cairo_move_to(cr, origin.x, origin.y);
        pango_cairo_layout_path(cr, layout);
      },
      [&](int kind, const LGpPointF* p) {
        if (kind == 0) {
          // Glyph contours are separate figures. Without this reset LineTo would tie the new
          // contour to one that is still open.
          open_ = false;
          LineTo(p[0]);
        } else if (kind == 1) {
          LineTo(p[0]);
        } else if (kind == 2) {
          ops_.push_back({2, {p[0], p[1], p[2]}});
        } else {
          CloseFigure();
        }
      });
  g_object_unref(layout);
  pango_font_description_free(d);
}

// Points are changed in place, control points included, which is exact for Bezier curves under an
// affine matrix. The test comes first, so a refused matrix leaves the path as it was.
void LGpPath::Transform(const LGpMatrix& matrix) {
  if (!matrix.Invertible()) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  for (Op& op : ops_)
    for (LGpPointF& p : op.p) p = matrix.Apply(p);
  last_ = matrix.Apply(last_);
}

// Adds to whatever path the context already holds and goes through its current matrix. Callers
// that need a fresh path must clear it first; ClipToPath uses this to put a rectangle in front.
void LGpPath::Trace(_cairo* cr) const {
  for (const Op& op : ops_) {
    switch (op.kind) {
      case 0: cairo_move_to(cr, op.p[0].x, op.p[0].y); break;
      case 1: cairo_line_to(cr, op.p[0].x, op.p[0].y); break;
      case 2: cairo_curve_to(cr, op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, op.p[2].x, op.p[2].y); break;
      default: cairo_close_path(cr); break;
    }
  }
}

bool LGpPath::IsVisible(float x, float y) const {
  cairo_t* cr = Scratch();
  Trace(cr);
  // The scratch context may still hold the rule of an earlier test, so it is set on each call.
  // cairo_in_fill ignores surface size and clip, which is why a 1 x 1 surface is enough.
  cairo_set_fill_rule(cr, fill == kWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  bool inside = cairo_in_fill(cr, x, y);
  cairo_new_path(cr);
  return inside;
}

LGpRectF LGpPath::Bounds() const {
  cairo_t* cr = Scratch();
  Trace(cr);
  double x1, y1, x2, y2;
  cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_new_path(cr);
  return {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1), static_cast<float>(y2 - y1)};
}

// Fills points with the corners of the straightened path and, if starts is given, starts with the
// index at which each move begins. Old contents of both are discarded. A smaller flatness gives
// more points, and zero or less selects 0.25.
void LGpPath::Flatten(float flatness, std::vector<LGpPointF>* points, std::vector<int32_t>* starts) const {
  points->clear();
  if (starts) starts->clear();
  cairo_t* cr = Scratch();
  cairo_set_tolerance(cr, flatness > 0 ? flatness : 0.25);
  Trace(cr);
  cairo_path_t* path = cairo_copy_path_flat(cr);
  LGpPointF start;
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* d = &path->data[i];
    if (d->header.type == CAIRO_PATH_CLOSE_PATH) {
      // A close element carries no point, so the figure's first point is repeated. A square from
      // (0, 0) thus ends with (0, 0) again.
      points->push_back(start);
      continue;
    }
    LGpPointF p{static_cast<float>(d[1].point.x), static_cast<float>(d[1].point.y)};
    if (d->header.type == CAIRO_PATH_MOVE_TO) {
      start = p;
      if (starts) starts->push_back(static_cast<int32_t>(points->size()));
    }
    points->push_back(p);
  }
  cairo_path_destroy(path);
  cairo_new_path(cr);
  // Scratch does not reset the tolerance, so cairo's default of 0.1 is put back for the next user
  // of the context.
  cairo_set_tolerance(cr, 0.1);
}

// Copies the other path's operations through this path's own open state. With connect set, its
// first move turns into a line if a figure is open here: a path ending at (10, 0) and one starting
// at (20, 0) become one figure.
void LGpPath::AddPath(const LGpPath& other, bool connect) {
  bool first = true;
  for (const Op& op : other.ops_) {
    if (op.kind == 0) {
      if (!(first && connect)) open_ = false;
      LineTo(op.p[0]);
    } else if (op.kind == 1) {
      LineTo(op.p[0]);
    } else if (op.kind == 2) {
      // A curve needs a current point. With none, its first control point serves as the start, as
      // cairo_curve_to also does.
      if (!open_) LineTo(op.p[0]);
      ops_.push_back(op);
      last_ = op.p[2];
    } else {
      CloseFigure();
    }
    first = false;
  }
  // An error in the added path is passed on, but a good one does not clear an error already
  // recorded here.
  if (other.lastStatus != kGpOk) lastStatus = other.lastStatus;
}

void LGpRegion::Combine(const LGpPath& path, LGpCombine mode) {
  if (mode == LGpCombine::Union || mode == LGpCombine::Xor) {
    // Clips narrow only: unions and exclusive-ors are not kept.
    lastStatus = kGpNotImplemented;
    return;
  }
  // Steps are applied in order and each can only narrow the clip, so replacing means forgetting
  // the earlier ones. The path is copied, and later changes to the caller's path do not reach the
  // region.
  if (mode == LGpCombine::Replace) steps.clear();
  steps.push_back({mode, std::make_shared<LGpPath>(path)});
}

// Brushes and pens.

LGpBrush LGpBrush::Solid(uint32_t argb) {
  LGpBrush b;
  b.argb = argb;
  return b;
}

// The two colours are used as stops at 0 and 1 as long as the stops list is empty; ApplySource
// makes that choice.
LGpBrush LGpBrush::Linear(LGpPointF from, LGpPointF to, uint32_t argbFrom, uint32_t argbTo) {
  LGpBrush b;
  b.kind = kLinear;
  b.from = from;
  b.to = to;
  b.argb = argbFrom;
  b.argbTo = argbTo;
  return b;
}

// Here to holds the two radii, not a point. The focus starts at the centre and may be moved away
// from it, which shifts where the colours begin.
LGpBrush LGpBrush::Radial(LGpPointF centre, float radiusX, float radiusY) {
  LGpBrush b;
  b.kind = kRadial;
  b.from = centre;
  b.focus = centre;
  b.to = {radiusX, radiusY};
  b.wrap = LGpWrap::Clamp;
  return b;
}

// Assignment releases an existing texture, so this relies on texture starting out as null in a new
// brush.
LGpBrush::LGpBrush(const LGpBrush& other) { *this = other; }

// The members are copied by hand because texture is a counted cairo reference. A new member must
// be added here too, or copies will lose it.
LGpBrush& LGpBrush::operator=(const LGpBrush& other) {
  // Without this test, self-assignment could free the texture and then take a reference to it.
  if (this == &other) return *this;
  if (texture) cairo_surface_destroy(texture);
  kind = other.kind;
  argb = other.argb;
  from = other.from;
  to = other.to;
  argbTo = other.argbTo;
  stops = other.stops;
  focus = other.focus;
  wrap = other.wrap;
  transform = other.transform;
  texture = other.texture ? cairo_surface_reference(other.texture) : nullptr;
  lastStatus = other.lastStatus;
  return *this;
}

LGpBrush::~LGpBrush() {
  if (texture) cairo_surface_destroy(texture);
}

double LGpFont::Ascent() const {
  const double em = EmPixels();
  if (!(em > 0) || !std::isfinite(em)) return 0;
  PangoFontDescription* d = pango_font_description_new();
  std::u16string face = family.empty() ? u"Liberation Sans" : family;
  pango_font_description_set_family(d, GdiUtf8(face.c_str(), -1).c_str());
  pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
  if (style & 1) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  if (style & 2) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
  PangoLayout* layout = pango_layout_new(GdiPangoContext());
  pango_layout_set_font_description(layout, d);
  pango_layout_set_text(layout, "x", 1);
  const double baseline = static_cast<double>(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  g_object_unref(layout);
  pango_font_description_free(d);
  return baseline * size / em;
}

LGpPen LGpPen::Of(uint32_t argb, float width) {
  LGpPen p;
  p.brush = LGpBrush::Solid(argb);
  p.width = width;
  return p;
}

// Units are turned into pixels at 96 per inch: 12 points give 16 pixels and 25.4 millimetres give
// 96. Units not listed count as pixels already.
double LGpFont::EmPixels() const {
  switch (unit) {
    case LGpUnit::Point: return size * 96.0 / 72.0;
    case LGpUnit::Inch: return size * 96.0;
    case LGpUnit::Document: return size * 96.0 / 300.0;
    case LGpUnit::Millimeter: return size * 96.0 / 25.4;
    default: return size;
  }
}

LGpFont LGpFont::FromLogFont(const LLogFont& logFont) {
  LGpFont f;
  // The face name may fill its 32 units without a terminator, so the loop stops at whichever comes
  // first.
  for (int i = 0; i < 32 && logFont.faceName[i]; ++i) f.family.push_back(logFont.faceName[i]);
  LGdiFontFacts facts;
  // The description is made just for the facts it reports: emPixels is the size to use, and the
  // description is freed at once.
  PangoFontDescription* d = GdiFontDescription(logFont, &facts);
  pango_font_description_free(d);
  f.size = static_cast<float>(facts.emPixels);
  f.unit = LGpUnit::Pixel;
  // Packs the style bits that the text code tests: 1 bold, 2 italic, 4 underline, 8 strikeout.
  // Weight 700 with italic and underline gives 7.
  f.style = (logFont.weight >= 600 ? 1 : 0) | (logFont.italic ? 2 : 0) | (logFont.underline ? 4 : 0) |
            (logFont.strikeOut ? 8 : 0);
  return f;
}

// Images.

namespace {

// One converted image of the last size per thread, kept for the next draw:
// a full-HD frame is 8 MB whose fresh pages cost more than the conversion.
cairo_surface_t*& SpareSurface() {
  // Returns the slot itself, so callers can take the surface out or put one in. Whoever takes it
  // must set the slot to null, as the slot's destructor releases what it still holds when the
  // thread ends.
  thread_local struct Spare {
    cairo_surface_t* surface = nullptr;
    ~Spare() {
      if (surface) cairo_surface_destroy(surface);
    }
  } spare;
  return spare.surface;
}

// The caller becomes the owner. A reused surface still shows the previous image, unlike a newly
// created one, so the caller has to write each pixel.
cairo_surface_t* TakeSurface(int32_t width, int32_t height) {
  cairo_surface_t*& spare = SpareSurface();
  if (spare && cairo_image_surface_get_width(spare) == width && cairo_image_surface_get_height(spare) == height) {
    cairo_surface_t* s = spare;
    spare = nullptr;
    return s;
  }
  return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
}

}  // namespace

LGpImage::~LGpImage() {
  if (!surface_) return;
  // A conversion of our own that nothing else holds goes back to the spare slot.
  if (ownsPixels_ && cairo_surface_get_reference_count(surface_) == 1) {
    cairo_surface_t*& spare = SpareSurface();
    // The slot holds one surface, so the older spare is released to make room for the newest size.
    if (spare) cairo_surface_destroy(spare);
    spare = surface_;
    return;
  }
  cairo_surface_destroy(surface_);
}

// Chooses the cheapest way to hold the pixels: formats that cairo can read are wrapped in place,
// straight alpha is remembered for conversion while drawing, and the rest is converted into a
// surface of our own. In the first two cases the caller's memory must outlive the image. A
// negative stride means that rows run upwards from pixels, and it takes the converting way.
bool LGpImage::FromMemory(const uint8_t* pixels, int32_t width, int32_t height, int64_t stride,
                          LGpPixelFormat format) {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
  ownsPixels_ = false;
  if (!pixels || width <= 0 || height <= 0 || std::llabs(stride) > INT32_MAX) {
    lastStatus = kGpInvalidParameter;
    return false;
  }
  width_ = width;
  height_ = height;
  // cairo needs a positive stride that is a multiple of 4 to use foreign memory; other strides
  // have to be copied.
  if (format == LGpPixelFormat::Pargb32 && stride > 0 && stride % 4 == 0) {
    surface_ = cairo_image_surface_create_for_data(const_cast<uint8_t*>(pixels), CAIRO_FORMAT_ARGB32, width, height,
                                                   static_cast<int>(stride));
    return true;
  }
  straight_ = nullptr;
  if (format == LGpPixelFormat::Argb32 && stride > 0 && stride % 4 == 0) {
    // Kept as they are: drawing converts them band by band while the rows
    // are in the cache, and opaque bands need no conversion at all.
    straight_ = pixels;
    straightStride_ = stride;
    return true;
  }
  // cairo's RGB24 also uses 32 bits per pixel and ignores the top byte, so whatever is stored
  // there cannot make the image transparent.
  if (format == LGpPixelFormat::Rgb32 && stride > 0 && stride % 4 == 0) {
    surface_ = cairo_image_surface_create_for_data(const_cast<uint8_t*>(pixels), CAIRO_FORMAT_RGB24, width, height,
                                                   static_cast<int>(stride));
    return true;
  }
  surface_ = TakeSurface(width, height);
  ownsPixels_ = true;
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    lastStatus = kGpOutOfMemory;
    return false;
  }
  uint8_t* out = cairo_image_surface_get_data(surface_);
  int64_t outStride = cairo_image_surface_get_stride(surface_);
  if (format == LGpPixelFormat::Argb32 && stride > 0) {
    GdiPremultiplyRows(pixels, stride, out, outStride, width, height);
    // The pixels were written behind cairo's back, and it must be told so before it draws from the
    // surface.
    cairo_surface_mark_dirty(surface_);
    return true;
  }
  for (int32_t y = 0; y < height; ++y) {
    // The 64-bit stride keeps the product from overflowing and works for negative values: with
    // stride -16, row 2 starts 32 bytes before pixels.
    const uint8_t* in = pixels + stride * y;
    uint32_t* o = reinterpret_cast<uint32_t*>(out + outStride * y);
    for (int32_t x = 0; x < width; ++x) {
      uint32_t b, g, r, a = 255;
      switch (format) {
        case LGpPixelFormat::Rgb24: b = in[3 * x]; g = in[3 * x + 1]; r = in[3 * x + 2]; break;
        case LGpPixelFormat::Rgb565: {
          uint32_t v = in[2 * x] | in[2 * x + 1] << 8;
          // Multiplying before dividing stretches 5 and 6 bits over the full range: 31 becomes
          // 255, and 16 becomes 16 * 255 / 31 = 131.
          r = (v >> 11) * 255 / 31; g = (v >> 5 & 63) * 255 / 63; b = (v & 31) * 255 / 31;
          break;
        }
        case LGpPixelFormat::Rgb555:
        case LGpPixelFormat::Argb1555: {
          uint32_t v = in[2 * x] | in[2 * x + 1] << 8;
          r = (v >> 10 & 31) * 255 / 31; g = (v >> 5 & 31) * 255 / 31; b = (v & 31) * 255 / 31;
          if (format == LGpPixelFormat::Argb1555) a = (v & 0x8000) ? 255 : 0;
          break;
        }
        default: {
          const uint8_t* p = in + 4 * x;
          b = p[0]; g = p[1]; r = p[2];
          // A 32-bit format without alpha may hold anything in its fourth byte, so 255 is used
          // instead.
          a = format == LGpPixelFormat::Argb32 || format == LGpPixelFormat::Pargb32 ? p[3] : 255;
          if (format == LGpPixelFormat::Argb32 && a != 255) {
            // Straight alpha to the premultiplied form cairo draws.
            b = (b * a + 127) / 255; g = (g * a + 127) / 255; r = (r * a + 127) / 255;
          }
        }
      }
      // In premultiplied form a fully transparent pixel must have zero colour, or it would add
      // light when drawn. A 1555 pixel with its top bit clear can still carry colour bits.
      if (a == 0) b = g = r = 0;
      o[x] = a << 24 | r << 16 | g << 8 | b;
    }
  }
  cairo_surface_mark_dirty(surface_);
  return true;
}

// The bitmap's surface is reached by selecting it into a temporary device context. The image takes
// its own reference before that context goes, and a bitmap that cannot be selected gives an error.
bool LGpImage::FromBitmap(PlatformGdiObject bitmap) {
  LBitmapFacts facts;
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  PlatformGdiObject old = PlatformSelectObject(dc, bitmap);
  bool ok = false;
  if (old && PlatformGetBitmapFacts(bitmap, &facts)) {
    cairo_surface_t* s = PlatformDcSurface(dc, nullptr, nullptr);
    if (surface_) cairo_surface_destroy(surface_);
    ownsPixels_ = false;
    surface_ = cairo_surface_reference(s);
    width_ = facts.width;
    height_ = facts.height;
    ok = true;
  }
  // The previous object goes back before the context is deleted, so that the bitmap is no longer
  // selected anywhere through it.
  if (old) PlatformSelectObject(dc, old);
  PlatformDeleteDc(dc);
  if (!ok) lastStatus = kGpInvalidParameter;
  return ok;
}

// Graphics.

LGpGraphics::~LGpGraphics() {
  if (cr_) cairo_destroy(cr_);
  if (surface_) {
    // Flushing finishes pending drawing, so code that reads the pixels directly afterwards sees
    // the result.
    cairo_surface_flush(surface_);
    cairo_surface_destroy(surface_);
  }
}

// Draws on the device context's own surface and takes over its clip. Returns null when the context
// has no surface.
std::unique_ptr<LGpGraphics> LGpGraphics::FromDc(PlatformDc dc) {
  int32_t ox = 0, oy = 0;
  cairo_surface_t* surface = PlatformDcSurface(dc, &ox, &oy);
  if (!surface) return nullptr;
  std::unique_ptr<LGpGraphics> g(new LGpGraphics);
  g->surface_ = cairo_surface_reference(surface);
  g->cr_ = cairo_create(surface);
  g->dc_ = dc;
  g->originX_ = ox;
  g->originY_ = oy;
  int32_t count = 0;
  // Asked twice: the first call with no buffer reports the count, the second fills the rectangles.
  PlatformGetDcClipRects(dc, nullptr, &count);
  std::vector<LRect> rects(static_cast<size_t>(count));
  PlatformGetDcClipRects(dc, rects.data(), &count);
  // The rectangles are moved from the context's coordinates to those of the surface, where Begin
  // applies them. With an origin of 100, a left edge of 5 becomes 105.
  for (LRect& r : rects) r = {r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
  g->baseClip_ = rects;
  // An empty list means "no base clip" to Begin. A context that is clipped away completely
  // therefore gets one empty rectangle, or drawing would spill over the whole surface.
  if (rects.empty()) g->baseClip_.push_back({0, 0, 0, 0});
  return g;
}

std::unique_ptr<LGpGraphics> LGpGraphics::FromSurface(_cairo_surface* surface) {
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
  std::unique_ptr<LGpGraphics> g(new LGpGraphics);
  g->surface_ = cairo_surface_reference(surface);
  g->cr_ = cairo_create(surface);
  return g;
}

namespace {

void ClipToPath(cairo_t* cr, const LGpPath& path, LGpCombine mode) {
  cairo_new_path(cr);
  if (mode == LGpCombine::Exclude) {
    cairo_rectangle(cr, -1e7, -1e7, 2e7, 2e7);
    // By the even-odd rule, a point inside both the rectangle and the path is crossed twice and
    // drops out, which leaves a hole of the path's shape.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  } else {
    cairo_set_fill_rule(cr, path.fill == LGpPath::kWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  }
  path.Trace(cr);
  cairo_clip(cr);
}

}  // namespace

// Prepares the context for one drawing call, working from surface pixels to world units: base
// clip, origin, clip steps, half pixel, world transform. shape is true for fills and strokes,
// false for images, text and clearing. A singular transform gives null before anything is saved;
// otherwise End must follow.
_cairo* LGpGraphics::Begin(bool shape) {
  if (!transform_.Invertible()) return nullptr;
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  if (!baseClip_.empty()) {
    // The rectangles go into one path and are clipped together, which makes their union the
    // visible area. Clipping them one by one would leave their intersection.
    for (const LRect& r : baseClip_) cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr_);
  }
  cairo_translate(cr_, originX_, originY_);
  for (const LGpRegion::Step& step : clip_.steps) {
    if (step.path) ClipToPath(cr_, *step.path, step.mode);
  }
  // ClipToPath leaves its own fill rule behind, so the default is set again for calls that choose
  // none.
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  // Pixel centres lie on whole coordinates unless the offset is half.
  if (shape && pixelOffset_ != 2 && pixelOffset_ != 4) cairo_translate(cr_, 0.5, 0.5);
  // The world transform comes after the half-pixel shift, so the shift stays half a device pixel
  // at whatever scale.
  cairo_matrix_t m = CairoMatrix(transform_);
  cairo_transform(cr_, &m);
  cairo_set_antialias(cr_, smoothing_ == 2 || smoothing_ == 4 ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_operator(cr_, sourceCopy_ ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  return cr_;
}

void LGpGraphics::End() {
  // cairo_restore does not bring back the path, and one left over would be added to the next
  // drawing.
  cairo_new_path(cr_);
  cairo_restore(cr_);
}

// Must run after Begin has set the transform, because cairo fixes a pattern to the matrix in force
// when it becomes the source. Brush coordinates are thus world units.
void LGpGraphics::ApplySource(const LGpBrush& brush) {
  if (brush.kind == LGpBrush::kSolid) {
    SetArgb(cr_, brush.argb);
    return;
  }
  cairo_pattern_t* p = nullptr;
  cairo_matrix_t ellipse;
  cairo_matrix_init_identity(&ellipse);
  if (brush.kind == LGpBrush::kLinear || brush.kind == LGpBrush::kRadial) {
    if (brush.kind == LGpBrush::kLinear) {
      p = cairo_pattern_create_linear(brush.from.x, brush.from.y, brush.to.x, brush.to.y);
    } else {
      // A circle of the x radius, squeezed to the y radius about the centre.
      // The colours run along every ray from the focus to the rim: circles
      // growing from the focus (radius 0) to the rim circle.
      double focusY = brush.focus.y;
      // The focus is placed in the space of the circle, before the squeeze. With radii 100 and 50
      // and a focus 25 below the centre it is set 50 below, and the squeeze by 0.5 brings it back
      // to 25.
      if (brush.to.x > 0 && brush.to.y > 0)
        focusY = brush.from.y + (brush.focus.y - brush.from.y) * brush.to.x / brush.to.y;
      p = cairo_pattern_create_radial(brush.focus.x, focusY, 0, brush.from.x, brush.from.y, brush.to.x);
      if (brush.to.x > 0 && brush.to.y > 0 && brush.to.x != brush.to.y) {
        cairo_matrix_init_translate(&ellipse, brush.from.x, brush.from.y);
        cairo_matrix_scale(&ellipse, 1.0, brush.to.y / brush.to.x);
        cairo_matrix_translate(&ellipse, -brush.from.x, -brush.from.y);
      }
    }
    std::vector<std::pair<float, uint32_t>> ends{{0.0f, brush.argb}, {1.0f, brush.argbTo}};
    for (auto [offset, argb] : brush.stops.empty() ? ends : brush.stops)
      cairo_pattern_add_color_stop_rgba(p, offset, (argb >> 16 & 0xFF) / 255.0, (argb >> 8 & 0xFF) / 255.0,
                                        (argb & 0xFF) / 255.0, (argb >> 24) / 255.0);
    cairo_pattern_set_extend(p, brush.wrap == LGpWrap::Tile ? CAIRO_EXTEND_REPEAT
                                : brush.wrap == LGpWrap::Clamp ? CAIRO_EXTEND_PAD
                                                               : CAIRO_EXTEND_REFLECT);
  } else if (brush.texture) {
    p = cairo_pattern_create_for_surface(brush.texture);
    // Tile repeats the image, the flipping modes reflect it.
    cairo_pattern_set_extend(p, brush.wrap == LGpWrap::Tile ? CAIRO_EXTEND_REPEAT
                                : brush.wrap == LGpWrap::Clamp ? CAIRO_EXTEND_NONE
                                                               : CAIRO_EXTEND_REFLECT);
  }
  // A texture brush without a texture paints transparent black.
  if (!p) {
    SetArgb(cr_, 0);
    return;
  }
  if (brush.transform.Invertible()) {
    cairo_matrix_t m = CairoMatrix(brush.transform);
    cairo_matrix_t full;
    // The squeeze acts first and the brush's transform second. cairo wants the way from user space
    // to the pattern, so the product is inverted.
    cairo_matrix_multiply(&full, &ellipse, &m);
    if (cairo_matrix_invert(&full) == CAIRO_STATUS_SUCCESS) cairo_pattern_set_matrix(p, &full);
  }
  cairo_set_source(cr_, p);
  cairo_pattern_destroy(p);
}

void LGpGraphics::ApplyPen(const LGpPen& pen) {
  ApplySource(pen.brush);
  cairo_set_line_width(cr_, std::max(pen.width, 0.0f));
  // cairo has one cap setting for line ends and dashes alike. A dashed pen uses its dash cap, a
  // solid one its start cap.
  cairo_set_line_cap(cr_, CapOf(pen.dashStyle ? pen.dashCap : pen.startCap));
  cairo_set_line_join(cr_, pen.lineJoin == 1   ? CAIRO_LINE_JOIN_BEVEL
                           : pen.lineJoin == 2 ? CAIRO_LINE_JOIN_ROUND
                                               : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr_, pen.miterLimit);
  std::vector<double> dashes;
  static const std::vector<float> styles[5] = {{}, {3, 1}, {1, 1}, {3, 1, 1, 1}, {3, 1, 1, 1, 1, 1}};
  const std::vector<float>& pattern = pen.dashStyle == 5 ? pen.dashPattern
                                      : pen.dashStyle > 0 && pen.dashStyle < 5 ? styles[pen.dashStyle]
                                                                               : styles[0];
  // Dash lengths are multiples of the pen width, with at least 1 as the unit so that thin pens
  // keep visible gaps. A pen of width 3 with style 1 draws 9 and skips 3. An empty pattern turns
  // dashing off.
  double unit = std::max(pen.width, 1.0f);
  for (float d : pattern) dashes.push_back(std::max(d, 0.0f) * unit);
  cairo_set_dash(cr_, dashes.data(), static_cast<int>(dashes.size()), pen.dashOffset * unit);
}

void LGpGraphics::SetClipRect(LGpRectF rect, LGpCombine mode) {
  LGpPath path;
  path.AddRectangle(rect.x, rect.y, rect.width, rect.height);
  SetClipPath(path, mode);
}

// The path is turned into device units now, on a copy. Changing the transform later does not move
// a clip that is already set.
void LGpGraphics::SetClipPath(const LGpPath& path, LGpCombine mode) {
  if (!transform_.Invertible()) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  LGpPath device = path;
  device.Transform(transform_);
  clip_.Combine(device, mode);
  if (clip_.lastStatus != kGpOk) lastStatus = clip_.lastStatus;
}

void LGpGraphics::SetClipRegion(const LGpRegion& region, LGpCombine mode) {
  if (mode == LGpCombine::Replace) clip_.MakeInfinite();
  else if (mode != LGpCombine::Intersect) {
    lastStatus = kGpNotImplemented;
    return;
  }
  for (const LGpRegion::Step& s : region.steps) {
    if (!s.path) continue;
    // Inside a region, Replace marks a first shape. Here it has to narrow the clip that exists, so
    // it is stored as an intersection.
    clip_.steps.push_back({s.mode == LGpCombine::Replace ? LGpCombine::Intersect : s.mode, s.path});
  }
}

// Measures the clip through Begin with an identity transform, to get device units, and then maps
// the box back to world units. The fields changed for this are put back before returning.
LGpRectF LGpGraphics::ClipBounds() const {
  LGpGraphics* self = const_cast<LGpGraphics*>(this);
  LGpMatrix keep = transform_;
  self->transform_ = {};
  int32_t keepOffset = pixelOffset_;
  self->pixelOffset_ = 4;
  cairo_t* cr = self->Begin(false);
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (cr) {
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    self->End();
  }
  self->transform_ = keep;
  self->pixelOffset_ = keepOffset;
  if (!keep.Invertible()) return {};
  // Back to world units: the box of the inverse-transformed corners.
  cairo_matrix_t inverse = CairoMatrix(keep);
  cairo_matrix_invert(&inverse);
  // Under rotation the corners trade places, so the extremes of the four mapped corners are taken.
  // With a scale of 2, a clip from 0 to 100 gives 0 to 50.
  double xs[4] = {x1, x2, x1, x2}, ys[4] = {y1, y1, y2, y2};
  double lx = 1e30, ly = 1e30, hx = -1e30, hy = -1e30;
  for (int i = 0; i < 4; ++i) {
    cairo_matrix_transform_point(&inverse, &xs[i], &ys[i]);
    lx = std::min(lx, xs[i]);
    ly = std::min(ly, ys[i]);
    hx = std::max(hx, xs[i]);
    hy = std::max(hy, ys[i]);
  }
  return {static_cast<float>(lx), static_cast<float>(ly), static_cast<float>(hx - lx), static_cast<float>(hy - ly)};
}

// The token is the stack's size after the push, so the first is 1 and 0 is free to mean none. The
// cairo context needs no saving, because Begin sets it up anew for each call. The order of the
// values must match the members of State.
uint32_t LGpGraphics::Save() {
  saved_.push_back({transform_, clip_, smoothing_, textHint_, pixelOffset_, interpolation_, sourceCopy_});
  return static_cast<uint32_t>(saved_.size());
}

// Returns to the state of the token and drops those saved after it: Restore(1) also discards 2 and
// 3. A token already used or dropped is ignored.
void LGpGraphics::Restore(uint32_t token) {
  if (token == 0 || token > saved_.size()) return;
  const State& s = saved_[token - 1];
  transform_ = s.transform;
  clip_ = s.clip;
  smoothing_ = s.smoothing;
  textHint_ = s.textHint;
  pixelOffset_ = s.pixelOffset;
  interpolation_ = s.interpolation;
  sourceCopy_ = s.sourceCopy;
  // Shrinking comes last, as s refers to an element that it removes.
  saved_.resize(token - 1);
}

void LGpGraphics::Clear(uint32_t argb) {
  LGpMatrix keep = transform_;
  // Clearing does not depend on the world transform, so the identity stands in for it and even a
  // singular one does not stop the call. The clip still limits what is cleared.
  transform_ = {};
  cairo_t* cr = Begin(false);
  transform_ = keep;
  if (!cr) return;
  // The colour replaces what is there, alpha included, where blending would let old pixels show
  // through a translucent colour.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetArgb(cr, argb);
  cairo_paint(cr);
  End();
}

void LGpGraphics::FillRectangle(const LGpBrush& brush, float x, float y, float w, float h) {
  if (!Finite(LGpRectF{x, y, w, h})) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  cairo_t* cr = Begin(true);
  if (!cr) return;
  cairo_rectangle(cr, x, y, w, h);
  ApplySource(brush);
  cairo_fill(cr);
  End();
}

void LGpGraphics::FillPath(const LGpBrush& brush, const LGpPath& path) {
  cairo_t* cr = Begin(true);
  if (!cr) return;
  path.Trace(cr);
  // Set after Begin, which selects the winding rule for shapes that bring none of their own.
  cairo_set_fill_rule(cr, path.fill == LGpPath::kWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  ApplySource(brush);
  cairo_fill(cr);
  End();
}

void LGpGraphics::DrawPath(const LGpPen& pen, const LGpPath& path) {
  cairo_t* cr = Begin(true);
  if (!cr) return;
  path.Trace(cr);
  ApplyPen(pen);
  // Pens thinner than a device pixel draw one pixel wide, as GDI+ does.
  double w = pen.width, z = 0;
  // The pen's width is measured as a distance on the device. Width 0.3 at scale 2 is 0.6 pixels,
  // so one device pixel is converted back and the width becomes 0.5 world units. Width 0 takes the
  // same way.
  cairo_user_to_device_distance(cr, &w, &z);
  if (std::hypot(w, z) < 1.0) {
    double one = 1, zero = 0;
    cairo_device_to_user_distance(cr, &one, &zero);
    cairo_set_line_width(cr, std::hypot(one, zero));
  }
  cairo_stroke(cr);
  End();
}

void LGpGraphics::DrawLine(const LGpPen& pen, float x1, float y1, float x2, float y2) {
  LGpPath path;
  path.AddLine(x1, y1, x2, y2);
  // A bad coordinate is reported and nothing is drawn, since the path would hold just part of the
  // line.
  if (path.lastStatus != kGpOk) {
    lastStatus = path.lastStatus;
    return;
  }
  DrawPath(pen, path);
}

void LGpGraphics::DrawLines(const LGpPen& pen, const LGpPointF* points, int32_t count) {
  LGpPath path;
  path.AddLines(points, count);
  if (path.lastStatus != kGpOk || count < 2) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  DrawPath(pen, path);
}

// Like the other shape calls below, it builds a temporary path and passes on that path's error
// instead of drawing an incomplete shape.
void LGpGraphics::DrawRectangle(const LGpPen& pen, float x, float y, float w, float h) {
  LGpPath path;
  path.AddRectangle(x, y, w, h);
  if (path.lastStatus == kGpOk) DrawPath(pen, path);
  else lastStatus = path.lastStatus;
}

void LGpGraphics::DrawEllipse(const LGpPen& pen, float x, float y, float w, float h) {
  LGpPath path;
  path.AddEllipse(x, y, w, h);
  if (path.lastStatus == kGpOk) DrawPath(pen, path);
  else lastStatus = path.lastStatus;
}

void LGpGraphics::FillEllipse(const LGpBrush& brush, float x, float y, float w, float h) {
  LGpPath path;
  path.AddEllipse(x, y, w, h);
  if (path.lastStatus == kGpOk) FillPath(brush, path);
  else lastStatus = path.lastStatus;
}

void LGpGraphics::DrawArc(const LGpPen& pen, float x, float y, float w, float h, float start, float sweep) {
  LGpPath path;
  path.AddArc(x, y, w, h, start, sweep);
  if (path.lastStatus == kGpOk) DrawPath(pen, path);
  else lastStatus = path.lastStatus;
}

// Fewer than three points enclose no area and are reported as an invalid parameter.
void LGpGraphics::FillPolygon(const LGpBrush& brush, const LGpPointF* points, int32_t count) {
  LGpPath path;
  path.AddPolygon(points, count);
  if (path.lastStatus == kGpOk && count >= 3) FillPath(brush, path);
  else lastStatus = kGpInvalidParameter;
}

namespace {

// The pattern of an image's source rectangle over the destination rectangle;
// rowOffset is the image row the surface's first row holds.
cairo_pattern_t* ImagePattern(cairo_surface_t* surface, LGpRectF d, LGpRectF s, int32_t rowOffset, int32_t quality) {
  cairo_pattern_t* p = cairo_pattern_create_for_surface(surface);
  cairo_matrix_t m;
  // The matrix leads from a destination point back to the image. With d.x 100, d.width 200, s.x 0
  // and s.width 50, x = 150 samples (150 - 100) * 50 / 200 = 12.5. A negative destination size
  // mirrors the image. Zero would divide by zero, so DrawImage returns before this.
  cairo_matrix_init_translate(&m, s.x, s.y - rowOffset);
  cairo_matrix_scale(&m, s.width / d.width, s.height / d.height);
  cairo_matrix_translate(&m, -d.x, -d.y);
  cairo_pattern_set_matrix(p, &m);
  // Samples beyond the edge repeat the edge pixels: what mirroring gives
  // within the half pixel a filter reaches.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(p, FilterOf(quality));
  return p;
}

void PaintWithAlpha(cairo_t* cr, float alpha) {
  if (std::fabs(1.0f - alpha) > 1.1920929e-7f) cairo_paint_with_alpha(cr, std::min(alpha, 1.0f));
  else cairo_paint(cr);
}

}  // namespace

// Draws rows with straight alpha in bands, converting a band just before it is painted. DrawImage
// has already checked the rectangles and alpha, so the divisions here have nonzero divisors.
void LGpGraphics::DrawStraightImage(const LGpImage& image, LGpRectF d, LGpRectF s, float alpha) {
  int64_t stride = 0;
  const uint8_t* rows = image.StraightRows(&stride);
  int32_t width = image.Width(), height = image.Height();
  cairo_t* cr = Begin(false);
  if (!cr) return;
  cairo_rectangle(cr, d.x, d.y, d.width, d.height);
  cairo_clip(cr);
  // Bands of source rows with enough rows around them for the filter.
  const int32_t kBand = 128;
  // Shrinking makes the filter reach over more source rows: 1000 rows drawn 100 high give a margin
  // of 10 + 2 = 12.
  int32_t margin = static_cast<int32_t>(std::ceil(std::fabs(s.height / d.height))) + 2;
  int32_t first = std::clamp(static_cast<int32_t>(std::floor(s.y)), 0, height);
  int32_t last = std::clamp(static_cast<int32_t>(std::ceil(s.y + s.height)), first, height);
  thread_local std::vector<uint32_t> band;
  // Sized for the tallest band with both margins, and kept between calls to avoid new allocations.
  band.resize(static_cast<size_t>(width) * (kBand + 2 * margin));
  for (int32_t r0 = first; r0 < last; r0 += kBand) {
    int32_t r1 = std::min(last, r0 + kBand);
    // With rows 0 to 300 and a margin of 12, the second band paints rows 128 to 256 but loads 116
    // to 268, so filtering at its edges sees the true neighbours.
    int32_t b0 = std::max(0, r0 - margin), b1 = std::min(height, r1 + margin);
    const uint8_t* in = rows + stride * b0;
    cairo_surface_t* source;
    // At alpha 255 straight and premultiplied values are equal, so the caller's rows can be
    // wrapped without a copy.
    if (GdiRowsOpaque(in, width, b1 - b0, stride)) {
      source = cairo_image_surface_create_for_data(const_cast<uint8_t*>(in), CAIRO_FORMAT_ARGB32, width, b1 - b0,
                                                   static_cast<int>(stride));
    } else {
      auto* out = reinterpret_cast<uint8_t*>(band.data());
      GdiPremultiplyRows(in, stride, out, int64_t{width} * 4, width, b1 - b0);
      source = cairo_image_surface_create_for_data(out, CAIRO_FORMAT_ARGB32, width, b1 - b0, width * 4);
    }
    // The destination strip of source rows r0 to r1, pixels by their centres.
    double y0 = r0 == first ? d.y : d.y + (r0 - s.y) * d.height / s.height;
    double y1 = r1 == last ? d.y + d.height : d.y + (r1 - s.y) * d.height / s.height;
    cairo_save(cr);
    // Neighbouring strips share an edge. Without smoothing a pixel falls to one strip by its
    // centre; smoothed edges would be blended twice and show as a seam.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_rectangle(cr, d.x, std::min(y0, y1), d.width, std::fabs(y1 - y0));  // a flipped destination runs upwards
    cairo_clip(cr);
    cairo_pattern_t* p = ImagePattern(source, d, s, b0, interpolation_);
    cairo_set_source(cr, p);
    PaintWithAlpha(cr, alpha);
    cairo_pattern_destroy(p);
    cairo_restore(cr);
    cairo_surface_destroy(source);
  }
  End();
}

void LGpGraphics::DrawImage(const LGpImage& image, LGpRectF d, LGpRectF s, float alpha) {
  int64_t straightStride = 0;
  bool straight = image.StraightRows(&straightStride) != nullptr;
  if ((!image.Surface() && !straight) || !Finite(d) || !Finite(s) || !Finite(alpha) || s.width <= 0 ||
      s.height <= 0) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  // An empty destination or zero alpha is a valid request with nothing to draw, so no error is
  // set.
  if (d.width == 0 || d.height == 0 || alpha <= 0) return;
  if (straight) {
    DrawStraightImage(image, d, s, alpha);
    return;
  }
  cairo_t* cr = Begin(false);
  if (!cr) return;
  cairo_rectangle(cr, d.x, d.y, d.width, d.height);
  cairo_clip(cr);
  cairo_pattern_t* p = ImagePattern(image.Surface(), d, s, 0, interpolation_);
  cairo_set_source(cr, p);
  PaintWithAlpha(cr, alpha);
  cairo_pattern_destroy(p);
  End();
}

namespace {

// Painting lays the same labels out again and again: a few layouts per
// thread are kept, keyed by everything that shapes them.
struct LayoutKey {
  // The text is stored as given, before hotkey marks are taken out. Box position and line
  // alignment are left out, since they move a finished layout without changing it. A new setting
  // that affects layout must be added here and in the comparison.
  std::u16string text, family;
  double em;
  int32_t style, flags, alignment, trimming, hotkey;
  float width, height;
  bool operator==(const LayoutKey& o) const {
    return text == o.text && family == o.family && em == o.em && style == o.style && flags == o.flags &&
           alignment == o.alignment && trimming == o.trimming && hotkey == o.hotkey && width == o.width &&
           height == o.height;
  }
};

struct LayoutCacheEntry {
  LayoutKey key;
  PangoLayout* layout = nullptr;
  uint64_t used = 0;
};

struct GpLayoutCache {
  std::vector<LayoutCacheEntry> entries;
  uint64_t clock = 0;
  ~GpLayoutCache() {
    for (LayoutCacheEntry& e : entries) g_object_unref(e.layout);
  }
  // A hit renews the entry's age. The pointer is lent without a reference, so the caller must take
  // one before another Add can evict the entry.
  PangoLayout* Find(const LayoutKey& key) {
    for (LayoutCacheEntry& e : entries)
      if (e.key == key) {
        e.used = ++clock;
        return e.layout;
      }
    return nullptr;
  }
  void Add(const LayoutKey& key, PangoLayout* layout) {
    // At 32 entries the one with the lowest clock value, the least recently used, makes room.
    if (entries.size() >= 32) {
      auto oldest = std::min_element(entries.begin(), entries.end(),
                                     [](const LayoutCacheEntry& a, const LayoutCacheEntry& b) { return a.used < b.used; });
      g_object_unref(oldest->layout);
      entries.erase(oldest);
    }
    entries.push_back({key, g_object_ref(layout), ++clock});
  }
};

// How far the text moves down for its line alignment in the box.
double LineOffset(PangoLayout* layout, LGpRectF box, const LGpStringFormat& format) {
  // Without a height there is nothing to align in. In a box 100 high, text 20 high moves down 40
  // when centred and 80 at the bottom; text taller than the box gets a negative offset.
  if (box.height <= 0) return 0;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  if (format.lineAlignment == 1) return (box.height - logical.height) / 2.0;
  if (format.lineAlignment == 2) return box.height - logical.height;
  return 0;
}

GpLayoutCache& ThreadLayouts() {
  thread_local GpLayoutCache cache;
  return cache;
}

}  // namespace

// Returns a PangoLayout with a reference that the caller must release, and the vertical offset in
// offsetY. text must not be null; a negative length means that it ends with a zero unit.
void* LGpGraphics::Layout(const char16_t* text, int32_t length, const LGpFont& font, LGpRectF box,
                          const LGpStringFormat& format, double* offsetY) {
  int32_t count = length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
  LayoutKey key{std::u16string(text, static_cast<size_t>(count)), font.family, font.EmPixels(), font.style,
                format.flags, format.alignment, format.trimming, format.hotkeyPrefix, box.width, box.height};
  PangoLayout* cached = ThreadLayouts().Find(key);
  if (cached) {
    *offsetY = LineOffset(cached, box, format);
    return g_object_ref(cached);
  }
  PangoFontDescription* d = pango_font_description_new();
  std::u16string family = font.family.empty() ? u"Liberation Sans" : font.family;
  pango_font_description_set_family(d, GdiUtf8(family.c_str(), -1).c_str());
  double em = font.EmPixels();
  // An unusable size falls back to 8 points, about 10.7 pixels, so there is still a layout to
  // return.
  if (!(em > 0) || !std::isfinite(em)) em = 8 * 96.0 / 72.0;
  pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
  if (font.style & 1) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
  if (font.style & 2) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
  // Hotkey prefixes: '&' marks the next character; "&&" is one '&'.
  std::u16string shown;
  int32_t underline = -1;
  int32_t n = length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
  // "&File" is shown as "File" with the F underlined, and "A&&B" as "A&B". A lone '&' at the end
  // stays. Modes other than 0 and 1 remove the marks without underlining, and just the first mark
  // gets a line.
  for (int32_t i = 0; i < n; ++i) {
    if (format.hotkeyPrefix != 0 && text[i] == u'&' && i + 1 < n) {
      ++i;
      if (text[i] != u'&' && format.hotkeyPrefix == 1 && underline < 0) underline = static_cast<int32_t>(shown.size());
    }
    shown.push_back(text[i]);
  }
  PangoLayout* layout = pango_layout_new(GdiPangoContext());
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  std::string utf8 = GdiUtf8(shown.data(), static_cast<int32_t>(shown.size()));
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.style & 4) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.style & 8) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (underline >= 0) {
    PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    // Pango counts attribute positions in UTF-8 bytes, not in UTF-16 units. For "é" followed by a
    // marked "x" the unit index 1 becomes bytes 2 to 3.
    u->start_index = static_cast<guint>(GdiUtf8(shown.data(), underline).size());
    u->end_index = static_cast<guint>(GdiUtf8(shown.data(), underline + 1).size());
    pango_attr_list_insert(attrs, u);
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  bool boxed = box.width > 0;
  if (boxed) {
    pango_layout_set_width(layout, static_cast<int>(box.width * PANGO_SCALE));
    if (format.flags & kGpStringNoWrap) {
      pango_layout_set_ellipsize(layout, format.trimming >= 3 ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
      if (format.trimming == 5) pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_MIDDLE);
    } else {
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
      // With a height set, Pango wraps the lines that fit and ends the last one with an ellipsis.
      if (format.trimming >= 3 && box.height > 0) {
        pango_layout_set_height(layout, static_cast<int>(box.height * PANGO_SCALE));
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
      }
    }
    pango_layout_set_alignment(layout, format.alignment == 1   ? PANGO_ALIGN_CENTER
                                       : format.alignment == 2 ? PANGO_ALIGN_RIGHT
                                                               : PANGO_ALIGN_LEFT);
  }
  *offsetY = LineOffset(layout, box, format);
  // The cache takes a reference of its own, and the one from creation passes to the caller.
  ThreadLayouts().Add(key, layout);
  return layout;
}

void LGpGraphics::DrawString(const char16_t* text, int32_t length, const LGpFont& font, LGpRectF box,
                             const LGpStringFormat& format, const LGpBrush& brush) {
  if (!text || !Finite(box)) {
    lastStatus = kGpInvalidParameter;
    return;
  }
  // The length is tested first, so a text of length 0 is not read.
  if (length == 0 || !*text) return;
  cairo_t* cr = Begin(false);
  if (!cr) return;
  double offsetY = 0;
  auto* layout = static_cast<PangoLayout*>(Layout(text, length, font, box, format, &offsetY));
  // The clip lasts until End restores the context, so it does not reach later calls.
  if (!(format.flags & kGpStringNoClip) && box.width > 0 && box.height > 0) {
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_clip(cr);
  }
  double x = box.x;
  if (box.width <= 0) {
    // Without a box the alignment is about the point.
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    if (format.alignment == 1) x -= logical.width / 2.0;
    else if (format.alignment == 2) x -= logical.width;
  }
  ApplySource(brush);
  cairo_move_to(cr, x, box.y + offsetY);
  pango_cairo_show_layout(cr, layout);
  g_object_unref(layout);
  End();
}

LGpRectF LGpGraphics::MeasureString(const char16_t* text, int32_t length, const LGpFont& font, LGpRectF box,
                                    const LGpStringFormat& format, int32_t* charsFitted, int32_t* lines) {
  if (!text) {
    lastStatus = kGpInvalidParameter;
    return {};
  }
  double offsetY = 0;
  auto* layout = static_cast<PangoLayout*>(Layout(text, length, font, box, format, &offsetY));
  PangoRectangle ink, logical;
  pango_layout_get_extents(layout, &ink, &logical);
  int32_t n = length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
  if (charsFitted) *charsFitted = n;
  if (lines) *lines = pango_layout_get_line_count(layout);
  float width = static_cast<float>(logical.width) / PANGO_SCALE;
  if (!(format.flags & kGpStringMeasureTrailingSpaces) && n > 0) {
    // Trailing spaces are left out of the width unless asked for.
    int32_t last = n;
    while (last > 0 && text[last - 1] == u' ') --last;
    // Text made of spaces alone keeps its full width. Otherwise the width ends at the right edge
    // of the last character that is not a space.
    if (last < n && last > 0) {
      PangoRectangle pos;
      std::string head = GdiUtf8(text, last);
      pango_layout_index_to_pos(layout, static_cast<int>(head.size()) - 1, &pos);
      width = std::min(width, static_cast<float>(pos.x + pos.width) / PANGO_SCALE);
    }
  }
  float height = static_cast<float>(logical.height) / PANGO_SCALE;
  g_object_unref(layout);
  // The top includes the offset for line alignment, so it matches where DrawString puts the text.
  return {box.x, static_cast<float>(box.y + offsetY), width, height};
}

// Gives, for each pair of first index and count, the rectangles that cover those characters, one
// or more per line touched. A range outside the text gets an empty list and makes the result
// false, while the others are still measured.
bool LGpGraphics::MeasureCharacterRanges(const char16_t* text, int32_t length, const LGpFont& font, LGpRectF box,
                                         const LGpStringFormat& format, const int32_t* ranges, int32_t rangeCount,
                                         std::vector<std::vector<LGpRectF>>* out) {
  if (!text || !out || (rangeCount > 0 && !ranges)) {
    lastStatus = kGpInvalidParameter;
    return false;
  }
  int32_t n = length < 0 ? static_cast<int32_t>(std::char_traits<char16_t>::length(text)) : length;
  LGpStringFormat plain = format;
  // With marks removed, "&File" would be one unit shorter in the layout than in the text, and
  // later positions would be off.
  plain.hotkeyPrefix = 0;  // ranges count the text's own units
  double offsetY = 0;
  auto* layout = static_cast<PangoLayout*>(Layout(text, n, font, box, plain, &offsetY));
  out->assign(static_cast<size_t>(rangeCount), {});
  bool ok = true;
  for (int32_t r = 0; r < rangeCount; ++r) {
    int32_t first = ranges[2 * r], count = ranges[2 * r + 1];
    if (first < 0 || count < 0 || first + count > n) {
      ok = false;
      lastStatus = kGpInvalidParameter;
      continue;
    }
    std::vector<LGpRectF>& rects = (*out)[r];
    for (int32_t i = first; i < first + count; ++i) {
      if (text[i] >= 0xDC00 && text[i] <= 0xDFFF && i > first) continue;  // the second half of a pair
      PangoRectangle pos;
      // The byte length of the text before unit i is that character's index in the layout.
      pango_layout_index_to_pos(layout, static_cast<int>(GdiUtf8(text, i).size()), &pos);
      // Pango gives right-to-left characters a negative width. x 50 with width -8 becomes x 42
      // with width 8.
      if (pos.width < 0) {
        pos.x += pos.width;
        pos.width = -pos.width;
      }
      LGpRectF c{box.x + static_cast<float>(pos.x) / PANGO_SCALE,
                 static_cast<float>(box.y + offsetY) + static_cast<float>(pos.y) / PANGO_SCALE,
                 static_cast<float>(pos.width) / PANGO_SCALE, static_cast<float>(pos.height) / PANGO_SCALE};
      // Characters of one line join into one rectangle.
      if (!rects.empty() && rects.back().y == c.y) {
        LGpRectF& b = rects.back();
        float right = std::max(b.x + b.width, c.x + c.width);
        b.x = std::min(b.x, c.x);
        b.width = right - b.x;
      } else {
        rects.push_back(c);
      }
    }
  }
  g_object_unref(layout);
  return ok;
}
