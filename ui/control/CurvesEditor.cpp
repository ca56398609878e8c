/*
 * Edits a tone curve with the mouse, over a histogram of one channel. Points live in 0 to 255
 * coordinates with y upward, so the mouse and drawing code both scale and flip. A press picks or
 * adds a point, moves drag it, and release ends the edit; the listener hears of the begin, each
 * change and the end. Changes to the points are followed by curve.Rebuild before the listener is
 * told, and Draw traces curve.table. The selected and hover fields are list indices, so adding or
 * removing points can make them stale.
 */
#include "ui/control/CurvesEditor.h"

#include <algorithm>
#include <cmath>

#include "frame/PixelFormat.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/control/EditListener.h"
#include "ui/draw/DrawContext.h"

namespace {


int32_t Near(double v) { return static_cast<int32_t>(std::round(v)); }
// Swaps red and blue, since a COLORREF holds red in its low byte: 0xFF7F00 becomes 0x007FFF.
uint32_t Colorref(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

// The channel's colour lightened half way to white, for the bars.
uint32_t BarColour(int32_t channel) {
  // Channel 1 is red, 2 green and 3 blue; others start from black. Lightening turns 0 into 128 and
  // leaves 255, so the red bars are 0xFF8080 before the swap.
  uint32_t c = channel == 1 ? 0xFF0000 : channel == 2 ? 0x00FF00 : channel == 3 ? 0x0000FF : 0;
  auto light = [](uint32_t v) { return static_cast<uint32_t>(Near(v * 0.5 + 127.5)); };
  return Colorref((light(c >> 16 & 0xFF) << 16) | (light(c >> 8 & 0xFF) << 8) | light(c & 0xFF));
}

}  // namespace

void CountHistograms(LChannelHistograms* histograms, const uint8_t* pixels, int32_t width, int32_t height,
                     int32_t stride, int32_t pixelFormat) {
  *histograms = LChannelHistograms{};
  // The tables are already zero here, so refused input leaves an empty histogram rather than the
  // previous counts.
  if (pixelFormat != 0 || !pixels || width <= 0 || height <= 0) return;
  for (int32_t y = 0; y < height; ++y) {
    // Widened before multiplying, so that the offset of a large image does not overflow 32 bits.
    const uint8_t* row = pixels + static_cast<int64_t>(y) * stride;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2];
      // The plain average, cut to a whole number: 10, 20 and 31 count as level 20. It cannot pass
      // 255, so the index stays in range.
      ++histograms->counts[0][(r + g + b) / 3];
      ++histograms->counts[1][r];
      ++histograms->counts[2][g];
      ++histograms->counts[3][b];
    }
  }
}

LCurvesEditor::LCurvesEditor(int32_t channel, LEditListener* listener) : channel(channel), listener(listener) {}

int32_t LCurvesEditor::PointCount() const {
  int32_t n = 0;
  for (const LPointNode* p = curve.points; p; p = p->next) ++n;
  return n;
}

int32_t LCurvesEditor::HitTest(int32_t x, int32_t y) const {
  int32_t best = -1;
  // A squared distance: a point is hit only when nearer than 10 pixels. An offset of 6 and 8 gives
  // exactly 100 and misses. On a tie the earlier point wins.
  int64_t bestDistance = 100;
  int32_t index = 0;
  for (const LPointNode* p = curve.points; p; p = p->next, ++index) {
    const int64_t px = Near(p->x / 255.0 * width), py = Near(p->y / 255.0 * height);
    const int64_t dx = px - x, dy = py - (height - y);
    const int64_t d = dx * dx + dy * dy;
    if (d < bestDistance) best = index, bestDistance = d;
  }
  return best;
}

void LCurvesEditor::SetHistograms(const LChannelHistograms& tables) {
  histograms = tables;
  backdropValid = false;
  Redraw();
}

void LCurvesEditor::ComputeDragLimits() {
  dragMinX = 0, dragMaxX = 255;
  const LPointNode* previous = selected > 0 ? curve.PointAt(selected - 1) : nullptr;
  const LPointNode* next = selected >= 0 ? curve.PointAt(selected + 1) : nullptr;
  // Neighbours at x 100 and 140 leave the point 101 to 139, so dragging it does not change the
  // order of the list. An end without a neighbour is free up to 0 or 255.
  if (previous) dragMinX = previous->x + 1;
  if (next) dragMaxX = next->x - 1;
}

