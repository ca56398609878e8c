/*
 * Connects an element tree to one real window. Messages of the control become element events that
 * enter through HandleEvent, while calls climbing up from the elements end here as platform calls
 * on the window. Capture and focus are kept as element handles, so an element that has gone
 * resolves to the null element instead of a dead pointer. AttachToDialog has to come before
 * anything that needs the owner, and Close or the destructor gives back the children and the table
 * slot. The dialog variant adds the keyboard rules.
 */
#include "ui/element/ElementHost.h"

#include <algorithm>
#include <cstring>

#include "platform/Dialog.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "ui/window/WindowBase.h"

namespace {

int32_t Send(LElementHost* host, LElementEvent event) { return host->HandleEvent(event); }

int32_t SendPoint(LElementHost* host, uint32_t code, int32_t x, int32_t y) {
  return Send(host, MakePointEvent(code, x, y));
}

int32_t SendWheel(LElementHost* host, uint32_t code, int32_t x, int32_t y, int32_t delta) {
  // The block is on the stack and travels by address, so a handler may read it only during this
  // call and must not keep the pointer.
  LEventPointBlock block{x, y, delta};
  return Send(host, LElementEvent{code, reinterpret_cast<uint64_t>(&block), sizeof block, 2});
}

PlatformWindow HostWindow(const LElementHost* host) {
  // The attached control's window wins; before that the item is looked up in the owner by id. The
  // result is 0 when there is no owner or the owner has no window, and callers must check for it.
  if (host->control.hwnd) return host->control.hwnd;
  return host->owner && host->owner->hwnd ? PlatformGetDlgItem(host->owner->hwnd, host->controlId) : 0;
}

}  // namespace

void LElementHostControl::Attach(LWindow* ownerWindow, int32_t itemId) {
  LBufferedControl::Attach(ownerWindow, itemId);
  wantsAllKeys = true;
}

void LElementHostControl::Draw(LDrawContext& context) { host->Paint(context); }
void LElementHostControl::OnMouseMove(int32_t x, int32_t y) { SendPoint(host, kEvPointerMove, x, y); }
void LElementHostControl::OnMouseLeave() { Send(host, {kEvPointerLeave, 0, 0, 2}); }
void LElementHostControl::OnLButtonDown(int32_t x, int32_t y) { SendPoint(host, kEvLeftDown, x, y); }
void LElementHostControl::OnLButtonUp(int32_t x, int32_t y) { SendPoint(host, kEvLeftUp, x, y); }
void LElementHostControl::OnLButtonDblClk(int32_t x, int32_t y) { SendPoint(host, kEvLeftDouble, x, y); }
void LElementHostControl::OnRButtonDown(int32_t x, int32_t y) { SendPoint(host, kEvRightDown, x, y); }
void LElementHostControl::OnRButtonUp(int32_t x, int32_t y) { SendPoint(host, kEvRightUp, x, y); }

void LElementHostControl::OnMouseWheel(int32_t x, int32_t y, int32_t delta) {
  SendWheel(host, kEvWheel, x, y, delta);
}

void LElementHostControl::OnMouseHWheel(int32_t x, int32_t y, int32_t delta) {
  // The sign is flipped for horizontal turns only: a delta of 120 reaches the tree as -120.
  SendWheel(host, kEvHorizontalWheel, x, y, -delta);
}

// Only an answer of exactly 1 counts as handled, here and in the three handlers below.
bool LElementHostControl::OnKeyDown(uint32_t keyFlags) { return Send(host, {kEvKeyDown, keyFlags, 0, 2}) == 1; }
bool LElementHostControl::OnKeyPress(uint32_t keyFlags) { return Send(host, {kEvKeyPress, keyFlags, 0, 2}) == 1; }
bool LElementHostControl::OnKeyUp(uint32_t key) { return Send(host, {kEvKeyUp, key, 0, 2}) == 1; }
bool LElementHostControl::OnChar(char16_t character) { return Send(host, {kEvChar, character, 0, 2}) == 1; }

bool LElementHostControl::OnKillFocus() {
  Send(host, {kEvHostLostFocus, 0, 0, 2});
  return false;
}

void LElementHostControl::OnSize() {
  // For this event the value and size fields carry the width and height themselves, not a pointer
  // and a byte count; HandleEvent reads them back the same way.
  Send(host, {kEvHostResized, static_cast<uint32_t>(width), static_cast<uint32_t>(height), 2});
}

LElementHost::LElementHost() : LPanel(GetRootPanel(), 0, LFloatRect{}) {
  handle = GetElementTable()->Add(this);
}

