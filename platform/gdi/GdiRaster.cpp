// GDI's raster rules in our own integer code where cairo draws otherwise.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/SystemMetrics.h"
#include "platform/gdi/GdiInternal.h"

namespace {

// A view of premultiplied 32-bit rows.
struct Pixels {
  // First byte of row 0, or null when the surface gave no pixels, which callers must test before
  // using Row.
  uint8_t* data = nullptr;
  int64_t stride = 0;
  int32_t width = 0, height = 0;
  // The stride is 64-bit, so the offset is computed in 64 bits. There is no range check: ThinLine,
  // BltRows and CopyOf test y first, while ForEachSpan takes its rows from the clip rectangles.
  uint32_t* Row(int32_t y) const { return reinterpret_cast<uint32_t*>(data + stride * y); }
};

Pixels Open(LGdiDcRecord* dc) {
  Pixels p;
  p.data = GdiPixelsBegin(dc, &p.stride, &p.width, &p.height);
  return p;
}

// Logical corners to device pixels, each corner mapped by itself, so the result can come out
// reversed; callers that accept any order pass it through Normalised.
LRect DeviceRect(LGdiDcRecord* dc, int32_t l, int32_t t, int32_t r, int32_t b) {
  return {GdiDeviceX(dc, l), GdiDeviceY(dc, t), GdiDeviceX(dc, r), GdiDeviceY(dc, b)};
}

// Sorts the edges of a half-open rectangle without moving them: {5, 2, 1, 8} becomes {1, 2, 5, 8}.
LRect Normalised(LRect r) {
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  return r;
}

// Calls fn(row, x0, x1, y) for every clipped span of the device rectangle.
template <typename Fn>
LRect ForEachSpan(LGdiDcRecord* dc, const LRect& device, Fn fn) {
  // Starts inside out so that the first min and max take the first span rectangle's own edges. A
  // left still at INT32_MAX afterwards means that nothing was hit.
  LRect touched{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  Pixels p = Open(dc);
  if (!p.data) return {};
  for (const LRect& c : GdiClip(dc)) {
    LRect r;
    if (!GdiIntersect(device, c, &r)) continue;
    // Spans are half-open and already cut to the clip. Callers that XOR the destination count on a
    // pixel coming up once, so the clip rectangles must not overlap.
    for (int32_t y = r.top; y < r.bottom; ++y) fn(p.Row(y), r.left, r.right, y);
    touched = {std::min(touched.left, r.left), std::min(touched.top, r.top), std::max(touched.right, r.right),
               std::max(touched.bottom, r.bottom)};
  }
  // The inside-out start value must not reach GdiPixelsEnd as a damage rectangle; an empty one
  // goes instead, and the access is still closed.
  if (touched.left == INT32_MAX) touched = {};
  GdiPixelsEnd(dc, touched);
  return touched;
}

// Per-pixel form of the clip test for ThinLine, which has no spans to intersect; right and bottom
// edges are outside, as in ForEachSpan.
bool InClip(LGdiDcRecord* dc, int32_t x, int32_t y) {
  for (const LRect& c : GdiClip(dc))
    if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) return true;
  return false;
}

// Ternary raster operation, bitwise over the colour bytes.
uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  // The common codes are answered directly; the loop below gives the same results by truth table.
  switch (code) {
    case 0xCC: return s;
    case 0xF0: return p;
    case 0x5A: return p ^ d;
    case 0x66: return s ^ d;
    case 0x55: return ~d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x00: return 0;
    case 0xFF: return ~0u;
    default: break;
  }
  // Bit i of the code is the result where pattern, source and destination bits spell i (pattern 4,
  // source 2, destination 1). Each set bit adds its minterm for all 32 bits at once. Code 0xB8 has
  // bits 3, 4, 5 and 7: 3 and 7 give s & d, 4 and 5 give p & ~s, so the destination stays where
  // the source is 1 and the pattern shows where it is 0.
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code >> i & 1)) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// The code sits in bits 16 to 23. Table entries that differ just in the source bit are two apart,
// so the source matters if any such pair differs. 0x88 shifted by two is 0x22, the XOR is 0xAA,
// and masked with 0x33 it leaves 0x22: used. 0x5A leaves 0: not used.
bool RopUsesSource(uint32_t rop) { return (((rop >> 2) ^ rop) & 0x330000) != 0; }
// Same test for the pattern, whose entries lie four apart: 0xF0 leaves 0x0F and uses it, 0xCC
// leaves 0 and does not.
bool RopUsesPattern(uint32_t rop) { return (((rop >> 4) ^ rop) & 0x0F0000) != 0; }

// The pattern pixel of the DC's brush at a device position.
struct Pattern {
  // Pixel returned for all positions when there is no tile.
  uint32_t solid = 0;
  // Borrowed from the brush's surface, so the Pattern must not outlive the brush.
  const uint8_t* data = nullptr;
  int64_t stride = 0;
  // Tile size, and the device position where a tile's top left corner falls.
  int32_t w = 0, h = 0, ox = 0, oy = 0;
  // Stays true for a missing or null brush; PatternFill then skips operations that need a pattern.
  bool empty = true;
  uint32_t At(int32_t x, int32_t y) const {
    if (!data) return solid;
    // The remainder of a negative number is negative in C++, so the width is added and the
    // remainder taken again: three pixels left of the origin with an 8-pixel tile gives -3, then
    // 5, the sixth column.
    int32_t px = ((x - ox) % w + w) % w, py = ((y - oy) % h + h) % h;
    return reinterpret_cast<const uint32_t*>(data + stride * py)[px];
  }
};

