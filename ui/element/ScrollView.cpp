/*
 * Shows a panel's children through a movable window: scrollX and scrollY, 0 or negative, are added
 * to content coordinates to get view coordinates and subtracted to go back. Init makes two bars
 * and a corner outside the child list, so painting, hit testing and deletion are done by hand
 * here. UpdateScrollBars measures the children, decides which bars are needed and places them.
 * Wheel turns and bar notifications become request 0x0E000102 (vertical) or 0x0E000103
 * (horizontal), which HandleRequest hands to ScrollToY or ScrollToX; these limit and store the
 * offset, then move the bar and the picture.
 */
#include "ui/element/ScrollView.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"
#include "ui/element/FillElements.h"
#include "ui/element/ScrollBarElement.h"

namespace {

bool PointIn(const LFloatRect& r, float x, float y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

// Registers an element that is not linked into any child list.
void SetElementRect(LElement* element, LFloatRect r) {
  LElementRequest request{kReqSetRect, reinterpret_cast<uint64_t>(&r), 16, 2};
  element->HandleRequest(request);
}

uint64_t RegisterLoose(LElement* element) {
  if (!element) return 0;
  element->handle = GetElementTable()->Add(element);
  return element->handle;
}

}  // namespace

LScrollView::LScrollView(LPanel* parentPanel, int32_t viewId, const LFloatRect& r) : LPanel(parentPanel, viewId, r) {}

LScrollView::~LScrollView() { DestroyScrollBars(); }

void LScrollView::Init() {
  // A second call keeps the bars that exist; making new ones would leak the old ones and their
  // table entries.
  if (verticalBar) return;
  verticalBar = CheckedNew<LVerticalScrollBar>(this, id + 1, LFloatRect{});
  horizontalBar = CheckedNew<LHorizontalScrollBar>(this, id + 2, LFloatRect{});
  corner = CheckedNew<LColorFillElement>(this, id + 3, LFloatRect{});
  if (corner) corner->background = 0x404040;
  verticalBarHandle = RegisterLoose(verticalBar);
  horizontalBarHandle = RegisterLoose(horizontalBar);
  cornerHandle = RegisterLoose(corner);
  for (LElement* bar : {static_cast<LElement*>(verticalBar), static_cast<LElement*>(horizontalBar), corner})
    if (bar) bar->visible = false;
}

// Frees the table entry before the object, so the handle does not outlive what it points to.
// Pointers and handles are cleared because both Teardown and the destructor come here, and the
// second run must find nothing to delete.
void LScrollView::DestroyScrollBars() {
  LElement* parts[] = {verticalBar, horizontalBar, corner};
  for (LElement* part : parts) {
    if (!part) continue;
    if (part->handle) GetElementTable()->Free(part->handle);
    delete part;
  }
  verticalBar = horizontalBar = nullptr;
  corner = nullptr;
  verticalBarHandle = horizontalBarHandle = cornerHandle = 0;
}

void LScrollView::Teardown() {
  DestroyScrollBars();
  LPanel::Teardown();
}

// With rect {10, 10, 210, 110}, a thickness of 20 and both bars needed, the result is {10, 10,
// 190, 90}. It follows the needed flags, so it changes once NeedScrollBars has rewritten them.
LFloatRect LScrollView::ContentRect() const {
  LFloatRect r = rect;
  const float t = const_cast<LScrollView*>(this)->BarThickness();
  if (horizontalBarNeeded) r.bottom -= t;
  if (verticalBarNeeded) r.right -= t;
  return r;
}

// Shifts the caller's own rectangle from content to view coordinates: with scrollY at -30 a top of
// 50 becomes 20. An area already in view coordinates must go through InvalidateViewArea, or it
// would be shifted too.
void LScrollView::Invalidate(LFloatRect& r) {
  r.left += static_cast<float>(scrollX), r.right += static_cast<float>(scrollX);
  r.top += static_cast<float>(scrollY), r.bottom += static_cast<float>(scrollY);
  LPanel::Invalidate(r);
}

void LScrollView::InvalidateViewArea(LFloatRect r) { LPanel::Invalidate(r); }

int32_t LScrollView::GetScrollOffsetX() { return LPanel::GetScrollOffsetX() + scrollX; }
int32_t LScrollView::GetScrollOffsetY() { return LPanel::GetScrollOffsetY() + scrollY; }

void LScrollView::ScrollArea(bool horizontal, int32_t delta, LFloatRect& r) {
  HideBubble();
  const LFloatRect content = ContentRect();
  // Exact float comparison works because ScrollToX and ScrollToY pass an unchanged ContentRect
  // result; that marks a scroll of the view itself. Another rectangle is taken as an area within
  // the content and handed to the parent.
  if (r.left == content.left && r.top == content.top && r.right == content.right && r.bottom == content.bottom) {
    LPanel::ScrollArea(horizontal, delta, r);
    return;
  }
  if (!parent || parent == this) return;
  r.left += static_cast<float>(scrollX) + parent->rect.left, r.right += static_cast<float>(scrollX) + parent->rect.left;
  r.top += static_cast<float>(scrollY) + parent->rect.top, r.bottom += static_cast<float>(scrollY) + parent->rect.top;
  r = {std::max(r.left, content.left), std::max(r.top, content.top), std::min(r.right, content.right),
       std::min(r.bottom, content.bottom)};
  if (IsEmptyRect(r)) return;
  parent->ScrollArea(horizontal, delta, r);
}

void LScrollView::ShowTip(const char16_t* text, int32_t x, int32_t y) { LPanel::ShowTip(text, x + scrollX, y + scrollY); }

void LScrollView::ShowBubble(const char16_t* text, int32_t x, int32_t y) {
  LPanel::ShowBubble(text, x + scrollX, y + scrollY);
}

// Scrolls a child lying wholly outside the content rectangle into view before showing its bubble;
// a partly visible one stays put. A child below or to the right is aligned by its far edge: with
// content.bottom 100, scrollY 0 and a child at 150 to 170, the request is -70 and the child lands
// at 80 to 100.
void LScrollView::ShowChildBubble(int32_t childId, const char16_t* text) {
  LElement* child = FindChild(childId);
  if (child) {
    const LFloatRect content = ContentRect();
    LFloatRect at = child->rect;
    const float dx = rect.left + static_cast<float>(scrollX), dy = rect.top + static_cast<float>(scrollY);
    at = {at.left + dx, at.top + dy, at.right + dx, at.bottom + dy};
    if (horizontalBarNeeded) {
      if (at.left >= content.right) RequestInt(0x0E000103, scrollX - static_cast<int32_t>(at.right - content.right));
      if (at.right <= content.left) RequestInt(0x0E000103, scrollX + static_cast<int32_t>(content.left - at.left));
    }
    if (verticalBarNeeded) {
      if (at.top >= content.bottom) RequestInt(0x0E000102, scrollY - static_cast<int32_t>(at.bottom - content.bottom));
      if (at.bottom <= content.top) RequestInt(0x0E000102, scrollY + static_cast<int32_t>(content.top - at.top));
    }
  }
  LPanel::ShowChildBubble(childId, text);
}

// Grows a rectangle from the origin over the visible children, then pins left and top to 0, so a
// child at a negative position adds no scroll range. An override may choose another origin, so the
// limiting code must keep reading left and top.
void LScrollView::ComputeContentExtent() {
  LFloatRect extent{};
  for (LElement* child = firstChild; child; child = child->nextSibling) {
    if (!child->visible) continue;
    extent = {std::min(extent.left, child->rect.left), std::min(extent.top, child->rect.top),
              std::max(extent.right, child->rect.right), std::max(extent.bottom, child->rect.bottom)};
  }
  extent.left = 0;
  extent.top = 0;
  extent.bottom += static_cast<float>(extraBottom);
  contentExtent = extent;
}

// One bar can make the other necessary. In a 200 by 100 view with thickness 20 and content of 190
// by 150, the width fits at first; the height does not, so the vertical bar takes 20 off the
// width, and 180 < 190 brings in the horizontal bar as well.
void LScrollView::NeedScrollBars(bool* vertical, bool* horizontal) {
  float w = Width(), h = Height();
  const float cw = contentExtent.right - contentExtent.left, ch = contentExtent.bottom - contentExtent.top;
  const float t = BarThickness();
  *vertical = false;
  *horizontal = false;
  if (verticalOnly) {
    *vertical = h < ch;
    return;
  }
  if (w < cw) {
    *horizontal = true;
    h -= t;
  }
  if (h < ch) {
    *vertical = true;
    if (!*horizontal) {
      w -= t;
      *horizontal = w < cw;
    }
  }
}

void LScrollView::UpdateScrollBars() {
  ComputeContentExtent();
  if (IsNullOrRoot(ResolveElement(verticalBarHandle)) || IsNullOrRoot(ResolveElement(horizontalBarHandle)) ||
      IsNullOrRoot(ResolveElement(cornerHandle)))
    return;
  const bool oldVertical = verticalBarNeeded, oldHorizontal = horizontalBarNeeded;
  NeedScrollBars(&verticalBarNeeded, &horizontalBarNeeded);
  verticalBar->visible = verticalBarNeeded;
  horizontalBar->visible = horizontalBarNeeded;
  corner->visible = verticalBarNeeded && horizontalBarNeeded;
  const float w = Width(), h = Height(), t = BarThickness();

  // Bar rectangles start from the view's own corner, not the parent's; Paint and ShownBarAt count
  // on that.
  SetElementRect(verticalBar, {w - t, 0, w, horizontalBarNeeded ? h - t : h});
  SetScrollContentSize(verticalBar, contentExtent.bottom - contentExtent.top);
  const float visibleHeight = horizontalBarNeeded ? h - t : h;
  // The lowest offset puts the end of the content at the end of the visible part: an extent of 500
  // with 180 visible gives -320, so a scrollY of -400 comes back to -320. An extent of 100 gives
  // max(-80, 0) = 0, so the offset returns to 0. std::min keeps the lower bound from exceeding the
  // upper one, as std::clamp requires.
  const int32_t lowY = static_cast<int32_t>(-std::max(contentExtent.bottom - visibleHeight, contentExtent.top));
  const int32_t clampedY = std::clamp(scrollY, std::min(lowY, static_cast<int32_t>(-contentExtent.top)),
                                      static_cast<int32_t>(-contentExtent.top));
  if (clampedY != scrollY) RequestInt(0x0E000102, clampedY);
  if (verticalBarNeeded) verticalBar->SetOffset(static_cast<float>(scrollY));

  SetElementRect(horizontalBar, {0, h - t, verticalBarNeeded ? w - t : w, h});
  SetScrollContentSize(horizontalBar, contentExtent.right - contentExtent.left);
  const float visibleWidth = verticalBarNeeded ? w - t : w;
  const int32_t lowX = static_cast<int32_t>(-std::max(contentExtent.right - visibleWidth, contentExtent.left));
  const int32_t clampedX = std::clamp(scrollX, std::min(lowX, static_cast<int32_t>(-contentExtent.left)),
                                      static_cast<int32_t>(-contentExtent.left));
  if (clampedX != scrollX) RequestInt(0x0E000103, clampedX);
  if (horizontalBarNeeded) horizontalBar->SetOffset(static_cast<float>(scrollX));

  SetElementRect(corner, {w - t, h - t, w, h});
  if (oldVertical && !verticalBarNeeded) {
    verticalBar->RequestAction(0x06000102);
    verticalBar->SetOffset(0);
  }
  if (oldHorizontal && !horizontalBarNeeded) {
    horizontalBar->RequestAction(0x06000102);
    horizontalBar->SetOffset(0);
  }
}

// With an extent of 500, a height of 200 and a horizontal bar of 20, next starts at -320, the
// lowest offset. A value of -400 leaves it there, -50 is taken as it is, and 30 becomes 0.
void LScrollView::ScrollToY(int32_t value) {
  const float t = horizontalBarNeeded ? BarThickness() : 0;
  const int32_t limit = static_cast<int32_t>(contentExtent.bottom - (Height() - t));
  const int32_t top = static_cast<int32_t>(contentExtent.top);
  int32_t next = -std::max(limit, top);
  if (value > next) next = std::min(value, -top);
  const int32_t old = scrollY;
  scrollY = next;
  // The offset is already stored here, so without bars later painting still uses it, but the
  // picture is not moved now.
  if (IsNullOrRoot(ResolveElement(verticalBarHandle))) return;
  verticalBar->SetOffset(static_cast<float>(next));
  if (next == old) return;
  LFloatRect content = ContentRect();
  ScrollArea(false, next - old, content);
}

void LScrollView::ScrollToX(int32_t value) {
  const float visibleWidth = Width() - (verticalBarNeeded ? BarThickness() : 0);
  const int32_t low = static_cast<int32_t>(-std::max(contentExtent.right - visibleWidth, contentExtent.left));
  const int32_t high = static_cast<int32_t>(-contentExtent.left);
  const int32_t next = std::clamp(value, std::min(low, high), high);
  const int32_t old = scrollX;
  scrollX = next;
  if (IsNullOrRoot(ResolveElement(horizontalBarHandle))) return;
  horizontalBar->SetOffset(static_cast<float>(next));
  if (next == old) return;
  LFloatRect content = ContentRect();
  ScrollArea(true, next - old, content);
}

void LScrollView::ApplyBar(bool vertical) {
  LScrollBarElement* bar = vertical ? verticalBar : horizontalBar;
  if (!bar) return;
  LScrollBarState block;
  LElementRequest request{0x10000103, reinterpret_cast<uint64_t>(&block), sizeof block, 2};
  bar->HandleRequest(request);
  // The lowest offset: contentSize 500 and length 180 give -320, while content that fits gives 0,
  // which also keeps the clamp below valid.
  const int32_t m = std::min(0, static_cast<int32_t>(-(block.contentSize - block.length)));
  const int32_t current = vertical ? scrollY : scrollX;
  int32_t step = 0;
  switch (block.state) {
    case kBarBackHeld: step = lineStep; break;
    case kBarForwardHeld: step = -lineStep; break;
    case kBarPageBack: step = static_cast<int32_t>(block.length); break;
    case kBarPageForward: step = -static_cast<int32_t>(block.length); break;
    // The bar's position is absolute, so the current offset is taken off to make it a step:
    // fraction 0.5 of -320 is -160, which from -100 is a step of -60.
    case kBarIdle:
    case kBarDragging: step = static_cast<int32_t>(block.positionFraction * static_cast<float>(m)) - current; break;
    default: break;
  }
  const int32_t next = std::clamp(current + step, m, 0);
  RequestInt(vertical ? 0x0E000102 : 0x0E000103, next);
}

// The offset is requested before the parent hears of it, so a parent that asks back sees the
// result. For its own bars the view reports under its own id with code 1 or 2; notifications from
// content children go up unchanged.
void LScrollView::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  lastNotifierId = childId;
  lastScrollBar = 0;
  if (childId == id + 1 && verticalBar) {
    ApplyBar(true);
    lastScrollBar = 1;
    if (parent) parent->OnNotify(id, 1, this);
    return;
  }
  if (childId == id + 2 && horizontalBar) {
    ApplyBar(false);
    lastScrollBar = 2;
    if (parent) parent->OnNotify(id, 2, this);
    return;
  }
  if (parent) parent->OnNotify(childId, code, sender);
}

