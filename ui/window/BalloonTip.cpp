/*
 * Shows a tracked tooltip balloon and ends it from window subclasses or a timer. The public
 * functions first end what the record shows; ShowBalloonAt then creates the tip, fills the record
 * and hooks the owner, the control and the owner's top window. Watch, WatchRoot and LifeOver lead
 * back to DestroyBalloonTip, which unhooks before it destroys the window. The record's address
 * serves as subclass id and as reference value, so the record must stay where it is while its
 * balloon shows.
 */
#include "ui/window/BalloonTip.h"

#include "platform/Timer.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"

namespace {

constexpr uint64_t kLifeTimer = 1;
constexpr int64_t kMaxWidth = 300;

void Unwatch(LBalloonTip* balloon);

// Any of these on the owner or the control ends the balloon.
int64_t Watch(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t,
              uint64_t ref) {
  switch (message) {
    case WM_MOVE:
    case WM_SIZE:
    case WM_NCLBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_COMMAND:
    case WM_LBUTTONDOWN:
      DestroyBalloonTip(reinterpret_cast<LBalloonTip*>(ref));
      break;
    case WM_SHOWWINDOW:  // hidden
      // A zero wparam means the window is being hidden; being shown leaves the balloon alone.
      if (!wparam) DestroyBalloonTip(reinterpret_cast<LBalloonTip*>(ref));
      break;
    default:
      break;
  }
  // The message still goes on after the balloon has ended, so the window handles its click or key
  // as usual.
  return PlatformDefSubclassProc(window, message, wparam, lparam);
}

// The owner's top window: minimising or hiding it ends the balloon for
// good, as the owner itself hears nothing of it.
int64_t WatchRoot(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam, uint64_t, uint64_t ref) {
  if ((message == WM_SIZE && wparam == SIZE_MINIMIZED) || (message == WM_SHOWWINDOW && !wparam))
    DestroyBalloonTip(reinterpret_cast<LBalloonTip*>(ref));
  return PlatformDefSubclassProc(window, message, wparam, lparam);
}

// Gives 0 when the owner is itself the top window: Watch already hears its size and hide messages
// there, so no second hook is needed.
PlatformWindow RootOf(PlatformWindow owner) {
  const PlatformWindow root = owner && PlatformIsWindow(owner) ? PlatformGetAncestor(owner, GA_ROOT) : 0;
  return root != owner ? root : 0;
}

// Subclasses are removed by procedure and id together, so another balloon's hooks on the same
// window stay in place.
void Unwatch(LBalloonTip* balloon) {
  for (PlatformWindow w : {balloon->owner, balloon->control})
    if (w && PlatformIsWindow(w)) PlatformRemoveWindowSubclass(w, &Watch, reinterpret_cast<uint64_t>(balloon));
  if (const PlatformWindow root = RootOf(balloon->owner))
    PlatformRemoveWindowSubclass(root, &WatchRoot, reinterpret_cast<uint64_t>(balloon));
}

// The tip's life ends on its timer; the record rides in the tip's property.
constexpr const char16_t* kRecordProp = u"BalloonTipRecord";

void LifeOver(PlatformTarget target, uint32_t, uint64_t, uint32_t) {
  const PlatformWindow tip = PlatformWindowOfTarget(target);
  auto* balloon = reinterpret_cast<LBalloonTip*>(PlatformGetProp(tip, kRecordProp));
  // The timer acts only while the record still names this tip; a record that has moved on to
  // another balloon is left alone.
  if (balloon && balloon->tip == tip) DestroyBalloonTip(balloon);
}

}  // namespace

void DestroyBalloonTip(LBalloonTip* balloon) {
  if (!balloon) return;
  Unwatch(balloon);
  const PlatformWindow tip = balloon->tip;
  // Cleared before the window is destroyed, so a nested call set off by the destruction finds no
  // tip and does not destroy it twice.
  balloon->tip = 0;
  if (tip && PlatformIsWindow(tip)) {
    PlatformKillTimer(PlatformTargetOfWindow(tip), kLifeTimer);
    PlatformRemoveProp(tip, kRecordProp);
    PlatformDestroyWindow(tip);
  }
}

