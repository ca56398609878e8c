// LLevelMeter: audio levels as horizontal bars, one per channel, coloured
// along a dB scale, with a falling peak-hold mark, a mark at the highest
// point, an optional scale and a clip box that latches red once a level went
// above 0 dB until the meter is clicked. SetLevels repaints only the band
// that changed. LDarkLevelMeter paints it in the dark colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"
#include "ui/control/Control.h"
#include "ui/preview/TrackingToolTip.h"

inline constexpr int kMeterSilence = -127;
inline constexpr int kMeterMaxChannels = 255;
inline constexpr uint32_t kMeterDecayMs = 50;
inline constexpr uint64_t kMeterDecayTimer = 0x4D45;  // "ME"
inline constexpr int kMeterHoldTicks = 8;

class LLevelMeter : public LControl {
 public:
  LLevelMeter();
  ~LLevelMeter() override;

  // {count n, then n dB bytes (signed)}.
  void SetLevels(const int8_t* block);
  // Both forms: every level silent, the decay stopped, marks cleared, the
  // peak level silent; the latch stays. Reset drops the tooltip text and
  // its window,
  // ResetAndInvalidate repaints.
  void Reset();
  void ResetAndInvalidate();
  // One decay step; true while a mark still holds or falls (the timer runs
  // again), otherwise the whole meter is invalidated once.
  bool DecayTick();

  void OnSize() override { layoutDirty = true; }
  void OnLButtonDown(int32_t x, int32_t y) override;
  // Hover shows the text for the point in the meter's own tooltip window
  // beside the pointer; leaving (or a point with no text) takes it away.
  void OnMouseHover(int32_t x, int32_t y) override;
  void OnMouseLeave() override { DestroyTrackingToolTip(tooltip); }
  int64_t WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) override;

  // The tooltip text for the point (empty outside the bars' height).
  std::u16string TipTextAt(int32_t x, int32_t y) const;

  // Geometry of the bar area.
  int32_t BarLength() const { return width - leftMargin - rightMargin - 12; }
  int32_t BarHeight() const { return height - bottomMargin - (scaleShown ? height / 2 : 0); }
  int32_t BarTop() const { return scaleShown && !scaleBelow ? height / 2 : 0; }
  // Pixel position of d dB on a bar of length.
  int32_t PositionOf(int32_t db, int32_t length) const;
  // 3, 6 or 12 dB by the bar length in dialog units.
  int32_t LabelStepFor(int32_t length) const;
  // The layout tables: the position of every whole dB, one colour
  // (0x00BBGGRR) per column; rebuilt when the layout is dirty.
  void RebuildLayout();
  uint32_t ColumnColour(int32_t column) const;

  // Horizontal pixels per dialog unit (the owner's, 1.5 without one).
  virtual double PixelsPerDluX() const;
  virtual void InvalidateMeter(const LRect& rect);
  virtual void StartDecayTimer();
  virtual void StopDecayTimer();

  uint8_t channels = 1;
  int8_t levels[kMeterMaxChannels];
  int8_t minimumDb = -48, maximumDb = 0, labelStep = 3, thresholdDb = 0;
  int32_t peakHold[kMeterMaxChannels] = {};
  int32_t drawnPeakHold[kMeterMaxChannels] = {};
  int32_t fallSpeed[kMeterMaxChannels];
  int32_t holdTicks[kMeterMaxChannels] = {};
  int32_t highestMark[kMeterMaxChannels] = {};
  int8_t peakLevel = kMeterSilence;
  bool layoutDirty = true;
  bool clipLatched = false;
  bool scaleShown = false, scaleBelow = false, lightBackground = false;
  int32_t leftMargin = 0, rightMargin = 0, bottomMargin = 0, labelOffset = 0;
  bool timerRunning = false;
  bool enabled = true;
  std::vector<int32_t> positions;  // minimum .. maximum dB
  std::vector<uint32_t> columnColours;
  // One row of opaque BGRA pixels in the column colours: bars are this row
  // stretched to their thickness, one copy per bar.
  std::vector<uint32_t> stripRow;
  uint8_t countAtFullRepaint = 0;
  uint64_t invalidations = 0;
  LRect lastInvalidated;
  std::u16string tipText;
  LTrackingToolTip tooltip;
};

class LDarkLevelMeter : public LLevelMeter {
 public:
  void Paint(LDrawContext& context) override;
  // Bars and marks; true when a channel raised its peak-hold mark.
  bool PaintBars(LDrawContext& context);
};

// "Peak level: -12dB", "--dB" for -128.
std::u16string MeterPeakText(int8_t peakDb);
extern const char16_t kMeterClipWarning[];
extern const char16_t kMeterLevelGood[];
