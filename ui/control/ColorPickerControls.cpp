/*
 * Paints three owner-drawn controls of the picker and turns mouse input on them into
 * notifications. LColorField keeps its square and strip in a cached image and draws the markers
 * over it, so a drag that moves just the markers costs one copy. Its Draw also computes the origin
 * that Pick subtracts from the mouse position. A press, the moves after it and the release form
 * one captured drag: the field reports raw pixels to its sink, while the slider stores its own
 * value and sends its owner a command. LColorPatch sends a command on button release.
 */
#include "ui/control/ColorPickerControls.h"

#include <algorithm>
#include <cmath>

#include "frame/ColorAlpha.h"
#include "frame/PixelFormat.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/draw/DrawContext.h"
#include "ui/draw/GradientBrush.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr uint32_t kDialogGrey = 0x4B4B4B;
// An absolute tolerance, used to drop changes that would not show. From 2.0 upward neighbouring
// floats lie further apart than this, so there the test amounts to plain equality.
constexpr float kEpsilon = 1.1920929e-7f;
// COLORREF order, red in the low byte: red, yellow, green, cyan, blue, magenta and red again, so
// that both ends of the hue circle meet.
constexpr uint32_t kHueStops[7] = {0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0x0000FF};

// The gradient runs along (x1, y1)-(x2, y2), which need not match the filled rectangle; the
// diagonal fills depend on that. The count must be at least 1, because the first and last colours
// are read directly.
void FillLinear(LDrawContext& context, float x1, float y1, float x2, float y2, const LColorAlpha* colours,
                const float* positions, int32_t count, float rx, float ry, float rw, float rh) {
  LGradientBrush brush;
  CreateLinearGradientBrush(&brush, x1, y1, x2, y2, colours[0], colours[count - 1], 1);
  brush.SetStops(colours, positions, count);
  context.FillRectangleWith(rx, ry, rw, rh, brush);
}

void FillHueGradient(LDrawContext& context, bool vertical, float x, float y, float w, float h) {
  LColorAlpha colours[7];
  float positions[7];
  // Even spacing makes position equal hue / 360: stop 2, green, lies at 2/6 = 0.333, which is hue
  // 120.
  for (int i = 0; i < 7; ++i) colours[i] = {kHueStops[i], 255}, positions[i] = i / 6.0f;
  if (vertical)
    FillLinear(context, x, y, x, y + h, colours, positions, 7, x, y, w, h);
  else
    FillLinear(context, x, y, x + w, y, colours, positions, 7, x, y, w, h);
}

void FillTwo(LDrawContext& context, float x1, float y1, float x2, float y2, LColorAlpha a, LColorAlpha b, float rx,
             float ry, float rw, float rh) {
  const LColorAlpha colours[2] = {a, b};
  const float positions[2] = {0, 1};
  FillLinear(context, x1, y1, x2, y2, colours, positions, 2, rx, ry, rw, rh);
}

// The clamp keeps a level from spilling into the neighbouring byte when it is shifted; 128 gives
// 0x808080.
uint32_t Grey(int32_t level) {
  const uint32_t v = static_cast<uint32_t>(std::clamp(level, 0, 255));
  return v | v << 8 | v << 16;
}

}  // namespace

LColorField::LColorField(uint8_t r, uint8_t g, uint8_t b) : rgb{r, g, b} {
  HsvIntsFromRgb(rgb, &hue, &saturation, &value);
}

int32_t LColorField::UnitsX(int32_t units, int32_t fallback) const {
  return owner ? CharsToPixelsX(static_cast<float>(units) / 4.0f) : fallback;
}

// Measured from the square's left edge, not the control's: callers add originX themselves.
int32_t LColorField::StripX() const { return squareSize + CharsToPixelsX(1.0f); }
int32_t LColorField::StripWidth() const { return CharsToPixelsX(7.5f); }