Pattern PatternOf(LGdiDcRecord* dc, PlatformGdiObject brushHandle) {
  Pattern pat;
  auto* brush = GdiGet<LGdiBrushRecord>(brushHandle, kGdiObjectBrush);
  if (!brush || brush->null) return pat;
  pat.empty = false;
  if (brush->pattern) {
    // Cairo may hold pending drawing for the surface; its bytes can be read directly after a
    // flush.
    cairo_surface_flush(brush->pattern);
    pat.data = cairo_image_surface_get_data(brush->pattern);
    pat.stride = cairo_image_surface_get_stride(brush->pattern);
    pat.w = cairo_image_surface_get_width(brush->pattern);
    pat.h = cairo_image_surface_get_height(brush->pattern);
    // The brush origin is relative to the DC's own, so both are added to give the tile's phase in
    // the device coordinates that At receives.
    pat.ox = dc->ox + dc->state.brushOrg.x;
    pat.oy = dc->oy + dc->state.brushOrg.y;
  } else {
    uint32_t color = 0;
    GdiSolidColor(dc, brush, &color);
    pat.solid = GdiPixelOf(color);
  }
  return pat;
}

// Colour bytes change; alpha follows the operation only for whole copies.
inline uint32_t Combine(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  // Rop3 works on all 32 bits, so the alpha byte of its result is meaningless after an inversion
  // or XOR and is replaced below. Inverting 0xFF102030 gives 0x00EFDFCF, which is stored as
  // 0xFFEFDFCF.
  uint32_t r = Rop3(code, p, s, d);
  if (code == 0xCC) return s;
  // Pattern, black and white fills do not depend on the old pixel and come out opaque; the mixed
  // operations after this line keep the destination's alpha.
  if (code == 0xF0 || code == 0x00 || code == 0xFF) return (r & 0x00FFFFFF) | 0xFF000000u;
  return (r & 0x00FFFFFF) | (d & 0xFF000000u);
}

