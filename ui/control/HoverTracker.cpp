/*
 * Routes a window's mouse messages to a tracker's virtual methods by two paths. Attaching adds one
 * handler per message with the tracker's address as the key, and each handler casts the key back
 * to reach the tracker. The message loops instead call the forwarding function with a point they
 * have already worked out. Only the handler path keeps the entered flag, which turns the first
 * move into an enter and arms leave tracking.
 */
#include "ui/control/HoverTracker.h"

#include "platform/WindowInput.h"
#include "ui/window/WindowBase.h"

namespace {

LHoverTracker* TrackerOf(const LMessageHandlerData* data) { return reinterpret_cast<LHoverTracker*>(data->key); }
// Each coordinate is a signed 16-bit half of lparam: a low word of 0xFFF6 reads as -10, as happens
// left of the primary monitor or during capture.
int32_t X(const LMessageArgs* args) { return static_cast<int16_t>(args->lparam & 0xFFFF); }
int32_t Y(const LMessageArgs* args) { return static_cast<int16_t>((args->lparam >> 16) & 0xFFFF); }
// The turn is signed too: a high word of 0xFF88 gives -120, one notch back.
int32_t WheelDelta(uint64_t wparam) { return static_cast<int16_t>((wparam >> 16) & 0xFFFF); }

// Without a tracker a handler reports the message taken.
int64_t Taken(bool handled) { return handled ? 1 : 0; }

int64_t ButtonHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data, uint32_t message) {
  LHoverTracker* t = TrackerOf(data);
  if (!t) return 1;
  const int32_t x = X(args), y = Y(args);
  switch (message) {
    case WM_LBUTTONDOWN: return Taken(t->OnLButtonDown(x, y));
    case WM_LBUTTONUP: return Taken(t->OnLButtonUp(x, y));
    case WM_LBUTTONDBLCLK: return Taken(t->OnLButtonDblClk(x, y));
    case WM_RBUTTONDOWN: return Taken(t->OnRButtonDown(x, y));
    case WM_RBUTTONUP: return Taken(t->OnRButtonUp(x, y));
    case WM_MBUTTONDOWN: return Taken(t->OnMButtonDown(x, y));
    case WM_MBUTTONUP: return Taken(t->OnMButtonUp(x, y));
    default: return 0;
  }
}

// Binds the message number at compile time, since the handler signature has no parameter for it
// and the buttons share one body.
template <uint32_t kMessage>
int64_t Button(LWindowBase* w, LMessageArgs* args, LMessageHandlerData* data) {
  return ButtonHandler(w, args, data, kMessage);
}

int64_t MoveHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  LHoverTracker* t = TrackerOf(data);
  if (!t || !t->window || !t->window->hwnd) return 1;
  // The system drops the leave request once WM_MOUSELEAVE has been delivered, so the first move
  // after a leave has to ask again.
  if (!t->entered) {
    PlatformTrackMouseEvent(t->window->hwnd, TME_LEAVE | TME_HOVER, HOVER_DEFAULT);
    t->OnMouseEnter();
    t->entered = true;
  }
  return Taken(t->OnMouseMove(X(args), Y(args)));
}

int64_t LeaveHandler(LWindowBase*, LMessageArgs*, LMessageHandlerData* data) {
  LHoverTracker* t = TrackerOf(data);
  if (!t || !t->entered) return 1;
  const bool handled = t->OnMouseLeave();
  t->entered = false;
  return Taken(handled);
}

int64_t WheelHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data, bool horizontal) {
  LHoverTracker* t = TrackerOf(data);
  if (!t || !t->window || !t->window->hwnd) return 1;
  // Wheel messages carry screen coordinates, unlike button and move messages, so the point is
  // converted before the tracker sees it.
  LPoint at{X(args), Y(args)};
  if (!PlatformScreenToClient(t->window->hwnd, &at)) return 1;
  const int32_t delta = WheelDelta(args->wparam);
  return Taken(horizontal ? t->OnMouseHWheel(at.x, at.y, delta) : t->OnMouseWheel(at.x, at.y, delta));
}