LElementHost::~LElementHost() {
  DestroyTrackingToolTip(tooltip);
  DestroyBalloonTip(&balloon);
  RemoveAccessibility(&accessibility);
  accessibility.window = 0;
  // A host that was not closed must not leave slots naming dead objects.
  owner = nullptr;
  // The owner is already cleared, so a notification sent by a child while it is destroyed cannot
  // reach the owner window.
  if (firstChild) DestroyChildren();
  // Close frees the slot but leaves the handle number in place, and the table may since have given
  // that slot to another element. The slot is therefore freed only while it still names this host.
  if (GetElementTable()->Resolve(handle) == this) GetElementTable()->Free(handle);
}

void LElementHost::AttachToDialog(LWindow* ownerWindow, int32_t itemId) {
  owner = ownerWindow;
  controlId = itemId;
  control.Attach(ownerWindow, itemId);
  // Init runs last because it may convert units, and the conversions give 0 until the owner is
  // set.
  Init();
}

bool LElementHost::MakeAccessible() {
  const PlatformWindow window = HostWindow(this);
  return window && InstallAccessibility(&accessibility, window);
}

void LElementHost::Close() {
  RemoveAccessibility(&accessibility);
  // The children are destroyed while the owner is still known; the slot and the owner go
  // afterwards.
  Teardown();
  GetElementTable()->Free(handle);
  owner = nullptr;
}

void LElementHost::Paint(LDrawContext& context) {
  if (LGpGraphics* graphics = context.graphics.get()) {
    graphics->SetSmoothingMode(3);
    graphics->SetTextRenderingHint(2);
    const LRect& clip = context.paintRect;
    // Only the area being repainted is filled, with its own smoothing and text settings; the
    // settings are switched before the children paint. Without a graphics object the fill is
    // skipped but the children are still asked to paint.
    context.FillRectangle(background, static_cast<float>(clip.left), static_cast<float>(clip.top),
                          static_cast<float>(clip.right - clip.left), static_cast<float>(clip.bottom - clip.top));
    graphics->SetSmoothingMode(4);
    graphics->SetTextRenderingHint(4);
  }
  LPanel::Paint(context);
}

void LElementHost::NotifyParent() {
  if (owner) owner->OnCommand(static_cast<uint16_t>(controlId & 0xFFFF), 0);
}

void LElementHost::NotifyParent(int32_t code) {
  if (owner) owner->OnCommand(static_cast<uint16_t>(controlId & 0xFFFF), static_cast<uint16_t>(code));
}

int32_t LElementHost::CharsToPixelsX(float chars) {
  if (!owner || !owner->hwnd) return 0;
  // A character is four horizontal dialog units, and fractions of a unit are dropped. 13.5
  // characters give 54 units, which is 108 pixels with a dialog font averaging 8 pixels wide.
  LRect r{0, 0, static_cast<int32_t>(chars * 4), 0};
  PlatformMapDialogRect(owner->hwnd, &r);
  return r.right;
}

int32_t LElementHost::LinesToPixelsY(float lines) {
  if (!owner || !owner->hwnd) return 0;
  // A line is eight vertical units: 0.7 lines give 5.6, cut to 5, which is 10 pixels at a base
  // height of 16.
  LRect r{0, 0, 0, static_cast<int32_t>(lines * 8)};
  PlatformMapDialogRect(owner->hwnd, &r);
  return r.bottom;
}

void LElementHost::GetScreenRect(LFloatRect* out) {
  *out = LFloatRect{};
  const PlatformWindow window = owner ? HostWindow(this) : 0;
  if (!window) return;
  LPoint at{static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top)};
  PlatformClientToScreen(window, &at);
  *out = {rect.left + at.x, rect.top + at.y, rect.right + at.x, rect.bottom + at.y};
}

bool LElementHost::SetCapture(uint64_t h) {
  // One capture at a time: a second request fails even for the same handle, until ReleaseCapture.
  // The state is recorded even when there is no window to capture with.
  if (captureActive) return false;
  capturedHandle = h;
  captureActive = true;
  if (const PlatformWindow window = HostWindow(this)) PlatformSetCapture(window);
  return true;
}

bool LElementHost::ReleaseCapture() {
  if (!captureActive) return false;
  // The state is cleared before the platform call, so a message caused by the release already
  // finds no capture.
  capturedHandle = 0;
  captureActive = false;
  PlatformReleaseCapture();
  return true;
}

