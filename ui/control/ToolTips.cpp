/*
 * Adds, changes and reads tool texts by sending tool records to a platform tooltip window, and
 * places a separate tracking tip at a screen point. The caller keeps the tooltip handle:
 * AddToolTip fills it while it is zero and later calls reuse it, so the text setters do nothing
 * before that. Controls are looked up by dialog item id, and the same id picks the shortcut that
 * is appended to the text. The tracking functions take an LTrackingToolTip instead and address its
 * tool by owner window and id 1.
 */
#include "ui/control/ToolTips.h"

#include <algorithm>

#include "platform/Monitors.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "ui/KeyInput.h"
#include "ui/preview/TrackingToolTip.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int64_t kTrackingTipWidth = 300;

// The dialog and control together identify a tool, so adding, updating and reading must pass the
// same pair. TTF_IDISHWND makes the id a window handle, and TTF_SUBCLASS lets the tooltip watch
// that control's mouse messages itself. The record borrows the text pointer, so the string must
// outlive the send.
LToolInfo PlainTool(PlatformWindow dialog, PlatformWindow control, const char16_t* text) {
  LToolInfo info;
  info.flags = TTF_IDISHWND | TTF_SUBCLASS;
  info.window = dialog;
  info.id = control;
  info.text = text;
  return info;
}

bool ShownAndNotMinimised(PlatformWindow dialog) {
  if (!dialog || !PlatformIsWindowVisible(dialog)) return false;
  // A child window is not iconic itself when its top window is minimised, so the root is the one
  // to ask.
  const PlatformWindow root = PlatformGetAncestor(dialog, GA_ROOT);
  return !PlatformIsIconic(root ? root : dialog);
}

}  // namespace

std::u16string ShortcutTipText(const char16_t* text, int32_t id, const LKeyBinding* keys, int32_t keyCount) {
  std::u16string out = text ? text : u"";
  for (int32_t i = 0; keys && i < keyCount; ++i) {
    // Table commands are 16 bits wide, so the id is narrowed before comparing. The first matching
    // entry wins.
    if (keys[i].command != static_cast<uint16_t>(id)) continue;
    char16_t key[kShortcutTextSize] = {};
    FormatShortcutKeyText(keys[i].key, key);
    out += u" (";
    out += key;
    out += u")";
    break;
  }
  // The cut comes after the key is appended, so an overlong text loses its shortcut first.
  if (out.size() > kToolTipTextMax) out.resize(kToolTipTextMax);
  return out;
}

bool AddToolTip(LWindow* dialog, PlatformWindow* tooltip, PlatformWindow control, const char16_t* text) {
  if (!dialog || !tooltip) return false;
  if (!*tooltip) {
    PlatformRegisterStandardControls();
    *tooltip = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0,
                                    0, 0, 0, dialog->hwnd, 0, nullptr);
    if (!*tooltip) return false;
  }
  // This is tested after the window is made, so a call with a null control fails but can still
  // leave a tooltip window in the caller's handle.
  if (!control) return false;
  LToolInfo info = PlainTool(dialog->hwnd, control, text ? text : u"");
  return PlatformSendMessage(*tooltip, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info)) != 0;
}

bool AddShortcutToolTip(LWindow* dialog, PlatformWindow* tooltip, int32_t controlId, const char16_t* text,
                        const LKeyBinding* keys, int32_t keyCount) {
  if (!dialog) return false;
  const PlatformWindow control = PlatformGetDlgItem(dialog->hwnd, controlId);
  if (!control) return false;
  const std::u16string tip = ShortcutTipText(text, controlId, keys, keyCount);
  return AddToolTip(dialog, tooltip, control, tip.c_str());
}

void AddToolTips(LWindow* dialog, PlatformWindow* tooltip, const LToolTipPair* pairs, int32_t pairCount,
                 const LKeyBinding* keys, int32_t keyCount) {
  for (int32_t i = 0; pairs && i < pairCount; ++i)
    AddShortcutToolTip(dialog, tooltip, pairs[i].controlId, pairs[i].text, keys, keyCount);
}

