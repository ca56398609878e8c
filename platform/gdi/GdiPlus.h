// GDI+: graphics, pens, brushes, paths, regions, matrices, fonts, string
// formats and images over cairo. A graphics object over a DC is a second
// cairo context on the DC's own surface, so GDI and GDI+ calls interleaved
// on one paint land in the order made. Every object keeps the status of
// its last failing call; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"

struct _cairo;
struct _cairo_surface;

enum LGpStatus : int32_t {
  kGpOk = 0,
  kGpGenericError = 1,
  kGpInvalidParameter = 2,
  kGpOutOfMemory = 3,
  kGpNotImplemented = 6,
  kGpWrongState = 8,
  kGpFontFamilyNotFound = 14,
};

enum class LGpMatrixOrder { Prepend, Append };
enum class LGpCombine { Replace, Intersect, Union, Xor, Exclude };
enum class LGpUnit { World = 0, Display = 1, Pixel = 2, Point = 3, Inch = 4, Document = 5, Millimeter = 6 };

struct LGpPointF {
  float x = 0, y = 0;
};
struct LGpRectF {
  float x = 0, y = 0, width = 0, height = 0;
};

// x' = m[0] x + m[2] y + m[4], y' = m[1] x + m[3] y + m[5] (GDI+ order
// m11, m12, m21, m22, dx, dy).
struct LGpMatrix {
  double m[6] = {1, 0, 0, 1, 0, 0};
  // Prepend applies the other matrix first (to the drawing), append after.
  void Multiply(const LGpMatrix& other, LGpMatrixOrder order);
  void Translate(double dx, double dy, LGpMatrixOrder order = LGpMatrixOrder::Prepend);
  void Scale(double sx, double sy, LGpMatrixOrder order = LGpMatrixOrder::Prepend);
  void Rotate(double degrees, LGpMatrixOrder order = LGpMatrixOrder::Prepend);
  bool Invertible() const;  // finite and not singular
  LGpPointF Apply(LGpPointF p) const;
};

// A path of figures: lines, Béziers and arcs, closed or open.
class LGpPath {
 public:
  enum Fill { kAlternate = 0, kWinding = 1 };
  Fill fill = kAlternate;
  LGpStatus lastStatus = kGpOk;

  void StartFigure();
  void CloseFigure();
  void AddLine(float x1, float y1, float x2, float y2);
  void AddLines(const LGpPointF* points, int32_t count);
  void AddBezier(LGpPointF p1, LGpPointF p2, LGpPointF p3, LGpPointF p4);
  // The arc of the ellipse in the box, from start sweeping (degrees,
  // clockwise on screen).
  void AddArc(float x, float y, float w, float h, float startDegrees, float sweepDegrees);
  void AddRectangle(float x, float y, float w, float h);
  void AddEllipse(float x, float y, float w, float h);
  void AddPolygon(const LGpPointF* points, int32_t count);
  // Glyph outlines of the text in the family and style at the em size
  // (pixels), laid out from the origin without a box.
  void AddString(const char16_t* text, int32_t length, const char16_t* family, int32_t style, float emSize,
                 LGpPointF origin);
  void Transform(const LGpMatrix& matrix);
  bool IsVisible(float x, float y) const;  // inside by the fill mode
  LGpRectF Bounds() const;
  bool Empty() const { return ops_.empty(); }
  // The figures as connected points, curves cut into lines no farther than
  // the flatness from them; each figure starts a new run (its index in
  // starts).
  void Flatten(float flatness, std::vector<LGpPointF>* points, std::vector<int32_t>* starts = nullptr) const;
  // Appends the other path's figures; connect joins its first figure to
  // this path's open figure with a line.
  void AddPath(const LGpPath& other, bool connect);

  // Traces the path into a cairo context under its present transform.
  void Trace(_cairo* cr) const;

 private:
  struct Op {
    int kind;  // 0 move, 1 line, 2 curve, 3 close
    LGpPointF p[3];
  };
  void LineTo(LGpPointF p);
  std::vector<Op> ops_;
  bool open_ = false;  // a figure is running
  LGpPointF last_;
};