int32_t LElementHost::SetFocus(uint64_t h, bool take) {
  // The old element hears of its loss before the handle changes, and the new one is told last,
  // after the window has the focus. Focusing the same element again sends it both requests. With
  // take false the handle becomes 0, which resolves to the null element, and the result is 0.
  LElement* old = ResolveElement(focusedHandle);
  if (!IsNullOrRoot(old)) old->RequestAction(kReqFocusLost);
  if (const PlatformWindow window = HostWindow(this)) PlatformSetFocus(window);
  focusedHandle = take ? h : 0;
  LElement* now = ResolveElement(focusedHandle);
  return IsNullOrRoot(now) ? 0 : now->RequestAction(kReqFocusGained);
}

int32_t LElementHost::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqSetAccessibleName: {
      const auto* text = reinterpret_cast<const char16_t*>(request.value);
      // A null or empty text leaves the earlier name in place, yet the request still counts as
      // answered.
      if (text && text[0]) {
        // At most 259 characters are copied, leaving room for the terminator: a name of 300 is cut
        // to 259.
        size_t n = 0;
        while (n < 259 && text[n]) ++n;
        std::memcpy(accessibility.name, text, n * sizeof(char16_t));
        accessibility.name[n] = 0;
      }
      return 1;
    }
    case kReqGetHostWindow: {
      if (request.value) {
        const uint64_t window = HostWindow(this);
        std::memcpy(reinterpret_cast<void*>(request.value), &window, 8);
      }
      return 1;
    }
    case kReqGetOwnerWindow:
    case kReqGetHostControl: {
      // A wrong size is still answered with 1; the status carries the failure and nothing is
      // written.
      if (request.size != 8) {
        request.status = kRequestStatusWrongSize;
        return 1;
      }
      if (request.value) {
        // The owner answer is null before the attach and after Close, so the asker must check the
        // pointer as well as the result.
        void* answer = request.code == kReqGetOwnerWindow ? static_cast<void*>(owner) : static_cast<void*>(&control);
        std::memcpy(reinterpret_cast<void*>(request.value), &answer, 8);
      }
      return 1;
    }
    case kReqSetRect: {
      // The panel handles the request first, and the window is then moved to the rectangle as it
      // stands afterwards. Without an owner window only the panel's part happens.
      const int32_t result = LPanel::HandleRequest(request);
      if (result == 1 && owner && owner->hwnd) {
        if (const PlatformWindow window = HostWindow(this))
          PlatformMoveWindow(window, static_cast<int32_t>(rect.left), static_cast<int32_t>(rect.top),
                             static_cast<int32_t>(Width()), static_cast<int32_t>(Height()), true);
      }
      return result;
    }
    default:
      return LPanel::HandleRequest(request);
  }
}

int32_t LElementHost::HandleEvent(LElementEvent& event) {
  if (event.code == kEvHostResized) {
    // The origin stays and only the far edges move: with left 10 and a new width of 300, right
    // becomes 310. The layout runs before the repaint is requested so that it works with the new
    // size.
    rect.right = rect.left + static_cast<float>(static_cast<int32_t>(event.value));
    rect.bottom = rect.top + static_cast<float>(static_cast<int32_t>(event.size));
    Relayout();
    InvalidateSelf();
    return 1;
  }
  if (event.code == kEvHostLostFocus) {
    LElement* focused = ResolveElement(focusedHandle);
    // The focused handle is kept here; only the element is told that the focus is gone.
    if (!IsNullOrRoot(focused)) focused->RequestAction(kReqFocusLost);
    return 1;
  }
  return LPanel::HandleEvent(event);
}

void LElementHost::Teardown() { DestroyChildren(); }

void LElementHost::InvalidateArea(const LFloatRect& r) {
  const PlatformWindow window = HostWindow(this);
  if (!window) return;
  const auto left = static_cast<int32_t>(r.left), top = static_cast<int32_t>(r.top);
  // The platform leaves out the right and bottom edges, so one pixel is added to cover them: 10 to
  // 20 becomes 10 to 21.
  const LRect area{left, top, left + static_cast<int32_t>(r.right - r.left + 1),
                   top + static_cast<int32_t>(r.bottom - r.top + 1)};
  PlatformInvalidateRect(window, &area, false);
}

void LElementHost::InvalidateSelf() { InvalidateArea(rect); }

void LElementHost::Invalidate(LFloatRect& r) {
  // The caller's rectangle is changed in place, and InvalidateArea adds its own pixel on top: 10
  // to 20 ends up as 10 to 22.
  r.right += 1;
  r.bottom += 1;
  InvalidateArea(r);
}

void LElementHost::InvalidateUnclipped(LFloatRect& r) {
  // Shifts the caller's rectangle by the host's origin, also in place, before it is widened.
  r.left += rect.left, r.right += rect.left, r.top += rect.top, r.bottom += rect.top;
  Invalidate(r);
}

