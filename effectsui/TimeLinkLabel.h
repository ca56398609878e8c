// A link label whose content is a time: written with milliseconds
// ("1:02:03.004") or tenths ("1:02:03.0"), starting where the time 0 would
// start when centred, so the text does not move sideways as digits change.
#pragma once

#include <cstdint>
#include <string>

#include "ui/control/LinkLabel.h"

// The time that means "show the second time instead".
inline constexpr int64_t kLinkLabelUseSecondTime = 2147483647;

// The label's text for time (or secondTime when time is the marker).
std::u16string LinkLabelTimeText(int64_t time, int64_t secondTime, bool milliseconds);

class LTimeLinkLabel : public LLinkLabel {
 public:
  void Draw(LDrawContext& context) override;

  int64_t time = 0;
  int64_t secondTime = 0;
  bool milliseconds = true;
  // Width of the time 0 in the label's font, measured at the first drawing
  // and then kept.
  int32_t zeroTimeWidth = 0;
  // The left edge of the text at the last drawing (negative when the label
  // is narrower than the time 0).
  int32_t textLeft = 0;
  uint32_t drawnColour = 0;
};
