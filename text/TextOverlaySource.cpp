/*
 * Draws a laid-out rich text over each upstream frame. The first frame with text is measured into
 * items, a block rectangle around them and a reach for outline and shadow; later frames reuse
 * these and only the placement changes with time. Rendering brings the frame to BGRA32 in CPU
 * memory, places the block, cuts out the region the drawing can touch and paints background,
 * shadows, outlines and fills in that order. Layout pixels, frame pixels and region pixels are
 * three coordinate systems, and the offsets passed between the methods convert between them.
 */
#include "text/TextOverlaySource.h"

#include <algorithm>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "base/threads/SilentProgressSink.h"
#include "effects/BoxGaussianBlur.h"
#include "frame/ImageBuffer.h"
#include "platform/DrawingSurface.h"
#include "text/GlyphPath.h"

namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f;
// A shadow picture larger than this is not made (the item gets no shadow).
constexpr int64_t kMaxShadowPixels = int64_t{1} << 25;

// The colour holds red in its lowest byte and blue in its third, so 0x112233 gives the bytes 0x11,
// 0x22, 0x33 in B, G, R order.
void Bgra(uint32_t colourRef, uint8_t alpha, uint8_t out[4]) {
  out[0] = static_cast<uint8_t>(colourRef >> 16);
  out[1] = static_cast<uint8_t>(colourRef >> 8);
  out[2] = static_cast<uint8_t>(colourRef);
  out[3] = alpha;
}

// The result borrows the buffer's pixels without copying them, so the buffer must outlive any
// surface opened on it. CPU memory has to be ensured before the call.
LSurfaceImage SurfaceOf(LImageBuffer& buffer) {
  LSurfaceImage image;
  image.pixels = buffer.GetBits();
  image.width = buffer.width;
  image.height = buffer.height;
  image.stride = static_cast<int64_t>(buffer.stride0);
  image.kind = kSurfaceStraightBgra;
  return image;
}

// Edges that just touch count as meeting, so a rectangle of no width can still pass.
bool Intersects(const LOverlayRect& a, const LOverlayRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The move of one axis for a scrolling direction: 0 align, 1 in from the
// start edge out past the end, 2 in from the end edge out past the start,
// 3 in from the start to the centre, 4 in from the end to the centre.
float AxisMove(int kind, float frame, float size, float aligned, double f) {
  // With frame 100 and size 20, f from 0 to 1 moves kind 1 from -20 to 100, kind 2 from 100 to
  // -20, kind 3 from -20 to 40 and kind 4 from 100 to 40. f is not clamped, so a time past the
  // span carries the move further.
  switch (kind) {
    case 1: return static_cast<float>((size + frame) * f - size);
    case 2: return static_cast<float>(frame - (size + frame) * f);
    case 3: return static_cast<float>(((frame - size) / 2 + size) * f - size);
    case 4: return static_cast<float>(frame - ((frame - size) / 2 + size) * f);
    default: return aligned;
  }
}

// A shadow's blur radius and distance for glyphs of the em size.
void ShadowGeometry(const LTextLook& look, float pixelSize, float* radius, float* distance) {
  *radius = static_cast<float>(look.shadowRadius * 0.01 * (0.66 * pixelSize));
  // The distance starts at a tenth of the em, at most 3 pixels, even for offset 0. For an em of
  // 50, offset 10 gives 3 + 47 x 0.2 = 12.4 and offset 50 gives the full 50.
  const float a = std::min(0.1f * pixelSize, 3.0f);
  *distance = a + (pixelSize - a) * look.shadowOffset * 0.02f;
}

}  // namespace