// A cosmetic pen's dash pattern in pixels (on, off, ...); empty for solid.
std::vector<int> DashesOf(uint32_t style) {
  // Entries at even indexes are drawn and those at odd ones skipped. Each list needs an even
  // length, or ThinLine's parity test would flip when the index wraps.
  switch (style) {
    case PS_DASH: return {18, 6};
    case PS_DOT: return {3, 3};
    case PS_DASHDOT: return {9, 6, 3, 6};
    case PS_DASHDOTDOT: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

// A line of a 1-pixel pen from one device point to another, the end point
// left out (Bresenham, as GDI steps).
void ThinLine(LGdiDcRecord* dc, const Pixels& p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t pixel,
              const std::vector<int>& dashes, LRect* touched) {
  // Error-term stepping for all octants: dx is kept positive and dy negative, and the signs of
  // travel go into sx and sy.
  int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy;
  // The dash state is local, so each segment of a polyline starts again with a full first dash.
  int dashIndex = 0, dashLeft = dashes.empty() ? 0 : dashes[0];
  // Ends on reaching the end point, before plotting it; a line from a point to itself therefore
  // draws nothing.
  while (x0 != x1 || y0 != y1) {
    bool on = dashes.empty() || dashIndex % 2 == 0;
    // Pixels outside the surface or clip are skipped but still walked, which keeps the slope and
    // the dash phase the same however the line is clipped. The bounds test must come before Row.
    if (on && x0 >= 0 && y0 >= 0 && x0 < p.width && y0 < p.height && InClip(dc, x0, y0)) {
      p.Row(y0)[x0] = pixel;
      *touched = {std::min(touched->left, x0), std::min(touched->top, y0), std::max(touched->right, x0 + 1),
                  std::max(touched->bottom, y0 + 1)};
    }
    // Counts down on drawn and skipped pixels alike, then moves to the next run.
    if (!dashes.empty() && --dashLeft <= 0) {
      dashIndex = (dashIndex + 1) % static_cast<int>(dashes.size());
      dashLeft = dashes[dashIndex];
    }
    // Both tests use this one value, although the first may change err, so a step can go
    // diagonally. From (0,0) to (4,2) err starts at 2 and the pixels are (0,0), (1,1), (2,1) and
    // (3,2).
    int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

// Lines through the points with the DC's pen (logical coordinates).
bool PenLines(LGdiDcRecord* dc, const LPoint* points, int32_t count) {
  auto* pen = GdiGet<LGdiPenRecord>(dc->state.pen, kGdiObjectPen);
  // A missing pen is a failure; too few points with a valid pen is a success that draws nothing.
  if (!pen || count < 2) return pen != nullptr;
  if (pen->pen.style == PS_NULL) return true;
  // Widths 0 and 1 both mean one device pixel. This branch writes rows directly and so converts
  // each point to device coordinates; the wide branch hands logical coordinates to cairo.
  if (pen->pen.width <= 1) {
    Pixels p = Open(dc);
    if (!p.data) return false;
    LRect touched{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    std::vector<int> dashes = DashesOf(pen->pen.style);
    // Each segment leaves out its end and the next one begins there, so joints are plotted once
    // and the last point of the chain stays undrawn.
    for (int32_t i = 1; i < count; ++i)
      ThinLine(dc, p, GdiDeviceX(dc, points[i - 1].x), GdiDeviceY(dc, points[i - 1].y), GdiDeviceX(dc, points[i].x),
               GdiDeviceY(dc, points[i].y), GdiPixelOf(pen->pen.color), dashes, &touched);
    GdiPixelsEnd(dc, touched.left == INT32_MAX ? LRect{} : touched);
    return true;
  }
  // Geometric pens: round ends and joins, centred on the pixel centres.
  cairo_t* cr = GdiContext(dc);
  if (!cr) return false;
  cairo_save(cr);
  // Without antialiasing the edges stay hard, like those of the thin lines. The save and restore
  // keep this and the line settings away from later drawing.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, pen->pen.width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  GdiSetSource(cr, pen->pen.color);
  cairo_move_to(cr, points[0].x + 0.5, points[0].y + 0.5);
  for (int32_t i = 1; i < count; ++i) cairo_line_to(cr, points[i].x + 0.5, points[i].y + 0.5);
  cairo_stroke(cr);
  cairo_restore(cr);
  return true;
}

// Takes a logical rectangle, unlike ForEachSpan. The context must have no path left over on entry,
// since cairo_rectangle adds to it; the fill then clears it.
bool FillSolid(LGdiDcRecord* dc, const LRect& rect, uint32_t color) {
  cairo_t* cr = GdiContext(dc);
  if (!cr) return false;
  cairo_rectangle(cr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  GdiSetSource(cr, color);
  cairo_fill(cr);
  return true;
}

// Pattern and raster operation over a logical rectangle.
bool PatternFill(LGdiDcRecord* dc, const LRect& logical, PlatformGdiObject brush, uint32_t rop) {
  // Used by the span path, which needs ordered device edges; the solid path below normalises the
  // logical rectangle instead.
  LRect device = Normalised(DeviceRect(dc, logical.left, logical.top, logical.right, logical.bottom));
  // Of the 32-bit operation just bits 16 to 23 are the truth table: PATCOPY, 0x00F00021, gives
  // 0xF0.
  uint8_t code = static_cast<uint8_t>(rop >> 16);
  Pattern pat = PatternOf(dc, brush);
  // A null brush paints nothing and counts as success. Operations that ignore the pattern, such as
  // an inversion, go on without a brush.
  if (RopUsesPattern(rop) && pat.empty) return true;
  uint32_t solid;
  auto* b = GdiGet<LGdiBrushRecord>(brush, kGdiObjectBrush);
  // Plain copies of a solid colour go through cairo; tiles and all other operations are done pixel
  // by pixel.
  if (code == 0xF0 && b && GdiSolidColor(dc, b, &solid)) {
    return FillSolid(dc, Normalised(logical), solid);
  }
  ForEachSpan(dc, device, [&](uint32_t* row, int32_t x0, int32_t x1, int32_t y) {
    // The source is passed as 0, so operations that read one must be turned away by the caller, as
    // PlatformPatBlt does.
    for (int32_t x = x0; x < x1; ++x) row[x] = Combine(code, pat.At(x, y), 0, row[x]);
  });
  return true;
}

// A result of 0 counts as no colour set, so black from the system also yields the fallback.
uint32_t SysColor(int32_t index, uint32_t fallback) {
  uint32_t c = PlatformGetSysColor(index);
  return c ? c : fallback;
}

}  // namespace

bool PlatformMoveTo(PlatformDc handle, int32_t x, int32_t y, LPoint* old) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  // Read before the overwrite on the next line.
  if (old) *old = dc->state.position;
  dc->state.position = {x, y};
  return true;
}

bool PlatformLineTo(PlatformDc handle, int32_t x, int32_t y) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  // The start has to be taken before the position moves. The position advances even if the drawing
  // then fails.
  LPoint points[2] = {dc->state.position, {x, y}};
  dc->state.position = {x, y};
  return PenLines(dc, points, 2);
}

// Neither reads nor moves the DC's current position, unlike PlatformLineTo.
bool PlatformPolyline(PlatformDc handle, const LPoint* points, int32_t count) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || !points || count < 2) return false;
  return PenLines(dc, points, count);
}

bool PlatformFillRect(PlatformDc handle, const LRect& rect, PlatformGdiObject brush) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  if (rect.Empty()) return true;
  return PatternFill(dc, rect, brush, PATCOPY);
}

bool PlatformFrameRect(PlatformDc handle, const LRect& rect, PlatformGdiObject brush) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* b = GdiGet<LGdiBrushRecord>(brush, kGdiObjectBrush);
  if (!dc || !b) return false;
  if (rect.Empty()) return true;
  uint32_t color;
  // Solid brushes take this path; others are tiled strip by strip below.
  if (GdiSolidColor(dc, b, &color)) {
    // One path of the four one-pixel sides, filled once.
    cairo_t* cr = GdiContext(dc);
    if (!cr) return false;
    int32_t w = rect.Width(), h = rect.Height();
    cairo_rectangle(cr, rect.left, rect.top, w, 1);
    // Top and bottom take the full width and the sides just the rows between, so nothing overlaps.
    // A 4 by 3 frame covers 4 + 4 + 1 + 1 = 10 pixels. The guards keep a one-row or one-column
    // rectangle from getting the same side twice.
    if (h > 1) {
      cairo_rectangle(cr, rect.left, rect.bottom - 1, w, 1);
      cairo_rectangle(cr, rect.left, rect.top + 1, 1, h - 2);
      if (w > 1) cairo_rectangle(cr, rect.right - 1, rect.top + 1, 1, h - 2);
    }
    GdiSetSource(cr, color);
    cairo_fill(cr);
    return true;
  }
  // These strips do overlap at the corners, which does no harm: PATCOPY ignores the old pixel and
  // the tile gives the same value both times.
  PatternFill(dc, {rect.left, rect.top, rect.right, rect.top + 1}, brush, PATCOPY);
  PatternFill(dc, {rect.left, rect.bottom - 1, rect.right, rect.bottom}, brush, PATCOPY);
  PatternFill(dc, {rect.left, rect.top, rect.left + 1, rect.bottom}, brush, PATCOPY);
  PatternFill(dc, {rect.right - 1, rect.top, rect.right, rect.bottom}, brush, PATCOPY);
  return true;
}

