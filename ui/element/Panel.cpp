/*
 * Owns a list of child elements and carries painting, events, focus and tooltips between them and
 * the parent. Coordinates are relative to the panel: events going down lose the child's offset,
 * while invalidations and tip positions going up gain the panel's. Children are addressed by
 * handle and resolved again after handlers have run, because a handler may remove elements.
 * Removal during a dispatch therefore only moves a child to the deferred list, which DeliverEvent
 * empties when the outermost dispatch ends. List order decides both painting and hits, with later
 * children on top.
 */
#include "ui/element/Panel.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/SystemMetrics.h"
#include "ui/element/TabOrder.h"

namespace {

// The top of every tree: its parent is itself and every upward call ends
// here answering nothing.
class LRootPanel : public LPanel {
 public:
  // Because the root is its own parent, walks up the tree must test for it; the forwarding methods
  // below compare parent with this for that reason, or they would call themselves without end.
  LRootPanel() : LPanel(nullptr, 0) { parent = this; }
  void NotifyParent() override {}
  void NotifyParent(int32_t) override {}
  int32_t CharsToPixelsX(float) override { return 0; }
  int32_t LinesToPixelsY(float) override { return 0; }
  void GetScreenRect(LFloatRect* out) override { *out = LFloatRect{}; }
  bool SetCapture(uint64_t) override { return false; }
  bool ReleaseCapture() override { return false; }
  bool HasCapture(uint64_t) override { return false; }
  int32_t SetFocus(uint64_t, bool) override { return 0; }
  void InvalidateSelf() override {}
  void Invalidate(LFloatRect&) override {}
  void InvalidateUnclipped(LFloatRect&) override {}
  void OnNotify(int32_t, int32_t, LElement*) override {}
  void ScrollArea(bool, int32_t, LFloatRect&) override {}
  int32_t GetScrollOffsetX() override { return 0; }
  int32_t GetScrollOffsetY() override { return 0; }
  void ShowTip(const char16_t*, int32_t, int32_t) override {}
  void HideTip() override {}
  void ShowBubble(const char16_t*, int32_t, int32_t) override {}
  void HideBubble() override {}
  void SetClipChildren(bool) override {}
};

// Rectangles that merely touch count as overlapping, so callers that need a real area must also
// test the intersection for emptiness.
bool Overlaps(const LFloatRect& a, const LFloatRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// An empty rectangle adds nothing, which lets a caller start from a default one and gather areas
// in a loop.
LFloatRect Union(const LFloatRect& a, const LFloatRect& b) {
  if (IsEmptyRect(a)) return b;
  if (IsEmptyRect(b)) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

bool ScreenReaderRunning() {
  int32_t running = 0;
  return PlatformSystemParametersInfo(SPI_GETSCREENREADER, &running) && running != 0;
}

}  // namespace

LPanel* GetRootPanel() {
  static LPanel* root = new LRootPanel();
  return root;
}

// Climbs until the next parent is null or the root, so the result is the highest panel below the
// root. It is null for a null element or when the topmost element is not a panel.
LPanel* TopPanelOf(LElement* element) {
  LElement* e = element;
  while (e && e->parent && !IsNullOrRoot(e->parent)) e = e->parent;
  return dynamic_cast<LPanel*>(e);
}

void LPanelTimer::StartTimer(uint64_t timerId, uint32_t ms) {
  armed[timerId == kTipHideTimer ? 1 : 0] = true;
  Start(timerId, ms);
}

// Only clears the flag. A tick that still arrives is dropped by the Armed test in OnTimer.
void LPanelTimer::Stop(uint64_t timerId) { armed[timerId == kTipHideTimer ? 1 : 0] = false; }

void LPanelTimer::OnTimer(uint64_t timerId) {
  if (timerId != kTipShowTimer && timerId != kTipHideTimer) return;
  if (!Armed(timerId)) return;
  // Disarming first makes the timer act once per start, and lets the panel arm it again from
  // within its own OnTimer.
  Stop(timerId);
  panel->OnTimer(timerId);
}

LPanel::LPanel(LPanel* parentPanel, int32_t panelId, const LFloatRect& r) : LElement(parentPanel, panelId, r) {}
LPanel::LPanel(LPanel* parentPanel, int32_t panelId) : LElement(parentPanel, panelId) {}

// The next link is read before each delete, since it lives in the child. The second pass over the
// first list picks up children linked there while the deferred ones were being deleted.
LPanel::~LPanel() {
  auto destroyList = [](LElement*& list) {
    while (list) {
      LElement* child = list;
      list = child->nextSibling;
      delete child;
    }
  };
  destroyList(firstChild);
  destroyList(deferred);
  destroyList(firstChild);
}

// The slots hold copies of each child's rectangle and visibility, so a change to either, or to the
// list, must set orderStale; otherwise pointer hits go by the old places. The returned reference
// is refilled by a later call once the order is stale.
const std::vector<LPanel::LChildSlot>& LPanel::ChildSlots() {
  if (orderStale) {
    order.clear();
    for (LElement* child = firstChild; child; child = child->nextSibling)
      order.push_back({child->rect, child, child->visible});
    orderStale = false;
  }
  return order;
}

void LPanel::AppendChild(LElement* child) {
  orderStale = true;
  child->nextSibling = nullptr;
  if (!firstChild) {
    firstChild = child;
    return;
  }
  LastChild()->nextSibling = child;
}

LElement* LPanel::LastChild() const {
  LElement* last = firstChild;
  while (last && last->nextSibling) last = last->nextSibling;
  return last;
}

LElement* LPanel::FindChild(int32_t childId) const {
  for (LElement* child = firstChild; child; child = child->nextSibling) {
    if (child->id == childId) return child;
  }
  return nullptr;
}

// The panel owns the child from here on, and a null result means the child has been deleted, so
// the caller must not use its pointer again. Init runs last, when the child is linked and has its
// handle.
LElement* LPanel::AddChild(LElement* child) {
  if (!child) return nullptr;
  AppendChild(child);
  child->handle = GetElementTable()->Add(child);
  if (child->handle == 0) {
    // Unlink again: an element without a slot could never be resolved.
    LElement** link = &firstChild;
    while (*link != child) link = &(*link)->nextSibling;
    *link = child->nextSibling;
    orderStale = true;
    delete child;
    return nullptr;
  }
  child->Init();
  return child;
}

// The handle is given up before the object is torn down and deleted, so the table has no entry
// left for freed memory.
void LPanel::ReleaseChild(LElement* child) {
  GetElementTable()->Free(child->handle);
  child->Teardown();
  delete child;
}

void LPanel::RemoveChild(int32_t childId) {
  LElement** link = &firstChild;
  while (*link && (*link)->id != childId) link = &(*link)->nextSibling;
  LElement* child = *link;
  if (!child) return;
  *link = child->nextSibling;
  child->nextSibling = nullptr;
  orderStale = true;
  // A handler of this very child may be on the call stack, so it is unlinked now but freed only
  // when the dispatch ends. FlushDeferredDeletions then also repaints its area.
  if (dispatchDepth >= 1) {
    child->nextSibling = deferred;
    deferred = child;
    return;
  }
  // The area must be copied before ReleaseChild deletes the child. A hidden child leaves nothing
  // to repaint.
  LFloatRect area = child->visible ? child->rect : LFloatRect{};
  ReleaseChild(child);
  if (!IsEmptyRect(area)) Invalidate(area);
}

void LPanel::DestroyChildren() {
  tipTimer.Stop(kTipShowTimer);
  HideTip();
  tipElementHandle = 0;
  orderStale = true;
  // The same deferral as in RemoveChild, for the whole list: the children vanish from the panel at
  // once but stay allocated until the outermost dispatch returns.
  if (dispatchDepth > 0) {
    while (firstChild) {
      LElement* child = firstChild;
      firstChild = child->nextSibling;
      child->nextSibling = deferred;
      deferred = child;
    }
    return;
  }
  while (firstChild) {
    LElement* child = firstChild;
    firstChild = child->nextSibling;
    ReleaseChild(child);
  }
}

// The head is unlinked before it is released, so the list stays valid if a teardown defers further
// children; the loop then takes those too. The areas of visible children are joined into one
// invalidation.
void LPanel::FlushDeferredDeletions() {
  LFloatRect dirty;
  while (deferred) {
    LElement* child = deferred;
    deferred = child->nextSibling;
    if (child->visible) dirty = Union(dirty, child->rect);
    ReleaseChild(child);
  }
  // The rectangles are in this panel's space, so they go through its own
  // invalidation, which moves them into the parent's.
  if (!IsEmptyRect(dirty)) Invalidate(dirty);
}

void LPanel::Teardown() {
  DestroyChildren();
  tipElementHandle = 0;
  InvalidateSelf();
}

// Moves the drawing origin and the paint rectangle into the panel's own space, draws the visible
// children in list order, then restores the transform, text hint and rectangle for the caller. The
// tip element is left out of the loop and drawn last, unclipped, so that it covers its siblings.
void LPanel::Paint(LDrawContext& context) {
  LGpGraphics* graphics = context.graphics.get();
  int32_t oldHint = 0;
  LGpMatrix oldTransform;
  if (graphics) {
    oldHint = graphics->TextRenderingHint();
    graphics->SetTextRenderingHint(clearTypeText ? 5 : 4);
    oldTransform = context.GetTransform();
    LGpMatrix moved = oldTransform;
    moved.Translate(rect.left, rect.top);
    context.SetTransform(moved);
  }
  // The paint rectangle holds integers, so the offset is rounded: a left of 10.6 gives 11. The
  // same dx and dy are added back at the end, so the caller gets its rectangle back exactly.
  const int32_t dx = static_cast<int32_t>(rect.left + 0.5f), dy = static_cast<int32_t>(rect.top + 0.5f);
  LRect& clip = context.paintRect;
  clip.left -= dx, clip.right -= dx, clip.top -= dy, clip.bottom -= dy;
  const LFloatRect clipRect{static_cast<float>(clip.left), static_cast<float>(clip.top),
                            static_cast<float>(clip.right), static_cast<float>(clip.bottom)};
  LElement* tip = tipElementHandle ? ResolveElement(tipElementHandle) : nullptr;
  for (LElement* child = firstChild; child; child = child->nextSibling) {
    if (!child->visible || child == tip) continue;
    if (!clipChildren) {
      child->Paint(context);
      continue;
    }
    if (!Overlaps(child->rect, clipRect)) continue;
    const LFloatRect overlap{std::max(child->rect.left, clipRect.left), std::max(child->rect.top, clipRect.top),
                             std::min(child->rect.right, clipRect.right),
                             std::min(child->rect.bottom, clipRect.bottom)};
    // Overlaps also accepts touching edges, where the common area has no width or height and there
    // is nothing to draw.
    if (IsEmptyRect(overlap)) continue;
    if (graphics) {
      // The clip is saved and restored around each child, since the intersecting clip of one child
      // would otherwise cut off the next.
      context.SaveClip();
      graphics->SetClipRect({overlap.left, overlap.top, overlap.right - overlap.left, overlap.bottom - overlap.top},
                            LGpCombine::Intersect);
    }
    child->Paint(context);
    if (graphics) context.RestoreClip();
  }
  if (tip && !IsNullOrRoot(tip) && tip->visible) tip->Paint(context);
  clip.left += dx, clip.right += dx, clip.top += dy, clip.bottom += dy;
  if (graphics) {
    context.SetTransform(oldTransform);
    graphics->SetTextRenderingHint(oldHint);
  }
}

// Works on the caller's rectangle in place: it is moved into the parent's space, cut to the panel
// when clipping is on, and handed up. In a panel at (100, 50) the area 10, 10, 30, 20 becomes 110,
// 60, 130, 70. A caller that still needs its own values must pass a copy.
void LPanel::Invalidate(LFloatRect& r) {
  if (IsEmptyRect(r)) return;
  r.left += rect.left, r.right += rect.left, r.top += rect.top, r.bottom += rect.top;
  if (clipChildren) {
    if (!Overlaps(r, rect)) return;
    r = {std::max(r.left, rect.left), std::max(r.top, rect.top), std::min(r.right, rect.right),
         std::min(r.bottom, rect.bottom)};
  }
  if (!IsNullOrRoot(parent)) parent->Invalidate(r);
}

// Skips only this panel's clipping; from the parent on, the ordinary Invalidate applies and may
// cut the area.
void LPanel::InvalidateUnclipped(LFloatRect& r) {
  r.left += rect.left, r.right += rect.left, r.top += rect.top, r.bottom += rect.top;
  if (!IsNullOrRoot(parent)) parent->Invalidate(r);
}

// Each panel records the handle of its child and then captures for itself at its parent. The chain
// leads captured events down again, one level at a time, through HandleEvent.
bool LPanel::SetCapture(uint64_t h) {
  captureActive = true;
  capturedHandle = h;
  return parent && parent != this && parent->SetCapture(handle);
}

bool LPanel::ReleaseCapture() {
  // Without a capture of its own the panel does not pass the release up, so it cannot end one held
  // elsewhere in the tree.
  if (!captureActive) return false;
  captureActive = false;
  capturedHandle = 0;
  return parent && parent != this && parent->ReleaseCapture();
}

bool LPanel::HasCapture(uint64_t h) { return captureActive && capturedHandle == h; }

int32_t LPanel::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqGetFirstChild:
    case kReqGetLastChild: {
      if (!request.value) return 4;
      LElement* child = request.code == kReqGetFirstChild ? firstChild : LastChild();
      const uint64_t h = child ? child->handle : 0;
      std::memcpy(reinterpret_cast<void*>(request.value), &h, sizeof h);
      return 1;
    }
    case kReqGetFocusedRect: {
      LElement* focused = ResolveElement(focusedHandle);
      if (!IsNullOrRoot(focused) && request.value)
        std::memcpy(reinterpret_cast<void*>(request.value), &focused->rect, sizeof(LFloatRect));
      return 1;
    }
    case kReqGetCaretRect:
    case kReqFocusedQuery:
    case kReqFocusedTakesText: {
      LElement* focused = ResolveElement(focusedHandle);
      // A panel that holds the focus itself must not forward here, as it would call itself again.
      return IsNullOrRoot(focused) || focused == this ? 0 : focused->HandleRequest(request);
    }
    case kReqSetRect: {
      const float oldWidth = Width(), oldHeight = Height();
      const int32_t result = LElement::HandleRequest(request);
      // Children are placed relative to the panel, so a mere move leaves their layout valid; only
      // a new width or height calls for Relayout.
      if (result == 1 && (Width() != oldWidth || Height() != oldHeight)) Relayout();
      return result;
    }
    case kReqSetClearType:
      clearTypeText = (request.value & 0xFF) != 0;
      return 1;
    case kReqSetEnabled:
      for (LElement* child = firstChild; child; child = child->nextSibling) {
        // Each child gets a fresh request, so nothing one child writes into it reaches the next.
        LElementRequest copy{request.code, request.value, request.size, 2};
        child->HandleRequest(copy);
      }
      return 1;
    default:
      return LElement::HandleRequest(request);
  }
}