int32_t LScrollView::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x0C000102:
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = scrollY;
      return 1;
    case 0x0C000103:
      if (request.value) *reinterpret_cast<int32_t*>(request.value) = scrollX;
      return 1;
    case 0x0E000102:
      if (scrollingByRequest) ScrollToY(static_cast<int32_t>(request.value));
      return 1;
    case 0x0E000103:
      ScrollToX(static_cast<int32_t>(request.value));
      return 1;
    case kReqGetContentRect: {
      if (!request.value) return 5;
      if (request.size != 16) {
        request.status = kRequestStatusWrongSize;
        return 5;
      }
      const LFloatRect content = ContentRect();
      std::memcpy(reinterpret_cast<void*>(request.value), &content, sizeof content);
      return 1;
    }
    case 0x10000401: {
      if (!request.value) return 5;
      if (request.size != 8) {
        request.status = kRequestStatusWrongSize;
        return 5;
      }
      // First the bar of the last notification (1 vertical, 2 horizontal, 0 neither), then the id
      // that sent it; OnNotify keeps both.
      const int32_t block[2] = {lastScrollBar, lastNotifierId};
      std::memcpy(reinterpret_cast<void*>(request.value), block, sizeof block);
      return 1;
    }
    case 0x1A000102:
      wheelToChildrenFirst = (request.value & 0xFF) != 0;
      return 1;
    default:
      return LPanel::HandleRequest(request);
  }
}