// A region as the steps that made it (device coordinates): infinite, then
// each path combined in.
struct LGpRegion {
  struct Step {
    LGpCombine mode;
    std::shared_ptr<LGpPath> path;  // null: infinite
  };
  std::vector<Step> steps{{LGpCombine::Replace, nullptr}};
  LGpStatus lastStatus = kGpOk;
  void MakeInfinite() { steps = {{LGpCombine::Replace, nullptr}}; }
  void Combine(const LGpPath& path, LGpCombine mode);
  bool IsInfinite() const { return steps.size() == 1 && !steps[0].path; }
};

enum class LGpWrap { Tile = 0, TileFlipX = 1, TileFlipY = 2, TileFlipXY = 3, Clamp = 4 };

struct LGpBrush {
  enum Kind { kSolid, kLinear, kTexture, kRadial } kind = kSolid;
  uint32_t argb = 0xFF000000;
  // Linear gradients: colours at the two points, repeated by the wrap mode.
  LGpPointF from, to;
  uint32_t argbTo = 0xFF000000;
  // Interpolation colours {position 0..1, argb}; when set they replace the
  // two end colours. Radial brushes fill the ellipse about the centre
  // (from) with the radii (to.x, to.y), the stops running from the focus
  // (the centre unless moved) out to the rim.
  std::vector<std::pair<float, uint32_t>> stops;
  LGpPointF focus;
  LGpWrap wrap = LGpWrap::Tile;
  LGpMatrix transform;
  _cairo_surface* texture = nullptr;  // textures: a reference
  LGpStatus lastStatus = kGpOk;

  static LGpBrush Solid(uint32_t argb);
  static LGpBrush Linear(LGpPointF from, LGpPointF to, uint32_t argbFrom, uint32_t argbTo);
  static LGpBrush Radial(LGpPointF centre, float radiusX, float radiusY);
  LGpBrush() = default;
  LGpBrush(const LGpBrush& other);
  LGpBrush& operator=(const LGpBrush& other);
  ~LGpBrush();
};

struct LGpPen {
  LGpBrush brush;
  float width = 1;
  int32_t startCap = 0, endCap = 0;  // 0 flat, 1 square, 2 round, 3 triangle
  int32_t dashCap = 0;               // 0 flat, 2 round, 3 triangle
  int32_t lineJoin = 0;              // 0 miter, 1 bevel, 2 round, 3 miter clipped
  int32_t dashStyle = 0;             // 0 solid .. 4 dash-dot-dot, 5 custom
  std::vector<float> dashPattern;    // in widths
  float miterLimit = 10;
  float dashOffset = 0;
  LGpStatus lastStatus = kGpOk;
  static LGpPen Of(uint32_t argb, float width);
};

// Font style bits: 1 bold, 2 italic, 4 underline, 8 strikeout.
struct LGpFont {
  std::u16string family;
  float size = 0;
  int32_t style = 0;
  LGpUnit unit = LGpUnit::Point;
  LGpStatus lastStatus = kGpOk;
  // The em size in pixels at 96 dpi (world and pixel units are pixels).
  double EmPixels() const;
  // A font from a LOGFONT: the em height in pixels.
  static LGpFont FromLogFont(const LLogFont& font);
  // The distance from the top of a laid-out line to its baseline, in the
  // font's units (pixels for world and pixel units).
  double Ascent() const;
};

inline constexpr int32_t kGpStringDirectionRightToLeft = 0x0001;
inline constexpr int32_t kGpStringMeasureTrailingSpaces = 0x0800;
inline constexpr int32_t kGpStringNoWrap = 0x1000;
inline constexpr int32_t kGpStringLineLimit = 0x2000;
inline constexpr int32_t kGpStringNoClip = 0x4000;

