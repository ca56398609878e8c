/*
 * Draws a horizontal audio level meter with a coloured bar per channel, falling peak marks and a
 * latched clip box. SetLevels stores a block of levels and invalidates the area affected; the next
 * Paint turns levels into columns through the tables of RebuildLayout, and PaintBars raises the
 * peak marks as it draws. A raised mark starts the decay timer, whose ticks run DecayTick until no
 * mark is holding or falling. Peak state therefore changes during painting, and the tables must be
 * built before PaintBars reads them.
 */
#include "ui/control/LevelMeter.h"

#include <algorithm>
#include <cstdio>

#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/GdiPlus.h"
#include "ui/draw/DrawContext.h"

namespace {

constexpr uint32_t Rgb(uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); }

struct LRamp {
  uint8_t start[3];
  double difference[3];
  uint32_t At(double f) const {
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) c[i] = uint32_t(int32_t(start[i] + f * difference[i]));
    return Rgb(c[0], c[1], c[2]);
  }
};

constexpr LRamp kLowerRamp{{7, 103, 0}, {227, 152, 0}};
constexpr LRamp kUpperRamp{{234, 255, 0}, {6, -135, 0}};
constexpr uint32_t kClipRed = Rgb(255, 20, 37);
constexpr uint32_t kClipGood = Rgb(44, 124, 55);

std::u16string Widen(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

}  // namespace

const char16_t kMeterClipWarning[] =
    u"Peak limiter: The audio output level has exceeded its peak and has been clipped. Click to reset warning.";
const char16_t kMeterLevelGood[] = u"Peak limiter: The audio output level is good";

std::u16string MeterPeakText(int8_t peakDb) {
  char number[16];
  if (peakDb == -128)
    std::snprintf(number, sizeof number, "--dB");
  else
    std::snprintf(number, sizeof number, "%ddB", int(peakDb));
  return u"Peak level: " + Widen(number);
}

LLevelMeter::LLevelMeter() {
  std::fill(std::begin(levels), std::end(levels), int8_t(kMeterSilence));
  std::fill(std::begin(fallSpeed), std::end(fallSpeed), 1);
}

LLevelMeter::~LLevelMeter() {
  StopDecayTimer();
  DestroyTrackingToolTip(tooltip);
}

// 100 characters are 400 dialog units; without an owner 6 pixels a character.
double LLevelMeter::PixelsPerDluX() const { return CharsToPixelsX(100) / 400.0; }

void LLevelMeter::InvalidateMeter(const LRect& rect) {
  ++invalidations;
  lastInvalidated = rect;
  if (hwnd) PlatformInvalidateRect(hwnd, &rect, false);
}

void LLevelMeter::StartDecayTimer() {
  timerRunning = true;
  if (hwnd) PlatformSetWindowTimer(hwnd, kMeterDecayTimer, kMeterDecayMs);
}

void LLevelMeter::StopDecayTimer() {
  if (timerRunning && hwnd) PlatformKillWindowTimer(hwnd, kMeterDecayTimer);
  timerRunning = false;
}

int64_t LLevelMeter::WindowProc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_TIMER && wparam == kMeterDecayTimer) {
    // The timer is stopped first and set again only while DecayTick reports work, so it ends once
    // the marks are at rest.
    StopDecayTimer();
    if (DecayTick()) StartDecayTimer();
    return 0;
  }
  return LControl::WindowProc(window, message, wparam, lparam);
}

int32_t LLevelMeter::PositionOf(int32_t db, int32_t length) const {
  // Equal limits return here, before they would divide by zero. With limits -60 and 20 and a
  // length of 320, 0 dB lands at 60 / 80 * 320 = 240.
  if (maximumDb == minimumDb || db <= minimumDb) return 0;
  if (db > maximumDb) return length;
  return int32_t(double(db - minimumDb) / double(maximumDb - minimumDb) * length);
}

int32_t LLevelMeter::LabelStepFor(int32_t length) const {
  // At 1.5 pixels a unit, a 300-pixel bar is 200 units and gets a label every 3 dB, a 150-pixel
  // one every 6.
  const double dlu = length / PixelsPerDluX();
  return dlu > 180 ? 3 : dlu > 93 ? 6 : 12;
}