int32_t LPanel::HandleEvent(LElementEvent& event) {
  const uint32_t category = event.code & kEventCategoryMask;
  if (category == kEventPointer) {
    // A captured pointer goes straight to its child, even outside the child's bounds. When the
    // panel captured for itself, the event falls through to the ordinary routing below.
    if (captureActive && capturedHandle != handle) {
      if (capturedHandle == 0) return 6;
      TranslateEventToChild(event, capturedHandle);
      return DeliverEvent(capturedHandle, event);
    }
    if (event.code == kEvPointerMove) return TrackPointer(event);
    return RouteToChildAt(event);
  }
  if (category == kEventKeyboard) return HandleKeyEvent(event);
  if (event.code == kEvPointerLeave) {
    ClearHover();
    return 1;
  }
  return 0;
}

int32_t LPanel::HandleKeyEvent(LElementEvent& event) {
  LElement* focused = ResolveElement(focusedHandle);
  if (IsNullOrRoot(focused) || focused == this) return 0;
  return focused->HandleEvent(event);
}

uint64_t LPanel::HitTest(int32_t x, int32_t y) {
  // The last child containing the point, edges included.
  const std::vector<LChildSlot>& slots = ChildSlots();
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  LElement* found = nullptr;
  for (const LChildSlot& slot : slots) {
    const LFloatRect& r = slot.rect;
    if (slot.visible && r.left <= fx && fx <= r.right && r.top <= fy && fy <= r.bottom) found = slot.child;
  }
  if (found) return found->handle;
  // Else the nearest (the later on ties) within the snap distance.
  float nearestDistance = std::numeric_limits<float>::infinity();
  for (const LChildSlot& slot : slots) {
    if (!slot.visible) continue;
    const LFloatRect& r = slot.rect;
    const float ddx = std::max(std::max(r.left - fx, fx - r.right), 0.0f);
    const float ddy = std::max(std::max(r.top - fy, fy - r.bottom), 0.0f);
    // Squared distances are compared, which saves the root. With a snap distance of 4, a point 3
    // right of and 2 below a child gives 13 and hits, as 16 is the limit; 3 and 3 give 18 and
    // miss.
    const float distance = ddx * ddx + ddy * ddy;
    if (distance <= nearestDistance) {
      found = slot.child;
      nearestDistance = distance;
    }
  }
  if (!found) return 0;
  const float reach = static_cast<float>(SnapDistance());
  return nearestDistance <= reach * reach ? found->handle : 0;
}