struct LGpStringFormat {
  int32_t flags = 0;
  int32_t alignment = 0;      // 0 near, 1 centre, 2 far
  int32_t lineAlignment = 0;
  int32_t trimming = 0;       // 0 none, 1 character, 2 word, 3 ellipsis character, 4 ellipsis word, 5 path
  int32_t hotkeyPrefix = 0;   // 0 none, 1 show, 2 hide
  // The generic typographic format: no padding, line limit, no clipping.
  static LGpStringFormat Typographic() { return {kGpStringLineLimit | kGpStringNoClip, 0, 0, 0, 0}; }
};

// Pixel formats of images laid over memory.
enum class LGpPixelFormat { Argb32, Pargb32, Rgb32, Rgb24, Rgb565, Rgb555, Argb1555 };

// An image: a premultiplied cairo surface, its own or over the caller's
// premultiplied 32-bit rows (no copy).
class LGpImage {
 public:
  LGpImage() = default;
  ~LGpImage();
  LGpImage(const LGpImage&) = delete;
  LGpImage& operator=(const LGpImage&) = delete;
  // Rows of the format; straight alpha and 16/24-bit pixels are converted
  // into a surface of its own, premultiplied 32-bit rows used in place.
  bool FromMemory(const uint8_t* pixels, int32_t width, int32_t height, int64_t stride, LGpPixelFormat format);
  bool FromBitmap(PlatformGdiObject bitmap);
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  // Null for straight-alpha rows, which are converted band by band as
  // they are drawn (LGpGraphics::DrawImage).
  _cairo_surface* Surface() const { return surface_; }
  const uint8_t* StraightRows(int64_t* stride) const {
    *stride = straightStride_;
    return straight_;
  }
  LGpStatus lastStatus = kGpOk;

 private:
  const uint8_t* straight_ = nullptr;
  int64_t straightStride_ = 0;
  _cairo_surface* surface_ = nullptr;
  bool ownsPixels_ = false;  // a converted copy, not the caller's rows
  int32_t width_ = 0, height_ = 0;
};

// Smoothing 3 none / 4 antialias; pixel offset 0 default, 3 none (shapes
// shift half a pixel), 4 half; interpolation as the image operations'
// quality; text hint 1 single-bit grid fit, 4 antialias.
class LGpGraphics {
 public:
  ~LGpGraphics();
  LGpGraphics(const LGpGraphics&) = delete;
  LGpGraphics& operator=(const LGpGraphics&) = delete;
  // Over the DC's surface with its origin and clip at this moment.
  static std::unique_ptr<LGpGraphics> FromDc(PlatformDc dc);
  // Over a cairo image surface (an image's pixels).
  static std::unique_ptr<LGpGraphics> FromSurface(_cairo_surface* surface);

  LGpStatus lastStatus = kGpOk;

  void SetSmoothingMode(int32_t mode) { smoothing_ = mode; }
  int32_t SmoothingMode() const { return smoothing_; }
  void SetTextRenderingHint(int32_t hint) { textHint_ = hint; }
  int32_t TextRenderingHint() const { return textHint_; }
  void SetPixelOffsetMode(int32_t mode) { pixelOffset_ = mode; }
  void SetInterpolationMode(int32_t quality) { interpolation_ = quality; }
  void SetSourceCopy(bool copy) { sourceCopy_ = copy; }
  void SetPageUnit(LGpUnit unit) { pageUnit_ = unit; }

  void SetTransform(const LGpMatrix& m) { transform_ = m; }
  const LGpMatrix& Transform() const { return transform_; }
  void ResetTransform() { transform_ = {}; }
  void MultiplyTransform(const LGpMatrix& m, LGpMatrixOrder order = LGpMatrixOrder::Prepend) {
    transform_.Multiply(m, order);
  }
  void TranslateTransform(double dx, double dy, LGpMatrixOrder order = LGpMatrixOrder::Prepend) {
    transform_.Translate(dx, dy, order);
  }
  void ScaleTransform(double sx, double sy, LGpMatrixOrder order = LGpMatrixOrder::Prepend) {
    transform_.Scale(sx, sy, order);
  }
  void RotateTransform(double degrees, LGpMatrixOrder order = LGpMatrixOrder::Prepend) {
    transform_.Rotate(degrees, order);
  }