void SetToolTipText(LWindow* dialog, PlatformWindow* tooltip, int32_t controlId, const char16_t* text,
                    const LKeyBinding* keys, int32_t keyCount) {
  if (!dialog || !tooltip || !*tooltip) return;
  const PlatformWindow control = PlatformGetDlgItem(dialog->hwnd, controlId);
  if (!control) return;
  const std::u16string tip = ShortcutTipText(text, controlId, keys, keyCount);
  LToolInfo info = PlainTool(dialog->hwnd, control, tip.c_str());
  PlatformSendMessage(*tooltip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<int64_t>(&info));
}

void SetToolTipTextNoShortcut(LWindow* dialog, PlatformWindow* tooltip, int32_t controlId, const char16_t* text) {
  if (!dialog || !tooltip || !*tooltip) return;
  // A maximum width makes the tip wrap its text. It is a setting of the tooltip window, so it
  // holds for the dialog's other tools too.
  PlatformSendMessage(*tooltip, TTM_SETMAXTIPWIDTH, 0, kNarrowTipWidth);
  SetToolTipText(dialog, tooltip, controlId, text, nullptr, 0);
}

std::u16string GetToolTipText(PlatformWindow tooltip, PlatformWindow owner, PlatformWindow control) {
  if (!tooltip) return u"";
  // Zero-filled, so the result is empty if the message writes nothing.
  char16_t buffer[kToolTipTextMax + 1] = {};
  LToolInfo info = PlainTool(owner, control, nullptr);
  info.textBuffer = buffer;
  info.textBufferSize = kToolTipTextMax + 1;
  PlatformSendMessage(tooltip, TTM_GETTEXTW, kToolTipTextMax + 1, reinterpret_cast<int64_t>(&info));
  return buffer;
}

bool SetTrackingToolTipText(LTrackingToolTip& tip, const char16_t* text) {
  if (!tip.tip) return false;
  char16_t current[kToolTipTextMax + 1] = {};
  GetTrackingToolTipText(tip, current, kToolTipTextMax + 1);
  const std::u16string wanted = text ? text : u"";
  if (wanted == current) return false;
  LToolInfo info;
  info.flags = TTF_TRACK | TTF_ABSOLUTE;
  info.window = tip.owner;
  info.id = 1;
  info.text = wanted.c_str();
  PlatformSendMessage(tip.tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<int64_t>(&info));
  return true;
}

int32_t KeepTipOnScreenX(int32_t x, int32_t y, int32_t tipWidth) {
  LMonitorInfo monitor;
  if (!PlatformGetMonitorInfo(PlatformMonitorFromPoint(LPoint{x, y}, MONITOR_DEFAULTTONEAREST), &monitor)) return x;
  // With a work area ending at 1920, a 300 wide tip at 1700 moves to 1620, while one at 1600
  // stays.
  if (x + tipWidth > monitor.work.right) x = monitor.work.right - tipWidth;
  return x;
}

bool MoveTrackingToolTip(PlatformWindow dialog, LTrackingToolTip& tip, const char16_t* text, int32_t x, int32_t y) {
  if (!ShownAndNotMinimised(dialog)) {
    if (tip.tip) {
      LToolInfo info;
      info.flags = TTF_TRACK | TTF_ABSOLUTE;
      info.window = tip.owner;
      info.id = 1;
      PlatformSendMessage(tip.tip, TTM_TRACKACTIVATE, 0, reinterpret_cast<int64_t>(&info));
    }
    return false;
  }
  // The tip's width depends on its text, so it is shown at the wanted point first, then measured,
  // and shown again if it has to move left. An empty rectangle falls back to kTrackingTipWidth.
  if (!ShowTrackingToolTip(tip, dialog, text, x, y)) return false;
  LRect r;
  PlatformGetWindowRect(tip.tip, &r);
  const int32_t width = r.Width() > 0 ? r.Width() : static_cast<int32_t>(kTrackingTipWidth);
  const int32_t placed = KeepTipOnScreenX(x, y, width);
  if (placed != x) ShowTrackingToolTip(tip, dialog, text, placed, y);
  return true;
}