// Tests the needed flags because a bar that is not needed keeps a rectangle and would otherwise
// still catch clicks. The point is in the view's own coordinates, before the scroll offsets come
// off.
LScrollBarElement* LScrollView::ShownBarAt(float x, float y) {
  if (verticalBarNeeded && verticalBar && PointIn(verticalBar->rect, x, y)) return verticalBar;
  if (horizontalBarNeeded && horizontalBar && PointIn(horizontalBar->rect, x, y)) return horizontalBar;
  return nullptr;
}

// The raised depth marks a dispatch in progress, so deferred deletions are flushed here just when
// the depth is back at 0 and the bar's handler has returned.
int32_t LScrollView::DeliverToBar(LScrollBarElement* bar, LElementEvent& event) {
  ++dispatchDepth;
  if (event.code != kEvPointerLeave)
    OffsetEventPoint(event, -static_cast<int32_t>(bar->rect.left), -static_cast<int32_t>(bar->rect.top));
  const int32_t result = bar->HandleEvent(event);
  if (--dispatchDepth <= 0) FlushDeferredDeletions();
  return result;
}

int32_t LScrollView::OnWheel(LElementEvent& event, bool horizontal) {
  if (wheelToChildrenFirst) {
    // The children get a copy with its own point block, so the original keeps its view coordinates
    // for the handling below. Subtracting the offset gives content coordinates: y 50 with scrollY
    // -100 is 150.
    LElementEvent routed = event;
    LEventPointBlock block;
    if ((event.code & kEventFormMask) == kEventFormBlock && event.value && event.size == sizeof block) {
      std::memcpy(&block, reinterpret_cast<const void*>(event.value), sizeof block);
      block.x -= scrollX;
      block.y -= scrollY;
      routed.value = reinterpret_cast<uint64_t>(&block);
    }
    if (RouteToChildAt(routed) == 1) return 1;
  }
  if (event.size != sizeof(LEventPointBlock)) {
    event.status = kRequestStatusWrongSize;
    return 6;
  }
  if ((event.code & kEventFormMask) != kEventFormBlock) {
    event.status = kRequestStatusWrongKind;
    return 6;
  }
  if (!event.value) return 6;
  LEventPointBlock block;
  std::memcpy(&block, reinterpret_cast<const void*>(event.value), sizeof block);
  if (horizontal) {
    RequestInt(0x0E000103, scrollX + block.delta);
  } else {
    RequestInt(0x0E000102, scrollY + block.delta);
  }
  return 1;
}