  // Clip: world coordinates in, kept in device space.
  void SetClipRect(LGpRectF rect, LGpCombine mode);
  void SetClipPath(const LGpPath& path, LGpCombine mode);
  void SetClipRegion(const LGpRegion& region, LGpCombine mode);
  void ResetClip() { clip_.MakeInfinite(); }
  void GetClip(LGpRegion* out) const { *out = clip_; }
  // Device bounds of the clip (the surface when infinite), in world units
  // when the transform is a translation.
  LGpRectF ClipBounds() const;

  uint32_t Save();
  void Restore(uint32_t token);

  void Clear(uint32_t argb);
  void FillRectangle(const LGpBrush& brush, float x, float y, float w, float h);
  void FillPath(const LGpBrush& brush, const LGpPath& path);
  void DrawPath(const LGpPen& pen, const LGpPath& path);
  void DrawLine(const LGpPen& pen, float x1, float y1, float x2, float y2);
  void DrawLines(const LGpPen& pen, const LGpPointF* points, int32_t count);
  void DrawRectangle(const LGpPen& pen, float x, float y, float w, float h);
  void DrawEllipse(const LGpPen& pen, float x, float y, float w, float h);
  void FillEllipse(const LGpBrush& brush, float x, float y, float w, float h);
  void DrawArc(const LGpPen& pen, float x, float y, float w, float h, float start, float sweep);
  void FillPolygon(const LGpBrush& brush, const LGpPointF* points, int32_t count);
  // The source rectangle into the destination, edges sampled mirrored
  // (TileFlipXY), opacity alpha.
  void DrawImage(const LGpImage& image, LGpRectF destination, LGpRectF source, float alpha);

  // Text through pango in the layout rectangle (width or height 0: no box).
  void DrawString(const char16_t* text, int32_t length, const LGpFont& font, LGpRectF layout,
                  const LGpStringFormat& format, const LGpBrush& brush);
  // The bounding box of the laid-out text; characters fitted and lines.
  LGpRectF MeasureString(const char16_t* text, int32_t length, const LGpFont& font, LGpRectF layout,
                         const LGpStringFormat& format, int32_t* charsFitted = nullptr, int32_t* lines = nullptr);
  // One rectangle list per range {first, length} (UTF-16 units).
  bool MeasureCharacterRanges(const char16_t* text, int32_t length, const LGpFont& font, LGpRectF layout,
                              const LGpStringFormat& format, const int32_t* ranges, int32_t rangeCount,
                              std::vector<std::vector<LGpRectF>>* out);

  // The DC under the graphics (0 over an image); drawing through it lands
  // in order with the graphics' own.
  PlatformDc GetDc() const { return dc_; }
  _cairo_surface* Surface() const { return surface_; }

 private:
  LGpGraphics() = default;
  // A context with clip and transform set for a drawing; null when the
  // transform cannot draw.
  _cairo* Begin(bool shape);
  void End();
  void ApplySource(const LGpBrush& brush);
  void DrawStraightImage(const LGpImage& image, LGpRectF destination, LGpRectF source, float alpha);
  void ApplyPen(const LGpPen& pen);
  void* Layout(const char16_t* text, int32_t length, const LGpFont& font, LGpRectF layout,
               const LGpStringFormat& format, double* offsetY);

  struct State {
    LGpMatrix transform;
    LGpRegion clip;
    int32_t smoothing, textHint, pixelOffset, interpolation;
    bool sourceCopy;
  };
  _cairo_surface* surface_ = nullptr;
  _cairo* cr_ = nullptr;
  PlatformDc dc_ = 0;
  std::vector<LRect> baseClip_;  // device; empty: the whole surface
  int32_t originX_ = 0, originY_ = 0;
  LGpMatrix transform_;
  LGpRegion clip_;
  int32_t smoothing_ = 4, textHint_ = 4, pixelOffset_ = 0, interpolation_ = 1;
  bool sourceCopy_ = false;
  LGpUnit pageUnit_ = LGpUnit::Pixel;
  std::vector<State> saved_;
};
