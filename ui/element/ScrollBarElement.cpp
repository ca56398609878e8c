/*
 * Turns pointer events and parent requests into the state of one scroll bar, and paints it. The
 * arrows and thumb are kept in the bar's own space and shifted by its rectangle only to invalidate
 * or paint. A new content size or rectangle runs LayoutParts, and SetOffset relies on the length
 * and visible fraction computed there. Input changes the state, and in a drag the position
 * fraction, then notifies the parent; the thumb itself moves once an offset comes back by request.
 * Offsets run from 0 at the start down to negative values.
 */
#include "ui/element/ScrollBarElement.h"

#include <algorithm>
#include <cstring>

#include "ui/element/Panel.h"
#include "ui/element/ScrollView.h"

namespace {

// All four edges count as inside, so a point on a border shared by two parts belongs to whichever
// is tested first.
bool Contains(const LFloatRect& r, float x, float y) {
  return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

}  // namespace

void SetScrollContentSize(LElement* element, float size) {
  if (!element) return;
  // The request carries the address of the parameter, which is valid only during this call, so a
  // receiver has to copy the float.
  LElementRequest request{0x1E000101, reinterpret_cast<uint64_t>(&size), sizeof size, 2};
  element->HandleRequest(request);
}

void LScrollRepeatTimer::Restart(uint32_t ms) {
  armed = true;
  intervalMs = ms;
  Start(reinterpret_cast<uint64_t>(this), ms);
}

void LScrollRepeatTimer::OnTimer(uint64_t) {
  if (!armed) return;
  // Disarmed before the call because the bar rearms the timer from inside it; clearing the flag
  // afterwards would end the repeat after one shot.
  armed = false;
  bar->OnTimer();
}

LScrollBarElement::LScrollBarElement(LPanel* parentPanel, int32_t barId, const LFloatRect& r, bool isVertical)
    : LElement(parentPanel, barId, r), vertical(isVertical) {
  background = 0x404040;
  arrowSize = static_cast<float>(CharsToPixelsX(3.0f));
}

LScrollBarElement::~LScrollBarElement() { timer.Stop(); }

LFloatRect LScrollBarElement::AlongRect(float from, float to) const {
  return vertical ? LFloatRect{0, from, Width(), to} : LFloatRect{from, 0, to, Height()};
}

void LScrollBarElement::InvalidateInParent(LFloatRect r) {
  // The bar lies in its view's own space, not in the scrolled content.
  if (auto* view = dynamic_cast<LScrollView*>(parent)) {
    view->InvalidateViewArea(r);
    return;
  }
  LElement::InvalidateInParent(r);
}

void LScrollBarElement::InvalidateLocal(const LFloatRect& r) {
  InvalidateInParent({r.left + rect.left, r.top + rect.top, r.right + rect.left, r.bottom + rect.top});
}

// 0 is the thumb, 1 the back arrow, 2 the forward arrow; 3 means no part and yields a default
// rectangle.
LFloatRect LScrollBarElement::PartRect(int32_t part) const {
  switch (part) {
    case 0: return thumb;
    case 1: return backArrow;
    case 2: return forwardArrow;
    default: return {};
  }
}

// With length 200, arrows of 20 and content 400, the visible fraction is 0.5, the track 160 and
// the thumb 80; a position fraction of 0.25 puts it at 40 to 120.
void LScrollBarElement::LayoutParts() {
  length = vertical ? Height() : Width();
  backArrow = AlongRect(0, arrowSize);
  forwardArrow = AlongRect(length - arrowSize, length);
  if (length <= 0) return;
  contentRatio = contentSize / length;
  if (contentRatio <= 0) return;
  visibleFraction = std::min(1.0f / contentRatio, 1.0f);
  const float track = length - 2 * arrowSize;
  // The thumb is at least as long as an arrow, unless the track is shorter. Content of 4000 in the
  // bar above would give 8, so it becomes 20.
  const float thumbLength = std::max(std::min(arrowSize, track), track * visibleFraction);
  // Stores the enlarged share (20 / 160 = 0.125) so that SetOffset arrives at the same thumb
  // length.
  if (track > 0) visibleFraction = thumbLength / track;
  const float start = (track - thumbLength) * positionFraction + arrowSize;
  thumb = AlongRect(start, start + thumbLength);
  backEnabled = positionFraction > 0;
  forwardEnabled = offset > static_cast<float>(-static_cast<int32_t>(contentSize - length));
  InvalidateSelf();
}

void LScrollBarElement::SetOffset(float value) {
  offset = value;
  const int32_t span = static_cast<int32_t>(contentSize - length);
  // With content 400 and length 200 the span is 200, so an offset of -50 gives 0.25. A span that
  // truncates to 0 would divide by zero.
  positionFraction = span ? value / static_cast<float>(-span) : 0;
  const bool oldBack = backEnabled, oldForward = forwardEnabled;
  backEnabled = value < 0;
  forwardEnabled = value > static_cast<float>(-span);
  const LFloatRect oldThumb = thumb;
  const float track = length - 2 * arrowSize;
  const float thumbLength = track * visibleFraction;
  // These two limits keep the thumb between the arrows even when the offset overshoots either end.
  float start = std::max((track - thumbLength) * positionFraction + arrowSize, arrowSize);
  if (start + thumbLength > length - arrowSize) start = length - arrowSize - thumbLength;
  thumb = AlongRect(start, start + thumbLength);
  auto grown = [&](LFloatRect r) {
    if (vertical) {
      r.bottom += 1;
    } else {
      r.right += 1;
    }
    return r;
  };
  // Both the old and the new place need repainting, or the thumb would leave a trail.
  InvalidateLocal(grown(oldThumb));
  InvalidateLocal(grown(thumb));
  if (oldBack != backEnabled) InvalidateLocal(grown(backArrow));
  if (oldForward != forwardEnabled) InvalidateLocal(grown(forwardArrow));
}

// The state is set before each notification because the parent reads it from the state block to
// learn what was pressed. Track presses start no timer, so they notify once.
void LScrollBarElement::OnPress(float x, float y) {
  if (Contains(thumb, x, y)) {
    state = kBarDragging;
    dragStart = Along(x, y);
    // Moves are measured from this copy, since the live thumb shifts whenever the parent answers
    // with a new offset.
    dragThumb = thumb;
    SetCapture(handle);
    InvalidateLocal(thumb);
  } else if (Contains(backArrow, x, y)) {
    state = kBarBackHeld;
    NotifyParent();
    InvalidateLocal(backArrow);
    timer.Restart(kScrollRepeatFirstMs);
  } else if (Contains(forwardArrow, x, y)) {
    state = kBarForwardHeld;
    NotifyParent();
    InvalidateLocal(forwardArrow);
    timer.Restart(kScrollRepeatFirstMs);
  } else {
    const float at = Along(x, y);
    state = at >= End(backArrow) && at < Start(thumb) ? kBarPageBack : kBarPageForward;
    NotifyParent();
  }
}

void LScrollBarElement::OnTimer() {
  // A shot that arrives after the press ended neither notifies nor rearms.
  if (state != kBarBackHeld && state != kBarForwardHeld) return;
  NotifyParent();
  timer.Restart(kScrollRepeatMs);
}

void LScrollBarElement::OnPointerMove(float x, float y) {
  if (state == kBarDragging) {
    // For a thumb at 40 to 120 between arrows ending at 20 and starting at 180, the travel is
    // limited to -20 to 60. Moving by 30 gives (40 + 30 - 20) / 80 = 0.625.
    const float low = End(backArrow) - Start(dragThumb), high = Start(forwardArrow) - End(dragThumb);
    const float d = std::clamp(Along(x, y) - dragStart, low, high);
    const float thumbLength = End(dragThumb) - Start(dragThumb);
    const float room = length - 2 * arrowSize - thumbLength;
    positionFraction = room > 0 ? (Start(dragThumb) + d - End(backArrow)) / room : 0;
    NotifyParent();
  }
  int32_t part = 3;
  if (Contains(backArrow, x, y)) {
    part = 1;
  } else if (Contains(forwardArrow, x, y)) {
    part = 2;
  } else if (Contains(thumb, x, y)) {
    part = 0;
  }
  if (part != hoveredPart) {
    InvalidateLocal(PartRect(hoveredPart));
    hoveredPart = part;
    InvalidateLocal(PartRect(part));
  }
}

void LScrollBarElement::EndPress() {
  if (state == kBarDragging) {
    ReleaseCapture();
    InvalidateLocal(thumb);
  } else if (state == kBarBackHeld || state == kBarForwardHeld) {
    timer.Stop();
    InvalidateLocal(state == kBarBackHeld ? backArrow : forwardArrow);
  }
  // Reset last, because the branches above use the state to pick what to release and repaint.
  state = kBarIdle;
}

void LScrollBarElement::ClearPartHover() {
  timer.Stop();
  // Saved first: once the hover is cleared, the part to repaint can no longer be looked up.
  const int32_t old = hoveredPart;
  hoveredPart = 3;
  InvalidateLocal(PartRect(old));
}

int32_t LScrollBarElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case 0x06000102:
      state = kBarIdle;
      offset = 0;
      positionFraction = 0;
      return 1;
    case 0x0E000101:
      // The value's low 32 bits are read as a signed integer, which lets negative offsets through.
      SetOffset(static_cast<float>(static_cast<int32_t>(request.value)));
      return 1;
    case 0x10000103: {
      if (request.size != sizeof(LScrollBarState)) {
        request.status = kRequestStatusWrongSize;
        return 1;
      }
      if (!request.value) return 6;
      LScrollBarState block{state, contentSize, length, offset, positionFraction};
      std::memcpy(reinterpret_cast<void*>(request.value), &block, sizeof block);
      return 1;
    }
    case 0x1E000101:
      // A null value keeps the old content size but still lays the parts out again.
      if (request.value) contentSize = *reinterpret_cast<const float*>(request.value);
      LayoutParts();
      return 1;
    case kReqSetRect: {
      // The base class goes first so that the layout measures the new rectangle.
      const int32_t result = LElement::HandleRequest(request);
      LayoutParts();
      return result;
    }
    default:
      return LElement::HandleRequest(request);
  }
}