// Changes the event in place, so it must run once per level and before delivery. An unresolvable
// handle leaves the point as it is.
void LPanel::TranslateEventToChild(LElementEvent& event, uint64_t childHandle) {
  LElement* child = ResolveElement(childHandle);
  if (childHandle == 0 || IsNullOrRoot(child)) return;
  OffsetEventPoint(event, -static_cast<int32_t>(child->rect.left), -static_cast<int32_t>(child->rect.top));
}

int32_t LPanel::DeliverEvent(uint64_t childHandle, LElementEvent& event) {
  if (childHandle == 0) return 0;
  ++dispatchDepth;
  LElement* child = ResolveElement(childHandle);
  const int32_t result = IsNullOrRoot(child) ? 6 : child->HandleEvent(event);
  // Nested dispatches only lower the count; the outermost one brings it to zero and frees what
  // handlers removed. Flushing earlier could delete an element whose handler is still running.
  if (--dispatchDepth <= 0 && deferred) FlushDeferredDeletions();
  return result;
}

int32_t LPanel::RouteToChildAt(LElementEvent& event) {
  int32_t x = 0, y = 0;
  ReadEventPoint(event, &x, &y);
  const uint64_t target = HitTest(x, y);
  if (!target) return 0;
  TranslateEventToChild(event, target);
  return DeliverEvent(target, event);
}