// Whatever this reads to choose a colour or a place must also be in the key that Draw compares, or
// a stale image stays on screen.
void LColorField::DrawSurface(LDrawContext& context, int32_t hue255) {
  context.Clear(kDialogGrey);
  const int32_t s = squareSize;
  const float S = static_cast<float>(s), ox = static_cast<float>(originX), oy = static_cast<float>(originY);
  uint8_t pure[3];
  HsvToRgb(hue255 / 255.0f, 1, 1, pure);
  const LColorAlpha clear{0, 0};
  switch (mode) {
    case kPickModeSaturation:
    case kPickModeValue:
      FillHueGradient(context, false, ox, oy, S, S);
      if (mode == kPickModeSaturation) {
        // Hue runs across and value upward. The white veil on the top row stands for the missing
        // saturation: at saturation 40 its alpha is 60 * 255 / 100 = 153. It turns to opaque black
        // at the bottom, where value is 0.
        FillTwo(context, ox, oy, ox, oy + S, {0xFFFFFF, static_cast<uint8_t>((100 - saturation) * 255 / 100)},
                {0, 255}, ox, oy, S, S);
      } else {
        // Here saturation runs upward, so white thickens towards the bottom. A uniform black veil
        // then darkens the whole square for the value: at 80 its alpha is 20 * 255 / 100 = 51.
        FillTwo(context, ox, oy, ox, oy + S, {0xFFFFFF, 0}, {0xFFFFFF, 255}, ox, oy, S, S);
        context.FillRectangleWith(ox, oy, S, S, LSolidBrush(0, static_cast<uint8_t>((100 - value) * 255 / 100)));
      }
      break;
    case kPickModeRed:
    case kPickModeGreen:
    case kPickModeBlue: {
      // Corners: across and up axes over the two other channels.
      const int fixed = mode == kPickModeRed ? 0 : mode == kPickModeGreen ? 1 : 2;
      const int across = mode == kPickModeRed ? 1 : mode == kPickModeGreen ? 0 : 1;
      const int up = mode == kPickModeBlue ? 0 : 2;
      auto corner = [&](int a, int u) {
        uint8_t c[3];
        c[fixed] = rgb[fixed], c[across] = static_cast<uint8_t>(a), c[up] = static_cast<uint8_t>(u);
        return ColorrefOf(c);
      };
      // Two diagonal fills give all four corners their colour. The first sets top left and bottom
      // right; the second, opaque at bottom left and top right, is transparent halfway, and that
      // midline passes through the two corners already set.
      FillTwo(context, ox, oy, ox + S, oy + S, {corner(0, 255), 255}, {corner(255, 0), 255}, ox, oy, S, S);
      const LColorAlpha colours[3] = {{corner(0, 0), 255}, clear, {corner(255, 255), 255}};
      const float positions[3] = {0, 0.5f, 1};
      FillLinear(context, ox, oy + S, ox + S, oy, colours, positions, 3, ox, oy, S, S);
      break;
    }
    // Hue mode: white fades out to the right as saturation grows, and black thickens downward as
    // value falls, leaving the pure hue at top right.
    default:
      context.FillRectangle(ColorrefOf(pure), ox, oy, S, S);
      FillTwo(context, ox, oy, ox + S, oy, {0xFFFFFF, 255}, {0xFFFFFF, 0}, ox, oy, S, S);
      FillTwo(context, ox, oy, ox, oy + S, {0, 0}, {0, 255}, ox, oy, S, S);
      break;
  }
  // The strip.
  const float sx = ox + static_cast<float>(StripX()), sw = static_cast<float>(StripWidth());
  switch (mode) {
    case kPickModeHue: FillHueGradient(context, true, sx, oy, sw, S); break;
    case kPickModeSaturation:
      FillTwo(context, sx, oy, sx, oy + S, {ColorrefOf(pure), 255}, {Grey(value * 255 / 100), 255}, sx, oy, sw, S);
      break;
    case kPickModeValue: FillTwo(context, sx, oy, sx, oy + S, {0xFFFFFF, 255}, {0, 255}, sx, oy, sw, S); break;
    default: {
      const uint32_t channel = mode == kPickModeRed ? 0x0000FF : mode == kPickModeGreen ? 0x00FF00 : 0xFF0000;
      FillTwo(context, sx, oy, sx, oy + S, {channel, 255}, {0, 255}, sx, oy, sw, S);
    }
  }
}