int32_t LScrollBarElement::HandleEvent(LElementEvent& event) {
  int32_t x = 0, y = 0;
  switch (event.code) {
    case kEvLeftDown:
    // A double click counts as another press, so quick clicks on an arrow each scroll.
    case kEvLeftDouble:
      ReadEventPoint(event, &x, &y);
      OnPress(static_cast<float>(x), static_cast<float>(y));
      return 1;
    case kEvLeftUp:
      EndPress();
      return 1;
    case kEvPointerMove:
      ReadEventPoint(event, &x, &y);
      OnPointerMove(static_cast<float>(x), static_cast<float>(y));
      return 1;
    case kEvPointerEnter:
      return 1;
    case kEvPointerLeave:
      ClearPartHover();
      return 1;
    default:
      return 0;
  }
}

void LScrollBarElement::Paint(LDrawContext& context) {
  if (IsEmptyRect(rect)) return;
  LGpGraphics* graphics = context.graphics.get();
  if (graphics) {
    graphics->SetSmoothingMode(3);
    graphics->SetTextRenderingHint(1);
  }
  context.FillRectangle(background, rect.left, rect.top, Width(), Height());
  auto shifted = [&](const LFloatRect& r) {
    return LFloatRect{r.left + rect.left, r.top + rect.top, r.right + rect.left, r.bottom + rect.top};
  };
  for (int32_t part = 1; part <= 2; ++part) {
    const bool enabledArrow = part == 1 ? backEnabled : forwardEnabled;
    const bool held = state == (part == 1 ? kBarBackHeld : kBarForwardHeld);
    const LFloatRect r = shifted(PartRect(part));
    if (enabledArrow) {
      // Held wins over hovered; a disabled arrow gets no fill, only a dimmer glyph.
      const uint32_t fill = held ? 0x4B4B4B : hoveredPart == part ? 0x5C5C5C : background;
      context.FillRectangle(fill, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    const uint32_t glyph = !enabledArrow ? 0x5C5C5C : held ? 0xEBEBEB : 0xC8C8C8;
    const float s = (r.right - r.left) / 4, cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // The sign flips the triangle. A 20 by 20 back arrow at the origin of a vertical bar has its
    // tip at (10, 7.5) and its base at y 12.5, so it points up.
    const float sign = part == 1 ? 1.0f : -1.0f;
    if (vertical) {
      context.FillTriangle(LSolidBrush(glyph), cx, cy - sign * s / 2, cx - s, cy + sign * s / 2, cx + s,
                           cy + sign * s / 2);
    } else {
      const float sh = (r.bottom - r.top) / 4;
      context.FillTriangle(LSolidBrush(glyph), cx - sign * sh / 2, cy, cx + sign * sh / 2, cy - sh,
                           cx + sign * sh / 2, cy + sh);
    }
  }
  // When neither direction can scroll, no thumb is drawn.
  if (backEnabled || forwardEnabled) {
    LFloatRect t = shifted(thumb);
    if (vertical) {
      t.left += 2, t.right -= 2;
    } else {
      t.top += 2, t.bottom -= 2;
    }
    const uint32_t fill = hoveredPart == 0 && state != kBarDragging ? 0x7D7D7D : 0x646464;
    context.FillRectangle(fill, t.left, t.top, t.right - t.left, t.bottom - t.top);
  }
  if (graphics) {
    graphics->SetSmoothingMode(4);
    graphics->SetTextRenderingHint(4);
  }
}