// Sends leave events to children the pointer has left, then an enter event to a newly reached one,
// and finally the move itself. Only a child that really contains the point becomes the target: the
// snap distance of HitTest applies to other pointer events, not to hovering.
int32_t LPanel::TrackPointer(LElementEvent& event) {
  int32_t x = 0, y = 0;
  ReadEventPoint(event, &x, &y);
  LElement* target = nullptr;
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  for (const LChildSlot& slot : ChildSlots()) {
    const LFloatRect& r = slot.rect;
    if (slot.visible && r.left <= fx && fx <= r.right && r.top <= fy && fy <= r.bottom) target = slot.child;
  }
  const uint64_t targetHandle = target ? target->handle : 0;
  bool left = false;
  // A copy, since leaving handlers may hover or remove children; no
  // allocation for the usual one or two.
  uint64_t kept[8];
  std::vector<uint64_t> spilled;
  const size_t count = hoveredChildren.size();
  const uint64_t* leaving = kept;
  if (count <= 8) {
    std::copy(hoveredChildren.begin(), hoveredChildren.end(), kept);
  } else {
    spilled = hoveredChildren;
    leaving = spilled.data();
  }
  hoveredChildren.clear();
  for (size_t i = 0; i < count; ++i) {
    const uint64_t h = leaving[i];
    LElement* child = ResolveElement(h);
    if (h == targetHandle) {
      hoveredChildren.push_back(h);
      continue;
    }
    // An earlier leave handler may have removed this child, ended its hover or moved it to another
    // panel; in those cases it gets no leave event.
    if (IsNullOrRoot(child) || !child->hovered || child->parent != this) continue;
    child->hovered = false;
    const int32_t childId = child->id;
    // Delivered, so a child that removes itself on leaving is freed only after.
    LElementEvent leave{kEvPointerLeave, 0, 0, 2};
    DeliverEvent(h, leave);
    left = true;
    if (childId == tipOwnerId) {
      tipTimer.Stop(kTipShowTimer);
      HideTip();
    }
  }
  // The leave handlers may have removed the target, so the pointer found earlier is not used again
  // without resolving the handle.
  target = targetHandle ? ResolveElement(targetHandle) : nullptr;
  if (target && IsNullOrRoot(target)) target = nullptr;
  int32_t result = 0;
  if (target) {
    TranslateEventToChild(event, targetHandle);
    if (!target->hovered) {
      target->hovered = true;
      hoveredChildren.push_back(targetHandle);
      target->RequestAction(kReqResetCursor);
      if (AskElementFlag(target, kReqHasTooltip)) {
        char16_t text[264] = {};
        LElementRequest request{kReqGetTooltip, reinterpret_cast<uint64_t>(text), 0, 2};
        target->HandleRequest(request);
        text[259] = 0;
        // The text is kept in the panel because the tip appears later, when the show timer fires
        // and OnTimer reads it. Both buffers are terminated at index 259.
        std::memcpy(tipText, text, sizeof tipText);
        tipText[259] = 0;
        tipTimer.StartTimer(kTipShowTimer, kTipDelayMs);
        tipOwnerId = target->id;
      }
      int32_t ex = 0, ey = 0;
      // The event was already moved into the child's space above, so the enter event carries child
      // coordinates.
      ReadEventPoint(event, &ex, &ey);
      LElementEvent enter = MakePointEvent(kEvPointerEnter, ex, ey);
      DeliverEvent(targetHandle, enter);
      // The enter handler may have removed the child, so the handle is resolved once more before
      // the child is asked for its description.
      LElement* still = ResolveElement(targetHandle);
      if (!IsNullOrRoot(still) && ScreenReaderRunning()) {
        char16_t text[264] = {};
        LElementRequest describe{kReqGetDescription, reinterpret_cast<uint64_t>(text), 0, 2};
        still->HandleRequest(describe);
        text[259] = 0;
        LElementRequest announce{kReqSetAccessibleName, reinterpret_cast<uint64_t>(text), 0, 2};
        HandleRequest(announce);
      }
    }
    result = DeliverEvent(targetHandle, event);
  } else if (left) {
    // The cursor is reset for the panel only when a child was left and no other entered; a newly
    // entered child resets it itself.
    RequestAction(kReqResetCursor);
  }
  // These are the panel's own coordinates, read before the event was translated; tips and popups
  // are placed from them.
  lastPointerX = x;
  lastPointerY = y;
  return result;
}

