// A tab-shaped toggle on a panel's edge ("Show Sequence" / "Hide
// Sequence"): a thin strip along the edge with a trapezoid rising from it,
// the window cut to that shape, and a click (on release) sent to the owner
// as WM_COMMAND with the control's id.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Window.h"
#include "ui/control/Control.h"

// Measures in pixels (from the owner's dialog units, or the fixed values
// without an owner).
struct LEdgeTabMeasures {
  // Horizontal tab: top edge, slant, foot-to-foot width, distance from the
  // end, strip height when on and off.
  int32_t c = 129, d = 9, e = 147, h = 30, stripOn = 0, stripOff = 3;
  // Vertical tab: outer edge, slant, foot-to-foot height, distance from the
  // end, strip width.
  int32_t vc = 110, vd = 9, vf = 130, vh = 32, vm = 1;
};

// The tab's outline for a client size a x b (window coordinates);
// alignment 0 spans the edge, 1 centres the tab, 2 and 3 put it h from the
// left (bottom) or right (top) end.
std::vector<LPoint> EdgeTabPolygon(int32_t a, int32_t b, bool on, bool vertical, int32_t alignment,
                                   const LEdgeTabMeasures& m);

class LEdgeTabButton : public LGdiplusControl {
 public:
  void SetLabels(const char16_t* on, const char16_t* off) { onLabel = on, offLabel = off; }
  void SetOn(bool value) { on = value; }
  void SetFlat() { flat = true; }
  // The owner calls it after moving or sizing the button and after a state
  // change.
  void ApplyShape();
  LEdgeTabMeasures Measures() const;

  void Paint(LDrawContext& context) override;
  void OnMouseEnter() override;
  void OnMouseLeave() override;
  void OnLButtonUp(int32_t x, int32_t y) override;
  void OnSize() override { ApplyShape(); }

  const char16_t* offLabel = u"";
  const char16_t* onLabel = u"";
  bool on = false;
  bool hot = false;
  bool selected = false;
  bool flat = false;
  int32_t alignment = 3;
  bool vertical = false;
  uint32_t textColour = 0xFFFFFF, fillColour = 0x4B4B4B, selectedFill = 0x303030, chevronColour = 0xB4B4B4,
           selectedOutline = 0x4B4B4B, outlineColour = 0x0F0F0F;
};