bool PlatformRectangle(PlatformDc handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  // Right and bottom are exclusive: for 0, 0, 10, 5 the outline runs through columns 0 to 9 and
  // rows 0 to 4, and the fill covers {1, 1, 9, 4}.
  LRect r = Normalised({left, top, right, bottom});
  auto* pen = GdiGet<LGdiPenRecord>(dc->state.pen, kGdiObjectPen);
  bool outline = pen && pen->pen.style != PS_NULL;
  // Without a pen the filled area is one pixel smaller on the right and bottom.
  LRect inside = outline ? LRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}
                         : LRect{r.left, r.top, r.right - 1, r.bottom - 1};
  // Filled before the outline, so a pen wider than one pixel lies over the edge of the fill.
  if (!inside.Empty()) PatternFill(dc, inside, dc->state.brush, PATCOPY);
  if (outline) {
    // The ring returns to its first point because PenLines leaves out the last pixel of each thin
    // segment; closing it fills all four corners, each once.
    LPoint ring[5] = {{r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1},
                      {r.left, r.top}};
    PenLines(dc, ring, 5);
  }
  return true;
}

bool PlatformEllipse(PlatformDc handle, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  LGdiDcRecord* dc = GdiDc(handle);
  cairo_t* cr = dc ? GdiContext(dc) : nullptr;
  if (!cr) return false;
  LRect r = Normalised({left, top, right, bottom});
  if (r.Empty()) return true;
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr, (r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0);
  // Radii are half a pixel short of the box on each side, so the curve runs through the centres of
  // the outermost pixels. A box from 0 to 11 has centre 5.5 and radius 5, spanning 0.5 to 10.5,
  // and a one-pixel pen then covers columns 0 to 10.
  cairo_scale(cr, (r.Width() - 1) / 2.0, (r.Height() - 1) / 2.0);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  // The path survives the restore but the scale does not, so the pen below keeps an even width
  // around the ellipse instead of being stretched with it.
  cairo_restore(cr);
  uint32_t color;
  auto* brush = GdiGet<LGdiBrushRecord>(dc->state.brush, kGdiObjectBrush);
  auto* pen = GdiGet<LGdiPenRecord>(dc->state.pen, kGdiObjectPen);
  cairo_save(cr);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  if (brush && GdiSolidColor(dc, brush, &color)) {
    GdiSetSource(cr, color);
    // Keeps the path for the outline that follows.
    cairo_fill_preserve(cr);
  }
  if (pen && pen->pen.style != PS_NULL) {
    GdiSetSource(cr, pen->pen.color);
    // Width 0 stands for the thinnest pen and would stroke nothing in cairo, so at least 1 is
    // used.
    cairo_set_line_width(cr, std::max(1, pen->pen.width));
    cairo_stroke_preserve(cr);
  }
  // The preserving calls leave the path in the context, where the next shape drawn would pick it
  // up.
  cairo_new_path(cr);
  cairo_restore(cr);
  return true;
}

bool PlatformInvertRect(PlatformDc handle, const LRect& rect) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  ForEachSpan(dc, Normalised(DeviceRect(dc, rect.left, rect.top, rect.right, rect.bottom)),
              [](uint32_t* row, int32_t x0, int32_t x1, int32_t) {
                // Flips the three colour bytes and leaves alpha alone; a second call on the same
                // rectangle restores the picture.
                for (int32_t x = x0; x < x1; ++x) row[x] ^= 0x00FFFFFF;
              });
  return true;
}

bool PlatformDrawFocusRect(PlatformDc handle, const LRect& rect) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  // In device pixels, so the dots stay one pixel in size and the pattern starts at the rectangle's
  // corner, not at the clip's.
  LRect d = Normalised(DeviceRect(dc, rect.left, rect.top, rect.right, rect.bottom));
  if (d.Empty()) return true;
  // Every other pixel of the one-pixel frame, counted from the corner.
  auto dots = [&](uint32_t* row, int32_t x0, int32_t x1, int32_t y) {
    bool edgeRow = y == d.top || y == d.bottom - 1;
    for (int32_t x = x0; x < x1; ++x) {
      bool edge = edgeRow || x == d.left || x == d.right - 1;
      // XOR lets a second identical call erase the frame. For a 4 by 3 rectangle the flipped
      // pixels are columns 0 and 2 of the top and bottom rows and column 3 of the middle row.
      if (edge && ((x - d.left) + (y - d.top)) % 2 == 0) row[x] ^= 0x00FFFFFF;
    }
  };
  // The four strips must not share a pixel, as flipping it twice would undo it. The sides
  // therefore leave out the first and last rows, and the size checks drop strips that would fall
  // on one already done.
  ForEachSpan(dc, {d.left, d.top, d.right, d.top + 1}, dots);
  if (d.Height() > 1) ForEachSpan(dc, {d.left, d.bottom - 1, d.right, d.bottom}, dots);
  if (d.Height() > 2) {
    ForEachSpan(dc, {d.left, d.top + 1, d.left + 1, d.bottom - 1}, dots);
    if (d.Width() > 1) ForEachSpan(dc, {d.right - 1, d.top + 1, d.right, d.bottom - 1}, dots);
  }
  return true;
}