bool LCurvesEditor::RemovePoint(int32_t index) {
  // Two points always remain. The -1 of a missed hit test also ends here, before the listener is
  // told of any edit.
  if (index < 0 || PointCount() <= 2) return false;
  if (listener) listener->OnEditBegin();
  // Walking the links rather than the nodes lets the first point be unlinked like any other.
  LPointNode** link = &curve.points;
  for (int32_t i = 0; *link && i < index; ++i) link = &(*link)->next;
  if (LPointNode* gone = *link) {
    *link = gone->next;
    delete gone;
  }
  // The indices have shifted; keeping the old one would let the next move drag a different point.
  selected = -1;
  dragging = false;
  curve.Rebuild();
  if (listener) {
    listener->OnEditChanged();
    listener->OnEditEnd();
  }
  return true;
}

void LCurvesEditor::OnLButtonDown(int32_t x, int32_t y) {
  if (width <= 0 || height <= 0) return;
  x = std::clamp(x, 0, width - 1), y = std::clamp(y, 0, height - 1);
  if (listener) listener->OnEditBegin();
  hover = -1;
  if (hwnd) PlatformSetCapture(hwnd);
  selected = HitTest(x, y);
  if (selected < 0) {
    // Pixels become curve units: x 50 of 200 gives 63.75, so 64, and y 0 gives 255, the top.
    const int32_t px = Near(static_cast<double>(x) / width * 255), py = Near((height - y) * 255.0 / height);
    curve.AddPoint(px, py);
    // The new point follows every point with its x.
    int32_t index = 0;
    // Looks up the new point's index; asking that the next x differ picks the last of several
    // equal points. When none matches, selected stays -1 and moves drag nothing.
    for (const LPointNode* p = curve.points; p; p = p->next, ++index)
      if (p->x == px && p->y == py && (!p->next || p->next->x != px)) selected = index;
    curve.Rebuild();
    if (listener) listener->OnEditChanged();
  }
  // Set for an existing point too, so a click without a move still gives the listener a begin and
  // an end.
  dragging = true;
  ComputeDragLimits();
  Redraw();
}

void LCurvesEditor::OnMouseMove(int32_t x, int32_t y) {
  if (width <= 0 || height <= 0) return;
  // With the mouse captured, positions outside the control arrive as well and are held to its
  // edge.
  x = std::clamp(x, 0, width - 1), y = std::clamp(y, 0, height - 1);
  if (dragging && selected >= 0) {
    auto* p = const_cast<LPointNode*>(curve.PointAt(selected));
    if (!p) return;
    p->x = std::clamp(Near(static_cast<double>(x) / width * 255), dragMinX, dragMaxX);
    p->y = std::clamp(Near((height - y) * 255.0 / height), 0, 255);
    curve.Rebuild();
    if (listener) listener->OnEditChanged();
    Redraw();
    return;
  }
  const int32_t hit = HitTest(x, y);
  // Repaints only when another point, or none, comes under the mouse.
  if (hit != hover) {
    hover = hit;
    Redraw();
  }
}

void LCurvesEditor::OnLButtonUp(int32_t, int32_t) {
  selected = -1;
  // A release without a drag reports no end, as no begin went before it.
  if (dragging) {
    dragging = false;
    if (hwnd) PlatformReleaseCapture();
    if (listener) listener->OnEditEnd();
  }
}

void LCurvesEditor::OnRButtonDown(int32_t x, int32_t y) {
  // The hover index would point to another node after a removal.
  hover = -1;
  RemovePoint(HitTest(x, y));
  Redraw();
}

bool LCurvesEditor::OnKeyDown(uint32_t keyFlags) {
  // The flags include the modifiers, so Ctrl+Delete does not match. When RemovePoint refuses, the
  // key goes on to OnKeyPress.
  if (keyFlags != VK_DELETE || selected < 0) return false;
  if (!RemovePoint(selected)) return false;
  Redraw();
  return true;
}

void LCurvesEditor::OnMouseLeave() {
  hover = -1;
  Redraw();
}