namespace {

// The balloon pointing at the screen point, watched and timed.
bool ShowBalloonAt(PlatformWindow owner, LBalloonTip* balloon, PlatformWindow control, uint64_t toolId,
                   const char16_t* text, uint64_t icon, const char16_t* title, int32_t x, int32_t y) {
  PlatformRegisterStandardControls();
  const PlatformWindow tip =
      PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_BALLOON | TTS_CLOSE | TTS_NOPREFIX,
                           0, 0, 0, 0, owner, 0, nullptr);
  if (!tip) return false;
  balloon->tip = tip;
  balloon->owner = owner;
  balloon->control = control;
  LToolInfo info;
  // A tracked tool ignores the mouse and shows on TTM_TRACKACTIVATE; the absolute flag puts it
  // exactly at the point sent with TTM_TRACKPOSITION.
  info.flags = TTF_TRACK | TTF_ABSOLUTE;
  info.window = owner;
  info.id = toolId;
  info.text = text ? text : u"";
  PlatformSendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
  // Setting a maximum width also lets the tooltip break its text into several lines.
  PlatformSendMessage(tip, TTM_SETMAXTIPWIDTH, 0, kMaxWidth);
  if (title && *title) PlatformSendMessage(tip, TTM_SETTITLEW, icon, reinterpret_cast<int64_t>(title));
  // The casts to 16 bits keep a negative coordinate, as on a monitor left of the primary one, out
  // of the other half. For x = -5 and y = 300 the value is 0x012CFFFB.
  PlatformSendMessage(tip, TTM_TRACKPOSITION, 0, (int64_t{static_cast<uint16_t>(y)} << 16) | static_cast<uint16_t>(x));
  PlatformSendMessage(tip, TTM_TRACKACTIVATE, 1, reinterpret_cast<int64_t>(&info));
  PlatformSetProp(tip, kRecordProp, reinterpret_cast<int64_t>(balloon));
  PlatformSetTimer(PlatformTargetOfWindow(tip), kLifeTimer, kBalloonTipLifeMs, &LifeOver);
  for (PlatformWindow w : {owner, control})
    PlatformSetWindowSubclass(w, &Watch, reinterpret_cast<uint64_t>(balloon), reinterpret_cast<uint64_t>(balloon));
  if (const PlatformWindow root = RootOf(owner))
    PlatformSetWindowSubclass(root, &WatchRoot, reinterpret_cast<uint64_t>(balloon), reinterpret_cast<uint64_t>(balloon));
  return true;
}

}  // namespace

bool CreateBalloonTip(PlatformWindow owner, LBalloonTip* balloon, int32_t controlId, const char16_t* text,
                      uint64_t icon, const char16_t* title) {
  if (!balloon) return false;
  // The old balloon goes even if the control then turns out not to exist.
  DestroyBalloonTip(balloon);
  const PlatformWindow control = PlatformGetDlgItem(owner, controlId);
  if (!control) return false;
  LRect r;
  PlatformGetWindowRect(control, &r);
  // A control from 100 to 180 across with its bottom at 50 gets the point (140, 48), just inside
  // its lower edge.
  return ShowBalloonAt(owner, balloon, control, static_cast<uint64_t>(controlId), text, icon, title,
                       (r.left + r.right) / 2, r.bottom - 2);
}

bool ShowBalloonTipAt(PlatformWindow owner, LBalloonTip* balloon, PlatformWindow control, const char16_t* text,
                      int32_t x, int32_t y, const char16_t* title) {
  if (!balloon || !control) return false;
  DestroyBalloonTip(balloon);
  // A hidden or minimised owner shows no balloon.
  const PlatformWindow root = PlatformGetAncestor(owner, GA_ROOT);
  if (!PlatformIsWindowVisible(owner) || PlatformIsIconic(root ? root : owner)) return false;
  // The control's window handle serves as the tool id here, as there is no dialog id to use.
  return ShowBalloonAt(owner, balloon, control, control, text, 0, title, x, y);
}

bool ShowBalloonTipOnItem(PlatformWindow owner, LBalloonTip* balloon, int32_t controlId, const char16_t* text,
                          uint64_t icon, const char16_t* title) {
  const PlatformWindow control = PlatformGetDlgItem(owner, controlId);
  if (!control) return false;
  // Focus moves first because controls may report it to the owner by WM_COMMAND, which would end a
  // balloon already showing.
  PlatformSetFocus(control);
  return CreateBalloonTip(owner, balloon, controlId, text, icon, title);
}