bool PlatformDrawEdge(PlatformDc handle, LRect* rect, uint32_t edge, uint32_t flags) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc || !rect) return false;
  uint32_t light = 0xE3E3E3, highlight = SysColor(COLOR_BTNHIGHLIGHT, 0xFFFFFF);
  uint32_t shadow = SysColor(COLOR_BTNSHADOW, 0xA0A0A0), dark = 0x696969;
  LRect r = *rect;
  // Outer ring then inner ring: top-left colour, bottom-right colour.
  struct Ring {
    // Edge flags that select this ring, and with them the index into the two colour arrays: 0
    // raised, 1 sunken.
    uint32_t raised, sunken;
    uint32_t topLeft[2], bottomRight[2];
  } rings[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, {light, shadow}, {dark, highlight}},
                {BDR_RAISEDINNER, BDR_SUNKENINNER, {highlight, dark}, {shadow, light}}};
  for (const Ring& ring : rings) {
    // Raised wins if both bits are set. A ring with neither bit is skipped without shrinking r, so
    // a lone inner ring is drawn at the outer edge.
    int kind = (edge & ring.raised) ? 0 : (edge & ring.sunken) ? 1 : -1;
    if (kind < 0 || r.Empty()) continue;
    // The order decides the shared corners: bottom and right are painted later and so own the top
    // right and bottom left pixels.
    if (flags & BF_TOP) FillSolid(dc, {r.left, r.top, r.right, r.top + 1}, ring.topLeft[kind]);
    if (flags & BF_LEFT) FillSolid(dc, {r.left, r.top, r.left + 1, r.bottom}, ring.topLeft[kind]);
    if (flags & BF_BOTTOM) FillSolid(dc, {r.left, r.bottom - 1, r.right, r.bottom}, ring.bottomRight[kind]);
    if (flags & BF_RIGHT) FillSolid(dc, {r.right - 1, r.top, r.right, r.bottom}, ring.bottomRight[kind]);
    // Just the sides drawn move inward, for the next ring and for the adjusted result. With all
    // four sides and both rings, {0, 0, 20, 10} ends as {2, 2, 18, 8}.
    if (flags & BF_LEFT) ++r.left;
    if (flags & BF_TOP) ++r.top;
    if (flags & BF_RIGHT) --r.right;
    if (flags & BF_BOTTOM) --r.bottom;
  }
  if (flags & BF_ADJUST) *rect = r;
  return true;
}

bool PlatformGradientFill(PlatformDc handle, const LTriVertex* vertices, int32_t vertexCount, const uint32_t* rectPairs,
                          int32_t rectCount, uint32_t mode) {
  LGdiDcRecord* dc = GdiDc(handle);
  // The horizontal and vertical rectangle modes are the two lowest values; the triangle mode lies
  // above them and is refused.
  if (!dc || !vertices || !rectPairs || mode > GRADIENT_FILL_RECT_V) return false;
  for (int32_t i = 0; i < rectCount; ++i) {
    // Indexes are checked pair by pair, so rectangles before a bad pair have already been painted
    // when this returns false.
    if (rectPairs[2 * i] >= static_cast<uint32_t>(vertexCount) || rectPairs[2 * i + 1] >= static_cast<uint32_t>(vertexCount))
      return false;
    LTriVertex a = vertices[rectPairs[2 * i]], b = vertices[rectPairs[2 * i + 1]];
    if (a.x > b.x) std::swap(a.x, b.x);
    if (a.y > b.y) std::swap(a.y, b.y);
    LRect device = DeviceRect(dc, a.x, a.y, b.x, b.y);
    bool horizontal = mode == GRADIENT_FILL_RECT_H;
    int64_t span = horizontal ? device.Width() : device.Height();
    // Nothing to paint, and it also keeps colourAt from dividing by zero.
    if (span <= 0) continue;
    const LTriVertex& first = vertices[rectPairs[2 * i]];
    const LTriVertex& last = vertices[rectPairs[2 * i + 1]];
    // The colour of step k of n: the 16-bit channels interpolated, high byte kept.
    auto colourAt = [&](int64_t k) {
      auto mix = [&](uint16_t c0, uint16_t c1) {
        // The difference is taken in signed 64 bits because a channel may fall. From 0xFF00 to 0
        // over 4 steps, step 1 is 65280 - 16320 = 48960, whose high byte is 191. Steps run from 0
        // to span - 1, so the last colour is approached but not reached.
        return static_cast<uint32_t>((c0 + (static_cast<int64_t>(c1) - c0) * k / span) >> 8);
      };
      return 0xFF000000u | mix(first.red, last.red) << 16 | mix(first.green, last.green) << 8 | mix(first.blue, last.blue);
    };
    ForEachSpan(dc, device, [&](uint32_t* row, int32_t x0, int32_t x1, int32_t y) {
      if (horizontal) {
        // Measured from the unclipped edge, so clipping hides part of the ramp without shifting
        // it.
        for (int32_t x = x0; x < x1; ++x) row[x] = colourAt(x - device.left);
      } else {
        uint32_t c = colourAt(y - device.top);
        std::fill(row + x0, row + x1, c);
      }
    });
  }
  return true;
}

bool PlatformPatBlt(PlatformDc handle, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
  LGdiDcRecord* dc = GdiDc(handle);
  // There is no source DC here and PatternFill would supply zeros for it.
  if (!dc || RopUsesSource(rop)) return false;
  return PatternFill(dc, {x, y, x + width, y + height}, dc->state.brush, rop);
}