void PlaceOverlayBlock(const LTextLook& look, const LOverlayRect& block, int32_t width, int32_t height,
                       int64_t timeMs, int64_t lengthMs, double frameRate, float* x, float* y) {
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  // Subtracting the block's own left and top makes the result place the block's edge rather than
  // the layout origin. On a 1920 wide frame, a right-aligned block from -10 to 390 with a 5
  // percent margin gets 10 - 96 + 1520 = 1434, so its right edge lands at 1824, which is 96 short
  // of the frame.
  float px = W * look.offsetX - block.left;
  float py = H * look.offsetY - block.top;
  const float mx = W * static_cast<float>(look.horizontalMargin) * 0.01f;
  const float my = H * static_cast<float>(look.verticalMargin) * 0.01f;
  if (look.horizontalAlign == 0) px += mx;
  if (look.horizontalAlign == 2) px -= mx;
  if (look.verticalAlign == 0) py += my;
  if (look.verticalAlign == 2) py -= my;
  double f = 0.0;
  if (look.scrollingMode != 0) {
    // The last frame starts one frame before the end, so the scroll is measured to there. At 30
    // frames per second a 5000 ms clip has a span of 5000 - 33 = 4967 ms. A rate that is zero,
    // negative or not finite takes nothing off.
    int64_t frameMs = frameRate > 0.0 && std::isfinite(frameRate) ? static_cast<int64_t>(1000.0 / frameRate) : 0;
    int64_t span = lengthMs - frameMs;
    // A clip of one frame or less has no span to scroll over: it shows the start.
    if (span > 0) f = static_cast<double>(timeMs) / static_cast<double>(span);
  }
  const float bw = block.right - block.left, bh = block.bottom - block.top;
  const float alignX = look.horizontalAlign == 1 ? (W - bw) / 2 : look.horizontalAlign == 2 ? W - bw : 0.0f;
  const float alignY = look.verticalAlign == 1 ? (H - bh) / 2 : look.verticalAlign == 2 ? H - bh : 0.0f;
  // Per direction: horizontal and vertical move kinds of AxisMove.
  static constexpr int kMoves[13][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {0, 3}, {3, 0},
                                        {3, 3}, {4, 0}, {4, 3}, {3, 4}, {4, 4}, {0, 4}};
  // An unknown direction falls back to plain alignment. The move is added to the offsets and
  // margins above, so these shift a scrolling text as well.
  const int d = look.scrollingMode >= 0 && look.scrollingMode <= 12 ? look.scrollingMode : 0;
  px += AxisMove(kMoves[d][0], W, bw, alignX, f);
  py += AxisMove(kMoves[d][1], H, bh, alignY, f);
  *x = px;
  *y = py;
}

// The radius is never more than half the block's height, so two corners fit above each other. A
// height of 100 with rounding 0.5 gives 25. The negated test also sends NaN to 0.
float GetBackgroundCornerRadius(const LTextLook& look, const LOverlayRect& block) {
  if (!(look.backgroundRounding > 0.0f)) return 0.0f;
  return (block.bottom - block.top) * std::min(look.backgroundRounding, 1.0f) * 0.5f;
}

// Adds a closed box and, for modes 3 to 6, a second closed triangle as the tip. All of it is in
// layout pixels, unturned; the caller's surface transform places it.
void AddBackgroundShape(const LTextLook& look, const LOverlayRect& block, LSurfacePath* path) {
  float left = block.left, right = block.right;
  const float top = block.top, bottom = block.bottom;
  const float c = std::fabs(look.backgroundRounding) <= kFloatEpsilon ? 0.0f : GetBackgroundCornerRadius(look, block);
  if (c <= 0.0f) {
    path->MoveTo(left, top);
    path->LineTo(right, top);
    path->LineTo(right, bottom);
    path->LineTo(left, bottom);
    path->Close();
  } else {
    // Rounded boxes are widened by half a radius on each side, then further if the two arcs of a
    // row would overlap. A block 20 wide and 100 high with c = 50 becomes 70 wide and then grows
    // by 15 on each side to 100.
    left -= c / 2;
    right += c / 2;
    if (right - left < 2 * c) {
      float grow = (2 * c - (right - left)) / 2;
      left -= grow;
      right += grow;
    }
    const float d = 2 * c;
    AddArcBeziers(path, left, top, d, d, 180, 90, 0);
    AddArcBeziers(path, right - d, top, d, d, 270, 90, 0);
    AddArcBeziers(path, right - d, bottom - d, d, d, 0, 90, 0);
    AddArcBeziers(path, left, bottom - d, d, d, 90, 90, 0);
    path->Close();
  }
  const float bw = block.right - block.left, bh = block.bottom - block.top;
  const float cx = (block.left + block.right) / 2, cy = (top + bottom) / 2;
  // The tip is sized from the block, not from the widened box: 300 x 100 gives min(80, 60) = 60.
  const float base = std::min(0.8f * bh, 0.2f * bw);
  switch (look.backgroundMode) {
    case 3:
    case 6: {
      // The tip is centred on the bottom edge for mode 3 and on the top edge for mode 6, and
      // reaches half the block's height beyond it.
      float h = base / 2;
      float edge = look.backgroundMode == 3 ? bottom : top;
      float apex = look.backgroundMode == 3 ? bottom + bh / 2 : top - bh / 2;
      path->MoveTo(cx - h, edge);
      path->LineTo(cx, apex);
      path->LineTo(cx + h, edge);
      path->Close();
      break;
    }
    case 4:
    case 5: {
      // A side tip starts at the widened edge and grows longer with the corner radius. For a 300 x
      // 100 block with square corners it joins the edge from 20 above the middle to 30 below and
      // points 60 outwards at the lower height.
      float length = base + c;
      float o = bh / 2, yb = cy + 0.6f * o;
      float edge = look.backgroundMode == 4 ? left : right;
      float tip = look.backgroundMode == 4 ? edge - length : edge + length;
      path->MoveTo(edge, yb - o);
      path->LineTo(edge, yb);
      path->LineTo(tip, yb);
      path->Close();
      break;
    }
    default: break;
  }
}

