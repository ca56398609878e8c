// The audio level meter of element panels: one bar per channel on a dB
// scale with numbered ticks, a maximum mark, a peak mark that falls one dB
// every 75 ms from when it was last raised, and a clip light. Levels arrive
// as a 257-byte record (a channel count, then 256 signed dB levels); the
// count is clamped to the meter's arrays.
#pragma once

#include <cstdint>

#include "frame/ImageBuffer.h"
#include "ui/element/TextElement.h"

inline constexpr int32_t kLevelMeterId = 3004;
inline constexpr int32_t kLevelRecordSize = 257;
inline constexpr int32_t kMeterChannels = 256;
inline constexpr int8_t kSilenceDb = -127;

struct LLevelMeterState {
  uint8_t channelCount = 0, maximumCount = 0, holdCount = 0, fallCount = 0;
  int8_t levels[kMeterChannels] = {};
  int8_t maximums[kMeterChannels] = {};
  int8_t holds[kMeterChannels] = {};
  int8_t falls[kMeterChannels] = {};
  uint32_t holdTicks[kMeterChannels] = {};

  // Every level, maximum and hold starts at silence.
  LLevelMeterState();

  // Stores the record's levels; the first record of a new channel count
  // only sets the counts.
  void SetLevels(const uint8_t* record, uint32_t now);
  void ResetPeaks();
  void Clear();
  // Where the peak mark of the channel stands, in dB.
  int32_t ShownPeak(int32_t channel) const;
  bool Clipped() const;
};

// The dB distance between numbered ticks for a scale of range dB over a bar
// of width pixels whose label "10db" is labelWidth wide; 0 without labels.
int32_t MeterLabelStep(float width, float labelWidth, int32_t range);
// The strip colour of a column: start to middle over the left half, middle
// to end over the right.
uint32_t MeterStripColour(int32_t column, int32_t width, uint32_t start, uint32_t middle, uint32_t end);

class LLevelMeterElement : public LTextElement {
 public:
  LLevelMeterElement(LPanel* parent, int32_t id, const LFloatRect& rect);
  void Paint(LDrawContext& context) override;
  int32_t HandleRequest(LElementRequest& request) override;
  int32_t HandleEvent(LElementEvent& event) override;
  void InvalidateBars();
  void BuildStrip(int32_t width, int32_t height);

  LLevelMeterState state;
  int8_t scaleMaximum = 0, scaleMinimum = 0;
  uint32_t backgroundTop = 0x7D7D7D, backgroundBottom = 0x7D7D7D, outerBorder = 0x7D7D7D;
  uint32_t barTop = 0x414141, barBottom = 0x343434, barBorder = 0x2C2C2C;
  uint32_t tickColour = 0xA0A0A0, gridColour = 0x343434, labelColour = 0xCDCDCD;
  uint32_t clipOff = 0x377C2C, clipOn = 0x2514FF;
  uint32_t stripStart = 0x00FFC6, stripMiddle = 0x35AFE1, stripEnd = 0x0078F0;
  LFontSpec labelFont;
  LTextFormat labelFormat;
  LImageBuffer strip;
  bool stripStale = true;
};