uint32_t LLevelMeter::ColumnColour(int32_t a) const {
  const int32_t length = BarLength();
  // The threshold's column t is black, columns past it are red, and those before it split at h = t
  // / 2 between the two ramps. With t = 240, column 120 is the lower ramp's end, (234, 255, 0),
  // and column 180 is halfway along the upper one, (237, 187, 0).
  const int32_t t = PositionOf(thresholdDb, length);
  if (a > t) return kClipRed;
  if (a == t) return 0;
  double column = a;
  // A threshold above the scale puts t at the full length, so the column is scaled down to keep
  // each colour at its own level: limits of -60 and -10 with a threshold of 0 scale by 50 / 60.
  if (maximumDb < thresholdDb) column = a * double(maximumDb - minimumDb) / double(thresholdDb - minimumDb);
  const int32_t h = t / 2;
  if (h == 0) return 0;
  return column > h ? kUpperRamp.At((column - h) / h) : kLowerRamp.At(column / h);
}

void LLevelMeter::RebuildLayout() {
  const int32_t length = BarLength();
  labelStep = int8_t(LabelStepFor(length));
  positions.clear();
  for (int db = minimumDb; db <= maximumDb; ++db) positions.push_back(PositionOf(db, length));
  // The maximum would map to length, one column past the end, so its entry is pulled back onto the
  // bar.
  if (!positions.empty()) positions.back() = length - 1;
  columnColours.assign(size_t(std::max(length, 0)), 0);
  stripRow.assign(size_t(std::max(length, 0)), 0);
  for (int32_t a = 0; a < length; ++a) {
    const uint32_t c = ColumnColour(a);
    columnColours[size_t(a)] = c;
    // columnColours has red in the low byte and the strip's ARGB has blue there, so the two swap:
    // 0x2514FF becomes 0xFFFF1425.
    stripRow[size_t(a)] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
  }
  layoutDirty = false;
}

void LLevelMeter::SetLevels(const int8_t* block) {
  // The first byte is the channel count and one level per channel follows. A block equal to the
  // stored one returns without a repaint.
  const uint8_t n = uint8_t(block[0]);
  const int8_t* incoming = block + 1;
  if (n == channels && std::equal(incoming, incoming + n, levels)) return;
  auto maxOf = [](const int8_t* v, int count) {
    return count ? int(*std::max_element(v, v + count)) : kMeterSilence;
  };
  auto minOf = [](const int8_t* v, int count) {
    return count ? int(*std::min_element(v, v + count)) : kMeterSilence;
  };
  const int32_t length = BarLength();
  const int storedMax = maxOf(levels, channels);
  int32_t right = std::max(PositionOf(maxOf(incoming, n), length), PositionOf(storedMax, length));
  int32_t left = std::min(PositionOf(minOf(incoming, n), length), PositionOf(minOf(levels, channels), length));
  if (left > right) std::swap(left, right);
  for (int i = 0; i < channels; ++i) {
    // The last drawn peak mark may lie right of the levels, so the area is widened to wipe it.
    right = std::max(right, drawnPeakHold[i]);
    drawnPeakHold[i] = peakHold[i];
  }
  // This tests the levels held before this block, so a block above 0 dB latches the warning when
  // the next different block arrives. Reset leaves the latch set; OnLButtonDown clears it.
  if (storedMax > 0 && !clipLatched) {
    clipLatched = true;
    right = width;
  }
  channels = n;
  std::copy(incoming, incoming + n, levels);
  if (channels != countAtFullRepaint) {
    countAtFullRepaint = channels;
    InvalidateMeter({0, 0, width, height});
  } else {
    InvalidateMeter({left, BarTop(), right + 1, BarTop() + BarHeight()});
  }
}