LTextOverlaySource::LTextOverlaySource(const LFrameSourcePtr& upstream, const LRichText& document,
                                       const LTextLook& look)
    : LFrameFilter(upstream), look_(look) {
  // Later methods read only these copies, and the look is clamped here once before any of them
  // uses it.
  text_.CopyFrom(document);
  ClampTextLook(&look_);
}

// Only the upstream decides the result: if the overlay cannot be drawn, the read still succeeds
// with the frame as RenderOverlay left it.
bool LTextOverlaySource::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  RenderOverlay(frame);
  return true;
}

// Wrapping depends on the frame's width, while unwrapped lines need only its height. The size
// given at the first call fixes the layout for the life of the node.
void LTextOverlaySource::MakeLayout(int32_t width, int32_t height) {
  if (look_.wrap) LayoutOverlayWrapped(text_, look_, width, height, &layout_);
  else LayoutOverlayLines(text_, look_, height, &layout_);
  laidOut_ = true;
  block_ = {};
  bool first = true;
  for (const LTextLayoutItem& item : layout_.items) {
    if (first) {
      block_ = item.bounds;
      first = false;
      continue;
    }
    block_.left = std::min(block_.left, item.bounds.left);
    block_.top = std::min(block_.top, item.bounds.top);
    block_.right = std::max(block_.right, item.bounds.right);
    block_.bottom = std::max(block_.bottom, item.bounds.bottom);
  }
  // The block also spans from 0 to the total line height, so line space that no item's bounds
  // cover still counts for vertical alignment and the background.
  block_.top = std::min(block_.top, 0.0f);
  block_.bottom = std::max(block_.bottom, layout_.totalHeight);
  reach_ = 0.0f;
  for (const LTextLayoutItem& item : layout_.items) {
    float r = 0.0f, d = 0.0f;
    if (look_.shadow) ShadowGeometry(look_, item.pixelSize, &r, &d);
    // A stroke lies half outside its path, so only half the outline width counts. Width 4, radius
    // 16.5 and distance 12.4 reach 30.9 pixels. The largest item decides.
    reach_ = std::max(reach_, item.outlineWidth / 2 + (look_.shadow ? r + std::fabs(d) : 0.0f));
  }
  // Items are already placed for left alignment. This return has to stay below the block and reach
  // computations, which every alignment needs.
  if (look_.horizontalAlign == 0) return;
  auto& items = layout_.items;
  for (size_t k = 0; k < items.size();) {
    size_t e = k;
    while (e < items.size() && items[e].line == items[k].line) ++e;
    AlignOverlayLine(look_.horizontalAlign, items.data() + k, items.data() + e, block_);
    k = e;
  }
}