void LColorField::Draw(LDrawContext& context) {
  const int32_t s = squareSize;
  const int32_t gap = UnitsX(4, 6), reserve = UnitsX(38, 57);
  // The reserve comes off before centring, which shifts the square left: width 400, reserve 57 and
  // square 200 give (400 - 57 - 200) / 2 = 71.
  originX = (width - reserve - s) / 2;  // no arrow image: the drawn triangle takes the reserve
  originY = (height - s) / 2;
  if (s <= 0 || width <= 0 || height <= 0) {
    context.Clear(kDialogGrey);
    return;
  }
  // The square and the strip depend on the mode and on one or two of the
  // components only: they are kept in an opaque image, so a drag that moves
  // the markers repaints from it.
  const int32_t hue255 = static_cast<int32_t>(std::round(hue * 255.0 / 360.0));
  const int32_t fixed = mode == kPickModeRed ? rgb[0] : mode == kPickModeGreen ? rgb[1] : rgb[2];
  // A component the current mode does not paint from enters as -1, so changing it leaves the key
  // equal. In hue mode a drag in the square alters saturation and value and still reuses the
  // image.
  const int64_t key[8] = {mode, s, width, height, mode == kPickModeHue || mode == kPickModeSaturation ? hue255 : -1,
                          mode == kPickModeSaturation ? saturation : -1,
                          mode == kPickModeSaturation || mode == kPickModeValue ? value : -1,
                          mode == kPickModeRed || mode == kPickModeGreen || mode == kPickModeBlue ? fixed : -1};
  bool same = surface.IsValid();
  for (int i = 0; i < 8 && same; ++i) same = surfaceKey[i] == key[i];
  if (!same) {
    surface.Allocate(LImageFormat(kPixelBgra32, width, height));
    {
      // The inner block ends the drawing context's life before the image's format is changed and
      // the image is drawn.
      LImageDrawContext layer(surface);
      DrawSurface(layer, hue255);
    }
    surface.format = kPixelBgrx32;  // opaque: drawn as a copy
    for (int i = 0; i < 8; ++i) surfaceKey[i] = key[i];
  }
  context.DrawImageBufferAt(surface, 0, 0);
  const float S = static_cast<float>(s), ox = static_cast<float>(originX), oy = static_cast<float>(originY);
  const float sx = ox + static_cast<float>(StripX()), sw = static_cast<float>(StripWidth());
  // Markers: every component scaled to 0..255 first.
  const int32_t sat255 = static_cast<int32_t>(std::round(saturation * 2.55)),
                val255 = static_cast<int32_t>(std::round(value * 2.55));
  int32_t across = 0, up = 0, strip = 0;
  // These axes must be the ones DrawSurface painted for the same mode, or the ring would sit on a
  // colour other than the chosen one.
  switch (mode) {
    case kPickModeSaturation: across = hue255, up = val255, strip = sat255; break;
    case kPickModeValue: across = hue255, up = sat255, strip = val255; break;
    case kPickModeRed: across = rgb[1], up = rgb[2], strip = rgb[0]; break;
    case kPickModeGreen: across = rgb[0], up = rgb[2], strip = rgb[1]; break;
    case kPickModeBlue: across = rgb[1], up = rgb[0], strip = rgb[2]; break;
    default: across = sat255, up = val255, strip = hue255; break;
  }
  const float m = S / 255.0f;
  // The vertical axis counts from the bottom, hence 255 - up. With a square of 204, m is 0.8 and
  // an across of 100 lands 80 pixels from the left.
  const float mx = ox + across * m, my = oy + (255 - up) * m, g = static_cast<float>(gap);
  context.DrawEllipseWith(mx - g, my - g, 2 * g, 2 * g, LSolidBrush(0), 3);
  context.DrawEllipseWith(mx - g, my - g, 2 * g, 2 * g, LSolidBrush(0xFFFFFF), 2);
  // The hue strip starts with 0 at the top, the others with their highest level. With S at 204,
  // hue step 85 lies 68 below the top, while level 100 in another mode lies 204 - 80 - 1 = 123
  // below.
  const float markerY = oy + (mode == kPickModeHue ? strip * m : S - std::trunc(strip * m) - 1);
  context.DrawRectangleColour(0xFFFFFF, sx, markerY - 1, sw, 3, 1);
  context.DrawRectangleColour(0, sx, markerY - 2, sw, 5, 1);
  const float right = sx + sw;
  const LGpPointF arrow[3] = {{right + 20, markerY - 10}, {right, markerY}, {right + 20, markerY + 10}};
  context.DrawPolygon(LSolidBrush(0), arrow, 3);
}

