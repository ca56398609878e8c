// LPanel: the container element. It keeps an ordered child list, paints its
// children clipped to itself, routes pointer events to the child under the
// point (with a snap distance) or to the captured child and key events to
// the focused one, tracks hover with delayed tooltips, and defers the
// deletion of children removed while an event is being delivered.
#pragma once

#include <cstdint>
#include <vector>

#include "base/threads/OneShotTimer.h"
#include "ui/element/Element.h"

class LPanel;

inline constexpr uint64_t kTipShowTimer = 1000;
inline constexpr uint64_t kTipHideTimer = 1001;
inline constexpr uint32_t kTipDelayMs = 500;
inline constexpr uint32_t kTipLifeMs = 5000;

// The panel's one-shot tip timer on its hidden window. Stopping only
// disarms it: a shot that was already on its way finds it disarmed.
class LPanelTimer : public LTimer {
 public:
  explicit LPanelTimer(LPanel* owner) : panel(owner) {}
  void OnTimer(uint64_t timerId) override;
  void StartTimer(uint64_t timerId, uint32_t ms);
  void Stop(uint64_t timerId);
  bool Armed(uint64_t timerId) const { return armed[timerId == kTipHideTimer ? 1 : 0]; }

  LPanel* panel;
  bool armed[2] = {false, false};
};

class LPanel : public LElement {
 public:
  LPanel(LPanel* parent, int32_t id, const LFloatRect& rect);
  LPanel(LPanel* parent, int32_t id);
  // Destroys the children still linked and deferred, without touching their
  // table slots: owners call Teardown first.
  ~LPanel() override;

  void Paint(LDrawContext& context) override;
  bool SetCapture(uint64_t handle) override;
  bool ReleaseCapture() override;
  bool HasCapture(uint64_t handle) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void Teardown() override;
  void Invalidate(LFloatRect& rect) override;
  void InvalidateUnclipped(LFloatRect& rect) override;

  virtual void OnNotify(int32_t childId, int32_t code, LElement* sender);
  // rect is in the parent's space and moves into the grandparent's in place.
  virtual void ScrollArea(bool horizontal, int32_t delta, LFloatRect& rect);
  virtual int32_t GetScrollOffsetX();
  virtual int32_t GetScrollOffsetY();
  virtual void SetScrollingEnabled(bool enabled) { (void)enabled; }
  virtual void ShowChildBubble(int32_t childId, const char16_t* text);
  virtual void ShowTip(const char16_t* text, int32_t x, int32_t y);
  virtual void HideTip();
  virtual void ShowBubble(const char16_t* text, int32_t x, int32_t y);
  virtual void HideBubble();
  // After the size changed through the set-rectangle request.
  virtual void Relayout() {}
  virtual int32_t HandleKeyEvent(LElementEvent& event);
  virtual void SetClipChildren(bool clip);

  // The child list.
  void AppendChild(LElement* child);
  LElement* FindChild(int32_t childId) const;
  LElement* LastChild() const;
  // Constructs nothing: links the child at the end, registers it, stores its
  // handle and calls Init. The child; null when the table refused it (then
  // it is unlinked and deleted).
  LElement* AddChild(LElement* child);
  void RemoveChild(int32_t childId);
  void DestroyChildren();
  void FlushDeferredDeletions();
  void OnTimer(uint64_t timerId);

  // A child's rectangle and visibility as the hit tests read them.
  struct LChildSlot {
    LFloatRect rect;
    LElement* child = nullptr;
    bool visible = true;
  };
  // The children in list order as one packed array, rebuilt after the list,
  // a child's rectangle or its visibility changed (the set-rectangle and
  // set-visible requests say so): hit tests stream it instead of visiting
  // every child object. Code that relinks children or writes a child's
  // rectangle or visibility itself calls ChildrenChanged.
  const std::vector<LChildSlot>& ChildSlots();
  void ChildrenChanged() { orderStale = true; }

  // Routing.
  uint64_t HitTest(int32_t x, int32_t y);
  void TranslateEventToChild(LElementEvent& event, uint64_t childHandle);
  int32_t DeliverEvent(uint64_t childHandle, LElementEvent& event);
  int32_t RouteToChildAt(LElementEvent& event);
  int32_t DispatchPointerEvent(LElementEvent& event) { return RouteToChildAt(event); }
  int32_t TrackPointer(LElementEvent& event);
  void ClearHover();
  void ShowChildTooltipNow(int32_t childId, int32_t unused, int32_t yOffset);
  // Puts a pop-up child next to the pointer, kept inside the panel.
  void PlacePopupChild(LElement* child);
  LFloatRect ClampPopupRect(LFloatRect rect);
  // The in-tree tip element's new text: shown after the delay when hidden,
  // moved to the pointer and repainted when shown.
  void SetTipText(const char16_t* text);
  // The snap distance of hit tests: half an average character.
  virtual int32_t SnapDistance() { return CharsToPixelsX(0.5f); }

  // Focus movement along the tab order of the tree this panel is in.
  int32_t MoveFocusNext();
  int32_t MoveFocusPrevious();
  int32_t MoveFocusForwardFocusable();
  int32_t MoveFocusBackwardFocusable();

  // Child requests: to the first child in list order with the id; 0 when
  // none has it.
  int32_t RequestChild(int32_t childId, uint32_t code, uint64_t value, uint64_t size);
  int32_t RequestChildAction(int32_t childId, uint32_t code);
  int32_t RequestChildInt(int32_t childId, uint32_t code, int32_t value);
  int32_t SendFlagToChild(int32_t childId, uint32_t code, bool flag);
  int32_t MoveChild(int32_t childId, const LFloatRect& rect);
  int32_t MoveChildXywh(int32_t childId, float x, float y, float width, float height);
  int32_t MoveChildPixels(int32_t childId, int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t ShowChild(int32_t childId, bool show);
  int32_t HideChild(int32_t childId, bool hidden);
  // True also when no child has the id.
  bool IsChildVisible(int32_t childId);
  int32_t EnableChild(int32_t childId, bool enabled);
  int32_t SetChildFont(int32_t childId, const LFontSpec& font);

  LPanelTimer tipTimer{this};
  LElement* firstChild = nullptr;
  LElement* deferred = nullptr;
  int32_t dispatchDepth = 0;
  uint64_t capturedHandle = 0;
  bool captureActive = false;
  uint64_t focusedHandle = 0;
  bool showFocusCues = false;
  int32_t lineStep = 20;
  bool clipChildren = true;
  int32_t tipOwnerId = -1;
  uint64_t tipElementHandle = 0;
  int32_t lastPointerX = 0, lastPointerY = 0;
  bool clearTypeText = true;
  char16_t tipText[260] = {};

 private:
  std::vector<LChildSlot> order;
  bool orderStale = true;
  // The children this panel marked hovered (a pointer move leaves them).
  std::vector<uint64_t> hoveredChildren;
  int32_t StepFocus(bool forward, bool wrap);
  void ReleaseChild(LElement* child);
};

// The panel at the top of the panel's tree (the host).
LPanel* TopPanelOf(LElement* element);