void LTextOverlaySource::RenderOverlay(LVideoFrame& frame) {
  if (!text_.text.data || text_.text.length == 0 || !frame.IsValid()) return;
  LImageBuffer& pixels = frame.buffer;
  // The converted picture replaces the frame's buffer, so the frame leaves as BGRA32 even when no
  // text shows at its time. A failed conversion leaves the frame as it came.
  if (pixels.format != kPixelBgra32 || pixels.IsOnGpu()) {
    LImageBuffer converted;
    converted.Allocate(LImageFormat(kPixelBgra32, pixels.width, pixels.height));
    if (!converted.IsValid() || !converted.ConvertFrom(pixels)) return;
    pixels.MoveFrom(converted);
  }
  if (!pixels.EnsureCpuMemory()) return;
  const int32_t W = pixels.width, H = pixels.height;
  if (!laidOut_) MakeLayout(W, H);
  float x = 0.0f, y = 0.0f;
  PlaceOverlayBlock(look_, block_, W, H, frame.time, length, format.frameRate, &x, &y);
  // Only the pixels the drawing can reach are prepared for it (the surface
  // premultiplies what it lies over): the block with its box, outline and
  // shadows, turned and placed; the whole frame for a full background.
  int32_t left = 0, top = 0, right = W, bottom = H;
  if (look_.backgroundMode != 2) {
    // The block grows by the reach on all sides, then by the background shape, whose widened
    // corners and tip can go beyond the block.
    LOverlayRect ink{block_.left - reach_, block_.top - reach_, block_.right + reach_, block_.bottom + reach_};
    const int32_t mode = look_.backgroundMode;
    if (mode == 1 || (mode >= 3 && mode <= 6)) {
      LSurfacePath box;
      AddBackgroundShape(look_, block_, &box);
      LPathBounds b = box.Bounds();
      if (!b.empty)
        ink = {std::min(ink.left, b.left), std::min(ink.top, b.top), std::max(ink.right, b.right),
               std::max(ink.bottom, b.bottom)};
    }
    const float cx = (block_.left + block_.right) / 2, cy = (block_.top + block_.bottom) / 2;
    const double turn = look_.rotation * 0.017453292519943295;
    double l = 1e300, t = 1e300, r = -1e300, b = -1e300;
    for (int corner = 0; corner < 4; ++corner) {
      // Bit 0 of the corner number picks right over left and bit 1 bottom over top. Each corner is
      // turned about the block's centre and then moved, which must match the transform set in
      // DrawOverlay, or the region would cut off parts of the drawing.
      const double px = (corner & 1 ? ink.right : ink.left) - cx, py = (corner & 2 ? ink.bottom : ink.top) - cy;
      const double sx = px * std::cos(turn) - py * std::sin(turn) + cx + x;
      const double sy = px * std::sin(turn) + py * std::cos(turn) + cy + y;
      l = std::min(l, sx);
      t = std::min(t, sy);
      r = std::max(r, sx);
      b = std::max(b, sy);
    }
    // Infinite values stop here, before the casts to int32_t. A NaN never replaces the start
    // values in std::min and std::max; they clamp to left = W and right = 0 and so end at the size
    // check below.
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(b)) return;
    // Two spare pixels on each side leave room for smoothed edges: 10.4 to 200.2 becomes 8 to 203.
    // Clamping comes before the cast so the value always fits.
    left = static_cast<int32_t>(std::clamp(std::floor(l) - 2.0, 0.0, static_cast<double>(W)));
    top = static_cast<int32_t>(std::clamp(std::floor(t) - 2.0, 0.0, static_cast<double>(H)));
    right = static_cast<int32_t>(std::clamp(std::ceil(r) + 2.0, 0.0, static_cast<double>(W)));
    bottom = static_cast<int32_t>(std::clamp(std::ceil(b) + 2.0, 0.0, static_cast<double>(H)));
    if (right <= left || bottom <= top) return;  // nothing of it shows
  }
  LSurfaceImage region = SurfaceOf(pixels);
  // The region is a window into the frame: its pointer moves to the first pixel, at 4 bytes each,
  // and the stride stays that of the full frame.
  region.pixels += static_cast<int64_t>(top) * region.stride + int64_t{left} * 4;
  region.width = right - left;
  region.height = bottom - top;
  LDrawingSurface surface;
  if (!surface.Open(region)) return;
  // The placement is given relative to the region, while W and H stay the frame's, because culling
  // is done against the whole frame.
  DrawOverlay(surface, x - static_cast<float>(left), y - static_cast<float>(top), W, H, left, top);
  surface.Close();
}

