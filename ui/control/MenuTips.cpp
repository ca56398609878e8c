/*
 * Shows one tracking tooltip that serves the whole menu: its text is replaced for each command
 * instead of adding a tool per command. A WM_MENUSELECT message reaches OnMenuSelect through the
 * handler Attach registers, which hides the tip and then may call Show. The tooltip window is
 * created by the first Show that has text to display.
 */
#include "ui/control/MenuTips.h"

#include "platform/Menu.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int64_t kMenuTipWidth = 300;

// Window 0 and id 0 identify the single tool, so later messages built here match the one that was
// added.
LToolInfo MenuTool(const char16_t* text) {
  LToolInfo info;
  info.flags = TTF_SUBCLASS | TTF_CENTERTIP;
  info.window = 0;
  info.id = 0;
  info.text = text;
  return info;
}

int64_t MenuTipHandler(LWindowBase*, LMessageArgs* args, LMessageHandlerData* data) {
  reinterpret_cast<LMenuTipList*>(data->value)->OnMenuSelect(args->wparam);
  return 0;  // the menu goes on as ever
}

}  // namespace

LMenuTipList::~LMenuTipList() {
  // The tip is owned by the window, so it may already have been destroyed along with it.
  if (tip && PlatformIsWindow(tip)) PlatformDestroyWindow(tip);
}

void LMenuTipList::Add(uint32_t command, const char16_t* text) { entries.push_back({command, text ? text : u""}); }

bool LMenuTipList::Attach(LWindowBase* window) {
  if (!window) return false;
  owner = window->hwnd;
  // The raw this pointer is stored, so the list must stay at its address while the handler can
  // run.
  return window->AddMessageHandler(WM_MENUSELECT, &MenuTipHandler, 0, reinterpret_cast<uint64_t>(this), 0);
}

void LMenuTipList::Show(uint32_t command) {
  for (const LEntry& entry : entries) {
    if (entry.command != command) continue;
    // The first match decides: an empty first entry also hides a later duplicate that has text.
    if (entry.tip.empty()) return;
    if (!tip) {
      PlatformRegisterStandardControls();
      tip = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                                 0, 0, owner, 0, nullptr);
      if (!tip) return;
      LToolInfo add = MenuTool(u"");
      add.flags |= TTF_TRACK;
      PlatformSendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&add));
      PlatformSendMessage(tip, TTM_SETMAXTIPWIDTH, 0, kMenuTipWidth);
    }
    LToolInfo info = MenuTool(entry.tip.c_str());
    PlatformSendMessage(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<int64_t>(&info));
    LPoint cursor;
    // Each coordinate is cut to 16 bits before packing, so x = -5 becomes 0xFFFB and does not
    // spill into y.
    if (PlatformGetCursorPos(&cursor))
      PlatformSendMessage(tip, TTM_TRACKPOSITION, 0,
                          (int64_t{static_cast<uint16_t>(cursor.y + 20)} << 16) | static_cast<uint16_t>(cursor.x));
    PlatformSendMessage(tip, TTM_TRACKACTIVATE, 1, reinterpret_cast<int64_t>(&info));
    return;
  }
}

void LMenuTipList::Hide() {
  if (!tip) return;
  LToolInfo info = MenuTool(nullptr);
  PlatformSendMessage(tip, TTM_TRACKACTIVATE, 0, reinterpret_cast<int64_t>(&info));
}

void LMenuTipList::OnMenuSelect(uint64_t wparam) {
  if (entries.empty()) return;
  Hide();
  const auto flags = static_cast<uint32_t>((wparam >> 16) & 0xFFFF);
  // A closing menu sends flags 0xFFFF, which include MF_POPUP, so the tip stays hidden then.
  if ((flags & MF_MOUSESELECT) && !(flags & MF_POPUP)) Show(static_cast<uint16_t>(wparam));
}