void LLevelMeter::Reset() {
  std::fill(std::begin(levels), std::end(levels), int8_t(kMeterSilence));
  StopDecayTimer();
  std::fill(std::begin(holdTicks), std::end(holdTicks), 0);
  std::fill(std::begin(fallSpeed), std::end(fallSpeed), 1);
  std::fill(std::begin(peakHold), std::end(peakHold), 0);
  std::fill(std::begin(drawnPeakHold), std::end(drawnPeakHold), 0);
  std::fill(std::begin(highestMark), std::end(highestMark), 0);
  peakLevel = kMeterSilence;
  tipText.clear();
  DestroyTrackingToolTip(tooltip);
}

void LLevelMeter::ResetAndInvalidate() {
  const std::u16string tip = tipText;
  // This form keeps the tooltip and its text.
  const LTrackingToolTip kept = tooltip;
  // Reset destroys whatever tooltip holds, so the live one is taken out first and put back
  // afterwards.
  tooltip = {};
  Reset();
  tooltip = kept;
  tipText = tip;
  InvalidateMeter({0, 0, width, height});
}

bool LLevelMeter::DecayTick() {
  bool busy = false;
  for (int i = 0; i < kMeterMaxChannels; ++i) {
    // A mark waits out kMeterHoldTicks, then drops by a step that grows by one each tick: from 10
    // it goes to 9, 7, 4 and then 0, since 4 is not above the step of 4.
    if (holdTicks[i] < kMeterHoldTicks) {
      ++holdTicks[i];
      busy = true;
    } else if (peakHold[i] > fallSpeed[i]) {
      peakHold[i] -= fallSpeed[i];
      ++fallSpeed[i];
      busy = true;
    } else {
      peakHold[i] = 0;
    }
  }
  // Only the tick that finds nothing left to do asks for a repaint, which clears the last marks.
  if (!busy) InvalidateMeter({0, 0, width, height});
  return busy;
}

void LLevelMeter::OnLButtonDown(int32_t, int32_t) {
  clipLatched = false;
  peakLevel = kMeterSilence;
  std::fill(std::begin(highestMark), std::end(highestMark), 0);
  InvalidateMeter({0, 0, width, height});
}

std::u16string LLevelMeter::TipTextAt(int32_t x, int32_t y) const {
  const int32_t top = BarTop();
  if (y < top || y > top + BarHeight()) return {};
  if (x < width - 10) return MeterPeakText(peakLevel);
  return clipLatched ? kMeterClipWarning : kMeterLevelGood;
}

void LLevelMeter::OnMouseHover(int32_t x, int32_t y) {
  tipText = TipTextAt(x, y);
  if (tipText.empty() || !hwnd) {
    DestroyTrackingToolTip(tooltip);
    return;
  }
  LPoint at{x, y};
  PlatformClientToScreen(hwnd, &at);
  // Below the pointer, clear of the cursor.
  ShowTrackingToolTip(tooltip, hwnd, tipText.c_str(), at.x, at.y + 20);
}

bool LDarkLevelMeter::PaintBars(LDrawContext& context) {
  const int32_t length = BarLength(), barHeight = BarHeight(), top = BarTop();
  bool raised = false;
  LGpImage strip;
  const int n = channels;
  const int gap = n < 3 ? 1 : 0;
  // Two pixels stay free for the top and bottom edges, and spare pixels go to the first bars: a
  // height of 12 with two channels leaves 9, split into 5 and 4. The division needs n above 0,
  // which Paint checks.
  const int32_t usable = barHeight - (n - 1) * gap - 2;
  int32_t y = top + 1;
  for (int i = 0; i < n; ++i) {
    const int32_t thick = usable / n + (i < usable % n ? 1 : 0);
    const int level = std::min<int>(levels[i], maximumDb);
    const int32_t p = level < minimumDb ? positions.front() : positions[size_t(level - minimumDb)];
    // Equality counts too, so each repaint at a steady level restarts the hold and keeps the mark
    // up. p is a bar column, while peakLevel is in dB.
    if (p >= peakHold[i] && p > 0) {
      holdTicks[i] = 0;
      fallSpeed[i] = 1;
      peakHold[i] = p;
      peakLevel = int8_t(std::max<int>(peakLevel, level));
      highestMark[i] = std::max(highestMark[i], p);
      raised = true;
    }
    const int32_t x0 = leftMargin + 1;
    const int32_t columns = std::min(p, length);
    // The one-pixel-high strip is stretched to the bar's thickness and cut after p columns, so a
    // colour belongs to a position on the scale.
    if (columns > 0 && context.graphics && strip.FromMemory(reinterpret_cast<const uint8_t*>(stripRow.data()),
                                                            length, 1, int64_t(length) * 4, LGpPixelFormat::Argb32)) {
      context.graphics->SetInterpolationMode(0);
      context.graphics->DrawImage(strip, {float(x0), float(y), float(columns), float(thick)},
                                  {0, 0, float(columns), 1}, 1.0f);
    }
    if (highestMark[i]) context.FillRectInt(kClipRed, leftMargin + highestMark[i], y, 1, thick);
    if (peakHold[i]) {
      context.FillRectInt(Rgb(255, 255, 255), leftMargin + peakHold[i], y, 1, thick);
      drawnPeakHold[i] = std::max(drawnPeakHold[i], leftMargin + peakHold[i]);
    }
    y += thick + gap;
  }
  return raised;
}

