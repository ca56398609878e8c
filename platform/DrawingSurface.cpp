/*
 * Draws images, lines, rectangles and paths straight into a caller's pixel buffer through cairo.
 * Open wraps the buffer and, for straight alpha, converts it in place; Close finishes cairo's work
 * and converts it back, so in between the buffer holds premultiplied values. Each drawing call
 * checks its input, saves the cairo state, applies the transform and blend mode kept in this
 * class, draws, restores, and reports the context's status. A cairo error sticks to its context,
 * so after one such failure later drawing calls also return false until the surface is opened
 * again.
 */
#include "platform/DrawingSurface.h"

#include <cairo.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "platform/SurfacePath.h"

namespace {

bool Finite(double a) { return std::isfinite(a); }

// Scales each colour byte by alpha, rounding to nearest: 200 at alpha 128 becomes (25600 + 127) /
// 255 = 100. Opaque pixels need no change and are skipped.
void Premultiply(const LSurfaceImage& img) {
  for (int32_t y = 0; y < img.height; ++y) {
    uint8_t* p = img.pixels + img.stride * y;
    for (int32_t x = 0; x < img.width; ++x, p += 4) {
      uint32_t a = p[3];
      if (a == 255) continue;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
  }
}

// Undoes Premultiply up to rounding: 100 at alpha 128 becomes (25500 + 64) / 128 = 199, not the
// 200 it came from. Pixels with alpha 0 come back black, since their colour is no longer known.
// The clamp handles a colour byte larger than its alpha, which would otherwise overflow the byte.
void Unpremultiply(const LSurfaceImage& img) {
  for (int32_t y = 0; y < img.height; ++y) {
    uint8_t* p = img.pixels + img.stride * y;
    for (int32_t x = 0; x < img.width; ++x, p += 4) {
      uint32_t a = p[3];
      if (a == 255) continue;
      for (int c = 0; c < 3; ++c) p[c] = a ? static_cast<uint8_t>(std::min<uint32_t>(255, (p[c] * 255 + a / 2) / a)) : 0;
    }
  }
}

bool Describes(const LSurfaceImage& img) {
  // Worked out in 64 bits so that a large width cannot overflow. An RGB565 image 3 pixels wide
  // needs 6 bytes a row, but its stride must be at least 8 because cairo wants multiples of 4.
  // Negative strides fail the row test, and the upper limit keeps the cast to int in Open exact.
  int64_t rowBytes = static_cast<int64_t>(img.width) * (img.kind == kSurfaceRgb565 ? 2 : 4);
  return img.pixels && img.width > 0 && img.height > 0 && img.stride >= rowBytes && img.stride % 4 == 0 &&
         img.stride <= INT32_MAX;
}

// A premultiplied ARGB32 copy of any source image.
cairo_surface_t* PremultipliedCopy(const LSurfaceImage& img) {
  // The caller owns the returned surface and has to destroy it. Even on failure cairo returns an
  // object rather than null, so the status is what tells.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  // Direct access to cairo's pixels has to be framed by a flush before and mark_dirty after, or
  // cairo may work from stale contents.
  cairo_surface_flush(s);
  uint8_t* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  for (int32_t y = 0; y < img.height; ++y) {
    const uint8_t* in = img.pixels + img.stride * y;
    uint8_t* out = data + static_cast<int64_t>(stride) * y;
    for (int32_t x = 0; x < img.width; ++x, out += 4) {
      if (img.kind == kSurfaceRgb565) {
        uint32_t v = in[2 * x] | in[2 * x + 1] << 8;
        uint32_t r = v >> 11, g = (v >> 5) & 63, b = v & 31;
        // Copies the top bits into the freed low bits so that the full range is reached: 31
        // becomes 248 | 7 = 255, and 16 becomes 128 | 4 = 132. The bytes go out as B, G, R, A,
        // which is cairo's ARGB32 on a little-endian machine.
        out[0] = static_cast<uint8_t>(b << 3 | b >> 2);
        out[1] = static_cast<uint8_t>(g << 2 | g >> 4);
        out[2] = static_cast<uint8_t>(r << 3 | r >> 2);
        out[3] = 255;
      } else {
        const uint8_t* p = in + 4 * x;
        uint32_t a = img.kind == kSurfaceOpaqueBgrx ? 255 : p[3];
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
        out[3] = static_cast<uint8_t>(a);
      }
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

void SetColour(cairo_t* cr, const uint8_t bgra[4]) {
  // Swaps blue and red into cairo's argument order. The colour is passed with straight alpha;
  // cairo premultiplies it itself.
  cairo_set_source_rgba(cr, bgra[2] / 255.0, bgra[1] / 255.0, bgra[0] / 255.0, bgra[3] / 255.0);
}

cairo_filter_t FilterOf(int quality) {
  switch (quality) {
    case 0: return CAIRO_FILTER_NEAREST;
    case 1: return CAIRO_FILTER_BILINEAR;
    case 2: return CAIRO_FILTER_GOOD;
    // Takes 3 and 4 alike, and also any value outside the known range.
    default: return CAIRO_FILTER_BEST;
  }
}

}  // namespace

bool LDrawingSurface::Open(const LSurfaceImage& target) {
  // Closing first puts a previous image back into its own form, even when the new target is then
  // refused.
  Close();
  if (!Describes(target)) return false;
  cairo_format_t format = target.kind == kSurfaceRgb565     ? CAIRO_FORMAT_RGB16_565
                          : target.kind == kSurfaceOpaqueBgrx ? CAIRO_FORMAT_RGB24
                                                              : CAIRO_FORMAT_ARGB32;
  if (target.kind == kSurfaceStraightBgra) Premultiply(target);
  surface_ = cairo_image_surface_create_for_data(target.pixels, format, target.width, target.height,
                                                 static_cast<int>(target.stride));
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    // Nothing will call Close for this target, so the conversion has to be undone here.
    if (target.kind == kSurfaceStraightBgra) Unpremultiply(target);
    return false;
  }
  cairo_ = cairo_create(surface_);
  target_ = target;
  // The transform starts afresh, while source copy, interpolation and antialiasing carry over from
  // earlier use.
  ResetTransform();
  return true;
}

void LDrawingSurface::Close() {
  // Makes a second Close harmless, which the destructor relies on after an explicit one.
  if (!cairo_) return;
  // Context and surface are finished before the conversion below; a write by cairo after it would
  // leave premultiplied values among straight ones.
  cairo_destroy(cairo_);
  cairo_surface_flush(surface_);
  cairo_surface_destroy(surface_);
  cairo_ = nullptr;
  surface_ = nullptr;
  if (target_.kind == kSurfaceStraightBgra) Unpremultiply(target_);
  target_ = {};
}

void LDrawingSurface::Clear(const uint8_t bgra[4]) {
  if (!cairo_) return;
  cairo_save(cairo_);
  cairo_identity_matrix(cairo_);
  cairo_reset_clip(cairo_);
  // SOURCE writes the colour's alpha too; with OVER a transparent colour would change nothing.
  cairo_set_operator(cairo_, CAIRO_OPERATOR_SOURCE);
  SetColour(cairo_, bgra);
  cairo_paint(cairo_);
  cairo_restore(cairo_);
}

void LDrawingSurface::ResetTransform() {
  const double identity[6] = {1, 0, 0, 1, 0, 0};
  std::memcpy(m_, identity, sizeof m_);
}

// New = Present x Op (the operation acts first on drawing coordinates).
void LDrawingSurface::Prepend(double a, double b, double c, double d, double e, double f) {
  // Built in a separate array because each entry needs the old values. Translating by (10, 0) and
  // then scaling by 2 gives {2, 0, 0, 2, 10, 0}, so x = 5 lands at 20; the same calls in the other
  // order give e = 20 and land it at 30.
  double r[6] = {m_[0] * a + m_[2] * b, m_[1] * a + m_[3] * b, m_[0] * c + m_[2] * d,
                 m_[1] * c + m_[3] * d, m_[0] * e + m_[2] * f + m_[4], m_[1] * e + m_[3] * f + m_[5]};
  std::memcpy(m_, r, sizeof m_);
}

void LDrawingSurface::TranslateTransform(double dx, double dy) { Prepend(1, 0, 0, 1, dx, dy); }

void LDrawingSurface::RotateTransform(double degrees) {
  double r = degrees * 3.14159265358979323846 / 180.0;
  double c = std::cos(r), s = std::sin(r);
  // At 90 degrees (1, 0) goes to (0, 1), which is downwards on a surface whose y grows down, hence
  // clockwise.
  Prepend(c, s, -s, c, 0, 0);
}

void LDrawingSurface::ScaleTransform(double sx, double sy) { Prepend(sx, 0, 0, sy, 0, 0); }

bool LDrawingSurface::TransformUsable() const {
  for (double v : m_)
    if (!Finite(v)) return false;
  // A matrix without an inverse would put the cairo context into its lasting error state, so it is
  // refused beforehand. ScaleTransform(0, 1) gives determinant 0, and scaling both axes by 1e-7
  // gives 1e-14, also refused.
  double det = m_[0] * m_[3] - m_[1] * m_[2];
  return Finite(det) && std::fabs(det) > 1e-12;
}

// Call it only between cairo_save and cairo_restore, so that matrix and operator do not outlast
// the one drawing.
void LDrawingSurface::ApplyTransform() const {
  cairo_matrix_t m;
  cairo_matrix_init(&m, m_[0], m_[1], m_[2], m_[3], m_[4], m_[5]);
  cairo_set_matrix(cairo_, &m);
  cairo_set_operator(cairo_, sourceCopy_ ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
}

bool LDrawingSurface::DrawImage(const LSurfaceImage& image, double srcX, double srcY, double srcW, double srcH,
                                double x, double y, double w, double h, double opacity) {
  if (!cairo_ || !TransformUsable() || !Describes(image)) return false;
  for (double v : {srcX, srcY, srcW, srcH, x, y, w, h, opacity})
    if (!Finite(v)) return false;
  if (srcW <= 0 || srcH <= 0 || w == 0 || h == 0) return false;
  cairo_surface_t* copy = PremultipliedCopy(image);
  if (!copy) return false;
  cairo_pattern_t* pattern = cairo_pattern_create_for_surface(copy);
  // Pattern space: image pixels; user space: the destination rectangle.
  cairo_matrix_t pm;
  // The matrix runs from user space to image pixels, with the last added step acting first. With
  // srcX 10, srcW 20, x 100 and w 40, user x 120 becomes (120 - 100) * 0.5 + 10 = 20. A negative w
  // or h turns the scale negative and mirrors the image.
  cairo_matrix_init_translate(&pm, srcX, srcY);
  cairo_matrix_scale(&pm, srcW / w, srcH / h);
  cairo_matrix_translate(&pm, -x, -y);
  cairo_pattern_set_matrix(pattern, &pm);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
  cairo_pattern_set_filter(pattern, FilterOf(quality_));
  cairo_save(cairo_);
  ApplyTransform();
  cairo_rectangle(cairo_, x, y, w, h);
  // The paint below has no bounds of its own; this clip confines it to the destination rectangle.
  cairo_clip(cairo_);
  cairo_set_source(cairo_, pattern);
  if (opacity >= 1) {
    cairo_paint(cairo_);
  } else {
    cairo_paint_with_alpha(cairo_, opacity < 0 ? 0 : opacity);
  }
  cairo_restore(cairo_);
  bool ok = cairo_status(cairo_) == CAIRO_STATUS_SUCCESS;
  cairo_pattern_destroy(pattern);
  cairo_surface_destroy(copy);
  return ok;
}

bool LDrawingSurface::DrawLine(double x1, double y1, double x2, double y2, const uint8_t bgra[4], double width) {
  if (!cairo_ || !TransformUsable()) return false;
  for (double v : {x1, y1, x2, y2, width})
    if (!Finite(v)) return false;
  cairo_save(cairo_);
  ApplyTransform();
  // A pen thinner than a device pixel draws one pixel wide.
  double ux = 1, uy = 0, vx = 0, vy = 1;
  // Measures one device pixel in user units along both axes and takes the longer. At scale 0.5
  // that is 2 units, so a pen of width 1 is widened to 2. Zero and negative widths end up at one
  // pixel as well.
  cairo_device_to_user_distance(cairo_, &ux, &uy);
  cairo_device_to_user_distance(cairo_, &vx, &vy);
  double onePixel = std::max(std::hypot(ux, uy), std::hypot(vx, vy));
  cairo_set_line_width(cairo_, std::max(width, onePixel));
  SetColour(cairo_, bgra);
  cairo_move_to(cairo_, x1, y1);
  cairo_line_to(cairo_, x2, y2);
  cairo_stroke(cairo_);
  cairo_restore(cairo_);
  return cairo_status(cairo_) == CAIRO_STATUS_SUCCESS;
}

bool LDrawingSurface::FillRectangle(double x, double y, double w, double h, const uint8_t bgra[4]) {
  if (!cairo_ || !TransformUsable()) return false;
  for (double v : {x, y, w, h})
    if (!Finite(v)) return false;
  cairo_save(cairo_);
  ApplyTransform();
  SetColour(cairo_, bgra);
  // No new path is started, because every earlier drawing call has already consumed its own. An
  // empty rectangle draws nothing yet still counts as success.
  cairo_rectangle(cairo_, x, y, w, h);
  cairo_fill(cairo_);
  cairo_restore(cairo_);
  return cairo_status(cairo_) == CAIRO_STATUS_SUCCESS;
}

namespace {

// One bad point drops the whole path, before any of it reaches cairo.
bool PathFinite(const LSurfacePath& path) {
  for (const LPathPoint& p : path.points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// Each op takes its points in turn: one for a move or line, three for a cubic, none for a close.
// Move, line, cubic, close therefore needs 5 points. The lists are not checked against each other,
// so the path must supply enough points for its ops.
void TracePath(cairo_t* cr, const LSurfacePath& path) {
  size_t k = 0;
  for (uint8_t op : path.ops) {
    const LPathPoint* p = path.points.data() + k;
    switch (op) {
      case kPathMove: cairo_move_to(cr, p[0].x, p[0].y); k += 1; break;
      case kPathLine: cairo_line_to(cr, p[0].x, p[0].y); k += 1; break;
      case kPathCubic: cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y); k += 3; break;
      default: cairo_close_path(cr); break;
    }
  }
}

}  // namespace

bool LDrawingSurface::FillPath(const LSurfacePath& path, const uint8_t bgra[4]) {
  if (!cairo_ || !TransformUsable() || !PathFinite(path)) return false;
  cairo_save(cairo_);
  ApplyTransform();
  SetColour(cairo_, bgra);
  // Set after cairo_save, so the choice ends with this call.
  cairo_set_antialias(cairo_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cairo_, CAIRO_FILL_RULE_WINDING);
  cairo_new_path(cairo_);
  TracePath(cairo_, path);
  cairo_fill(cairo_);
  cairo_restore(cairo_);
  return cairo_status(cairo_) == CAIRO_STATUS_SUCCESS;
}

bool LDrawingSurface::StrokePath(const LSurfacePath& path, const uint8_t bgra[4], double width) {
  // Unlike DrawLine, a width of zero or less is refused and thin pens are not widened. The width
  // is in user units: 2 under a scale of 3 covers 6 device pixels.
  if (!cairo_ || !TransformUsable() || !PathFinite(path) || !Finite(width) || width <= 0) return false;
  cairo_save(cairo_);
  ApplyTransform();
  SetColour(cairo_, bgra);
  cairo_set_antialias(cairo_, antialias_ ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cairo_, width);
  cairo_set_line_join(cairo_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cairo_, CAIRO_LINE_CAP_BUTT);
  cairo_set_miter_limit(cairo_, 10.0);
  cairo_new_path(cairo_);
  TracePath(cairo_, path);
  cairo_stroke(cairo_);
  cairo_restore(cairo_);
  return cairo_status(cairo_) == CAIRO_STATUS_SUCCESS;
}
