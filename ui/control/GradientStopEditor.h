// LGradientStopEditor: a horizontal bar showing a gradient as it will look,
// with one marker per colour stop under it. A stop is selected by clicking
// its marker and moved by dragging it (the list stays in position order);
// the owner recolours, adds and deletes stops and hears the edits through
// an LEditListener. Colours here are 0xRRGGBB.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/control/Control.h"

class LEditListener;

struct LEditorStop {
  uint32_t colour = 0;  // 0xRRGGBB
  float position = 0;
};

// The first row of the preview: n columns, column f at t = f / n, each
// 0xRRGGBB mixed from the two stops around t.
void GradientPreviewRow(const std::vector<LEditorStop>& stops, int32_t n, uint32_t* row);

class LGradientStopEditor : public LBufferedControl {
 public:
  LGradientStopEditor(LEditListener* listener, const std::vector<LEditorStop>& stops);

  // An empty list is ignored; the selection keeps its index when it can.
  void SetStops(const std::vector<LEditorStop>& list);
  void AddStop(uint32_t colour, float position);
  void SetSelectedColour(uint32_t colour);
  void DeleteSelected();
  // The index of the stop nearest the pointer within 14 pixels of its
  // marker, or -1.
  int32_t HitTest(int32_t x, int32_t y) const;
  // The position for a pointer x.
  float PositionAt(int32_t x) const;

  void OnMouseLeave() override;
  void OnMouseMove(int32_t x, int32_t y) override;
  void OnLButtonDown(int32_t x, int32_t y) override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void Draw(LDrawContext& context) override;

  LEditListener* listener;
  int32_t selected = 0;
  int32_t hover = -1;
  bool dragging = false;
  std::vector<LEditorStop> stops;

 private:
  void Invalidate();
};
