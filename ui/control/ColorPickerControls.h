// The colour picker dialog's body: LColorField (a square and a strip that
// show and pick three colour components in one of six modes),
// LGradientSlider (a bar painted with a gradient and a thumb, one per
// component) and LColorPatch (a swatch, or the "New"/"Current" preview).
#pragma once

#include <cstdint>
#include <vector>

#include "frame/ImageBuffer.h"
#include "ui/control/ColorPickerModel.h"
#include "ui/control/Control.h"

// Who hears the field's picks: kFieldPickSquare with x, y inside the square
// (0..S-1) or kFieldPickStrip with y (0..S).
class LFieldPickSink {
 public:
  virtual ~LFieldPickSink() = default;
  virtual void OnFieldPick(int32_t code, int64_t wparam, int64_t lparam) = 0;
};

class LColorField : public LBufferedControl {
 public:
  LColorField(uint8_t r, uint8_t g, uint8_t b);

  // Paints the square, the strip, the marker ring and the strip marker.
  void Draw(LDrawContext& context) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

  // Pixels of dialog units across (the fixed fallback without an owner).
  int32_t UnitsX(int32_t units, int32_t fallback) const;
  // The strip's x and width from the square size.
  int32_t StripX() const;
  int32_t StripWidth() const;

  int32_t mode = kPickModeHue;
  uint8_t rgb[3];
  int32_t hue = 0, saturation = 0, value = 0;
  int32_t squareSize = 0;
  int32_t originX = 0, originY = 0;
  bool captured = false;
  bool buttonDown = false;
  int32_t dragZone = -1;  // 0 square, 1 strip
  LFieldPickSink* sink = nullptr;
  // The square and strip as last painted, and what they were painted for.
  LImageBuffer surface;
  int64_t surfaceKey[8] = {};

 private:
  void Pick(int32_t x, int32_t y);
  void DrawSurface(LDrawContext& context, int32_t hue255);
};

class LGradientSlider : public LBufferedControl {
 public:
  void AddStop(uint32_t colorref, float position);
  void ClearStops();
  // Stores v and repaints when it differs by more than the float epsilon.
  void SetValue(float v);
  void SetRange(float wantedMaximum);

  void Draw(LDrawContext& context) override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

  float minimum = 0, maximum = 100, value = 0;
  int32_t commandId = 0;
  std::vector<uint32_t> stopColours;  // COLORREF, alpha 255
  std::vector<float> stopPositions;
  bool buttonDown = false;
};

class LColorPatch : public LBufferedControl {
 public:
  void Draw(LDrawContext& context) override;
  void OnLButtonUp(int32_t x, int32_t y) override;

  bool selected = false;
  bool split = false;
  bool filled = false;
  uint32_t colour1 = 0xFFFFFF;  // COLORREF
  uint8_t alpha1 = 255;
  uint32_t colour2 = 0xFFFFFF;
  uint8_t alpha2 = 255;
  int32_t controlId = 0;
};

// COLORREF of R, G, B bytes.
inline uint32_t ColorrefOf(const uint8_t rgb[3]) {
  return static_cast<uint32_t>(rgb[0]) | static_cast<uint32_t>(rgb[1]) << 8 | static_cast<uint32_t>(rgb[2]) << 16;
}