void LTextOverlaySource::DrawOverlay(LDrawingSurface& surface, float x, float y, int32_t width, int32_t height,
                                     int32_t originX, int32_t originY) {
  // (x, y) place the layout on the surface, which starts at (originX,
  // originY) of the frame; culling works in the frame's terms.
  const float frameX = x + static_cast<float>(originX), frameY = y + static_cast<float>(originY);
  const uint8_t textAlpha = static_cast<uint8_t>(std::clamp(look_.textOpacity, 0.0f, 1.0f) * 255.0f);
  uint8_t colour[4];
  // The full background is painted before the culling below, so it stays when the text has
  // scrolled out. In this mode RenderOverlay passes the whole frame as the surface. Its opacity
  // does not depend on the text opacity.
  if (look_.backgroundMode == 2) {
    Bgra(static_cast<uint32_t>(look_.backgroundColour), look_.backgroundOpacity, colour);
    surface.Clear(colour);
  }
  const LOverlayRect visible{-frameX, -frameY, width - frameX, height - frameY};  // the frame in layout pixels
  if (!Intersects(block_, visible)) return;
  const float cx = (block_.left + block_.right) / 2, cy = (block_.top + block_.bottom) / 2;
  surface.ResetTransform();
  // Read from the last call to the first: a layout point is taken relative to the block's centre,
  // turned there, then put back with the placement added.
  surface.TranslateTransform(cx + x, cy + y);
  surface.RotateTransform(look_.rotation);
  surface.TranslateTransform(-cx, -cy);
  const int32_t mode = look_.backgroundMode;
  if (mode == 1 || (mode >= 3 && mode <= 6)) {
    LSurfacePath box;
    AddBackgroundShape(look_, block_, &box);
    // The box fades with the text: text opacity 0.5 and background opacity 200 give alpha 100.
    Bgra(static_cast<uint32_t>(look_.backgroundColour),
         static_cast<uint8_t>(std::clamp(look_.textOpacity, 0.0f, 1.0f) * look_.backgroundOpacity), colour);
    surface.SetAntialias(false);
    surface.FillPath(box, colour);
    surface.SetAntialias(true);
  }
  if (look_.shadow) DrawShadows(surface, frameX, frameY, width, height, textAlpha);
  // All outlines are drawn before any fill, so the outline of one item cannot cover the letters of
  // its neighbour.
  for (const LTextLayoutItem& item : layout_.items) {
    if (look_.border && item.fill.HasPoints() && Intersects(item.bounds, visible)) {
      Bgra(static_cast<uint32_t>(look_.borderColour), textAlpha, colour);
      surface.StrokePath(item.fill, colour, item.outlineWidth);
    }
  }
  for (const LTextLayoutItem& item : layout_.items) {
    if (!Intersects(item.bounds, visible)) continue;
    if (item.picture) {
      // SurfaceOf takes a non-const buffer, hence the cast. A picture in another format is
      // converted into a local copy, and one that cannot be converted is skipped without stopping
      // the rest.
      auto* picture = const_cast<LImageBuffer*>(item.picture);
      LImageBuffer bgra;
      LImageBuffer* source = picture;
      if (picture->format != kPixelBgra32) {
        bgra.Allocate(LImageFormat(kPixelBgra32, picture->width, picture->height));
        if (!bgra.IsValid() || !bgra.ConvertFrom(*picture)) continue;
        source = &bgra;
      }
      if (!source->EnsureCpuMemory()) continue;
      const LOverlayRect& r = item.pictureRect;
      // Pictures are drawn without textAlpha, so the text opacity does not fade them.
      surface.DrawImage(SurfaceOf(*source), 0, 0, source->width, source->height, r.left, r.top, r.right - r.left,
                        r.bottom - r.top, 1.0);
      continue;
    }
    Bgra(item.colour, textAlpha, colour);
    surface.FillPath(item.fill, colour);
  }
}