int32_t LScrollView::HandleEvent(LElementEvent& event) {
  const uint32_t code = event.code;
  // While another element holds the capture, pointer events go to it wherever the pointer is. The
  // bars are in no child list, so they must be served here instead of by LPanel.
  if (captureActive && capturedHandle != handle && (code & kEventCategoryMask) == kEventPointer) {
    LElement* captured = ResolveElement(capturedHandle);
    if (captured == verticalBar || captured == horizontalBar) {
      return DeliverToBar(static_cast<LScrollBarElement*>(captured), event);
    }
    OffsetEventPoint(event, -scrollX, -scrollY);
    return LPanel::HandleEvent(event);
  }
  switch (code) {
    case kEvLeftDown:
    case kEvLeftUp:
    case kEvLeftDouble:
    case kEvRightDown:
    case kEvRightUp:
    case kEvPointerMove:
    case kEvPointerEnter: {
      int32_t x = 0, y = 0;
      ReadEventPoint(event, &x, &y);
      LScrollBarElement* bar = ShownBarAt(static_cast<float>(x), static_cast<float>(y));
      // Hover is updated on a change only: entering a bar clears the panel's hover, and a bar the
      // pointer has left gets a leave event of its own, since the move itself goes elsewhere.
      if (code == kEvPointerMove || code == kEvPointerEnter) {
        for (LScrollBarElement* each : {verticalBar, horizontalBar}) {
          if (!each || !each->visible) continue;
          const bool inside = each == bar;
          if (inside == each->hovered) continue;
          each->hovered = inside;
          if (inside) {
            ClearHover();
            each->RequestAction(kReqResetCursor);
          } else {
            LElementEvent leave{kEvPointerLeave, 0, 0, 2};
            each->HandleEvent(leave);
          }
        }
      }
      if (bar) return DeliverToBar(bar, event);
      // Content children expect content coordinates, so the offsets come off here; the bars had to
      // be served before this shift.
      OffsetEventPoint(event, -scrollX, -scrollY);
      return LPanel::HandleEvent(event);
    }
    case kEvWheel:
      return OnWheel(event, false);
    case kEvHorizontalWheel:
      return OnWheel(event, true);
    case kEvPointerLeave:
      for (LScrollBarElement* each : {verticalBar, horizontalBar}) {
        if (!each || !each->visible) continue;
        each->hovered = false;
        LElementEvent leave{kEvPointerLeave, 0, 0, 2};
        each->HandleEvent(leave);
      }
      return LPanel::HandleEvent(event);
    default:
      return LPanel::HandleEvent(event);
  }
}

