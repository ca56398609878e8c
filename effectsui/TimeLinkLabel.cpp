/*
 * Paints a link label that shows a time instead of a caption. Each Draw picks a colour, formats
 * the time through LinkLabelTimeText and places it by the width of a formatted 0, so the left edge
 * depends on the label's size and not on the digits shown. textLeft and drawnColour keep the
 * results of the last drawing.
 */
#include "effectsui/TimeLinkLabel.h"

#include "base/text/TimeText.h"
#include "frame/FrameTimeText.h"
#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

// The system colours of the light theme.
constexpr uint32_t kHighlight = 0xD77800;
constexpr uint32_t kButtonText = 0x000000;
constexpr uint32_t kGrayText = 0x6D6D6D;

}  // namespace

std::u16string LinkLabelTimeText(int64_t time, int64_t secondTime, bool milliseconds) {
  const int64_t shown = time == kLinkLabelUseSecondTime ? secondTime : time;
  char16_t text[kTimeTextCapacity > kMsTimeTextCapacity ? kTimeTextCapacity : kMsTimeTextCapacity] = {};
  if (milliseconds)
    FormatTimeMs(shown, text);
  else
    FormatMsTime(&shown, text);
  return text;
}

void LTimeLinkLabel::Draw(LDrawContext& context) {
  if (fillBackground) context.FillClientRect(backgroundColour);
  const PlatformGdiObject old = font ? PlatformSelectObject(context.hdc, font) : 0;
  const bool enabled = !hwnd || PlatformIsWindowEnabled(hwnd);
  const bool darkOwner = owner ? owner->darkTheme != 0 : dark;
  if (darkOwner)
    drawnColour = !enabled ? 0xA0A0A0 : hover ? 0xFFFFFF : customTextColour ? textColour : 0xCDCDCD;
  else
    drawnColour = !enabled ? kGrayText : hover ? kHighlight : customTextColour ? textColour : kButtonText;
  std::u16string text = LinkLabelTimeText(time, secondTime, milliseconds);
  // Measured with the label's font already selected. Setting zeroTimeWidth back to 0 makes the
  // next drawing measure again.
  if (zeroTimeWidth <= 0) zeroTimeWidth = context.MeasureTextWidthGdi(LinkLabelTimeText(0, 0, milliseconds).c_str());
  int32_t w = width, h = height;
  context.GetSize(&w, &h);
  // With a label 100 wide and a zero time 60 wide, the text starts at 20 and its rectangle ends at
  // 120.
  textLeft = (w - zeroTimeWidth) / 2;
  LRect r{textLeft, 0, textLeft + w, h};
  PlatformSetTextColor(context.hdc, drawnColour);
  PlatformSetBkMode(context.hdc, TRANSPARENT);
  PlatformDrawText(context.hdc, text.data(), static_cast<int32_t>(text.size()), &r,
                   DT_NOPREFIX | DT_SINGLELINE | DT_WORDBREAK | DT_VCENTER);
  if (old) PlatformSelectObject(context.hdc, old);
}