// Each item gets its own picture of outline and fill in the shadow colour, which is blurred and
// drawn, shifted, through the surface's current transform. The transform must be set before the
// call; it turns the shadows along with the block.
void LTextOverlaySource::DrawShadows(LDrawingSurface& surface, float x, float y, int32_t width, int32_t height,
                                     uint8_t textAlpha) {
  // The frame in layout pixels: its corners taken back through the
  // placement and the rotation about the block's centre.
  const float cx = (block_.left + block_.right) / 2, cy = (block_.top + block_.bottom) / 2;
  // The angle is negated because this goes from the frame back to the layout. The bounding box of
  // the four turned corners then limits how large the shadow pictures get.
  const double turn = -look_.rotation * 0.017453292519943295;
  LOverlayRect frame{1e30f, 1e30f, -1e30f, -1e30f};
  for (int corner = 0; corner < 4; ++corner) {
    const double sx = (corner & 1 ? width : 0) - x - cx, sy = (corner & 2 ? height : 0) - y - cy;
    const float px = static_cast<float>(sx * std::cos(turn) - sy * std::sin(turn)) + cx;
    const float py = static_cast<float>(sx * std::sin(turn) + sy * std::cos(turn)) + cy;
    frame = {std::min(frame.left, px), std::min(frame.top, py), std::max(frame.right, px), std::max(frame.bottom, py)};
  }
  const LOverlayRect visible{-x, -y, width - x, height - y};
  uint8_t colour[4];
  // Text opacity enters here and shadow opacity at the final draw, so they multiply: alpha 127
  // with shadow opacity 128 leaves about a quarter.
  Bgra(static_cast<uint32_t>(look_.shadowColour), textAlpha, colour);
  LSilentProgressSink sink;
  for (const LTextLayoutItem& item : layout_.items) {
    if (!item.fill.HasPoints() || !Intersects(item.bounds, visible)) continue;
    float r = 0.0f, d = 0.0f;
    ShadowGeometry(look_, item.pixelSize, &r, &d);
    LPathBounds pb = item.fill.Bounds();
    // The picture needs a margin of the blur radius beyond the stroke, or the soft edge would be
    // cut off straight.
    const float grow = (look_.border ? item.outlineWidth / 2 : 0.0f) + r;
    LOverlayRect e{pb.left - grow, pb.top - grow, pb.right + grow, pb.bottom + grow};
    // Only what can show: the picture stops at the frame grown by the
    // radius and the shadow's distance.
    const float reach = r + std::fabs(d) + 1.0f;
    e.left = std::max(e.left, frame.left - reach);
    e.top = std::max(e.top, frame.top - reach);
    e.right = std::min(e.right, frame.right + reach);
    e.bottom = std::min(e.bottom, frame.bottom + reach);
    // Whole pixels around the extent, so the smoothed edge pixels are kept.
    e.left = std::floor(e.left);
    e.top = std::floor(e.top);
    const int32_t w = static_cast<int32_t>(std::ceil(e.right - e.left)), h = static_cast<int32_t>(std::ceil(e.bottom - e.top));
    // An item wholly outside the grown frame comes out with no width or height. The limit is
    // 33,554,432 pixels, so 8000 x 4000 is still drawn and 8000 x 4200 is not.
    if (w <= 0 || h <= 0 || int64_t{w} * h > kMaxShadowPixels) continue;
    LImageBuffer shape;
    shape.Allocate(LImageFormat(kPixelBgra32, w, h));
    if (!shape.IsValid() || !shape.EnsureCpuMemory()) continue;
    uint8_t clear[4];
    Bgra(static_cast<uint32_t>(look_.shadowColour), 0, clear);
    shape.FillColor(clear);
    {
      LDrawingSurface pen;
      if (!pen.Open(SurfaceOf(shape))) continue;
      // Only a shift, no turn: the shape is drawn upright in layout pixels, since the rotation
      // follows when the picture goes onto the surface.
      pen.TranslateTransform(-e.left, -e.top);
      if (look_.border) pen.StrokePath(item.fill, colour, item.outlineWidth);
      pen.FillPath(item.fill, colour);
      pen.Close();
    }
    // The picture is of one colour: give every pixel that colour again (the
    // drawing left transparent pixels black), so the blur keeps it.
    for (int32_t row = 0; row < h; ++row) {
      uint8_t* p = shape.GetBits() + row * shape.stride0;
      for (int32_t col = 0; col < w; ++col, p += 4) {
        // Alpha is left as drawn, because it alone carries the shape.
        p[0] = clear[0];
        p[1] = clear[1];
        p[2] = clear[2];
      }
    }
    LImageBuffer blurred;
    LImageBuffer* drawn = &shape;
    if (r != 0.0f) {
      LGaussianBoxKernel kernel;
      InitGaussianBoxKernel(kernel, -r, false);
      // A failed blur ends the shadows of all remaining items, unlike the failures above, which
      // skip one item.
      if (BlurFrame32(kernel, sink, blurred, shape) != 0 || !blurred.IsValid()) return;
      drawn = &blurred;
    }
    // The direction is in degrees, counter-clockwise from the right; the sine is subtracted
    // because y grows downwards. At 45 degrees a distance of 10 moves the shadow about 7.07 right
    // and 7.07 up, before the block's rotation.
    const double t = look_.shadowOrientation * 0.017453292519943295;
    if (!drawn->EnsureCpuMemory()) continue;
    surface.DrawImage(SurfaceOf(*drawn), 0, 0, w, h, e.left + std::cos(t) * d, e.top - std::sin(t) * d, w, h,
                      look_.shadowOpacity / 255.0);
  }
}

LFrameSourcePtr CreateTextOverlaySource(const LFrameSourcePtr& upstream, const LRichText& document,
                                        const LTextLook& look) {
  return LFrameSourcePtr(CheckedNew<LTextOverlaySource>(upstream, document, look));
}
