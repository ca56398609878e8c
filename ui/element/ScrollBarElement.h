// Windowless scroll bars: an arrow at each end, a track and a thumb whose
// share of the track is the visible share of the content. A held arrow
// notifies its parent at once, again after 500 ms, then every 40 ms; a
// click on the track notifies once (a page); dragging the thumb notifies
// with every move. The parent reads the bar's state block to learn what
// moved.
#pragma once

#include <cstdint>

#include "base/threads/OneShotTimer.h"
#include "ui/element/Element.h"

class LScrollBarElement;

inline constexpr uint32_t kScrollRepeatFirstMs = 500;
inline constexpr uint32_t kScrollRepeatMs = 40;

enum : int32_t {
  kBarIdle = 0,
  kBarDragging = 1,
  kBarBackHeld = 2,
  kBarForwardHeld = 4,
  kBarPageBack = 6,
  kBarPageForward = 8,
};

// The state block of request 0x10000103.
struct LScrollBarState {
  int32_t state = 0;
  float contentSize = 0;
  float length = 0;
  float offset = 0;
  float positionFraction = 0;
};

class LScrollRepeatTimer : public LTimer {
 public:
  explicit LScrollRepeatTimer(LScrollBarElement* owner) : bar(owner) {}
  void OnTimer(uint64_t timerId) override;
  void Restart(uint32_t ms);
  void Stop() { armed = false; }

  LScrollBarElement* bar;
  bool armed = false;
  uint32_t intervalMs = 0;
};

class LScrollBarElement : public LElement {
 public:
  LScrollBarElement(LPanel* parent, int32_t id, const LFloatRect& rect, bool vertical);
  ~LScrollBarElement() override;

  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void InvalidateInParent(LFloatRect rect) override;
  void InvalidateSelf() override { InvalidateInParent(rect); }

  virtual void OnTimer();
  virtual void OnPress(float x, float y);
  virtual void OnPointerMove(float x, float y);
  virtual void LayoutParts();
  virtual void SetOffset(float value);
  void EndPress();
  void ClearPartHover();

  // Along the bar's axis.
  float Along(float x, float y) const { return vertical ? y : x; }
  LFloatRect AlongRect(float from, float to) const;
  float Start(const LFloatRect& r) const { return vertical ? r.top : r.left; }
  float End(const LFloatRect& r) const { return vertical ? r.bottom : r.right; }
  void InvalidateLocal(const LFloatRect& r);
  LFloatRect PartRect(int32_t part) const;

  bool vertical;
  uint32_t secondColour = 0x202020;
  float contentSize = 0;
  float visibleFraction = 1.0f;
  float arrowSize = 0;
  float offset = 0;
  float length = 0;
  float positionFraction = 0;
  float contentRatio = 1.0f;
  bool backEnabled = false;
  bool forwardEnabled = true;
  int32_t hoveredPart = 3;
  LFloatRect backArrow, forwardArrow, thumb;
  LFloatRect dragThumb;
  float dragStart = 0;
  int32_t state = kBarIdle;
  LScrollRepeatTimer timer{this};
};

class LVerticalScrollBar : public LScrollBarElement {
 public:
  LVerticalScrollBar(LPanel* parent, int32_t id, const LFloatRect& rect) : LScrollBarElement(parent, id, rect, true) {}
};

class LHorizontalScrollBar : public LScrollBarElement {
 public:
  LHorizontalScrollBar(LPanel* parent, int32_t id, const LFloatRect& rect)
      : LScrollBarElement(parent, id, rect, false) {}
};

// Request 0x1E000101 with the size.
void SetScrollContentSize(LElement* element, float size);