namespace {

// The raster operation from source pixels (device rows) onto the DC.
bool BltRows(LGdiDcRecord* dc, int32_t x, int32_t y, int32_t w, int32_t h, const Pixels& src, int32_t sx, int32_t sy,
             uint32_t rop) {
  // Here sx and sy are pixel positions in src, already in device terms, whereas x, y, w and h are
  // logical coordinates of the target.
  uint8_t code = static_cast<uint8_t>(rop >> 16);
  Pattern pat = PatternOf(dc, dc->state.brush);
  LRect device = DeviceRect(dc, x, y, x + w, y + h);
  ForEachSpan(dc, device, [&](uint32_t* row, int32_t x0, int32_t x1, int32_t yy) {
    // Offsets count from the unclipped target corner, so a clipped blit still shows the matching
    // part of the source.
    int32_t srcY = sy + (yy - device.top);
    // Target pixels with no source pixel behind them are left as they were, here by row and below
    // by column.
    if (srcY < 0 || srcY >= src.height) return;
    const uint32_t* s = src.Row(srcY);
    for (int32_t xx = x0; xx < x1; ++xx) {
      int32_t srcX = sx + (xx - device.left);
      if (srcX < 0 || srcX >= src.width) continue;
      row[xx] = Combine(code, pat.At(xx, yy), s[srcX], row[xx]);
    }
  });
  return true;
}

// A private copy of device rows, so a DC may copy onto itself.
struct OwnedPixels {
  // The view points into this buffer. Moving the struct keeps that valid because the heap block
  // moves along; a copy's view would still point at the original's store.
  std::vector<uint32_t> store;
  Pixels view;
};

OwnedPixels CopyOf(const Pixels& p, int32_t x, int32_t y, int32_t w, int32_t h) {
  OwnedPixels out;
  // Zeroed first, so the parts of the requested area that lie outside p read as transparent black.
  // The cast makes the size product 64-bit on 64-bit platforms.
  out.store.assign(static_cast<size_t>(w) * h, 0);
  out.view = {reinterpret_cast<uint8_t*>(out.store.data()), int64_t{w} * 4, w, h};
  for (int32_t r = 0; r < h; ++r) {
    int32_t yy = y + r;
    if (yy < 0 || yy >= p.height) continue;
    for (int32_t c = 0; c < w; ++c) {
      int32_t xx = x + c;
      if (xx >= 0 && xx < p.width) out.store[static_cast<size_t>(r) * w + c] = p.Row(yy)[xx];
    }
  }
  return out;
}

}  // namespace

bool PlatformBitBlt(PlatformDc handle, int32_t x, int32_t y, int32_t width, int32_t height, PlatformDc source,
                    int32_t sx, int32_t sy, uint32_t rop) {
  LGdiDcRecord* dc = GdiDc(handle);
  if (!dc) return false;
  // Operations that need no source are passed on before the source handle is looked up, so that
  // handle may be invalid for them.
  if (!RopUsesSource(rop)) return PlatformPatBlt(handle, x, y, width, height, rop);
  LGdiDcRecord* src = GdiDc(source);
  // An empty or negative size succeeds without drawing, provided the source DC exists.
  if (!src || width <= 0 || height <= 0) return src != nullptr;
  Pixels s = Open(src);
  if (!s.data) return false;
  int32_t dsx = GdiDeviceX(src, sx), dsy = GdiDeviceY(src, sy);
  // Surfaces are compared, not handles, since two DCs may share one. Reading straight from the
  // rows being written would smear: moving a picture down one row would repeat its first row all
  // the way down.
  if (src->surface == dc->surface) {
    OwnedPixels copy = CopyOf(s, dsx, dsy, width, height);
    return BltRows(dc, x, y, width, height, copy.view, 0, 0, rop);
  }
  return BltRows(dc, x, y, width, height, s, dsx, dsy, rop);
}

