// The SVG picture: a document size, a viewBox and the ordered list of
// shapes the reader built, which the renderer draws in order. Colours are
// 0x00BBGGRR with a separate alpha byte.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frame/ImageBuffer.h"
#include "platform/gdi/GdiPlus.h"

inline constexpr int32_t kSvgMaxStops = 20;

struct LSvgStopColor {
  uint32_t color = 0;
  uint8_t alpha = 255;
};

// A fill or stroke: 0 none, 1 solid, 2 linear gradient (x1, y1, x2, y2),
// 3 radial gradient (centre x, centre y, radius, radius).
struct LSvgPaint {
  int32_t kind = 0;
  uint32_t color = 0;
  uint8_t alpha = 255;
  float geometry[4] = {};
  float stopOffsets[kSvgMaxStops] = {};
  LSvgStopColor stopColors[kSvgMaxStops];
  int32_t stopCount = 0;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  LSvgPaint() = default;
  static LSvgPaint Solid(uint32_t color, uint8_t alpha);
  // Copies everything, the stop count clamped to the 20 kept.
  void CopyFrom(const LSvgPaint& other);
};

enum LSvgShapeKind : int32_t {
  kSvgCircle = 0,
  kSvgEllipse = 1,
  kSvgLine = 2,
  kSvgPolygon = 3,
  kSvgPolyline = 4,
  kSvgRect = 5,
  kSvgPath = 6,
  kSvgImage = 7,
  kSvgText = 8,
};

// Path segments, absolute: 0 move (x y), 2 line (x y), 4 cubic (x1 y1 x2
// y2 x y), 6 quadratic (x1 y1 x y), 12 arc (rx ry rotation large sweep x
// y), 14 close. The odd types are the relative forms.
struct LSvgPathSegment {
  int32_t type = 0;
  std::vector<float> values;
};

// A run of text (up to 259 characters) or one glyph on a path, with its
// position and rotation in degrees.
struct LSvgTextSpan {
  std::u16string text;
  float x = 0, y = 0, rotation = 0;
};

// The text shape's font: family, size in user units, style bits 1 bold,
// 2 italic, 4 underline, 8 strikeout.
struct LSvgFont {
  std::u16string face;
  float size = 16;
  int32_t style = 0;
};

struct LSvgShape {
  LSvgShapeKind kind = kSvgPath;
  LGpPath clipPath;  // empty: not clipped
  float bounds[4] = {};  // min x, min y, max x, max y
  std::u16string id;
  float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Stroke and fill (not for images).
  LSvgPaint stroke;
  float strokeWidth = 1;
  int32_t lineJoin = 0;   // 0 miter, 1 bevel, 2 round
  float miterLimit = 4;
  int32_t lineCap = 0;    // 0 butt, 1 square, 2 round
  int32_t dashStyle = 0;  // 5: the dash list applies
  std::vector<float> dashes;
  LSvgPaint fill;
  int32_t spreadMethod = 0;  // 0 pad, 1 reflect, 2 repeat
  int32_t fillRule = 0;      // 0 nonzero, otherwise evenodd
  int32_t units = -1;
  // Geometry by kind: circle cx cy r; ellipse cx cy rx ry; line x1 y1 x2
  // y2; rect x y w h rx ry; image x y w h.
  float geometry[6] = {};
  std::vector<LGpPointF> points;          // polygon, polyline
  std::vector<LSvgPathSegment> segments;  // path
  LImageBuffer image;                     // image: BGRA32 pixels
  LSvgFont font;                          // text
  bool continues = false;
  std::vector<LSvgTextSpan> spans;
};

struct LSvgPicture {
  float width = 0, height = 0;
  float viewBox[4] = {};
  float mmPerUnitX = 0, mmPerUnitY = 0;
  float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  int32_t bitsPerPixel = 0;
  std::u16string title;
  std::vector<std::unique_ptr<LSvgShape>> shapes;
};
