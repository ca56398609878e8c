/*
 * Runs one tooltip window by messages alone: it is created without a size, then given a tool, a
 * place and an active state. ToolOf rebuilds the same flags, owner and id for each message, so
 * later messages name the tool that was added first. DestroyTrackingToolTip empties the struct, so
 * the next ShowTrackingToolTip starts from creation.
 */
#include "ui/preview/TrackingToolTip.h"

#include "platform/controls/StandardControls.h"
#include "platform/controls/Tooltip.h"

namespace {

LToolInfo ToolOf(const LTrackingToolTip& tooltip) {
  LToolInfo info;
  info.flags = TTF_TRACK | TTF_ABSOLUTE;
  info.window = tooltip.owner;
  info.id = 1;
  return info;
}

}  // namespace

bool ShowTrackingToolTip(LTrackingToolTip& tooltip, PlatformWindow owner, const char16_t* text, int32_t x, int32_t y) {
  // A handle whose window is already gone, or that was made for another owner, is dropped first so
  // that the code below makes a new window.
  if (tooltip.tip && (!PlatformIsWindow(tooltip.tip) || tooltip.owner != owner)) DestroyTrackingToolTip(tooltip);
  LToolInfo info;
  if (!tooltip.tip) {
    PlatformRegisterStandardControls();
    tooltip.tip = PlatformCreateWindow(WS_EX_TOPMOST, kTooltipClassName, u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                                       0, 0, 0, 0, owner, 0, nullptr);
    if (!tooltip.tip) return false;
    tooltip.owner = owner;
    info = ToolOf(tooltip);
    info.text = text ? text : u"";
    PlatformSendMessage(tooltip.tip, TTM_ADDTOOLW, 0, reinterpret_cast<int64_t>(&info));
  } else {
    info = ToolOf(tooltip);
    info.text = text ? text : u"";
    PlatformSendMessage(tooltip.tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<int64_t>(&info));
  }
  // Both coordinates travel in one value, y in the high word. The 16-bit casts keep a negative x
  // out of y: x = -1, y = 2 gives 0x2FFFF.
  PlatformSendMessage(tooltip.tip, TTM_TRACKPOSITION, 0,
                      (int64_t{static_cast<uint16_t>(y)} << 16) | static_cast<uint16_t>(x));
  PlatformSendMessage(tooltip.tip, TTM_TRACKACTIVATE, 1, reinterpret_cast<int64_t>(&info));
  return true;
}

bool GetTrackingToolTipText(const LTrackingToolTip& tooltip, char16_t* buffer, int32_t count) {
  if (!tooltip.tip || !buffer || count <= 0) return false;
  LToolInfo info = ToolOf(tooltip);
  info.textBuffer = buffer;
  info.textBufferSize = count;
  buffer[0] = 0;
  PlatformSendMessage(tooltip.tip, TTM_GETTEXTW, static_cast<uint64_t>(count), reinterpret_cast<int64_t>(&info));
  return true;
}

void DestroyTrackingToolTip(LTrackingToolTip& tooltip) {
  if (tooltip.tip && PlatformIsWindow(tooltip.tip)) PlatformDestroyWindow(tooltip.tip);
  tooltip.tip = 0;
  tooltip.owner = 0;
}