void LScrollView::Paint(LDrawContext& context) {
  // The content: moved by the offsets and clipped to the area the bars
  // leave free.
  const LFloatRect content = ContentRect();
  LGpGraphics* graphics = context.graphics.get();
  LRect& clip = context.paintRect;
  const LRect savedClip = clip;
  clip.left = std::max(clip.left, static_cast<int32_t>(content.left));
  clip.top = std::max(clip.top, static_cast<int32_t>(content.top));
  clip.right = std::min(clip.right, static_cast<int32_t>(content.right));
  clip.bottom = std::min(clip.bottom, static_cast<int32_t>(content.bottom));
  LGpMatrix oldTransform;
  if (graphics) {
    oldTransform = context.GetTransform();
    context.SaveClip();
    context.SetClipRect(content);
    LGpMatrix moved = oldTransform;
    moved.Translate(static_cast<float>(scrollX), static_cast<float>(scrollY));
    context.SetTransform(moved);
  }
  // Moves the paint rectangle into content coordinates to match the translated drawing: with
  // scrollY -40, rows 0 to 100 become 40 to 140. An empty rectangle skips the content, yet the
  // restoring below still has to run.
  clip.left -= scrollX, clip.right -= scrollX, clip.top -= scrollY, clip.bottom -= scrollY;
  if (clip.left < clip.right && clip.top < clip.bottom) LPanel::Paint(context);
  clip = savedClip;
  if (graphics) {
    context.SetTransform(oldTransform);
    context.RestoreClip();
    // The bars do not scroll and their rectangles start at the view's corner, so they are drawn
    // with the old transform moved by rect.left and rect.top. The content clip has to be gone by
    // now, as they lie outside it.
    LGpMatrix moved = oldTransform;
    moved.Translate(rect.left, rect.top);
    context.SetTransform(moved);
  }
  if (verticalBarNeeded && verticalBar) verticalBar->Paint(context);
  if (horizontalBarNeeded && horizontalBar) horizontalBar->Paint(context);
  if (verticalBarNeeded && horizontalBarNeeded && corner) corner->Paint(context);
  if (graphics) context.SetTransform(oldTransform);
}
