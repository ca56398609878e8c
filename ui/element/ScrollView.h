// LScrollView: a panel whose content may be larger than its rectangle. Its
// children are laid out in content coordinates and shown through two
// offsets (0 or negative); a vertical bar (id + 1), a horizontal bar
// (id + 2) and a corner filler (id + 3) lie along its right and bottom
// edges when the content does not fit. The bars are not children: the view
// paints, hits and places them itself, so content operations never see
// them.
#pragma once

#include <cstdint>

#include "ui/element/Panel.h"

class LScrollBarElement;

class LScrollView : public LPanel {
 public:
  LScrollView(LPanel* parent, int32_t id, const LFloatRect& rect);
  ~LScrollView() override;

  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Init() override;
  void Teardown() override;
  // rect is in content coordinates.
  void Invalidate(LFloatRect& rect) override;
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override;
  void ScrollArea(bool horizontal, int32_t delta, LFloatRect& rect) override;
  int32_t GetScrollOffsetX() override;
  int32_t GetScrollOffsetY() override;
  void SetScrollingEnabled(bool enabled) override { scrollingByRequest = enabled; }
  void ShowChildBubble(int32_t childId, const char16_t* text) override;
  void ShowTip(const char16_t* text, int32_t x, int32_t y) override;
  void ShowBubble(const char16_t* text, int32_t x, int32_t y) override;
  void Relayout() override { UpdateScrollBars(); }

  virtual void NeedScrollBars(bool* vertical, bool* horizontal);
  virtual void ComputeContentExtent();
  void ScrollToY(int32_t value);
  void ScrollToX(int32_t value);
  void UpdateScrollBars();
  // A rectangle of the view's own space (not scrolled) passed up.
  void InvalidateViewArea(LFloatRect rect);
  // The view's rectangle less the shown bars, in the parent's space.
  LFloatRect ContentRect() const;
  float BarThickness() { return static_cast<float>(CharsToPixelsX(3.0f)); }
  void ApplyBar(bool vertical);
  LScrollBarElement* ShownBarAt(float x, float y);
  int32_t DeliverToBar(LScrollBarElement* bar, LElementEvent& event);
  int32_t OnWheel(LElementEvent& event, bool horizontal);

  LFloatRect contentExtent;
  int32_t extraBottom = 0;
  bool verticalBarNeeded = false;
  bool horizontalBarNeeded = false;
  LScrollBarElement* verticalBar = nullptr;
  LScrollBarElement* horizontalBar = nullptr;
  LElement* corner = nullptr;
  int32_t scrollX = 0;
  int32_t scrollY = 0;
  uint64_t verticalBarHandle = 0;
  uint64_t horizontalBarHandle = 0;
  uint64_t cornerHandle = 0;
  int32_t lastScrollBar = 0;
  int32_t lastNotifierId = 0;
  bool wheelToChildrenFirst = false;
  bool scrollingByRequest = true;
  bool verticalOnly = false;

 private:
  void DestroyScrollBars();
};