void LColorField::Pick(int32_t x, int32_t y) {
  if (!buttonDown) return;
  // Capture is taken once per drag, so moves outside the control still arrive and are clamped
  // below.
  if (!captured) {
    captured = true;
    if (hwnd) PlatformSetCapture(hwnd);
  }
  const int32_t boundary = squareSize + UnitsX(4, 12) / 2;
  // The zone is settled by the first pick and kept until release, so a drag begun in the square
  // cannot jump to the strip. Without an owner and with a square of 200, offset 206 is still
  // square and 207 is strip.
  if (dragZone < 0) dragZone = x - originX > boundary ? 1 : 0;
  if (dragZone == 1) {
    const int32_t sy = std::min(std::max(0, y - originY), squareSize);
    if (sink) sink->OnFieldPick(kFieldPickStrip, sy, 0);
  } else {
    const int32_t last = squareSize - 1;
    // The lower bound drops to -1 for a zero-size square, because std::clamp requires its low
    // bound not to exceed the high one.
    const int32_t px = std::clamp(x - originX, std::min(0, last), last);
    const int32_t py = std::clamp(y - originY, std::min(0, last), last);
    if (sink) sink->OnFieldPick(kFieldPickSquare, px, py);
  }
}

void LColorField::OnLButtonDown(int32_t x, int32_t y) {
  buttonDown = true;
  Pick(x, y);
}

void LColorField::OnMouseMove(int32_t x, int32_t y) { Pick(x, y); }

void LColorField::OnLButtonUp(int32_t, int32_t) {
  buttonDown = false;
  if (captured && hwnd) PlatformReleaseCapture();
  captured = false;
  dragZone = -1;
}

// The two vectors must stay equal in length, since Draw passes both with one count. Nothing is
// repainted here; the caller redraws after its last stop.
void LGradientSlider::AddStop(uint32_t colorref, float position) {
  stopColours.push_back(colorref);
  stopPositions.push_back(position);
}

void LGradientSlider::ClearStops() {
  stopColours.clear();
  stopPositions.clear();
}

// Sends no command, so the owner can push a value in without hearing it back. The value is not
// clamped to the range.
void LGradientSlider::SetValue(float v) {
  if (std::fabs(value - v) <= kEpsilon) return;
  value = v;
  Redraw();
}

void LGradientSlider::SetRange(float wantedMaximum) {
  if (std::fabs(minimum) <= kEpsilon && maximum == wantedMaximum) return;
  minimum = 0;
  maximum = wantedMaximum;
  Redraw();
}