void LPanel::ClearHover() {
  // The list is emptied up front, and the children's own hovered flags then decide who is told.
  // The flag is cleared before the event, so a handler already sees the child as not hovered.
  hoveredChildren.clear();
  for (LElement* child = firstChild; child; child = child->nextSibling) {
    if (!child->hovered) continue;
    child->hovered = false;
    LElementEvent leave{kEvPointerLeave, 0, 0, 2};
    child->HandleEvent(leave);
  }
  tipTimer.Stop(kTipShowTimer);
  HideTip();
}

void LPanel::ShowChildTooltipNow(int32_t childId, int32_t unused, int32_t yOffset) {
  (void)unused;
  LElement* child = FindChild(childId);
  if (!child || !AskElementFlag(child, kReqHasTooltip)) return;
  // The child's top left corner stands in for the pointer, so the tip is placed as if the pointer
  // rested there. The text is shown without the delay, and only the hide timer is started.
  lastPointerX = static_cast<int32_t>(child->rect.left);
  lastPointerY = static_cast<int32_t>(child->rect.top) + yOffset;
  char16_t text[264] = {};
  LElementRequest request{kReqGetTooltip, reinterpret_cast<uint64_t>(text), 0, 2};
  child->HandleRequest(request);
  text[259] = 0;
  std::memcpy(tipText, text, sizeof tipText);
  ShowTip(tipText, lastPointerX + CharsToPixelsX(1.5f), lastPointerY + LinesToPixelsY(1.5f));
  tipTimer.StartTimer(kTipHideTimer, kTipLifeMs);
}