int64_t Wheel(LWindowBase* w, LMessageArgs* args, LMessageHandlerData* data) {
  return WheelHandler(w, args, data, false);
}
int64_t HWheel(LWindowBase* w, LMessageArgs* args, LMessageHandlerData* data) {
  return WheelHandler(w, args, data, true);
}

// Attach and detach walk the same table of these rows, so a message added there is both registered
// and removed.
struct LHoverNode {
  uint32_t message;
  LMessageHandlerProc handler;
};

// In the order they are appended.
constexpr LHoverNode kHoverNodes[] = {
    {WM_LBUTTONDOWN, &Button<WM_LBUTTONDOWN>},
    {WM_LBUTTONUP, &Button<WM_LBUTTONUP>},
    {WM_LBUTTONDBLCLK, &Button<WM_LBUTTONDBLCLK>},
    {WM_MOUSEMOVE, &MoveHandler},
    {WM_MOUSELEAVE, &LeaveHandler},
    {WM_RBUTTONDOWN, &Button<WM_RBUTTONDOWN>},
    {WM_RBUTTONUP, &Button<WM_RBUTTONUP>},
    {WM_MBUTTONDOWN, &Button<WM_MBUTTONDOWN>},
    {WM_MBUTTONUP, &Button<WM_MBUTTONUP>},
    {WM_MOUSEWHEEL, &Wheel},
    {WM_MOUSEHWHEEL, &HWheel},
};

}  // namespace

void AttachHoverTracker(LHoverTracker* tracker, LWindowBase* window) {
  if (!tracker || !window) return;
  tracker->window = window;
  const auto key = reinterpret_cast<uint64_t>(tracker);
  // The key is a bare address, so the tracker must stay alive until it is detached.
  for (const LHoverNode& node : kHoverNodes) window->AddMessageHandler(node.message, node.handler, key, 0, 0);
  window->hoverTracker = tracker;
}

void DetachHoverTracker(LHoverTracker* tracker) {
  if (!tracker || !tracker->window) return;
  LWindowBase* window = tracker->window;
  const auto key = reinterpret_cast<uint64_t>(tracker);
  for (const LHoverNode& node : kHoverNodes) window->RemoveMessageHandlerWithKey(node.message, node.handler, key);
  window->hoverTracker = nullptr;
}

// The tracker's answer alone decides whether the message is consumed. The entered flag is not
// consulted, so a leave gets through without an enter before it.
bool ForwardLoopMouseMessage(LHoverTracker* tracker, const LWindowMessage& message, LPoint at) {
  if (!tracker) return false;
  switch (message.message) {
    case WM_LBUTTONDOWN: return tracker->OnLButtonDown(at.x, at.y);
    case WM_LBUTTONUP: return tracker->OnLButtonUp(at.x, at.y);
    case WM_LBUTTONDBLCLK: return tracker->OnLButtonDblClk(at.x, at.y);
    case WM_MOUSEMOVE: return tracker->OnMouseMove(at.x, at.y);
    case WM_RBUTTONDOWN: return tracker->OnRButtonDown(at.x, at.y);
    case WM_RBUTTONUP: return tracker->OnRButtonUp(at.x, at.y);
    case WM_MBUTTONDOWN: return tracker->OnMButtonDown(at.x, at.y);
    case WM_MBUTTONUP: return tracker->OnMButtonUp(at.x, at.y);
    case WM_MOUSEWHEEL: return tracker->OnMouseWheel(at.x, at.y, WheelDelta(message.wparam));
    case WM_MOUSEHWHEEL: return tracker->OnMouseHWheel(at.x, at.y, WheelDelta(message.wparam));
    case WM_MOUSELEAVE: return tracker->OnMouseLeave();
    default: return false;
  }
}