void LGradientSlider::Draw(LDrawContext& context) {
  context.Clear(kDialogGrey);
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  if (!stopColours.empty()) {
    std::vector<LColorAlpha> colours;
    for (uint32_t c : stopColours) colours.push_back({c, 255});
    FillLinear(context, 0, 0, w - 2, 0, colours.data(), stopPositions.data(), static_cast<int32_t>(colours.size()), 1,
               0.2f * h, w - 2, 0.6f * h);
  }
  context.DrawRectangleColour(0, 1, 0.2f * h, w - 2, 0.6f * h, 1);
  const int32_t tw = std::max(3, owner ? CharsToPixelsX(0.5f) : 3);
  if (maximum > minimum) {
    // Travel is the width less the thumb and a 2-pixel inset: at width 100 and thumb 3, half the
    // range gives 95 * 0.5 + 2 = 49.5. The test above also keeps the divisor from being zero.
    const float tx = (w - static_cast<float>(tw + 2)) * (value - minimum) / (maximum - minimum) + 2;
    context.DrawRectangleColour(0xFFFFFF, tx, 1, static_cast<float>(tw), h - 2,
                                static_cast<float>(std::max(1, owner ? CharsToPixelsX(0.25f) : 1)));
  }
}

void LGradientSlider::OnLButtonDown(int32_t x, int32_t y) {
  buttonDown = true;
  OnMouseMove(x, y);
}

void LGradientSlider::OnMouseMove(int32_t x, int32_t) {
  if (!buttonDown) return;
  if (hwnd && PlatformGetCapture() != hwnd) PlatformSetCapture(hwnd);
  if (width <= 0 || !(maximum > minimum)) return;
  // At width 200 and range 0..360, x = 50 gives 90. Positions outside the bar, possible under
  // capture, stick to its ends.
  const float v = static_cast<float>(std::clamp(x, 0, width)) / static_cast<float>(width) * (maximum - minimum) + minimum;
  if (std::fabs(v - value) <= kEpsilon) return;
  value = v;
  Redraw();
  // The value is stored before the command goes out, because the owner reads it back from the
  // slider while handling that command.
  if (commandId && owner) owner->OnCommand(static_cast<uint16_t>(commandId), 0);
}

void LGradientSlider::OnLButtonUp(int32_t, int32_t) {
  buttonDown = false;
  if (hwnd && PlatformGetCapture() == hwnd) PlatformReleaseCapture();
}

void LColorPatch::Draw(LDrawContext& context) {
  const int32_t w = width, h = height;
  if (w <= 0 || h <= 0) return;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  // The checkerboard is needed where something may show through; an opaque single colour would
  // cover it.
  if (split || alpha1 != 255) context.FillCheckerboard(0, 0, w, h, std::max(1, w / 5), 0xFFFFFF, 0xDFDFDF, 0, 0);
  if (split) {
    context.FillTriangle(LSolidBrush(colour1, alpha1), 0, 0, fw, 0, 0, fh);
    context.FillTriangle(LSolidBrush(colour2, alpha2), 0, fh, fw, 0, fw, fh);
    // Works channel by channel: up to 128 becomes 255, above that 0. Red 0x0000FF therefore gets
    // cyan 0xFFFF00, and mid grey 0x808080 gets white.
    auto contrast = [](uint32_t c) {
      uint32_t out = 0;
      for (int shift = 0; shift < 24; shift += 8) out |= ((c >> shift & 0xFF) <= 128 ? 0xFFu : 0u) << shift;
      return out;
    };
    context.DrawTextInColour(contrast(colour1), u"New", 3, 0);
    const int32_t tw = context.MeasureTextWidth(u"Current");
    context.DrawTextInColour(contrast(colour2), u"Current", fw - static_cast<float>(tw) - 3, fh - 16);
  } else {
    context.FillRectangleWith(0, 0, fw, fh, LSolidBrush(colour1, alpha1));
  }
  context.DrawRectangleColour(0, 0, 0, fw - 1, fh - 1, 1);
  if (selected)
    context.DrawRectangleColour(0xD77800, 0, 0, fw, fh, static_cast<float>(std::max(1, CharsToPixelsX(0.5f))));
  else
    context.DrawRectangleColour(0, 0, 0, fw, fh, 2);
}

// A controlId of 0 keeps the patch silent, as the preview in the dialog is.
void LColorPatch::OnLButtonUp(int32_t, int32_t) {
  if (owner && controlId) owner->OnCommand(static_cast<uint16_t>(controlId), 0);
}