void LPanel::PlacePopupChild(LElement* child) {
  if (IsNullOrRoot(child)) return;
  LFloatRect r;
  LElementRequest get{0x10000101, reinterpret_cast<uint64_t>(&r), 16, 2};
  // A child that does not answer with a rectangle is placed by its current one.
  if (child->HandleRequest(get) != 1) r = child->rect;
  const float dx = static_cast<float>(lastPointerX + LinesToPixelsY(1.5f));
  const float dy = static_cast<float>(lastPointerY + LinesToPixelsY(1.5f));
  r = ClampPopupRect({r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
  LElementRequest set{kReqSetRect, reinterpret_cast<uint64_t>(&r), 16, 2};
  child->HandleRequest(set);
}

// A rectangle that fits is returned as it is. One that is too low moves above the pointer: with a
// height of 400, the pointer at 380 and a unit of 20, a popup from 400 to 430 ends up at 360 to
// 390. One that is too wide moves left of the pointer in the same way. Both moves keep the size
// and stop at 0.
LFloatRect LPanel::ClampPopupRect(LFloatRect r) {
  LFloatRect own;
  LElementRequest request{kReqGetContentRect, reinterpret_cast<uint64_t>(&own), 16, 2};
  HandleRequest(request);
  const float width = own.right - own.left, height = own.bottom - own.top;
  if (r.left >= 0 && r.right <= width && r.top >= 0 && r.bottom <= height) return r;
  const float unit = static_cast<float>(LinesToPixelsY(1.5f));
  if (r.bottom > height) {
    const float top = std::max(static_cast<float>(lastPointerY) - unit, 0.0f);
    r.bottom += top - r.top;
    r.top = top;
  }
  if (r.right > width) {
    const float w = r.right - r.left;
    const float left = std::max(static_cast<float>(lastPointerX) - unit - w, 0.0f);
    r.left = left;
    r.right = left + w;
  }
  return r;
}

void LPanel::SetTipText(const char16_t* text) {
  LElement* tip = tipElementHandle ? ResolveElement(tipElementHandle) : nullptr;
  if (!tip || IsNullOrRoot(tip)) return;
  LElementRequest set{kReqSetCaption, reinterpret_cast<uint64_t>(text), 0, 2};
  tip->HandleRequest(set);
  // A hidden tip only starts the show delay. A visible one is placed anew at once, and both its
  // old and its new area are repainted.
  if (!tip->visible) {
    tipTimer.StartTimer(kTipShowTimer, kTipDelayMs);
    return;
  }
  LFloatRect old = tip->rect;
  PlacePopupChild(tip);
  Invalidate(old);
  tip->InvalidateSelf();
}

void LPanel::OnTimer(uint64_t timerId) {
  // A tick may arrive after the panel was hidden; no tip is shown or hidden then.
  if (!visible) return;
  if (timerId == kTipShowTimer) {
    ShowTip(tipText, lastPointerX + CharsToPixelsX(1.5f), lastPointerY + LinesToPixelsY(1.5f));
  } else if (timerId == kTipHideTimer) {
    HideTip();
  }
}

void LPanel::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  if (parent && parent != this) parent->OnNotify(childId, code, sender);
}

void LPanel::ScrollArea(bool horizontal, int32_t delta, LFloatRect& r) {
  if (!parent || parent == this) return;
  r.left += parent->rect.left, r.right += parent->rect.left;
  r.top += parent->rect.top, r.bottom += parent->rect.top;
  parent->ScrollArea(horizontal, delta, r);
}

int32_t LPanel::GetScrollOffsetX() { return parent && parent != this ? parent->GetScrollOffsetX() : 0; }
int32_t LPanel::GetScrollOffsetY() { return parent && parent != this ? parent->GetScrollOffsetY() : 0; }

// Points the bubble at the centre of the child's rectangle. If no child has the id, the text is
// still shown, at the panel's origin.
void LPanel::ShowChildBubble(int32_t childId, const char16_t* text) {
  int32_t x = 0, y = 0;
  if (LElement* child = FindChild(childId)) {
    LFloatRect r;
    LElementRequest request{kReqGetRect, reinterpret_cast<uint64_t>(&r), 16, 2};
    child->HandleRequest(request);
    x = static_cast<int32_t>((r.left + r.right) * 0.5f);
    y = static_cast<int32_t>((r.top + r.bottom) * 0.5f);
  }
  ShowBubble(text, x, y);
}

// Adds the panel's offset at each level, so the position is in the space of whichever panel
// finally handles the call. For a panel with its left edge at 100, an x of 15 becomes 115.
void LPanel::ShowTip(const char16_t* text, int32_t x, int32_t y) {
  if (parent && parent != this)
    parent->ShowTip(text, x + static_cast<int32_t>(rect.left), y + static_cast<int32_t>(rect.top));
}

void LPanel::HideTip() {
  // Stopping the pending show timer too keeps a tip from popping up after it was told to hide.
  tipTimer.Stop(kTipShowTimer);
  if (parent && parent != this) parent->HideTip();
}

void LPanel::ShowBubble(const char16_t* text, int32_t x, int32_t y) {
  if (parent && parent != this)
    parent->ShowBubble(text, x + static_cast<int32_t>(rect.left), y + static_cast<int32_t>(rect.top));
}

void LPanel::HideBubble() {
  tipTimer.Stop(kTipShowTimer);
  if (parent && parent != this) parent->HideBubble();
}

void LPanel::SetClipChildren(bool clip) {
  clipChildren = clip;
  if (parent && parent != this) parent->SetClipChildren(clip);
}

// Searches the tab order of the whole tree, not just this panel. Returns 1 when the focus was set.
// If there is no step to take, the first such attempt turns the focus cues on and repaints the
// focused element so that its frame appears, and the result is 0.
int32_t LPanel::StepFocus(bool forward, bool wrap) {
  LPanel* tree = TopPanelOf(this);
  const uint64_t next =
      forward ? NextInTabOrder(tree, focusedHandle, !wrap) : PreviousInTabOrder(tree, focusedHandle, !wrap);
  LElement* element = next ? ResolveElement(next) : nullptr;
  // Without wrapping, the end of the order is no step: the focused element stays.
  if (element && !IsNullOrRoot(element) && !(!wrap && next == focusedHandle)) {
    AskElementFlag(element, kReqIsTabStop);
    if (AskElementFlag(element, kReqShowsFocusFrame)) showFocusCues = true;
    SetFocus(next, true);
    return 1;
  }
  if (showFocusCues) return 0;
  LElement* focused = ResolveElement(focusedHandle);
  if (!IsNullOrRoot(focused) && AskElementFlag(focused, kReqShowsFocusFrame)) {
    showFocusCues = true;
    LFloatRect r;
    LElementRequest request{kReqGetRect, reinterpret_cast<uint64_t>(&r), 16, 2};
    focused->HandleRequest(request);
    Invalidate(r);
  }
  return 0;
}

int32_t LPanel::MoveFocusNext() { return StepFocus(true, true); }
int32_t LPanel::MoveFocusPrevious() { return StepFocus(false, true); }
int32_t LPanel::MoveFocusForwardFocusable() { return StepFocus(true, false); }
int32_t LPanel::MoveFocusBackwardFocusable() { return StepFocus(false, false); }

int32_t LPanel::RequestChild(int32_t childId, uint32_t code, uint64_t value, uint64_t size) {
  LElement* child = FindChild(childId);
  if (!child) return 0;
  LElementRequest request{code, value, size, 2};
  return child->HandleRequest(request);
}

int32_t LPanel::RequestChildAction(int32_t childId, uint32_t code) { return RequestChild(childId, code, 0, 0); }

int32_t LPanel::RequestChildInt(int32_t childId, uint32_t code, int32_t value) {
  // Widening through int64_t keeps the sign: -1 fills all 64 bits, and a handler that casts back
  // to int32_t gets -1 again.
  return RequestChild(childId, code, static_cast<uint64_t>(static_cast<int64_t>(value)), 0);
}

int32_t LPanel::SendFlagToChild(int32_t childId, uint32_t code, bool flag) {
  return RequestChild(childId, code, flag ? 1 : 0, 0);
}

int32_t LPanel::MoveChild(int32_t childId, const LFloatRect& r) {
  // The request carries the address of this local copy, so it is valid only during the call and
  // the caller's rectangle cannot be changed. The size 16 stands for its four floats.
  LFloatRect copy = r;
  return RequestChild(childId, kReqSetRect, reinterpret_cast<uint64_t>(&copy), 16);
}

int32_t LPanel::MoveChildXywh(int32_t childId, float x, float y, float width, float height) {
  return MoveChild(childId, {x, y, x + width, y + height});
}

int32_t LPanel::MoveChildPixels(int32_t childId, int32_t x, int32_t y, int32_t width, int32_t height) {
  return MoveChildXywh(childId, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                       static_cast<float>(height));
}

int32_t LPanel::ShowChild(int32_t childId, bool show) { return SendFlagToChild(childId, kReqSetVisible, show); }
int32_t LPanel::HideChild(int32_t childId, bool hidden) { return SendFlagToChild(childId, kReqSetVisible, !hidden); }

bool LPanel::IsChildVisible(int32_t childId) {
  // Presetting 1 makes a missing child, or one that writes no answer, count as visible.
  uint8_t shown = 1;
  RequestChild(childId, kReqGetVisible, reinterpret_cast<uint64_t>(&shown), 1);
  return shown != 0;
}

int32_t LPanel::EnableChild(int32_t childId, bool enabled) {
  // Without such a child the wanted state is simply returned, so the result cannot tell a missing
  // child from a handled request.
  if (!FindChild(childId)) return enabled ? 1 : 0;
  return SendFlagToChild(childId, kReqSetEnabled, enabled);
}

int32_t LPanel::SetChildFont(int32_t childId, const LFontSpec& font) {
  return RequestChild(childId, kReqSetFont, reinterpret_cast<uint64_t>(&font), sizeof(LFontSpec));
}