void LElementHost::OnNotify(int32_t childId, int32_t code, LElement* sender) {
  (void)sender;
  // The owner sees the child's id as the command id, unlike NotifyParent, which sends the host's
  // own control id.
  if (owner) owner->OnCommand(static_cast<uint16_t>(childId & 0xFFFF), static_cast<uint32_t>(code));
}

void LElementHost::ScrollArea(bool horizontal, int32_t delta, LFloatRect& r) {
  const PlatformWindow window = HostWindow(this);
  if (!window) return;
  const LRect area{static_cast<int32_t>(r.left), static_cast<int32_t>(r.top), static_cast<int32_t>(r.right),
                   static_cast<int32_t>(r.bottom)};
  // Pixels move along one axis only. The whole area is then invalidated and painted at once, so
  // the caller must have updated its scroll position before this call.
  PlatformScrollWindow(window, horizontal ? delta : 0, horizontal ? 0 : delta, &area, false);
  PlatformInvalidateRect(window, &area, false);
  PlatformUpdateWindow(window);
}

void LElementHost::ShowTip(const char16_t* text, int32_t x, int32_t y) {
  if (!owner) return;
  const PlatformWindow window = HostWindow(this);
  LRect at;
  if (window) PlatformGetWindowRect(window, &at);
  // The point is relative to the window and is moved to the screen here: 15, 20 in a window at
  // 200, 100 shows the tip at 215, 120.
  ShowTrackingToolTip(tooltip, window, text, x + at.left, y + at.top);
}

void LElementHost::HideTip() {
  // The timer is stopped even if no tip is up, so that a tip still waiting does not appear later.
  tipTimer.Stop(kTipShowTimer);
  if (owner && tooltip.tip) DestroyTrackingToolTip(tooltip);
}

void LElementHost::ShowBubble(const char16_t* text, int32_t x, int32_t y) {
  (void)x, (void)y;
  if (!owner || !owner->hwnd) return;
  // The balloon points at the host control; it closes itself on the owner's
  // next input or after its life time.
  CreateBalloonTip(owner->hwnd, &balloon, controlId, text, 0, nullptr);
}

void LElementHost::HideBubble() {
  tipTimer.Stop(kTipShowTimer);
  if (owner && balloon.tip) DestroyBalloonTip(&balloon);
}

int32_t LElementDialogHost::HandleKeyEvent(LElementEvent& event) {
  LElement* focused = ResolveElement(focusedHandle);
  // The host itself does not count as focused; delivering to it could lead back into this
  // function.
  const bool hasFocused = !IsNullOrRoot(focused) && focused != this;
  auto deliver = [&] { return hasFocused ? focused->HandleEvent(event) : 0; };
  auto wants = [&](uint32_t code) { return hasFocused && AskElementFlag(focused, code); };
  if ((event.code & kEventFormMask) != kEventFormKey) {
    // Events of another form are marked as the wrong kind but still reach the focused element.
    event.status = kRequestStatusWrongKind;
    return deliver();
  }
  const auto key = static_cast<uint32_t>(event.value);
  const bool down = event.code == kEvKeyDown;
  switch (key) {
    case 9:
    case 0x40009:
      // An element that wants Tab gets both press and release. Otherwise the press moves the
      // focus, forward for 9 and backward for 0x40009, and the release is swallowed with 1.
      if (wants(kReqWantsTab)) return deliver();
      if (down) return key == 9 ? MoveFocusNext() : MoveFocusPrevious();
      return 1;
    case 13:
      if (wants(kReqWantsEnter)) return deliver();
      // OnOK is asked on the press only, and a refusal keeps the dialog open while the key still
      // counts as handled.
      if (down && OnOK()) End(1);
      return 1;
    case 27:
      // Escape is not offered to the focused element, unlike Tab, Enter and the arrows.
      if (down && OnCancel()) End(2);
      return 1;
    case 37:
    case 38:
      if (wants(kReqWantsArrows)) return deliver();
      return down ? MoveFocusBackwardFocusable() : 1;
    case 39:
    case 40:
      if (wants(kReqWantsArrows)) return deliver();
      return down ? MoveFocusForwardFocusable() : 1;
    default:
      // Other keys go to the focused element; with none the answer is 0, so the key counts as
      // unhandled.
      return deliver();
  }
}

void LElementDialogHost::End(int32_t result) {
  // Without an owner window the call does nothing and the result is dropped.
  if (owner && owner->hwnd) PlatformEndDialog(owner->hwnd, result);
}