void LCurvesEditor::DrawBackdrop(LDrawContext& context, bool enabled) {
  const int32_t w = width, h = height;
  const uint32_t grid = Colorref(0x5C5C5C);
  context.Clear(Colorref(0x303030));
  // Insets the content by 4.5 pixels: a control 109 wide draws across 4.5 to 104.5, which leaves
  // room for the point circles of radius 3 at both ends.
  const float scale = static_cast<float>(w - 9) / static_cast<float>(w);
  const float m[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, 4.5f, 4.5f, 0, 1};
  context.MultiplyGraphicsTransform(m);
  // The histogram of the channel, one bar per level.
  const uint32_t* counts = histograms.counts[channel >= 0 && channel < 4 ? channel : 0];
  uint32_t top = *std::max_element(counts, counts + 255);
  // An empty histogram draws no bars, which also avoids a division by zero. Otherwise a level with
  // half the highest count gets a bar half the height.
  if (top > 0) {
    const uint32_t bar = BarColour(channel);
    for (int32_t i = 0; i < 255; ++i) {
      const float bh = static_cast<float>(counts[i]) * h / static_cast<float>(top);
      if (bh > 0) context.FillRectangle(bar, i * w / 255.0f, h - bh, w / 255.0f, bh);
    }
  }
  for (int k = 1; k < 4; ++k) {
    context.DrawLineColour(grid, w * k / 4.0f, 0, w * k / 4.0f, static_cast<float>(h), 1);
    context.DrawLineColour(grid, 0, h * k / 4.0f, static_cast<float>(w), h * k / 4.0f, 1);
  }
  // The diagonal from bottom left to top right is the curve that leaves the levels unchanged.
  context.DrawLineColour(grid, 0, static_cast<float>(h), static_cast<float>(w), 0, 1.5f);
  context.DrawRectangleColour(grid, 0, 0, static_cast<float>(w - 1), static_cast<float>(h - 1), 1);
  (void)enabled;
}

void LCurvesEditor::Draw(LDrawContext& context) {
  const int32_t w = width, h = height;
  if (w <= 0 || h <= 0) return;
  const bool enabled = !hwnd || PlatformIsWindowEnabled(hwnd);
  // The histogram, grid, diagonal and frame change only with the histogram
  // or the size: they are drawn once into a kept image, so a drag repaints
  // only the curve and its points over it.
  if (!backdropValid || backdrop.width != w || backdrop.height != h) {
    backdrop.Allocate(LImageFormat(kPixelBgra32, w, h));
    {
      LImageDrawContext layer(backdrop);
      DrawBackdrop(layer, enabled);
    }
    // Every pixel is opaque: drawn as a plain copy, not blended.
    backdrop.format = kPixelBgrx32;
    backdropValid = true;
  }
  context.DrawImageBufferAt(backdrop, 0, 0);
  const uint32_t grid = Colorref(0x5C5C5C);
  // Saved only after the backdrop is drawn, because its pixels already contain the inset. The
  // matrix must equal the one in DrawBackdrop, or curve and grid drift apart.
  context.SaveTransform();
  const float scale = static_cast<float>(w - 9) / static_cast<float>(w);
  const float m[16] = {scale, 0, 0, 0, 0, scale, 0, 0, 0, 0, 1, 0, 4.5f, 4.5f, 0, 1};
  context.MultiplyGraphicsTransform(m);
  const uint32_t line = enabled ? Colorref(0xFFFFFF) : grid;
  int32_t index = 0;
  for (const LPointNode* p = curve.points; p; p = p->next, ++index) {
    const float px = p->x / 255.0f * w, py = h - p->y / 255.0f * h;
    // Hover wins over selection in this test; a press resets hover, so the dragged point shows as
    // selected.
    if (index == hover)
      context.FillEllipse(enabled ? Colorref(0xFF7F00) : grid, px - 3, py - 3, px + 3, py + 3);
    else {
      context.DrawEllipse(line, px - 3, py - 3, px + 3, py + 3);
      if (index == selected) context.FillEllipse(line, px - 3, py - 3, px + 3, py + 3);
    }
  }
  LGraphicsPath path;
  // One sample per table entry: at 256 by 256 pixels, entry 128 with value 64 lies at x 128, y
  // 192.
  LGpPointF samples[256];
  for (int i = 0; i < 256; ++i)
    samples[i] = {i / 256.0f * w, h - curve.table[i] / 256.0f * h};
  path.path.AddLines(samples, 256);
  context.DrawPath(line, path, 1);
  context.RestoreTransform();
}