bool PlatformStretchBlt(PlatformDc handle, int32_t x, int32_t y, int32_t width, int32_t height, PlatformDc source,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
  LGdiDcRecord* dc = GdiDc(handle);
  LGdiDcRecord* src = GdiDc(source);
  if (!dc || !src) return false;
  // Equal sizes need no resampling. This comes before the size check, so equal zero sizes get
  // PlatformBitBlt's answer and not false.
  if (width == sw && height == sh) return PlatformBitBlt(handle, x, y, width, height, source, sx, sy, rop);
  if (width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return false;
  Pixels s = Open(src);
  if (!s.data) return false;
  // The copy gives the scaling loops plain indexes from 0 and also covers a DC stretched onto
  // itself.
  OwnedPixels region = CopyOf(s, GdiDeviceX(src, sx), GdiDeviceY(src, sy), sw, sh);
  OwnedPixels out;
  out.store.assign(static_cast<size_t>(width) * height, 0);
  out.view = {reinterpret_cast<uint8_t*>(out.store.data()), int64_t{width} * 4, width, height};
  bool box = dc->state.stretchMode == HALFTONE;
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t c = 0; c < width; ++c) {
      uint32_t& o = out.store[static_cast<size_t>(r) * width + c];
      if (!box) {
        // Nearest pixel, with half the source size added to sample away from the edge. Shrinking 4
        // columns to 2 picks columns 1 and 3; widening 2 to 4 picks 0, 0, 1, 1. The products are
        // 64-bit so large sizes do not overflow.
        int32_t px = static_cast<int32_t>((int64_t{c} * sw + sw / 2) / width);
        int32_t py = static_cast<int32_t>((int64_t{r} * sh + sh / 2) / height);
        o = region.store[static_cast<size_t>(std::min(py, sh - 1)) * sw + std::min(px, sw - 1)];
        continue;
      }
      // The source area under the destination pixel, weighted by coverage.
      double x0 = double(c) * sw / width, x1 = double(c + 1) * sw / width;
      double y0 = double(r) * sh / height, y1 = double(r + 1) * sh / height;
      // Weighted sums of the four bytes, and the area they cover. Shrinking 3 columns to 2, the
      // first pixel spans 0 to 1.5: column 0 weighs 1, column 1 weighs 0.5, and the sum is divided
      // by 1.5 (times the row weight).
      double acc[4] = {0, 0, 0, 0}, total = 0;
      for (int32_t yy = static_cast<int32_t>(y0); yy < std::min<double>(y1, sh); ++yy) {
        double wy = std::min<double>(yy + 1, y1) - std::max<double>(yy, y0);
        for (int32_t xx = static_cast<int32_t>(x0); xx < std::min<double>(x1, sw); ++xx) {
          double wgt = wy * (std::min<double>(xx + 1, x1) - std::max<double>(xx, x0));
          uint32_t v = region.store[static_cast<size_t>(yy) * sw + xx];
          // Alpha is averaged just like the colours, which is right because the pixels are
          // premultiplied.
          for (int k = 0; k < 4; ++k) acc[k] += wgt * (v >> (8 * k) & 0xFF);
          total += wgt;
        }
      }
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k)
        v |= static_cast<uint32_t>(std::lround(total > 0 ? acc[k] / total : 0)) << (8 * k);
      o = v;
    }
  }
  // Scaling comes first and the raster operation second, with the scaled pixels as its source.
  return BltRows(dc, x, y, width, height, out.view, 0, 0, rop);
}

bool PlatformAlphaBlend(PlatformDc handle, int32_t x, int32_t y, int32_t width, int32_t height, PlatformDc source,
                        int32_t sx, int32_t sy, int32_t sw, int32_t sh, LBlendFunction blend) {
  LGdiDcRecord* dc = GdiDc(handle);
  LGdiDcRecord* src = GdiDc(source);
  if (!dc || !src || !src->surface || width <= 0 || height <= 0 || sw <= 0 || sh <= 0) return false;
  cairo_t* cr = GdiContext(dc);
  if (!cr) return false;
  cairo_surface_flush(src->surface);
  // DIB bits are written directly: cairo must not take either surface for
  // the blank one it made, or it skips the source or drops the target.
  cairo_surface_mark_dirty(src->surface);
  // With a shared surface the calls above have already done this.
  if (dc->surface != src->surface) {
    cairo_surface_flush(dc->surface);
    cairo_surface_mark_dirty(dc->surface);
  }
  cairo_surface_t* from = src->surface;
  bool owned = false;
  if (!(blend.alphaFormat & AC_SRC_ALPHA)) {
    // Without per-pixel alpha the source counts as opaque.
    from = cairo_image_surface_create_for_data(cairo_image_surface_get_data(src->surface), CAIRO_FORMAT_RGB24,
                                               cairo_image_surface_get_width(src->surface),
                                               cairo_image_surface_get_height(src->surface),
                                               cairo_image_surface_get_stride(src->surface));
    // The wrapper shares the source's pixels and ignores their top byte. It is destroyed at the
    // end; the source's own surface is not ours to release.
    owned = true;
  }
  cairo_save(cr);
  // The paint below has no shape of its own, so this clip is what holds it to the target
  // rectangle. It is set before the scale, in target units.
  cairo_rectangle(cr, x, y, width, height);
  cairo_clip(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, double(width) / sw, double(height) / sh);
  // Offsets are in source pixels because the scale is already in force: drawing 10 pixels 20 wide
  // scales by 2, and the source pixel at sx lands on x.
  cairo_set_source_surface(cr, from, -(GdiDeviceX(src, sx)), -(GdiDeviceY(src, sy)));
  // The filter belongs to the source pattern just set, so it has to follow that call. At equal
  // sizes nearest copies pixels exactly instead of blending neighbours.
  cairo_pattern_set_filter(cairo_get_source(cr),
                           width == sw && height == sh ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
  cairo_paint_with_alpha(cr, blend.constantAlpha / 255.0);
  cairo_restore(cr);
  if (owned) cairo_surface_destroy(from);
  return true;
}

int32_t PlatformSetDiBits(PlatformGdiObject bitmap, int32_t start, int32_t lines, const void* bits,
                          const LDibRows& header) {
  auto* b = GdiGet<LGdiBitmapRecord>(bitmap, kGdiObjectBitmap);
  if (!b || !b->surface || !bits || (header.bitsPerPixel != 24 && header.bitsPerPixel != 32) || start < 0 ||
      lines <= 0 || header.width <= 0)
    return 0;
  // The sign of the height gives the row order, the magnitude the number of rows.
  int32_t total = std::abs(header.height);
  // DIB rows are padded to four bytes: 5 pixels of 24 bits take 15 bytes and are stored in 16.
  int64_t rowBytes = (int64_t{header.width} * header.bitsPerPixel / 8 + 3) & ~int64_t{3};
  cairo_surface_flush(b->surface);
  uint8_t* data = cairo_image_surface_get_data(b->surface);
  int64_t stride = cairo_image_surface_get_stride(b->surface);
  int32_t set = 0;
  for (int32_t i = 0; i < lines && start + i < total; ++i) {
    int32_t dibRow = start + i;
    // A positive height means the bottom row is stored first: of 10 rows, DIB row 0 is image row
    // 9.
    int32_t imageRow = header.height > 0 ? total - 1 - dibRow : dibRow;
    // Rows beyond the bitmap are passed over and not counted in the result.
    if (imageRow < 0 || imageRow >= b->height) continue;
    // The caller's bits begin at row start, so the offset uses i and not the DIB row number.
    const uint8_t* in = static_cast<const uint8_t*>(bits) + rowBytes * i;
    uint32_t* out = reinterpret_cast<uint32_t*>(data + stride * imageRow);
    for (int32_t x = 0; x < std::min(header.width, b->width); ++x) {
      if (header.bitsPerPixel == 24) {
        const uint8_t* p = in + 3 * x;
        // Bytes are stored blue, green, red; the pixel is made opaque as the format has no alpha.
        out[x] = 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      } else {
        // Copied as it stands, top byte included. Using memcpy makes no demand on the alignment of
        // the caller's buffer.
        std::memcpy(&out[x], in + 4 * x, 4);
      }
    }
    ++set;
  }
  // Tells cairo that the bytes changed behind its back, or it might go on using cached contents.
  cairo_surface_mark_dirty(b->surface);
  return set;
}

bool PlatformDrawIconEx(PlatformDc handle, int32_t x, int32_t y, PlatformGdiObject icon, int32_t width,
                        int32_t height) {
  LGdiDcRecord* dc = GdiDc(handle);
  auto* i = GdiGet<LGdiIconRecord>(icon, kGdiObjectIcon);
  cairo_t* cr = dc ? GdiContext(dc) : nullptr;
  if (!cr || !i) return false;
  int32_t iw = cairo_image_surface_get_width(i->surface), ih = cairo_image_surface_get_height(i->surface);
  // A size of zero or less means the icon's own, for each direction separately.
  if (width <= 0) width = iw;
  if (height <= 0) height = ih;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, double(width) / iw, double(height) / ih);
  cairo_set_source_surface(cr, i->surface, 0, 0);
  // In icon pixels, since the scale is in force; it comes out as width by height on the target.
  cairo_rectangle(cr, 0, 0, iw, ih);
  cairo_fill(cr);
  cairo_restore(cr);
  return true;
}