void LDarkLevelMeter::Paint(LDrawContext& context) {
  const int32_t length = BarLength(), barHeight = BarHeight(), top = BarTop();
  if (length <= 0 || barHeight <= 0) return;
  if (layoutDirty) RebuildLayout();
  context.SaveState();
  if (context.graphics) context.graphics->SetPixelOffsetMode(2);  // pixel-aligned columns
  context.SetAntialias(false);
  context.FillRectInt(Rgb(32, 32, 32), 0, 0, width, height);
  if (scaleShown) {
    const uint32_t ink = lightBackground ? Rgb(80, 80, 80) : Rgb(205, 205, 205);
    const uint32_t tick = lightBackground ? Rgb(80, 80, 80) : Rgb(160, 160, 160);
    const int32_t tickY = scaleBelow ? height - bottomMargin - height / 2 : top - 2;
    const int32_t labelY = (scaleBelow ? height / 2 : 0) + labelOffset;
    LSolidBrush brush(ink);
    for (int db = maximumDb; db > minimumDb; db -= labelStep) {
      const int32_t x = leftMargin + positions[size_t(db - minimumDb)];
      context.FillRectInt(tick, x, tickY, 1, 2);
      char text[8];
      std::snprintf(text, sizeof text, "%d", db);
      const std::u16string label = Widen(text);
      const int32_t textWidth = int32_t(label.size()) * 5;
      // Text is taken as 5 pixels a character. The top label ends at its tick; the others start
      // two thirds of their width before it, so -12 begins 10 pixels to the left.
      const int32_t lx = db == maximumDb ? x - textWidth : x - 2 * textWidth / 3;
      context.DrawStringAt(label.c_str(), int64_t(label.size()), float(lx), float(labelY), brush);
    }
  }
  if (enabled)
    context.GradientFillRectGp(Rgb(52, 52, 52), Rgb(65, 65, 65), leftMargin, top, length, barHeight);
  else
    context.FillRectInt(lightBackground ? Rgb(128, 128, 128) : Rgb(92, 92, 92), leftMargin, top, length, barHeight);
  const uint32_t grid = enabled ? Rgb(52, 52, 52) : Rgb(76, 76, 76);
  for (int db = maximumDb; db > minimumDb; db -= labelStep)
    context.FillRectInt(grid, leftMargin + positions[size_t(db - minimumDb)], top, 1, barHeight);
  context.FillRectInt(Rgb(125, 125, 125), leftMargin, top + barHeight - 1, length, 1);
  // Bars are painted over the grid, so its lines show only on the unlit part. A disabled meter
  // skips PaintBars, so its peaks are not raised.
  if (enabled && channels > 0 && PaintBars(context)) StartDecayTimer();
  const uint32_t box = !enabled ? (lightBackground ? Rgb(128, 128, 128) : Rgb(92, 92, 92))
                       : clipLatched ? kClipRed
                                     : kClipGood;
  context.FillRectInt(box, width - rightMargin - 10, top, 10, barHeight);
  context.RestoreState();
}