bool PlatformDrawState(PlatformDc handle, PlatformGdiObject image, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t flags) {
  LGdiDcRecord* dc = GdiDc(handle);
  cairo_t* cr = dc ? GdiContext(dc) : nullptr;
  if (!cr) return false;
  // The low four bits name the kind of image. Kinds other than icon and bitmap leave the source
  // null and fail below.
  uint32_t kind = flags & 0xF;
  cairo_surface_t* source = nullptr;
  if (kind == DST_ICON) {
    auto* icon = GdiGet<LGdiIconRecord>(image, kGdiObjectIcon);
    source = icon ? icon->surface : nullptr;
  } else if (kind == DST_BITMAP) {
    auto* bitmap = GdiGet<LGdiBitmapRecord>(image, kGdiObjectBitmap);
    source = bitmap ? bitmap->surface : nullptr;
  }
  if (!source) return false;
  int32_t iw = cairo_image_surface_get_width(source), ih = cairo_image_surface_get_height(source);
  if (width <= 0) width = iw;
  if (height <= 0) height = ih;
  // Without the disabled flag the image is drawn in its own colours, scaled like an icon.
  if (!(flags & DSS_DISABLED)) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, double(width) / iw, double(height) / ih);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_rectangle(cr, 0, 0, iw, ih);
    cairo_fill(cr);
    cairo_restore(cr);
    return true;
  }
  // The shape as an alpha mask.
  cairo_surface_flush(source);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, iw, ih);
  cairo_surface_flush(mask);
  const uint8_t* in = cairo_image_surface_get_data(source);
  uint8_t* out = cairo_image_surface_get_data(mask);
  // The mask has one byte per pixel and the source four, so each needs its own row stride.
  int64_t inStride = cairo_image_surface_get_stride(source), outStride = cairo_image_surface_get_stride(mask);
  for (int32_t row = 0; row < ih; ++row)
    for (int32_t col = 0; col < iw; ++col) {
      const uint8_t* p = in + inStride * row + 4 * col;
      // The weights add up to 100, so the result stays within 0 to 255.
      uint32_t luminance = (p[2] * 30 + p[1] * 59 + p[0] * 11) / 100;
      // Icons take their shape from alpha. Bitmaps count dark pixels that are not fully
      // transparent: black is in, while a grey of 192 or lighter is out and lets the background
      // show.
      out[outStride * row + col] = kind == DST_ICON ? p[3] : (p[3] && luminance < 192 ? 255 : 0);
    }
  cairo_surface_mark_dirty(mask);
  uint32_t colours[2] = {SysColor(COLOR_BTNHIGHLIGHT, 0xFFFFFF), SysColor(COLOR_BTNSHADOW, 0xA0A0A0)};
  // Highlight first, one unit right and down, then shadow in place. This order gives the engraved
  // look, as the shadow covers all but the highlight's offset rim.
  for (int pass = 0; pass < 2; ++pass) {
    cairo_save(cr);
    // The shift is applied before the scale, so it stays one unit however much the image is
    // stretched.
    cairo_translate(cr, x + (pass == 0 ? 1 : 0), y + (pass == 0 ? 1 : 0));
    cairo_scale(cr, double(width) / iw, double(height) / ih);
    GdiSetSource(cr, colours[pass]);
    // Paints the pass's colour through the mask, so soft icon edges stay soft.
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
  }
  cairo_surface_destroy(mask);
  return true;
}
