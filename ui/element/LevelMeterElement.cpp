/*
 * Turns level records into per-channel bars, maximum marks and falling peak marks, and paints them
 * on a numbered scale. A record request passes the bytes to the state together with the current
 * tick count, then invalidates the bar area; painting only reads that state. The peak fall is
 * worked out when a record arrives, so without new records the marks stand still. The scale has no
 * width until both ends are set, and until then neither ticks nor bars are drawn. The colour strip
 * is kept between paints and rebuilt after the element's rectangle is set.
 */
#include "ui/element/LevelMeterElement.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "ui/element/LabelElement.h"

namespace {

// Taking 64 bits lets callers subtract first and clamp after: a hold of -127 with a fall of 127
// gives -254 and comes back as -127 instead of wrapping.
int8_t ClampDb(int64_t value) { return static_cast<int8_t>(std::clamp<int64_t>(value, -127, 127)); }

float RoundAway(float value) { return std::round(value); }

}  // namespace

LLevelMeterState::LLevelMeterState() {
  // memset fills byte by byte, which is right only because the levels are one byte each. The falls
  // and ticks keep their zero initialisers.
  std::memset(levels, kSilenceDb, sizeof levels);
  std::memset(maximums, kSilenceDb, sizeof maximums);
  std::memset(holds, kSilenceDb, sizeof holds);
}

void LLevelMeterState::SetLevels(const uint8_t* record, uint32_t now) {
  // The record may claim more channels than it carries levels for.
  const uint8_t count = static_cast<uint8_t>(std::min<int32_t>(record[0], kMeterChannels));
  channelCount = count;
  std::memcpy(levels, record + 1, count);
  if (count != maximumCount) {
    maximumCount = holdCount = fallCount = count;
    return;
  }
  for (int32_t i = 0; i < count; ++i) {
    const int8_t level = levels[i];
    // A maximum only rises here; it goes back to silence through ResetPeaks alone.
    if (level > maximums[i]) maximums[i] = level;
    // This is where the mark stood after the previous record; the new level is compared with that,
    // not with the original hold.
    const int32_t shown = ClampDb(static_cast<int32_t>(holds[i]) - falls[i]);
    if (level < shown) {
      // 0.0133333 dB per millisecond is 1 dB per 75 ms, counted from the last raise and cut to
      // whole dB. With a hold of -10 and 760 ms gone the fall is 10, so the mark stands at -20.
      // The unsigned subtraction stays right when the tick counter wraps past zero.
      falls[i] = ClampDb(static_cast<int64_t>(static_cast<double>(now - holdTicks[i]) * 0.0133333));
    } else {
      // A level at or above the fallen mark lifts it and restarts the clock, so the next fall
      // starts from this level.
      holds[i] = level;
      falls[i] = 0;
      holdTicks[i] = now;
    }
  }
}

// The falls need no reset: a hold at silence minus a fall of zero or more clamps to silence again.
void LLevelMeterState::ResetPeaks() {
  for (int32_t i = 0; i < maximumCount; ++i) maximums[i] = kSilenceDb;
  for (int32_t i = 0; i < holdCount; ++i) holds[i] = kSilenceDb;
}

// Silences the bars and peak marks but keeps the maximums, so the maximum marks and the clip light
// stay until ResetPeaks.
void LLevelMeterState::Clear() {
  for (int32_t i = 0; i < channelCount; ++i) levels[i] = kSilenceDb;
  for (int32_t i = 0; i < holdCount; ++i) holds[i] = kSilenceDb;
}

int32_t LLevelMeterState::ShownPeak(int32_t channel) const {
  return ClampDb(static_cast<int32_t>(holds[channel]) - falls[channel]);
}

bool LLevelMeterState::Clipped() const {
  // Exactly 0 dB does not count as clipping; a maximum has to be above it.
  for (int32_t i = 0; i < maximumCount; ++i)
    if (maximums[i] > 0) return true;
  return false;
}

int32_t MeterLabelStep(float width, float labelWidth, int32_t range) {
  if (labelWidth == 0) return 0;
  // Counts the labels that fit, but no more than the scale has whole dB values. A width of 300
  // with labels of 40 fits 7, so a range of 60 gives 60 / 7 = 8.57, rounded to a step of 9. The
  // result is at least 1, which the tick loop in Paint needs to advance.
  const int32_t n = std::min(static_cast<int32_t>(width / labelWidth), std::abs(range) + 1);
  return std::max(static_cast<int32_t>(RoundAway(static_cast<float>(range) / static_cast<float>(std::max(n, 1)))), 1);
}

uint32_t MeterStripColour(int32_t column, int32_t width, uint32_t start, uint32_t middle, uint32_t end) {
  // An odd width gives its extra column to the right half. For width 10 and column 2, half is 5
  // and the fraction 0.4, so a byte running from 198 to 225 becomes 198 + 10 = 208.
  const int32_t half = width / 2;
  const bool left = column < half;
  const uint32_t a = left ? start : middle, b = left ? middle : end;
  const int32_t span = left ? half : width - half;
  const float fraction = span > 0 ? static_cast<float>(left ? column : column - half) / static_cast<float>(span) : 0;
  uint32_t out = 0;
  // Each colour byte is blended separately, so the order of the channels does not matter here.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int32_t ca = static_cast<int32_t>((a >> shift) & 0xFF), cb = static_cast<int32_t>((b >> shift) & 0xFF);
    const int32_t c = ca + static_cast<int32_t>(static_cast<float>(cb - ca) * fraction);
    out |= static_cast<uint32_t>(std::clamp(c, 0, 255)) << shift;
  }
  return out;
}

LLevelMeterElement::LLevelMeterElement(LPanel* parentPanel, int32_t elementId, const LFloatRect& r)
    : LTextElement(parentPanel, elementId, r) {
  CopyShortText(labelFont.faceName, u"Segoe UI");
  labelFont.sizeUnit = kFontUnitPixel;
  labelFormat.horizontal = 1;
  labelFormat.vertical = 1;
  labelFormat.clip = true;
}

void LLevelMeterElement::InvalidateBars() {
  // The top and bottom edges repeat the arithmetic of f and bottom in Paint. They have to change
  // together, or new levels would repaint the wrong area.
  const float top = rect.top + static_cast<float>(static_cast<int32_t>(Height() / 2));
  InvalidateInParent(LFloatRect{rect.left, top, rect.right, rect.bottom - static_cast<float>(CharsToPixelsX(0.75f))});
}

void LLevelMeterElement::BuildStrip(int32_t width, int32_t height) {
  if (width < 1 || height < 1) return;
  strip.Allocate(LImageFormat(kPixelBgra32, width, height));
  if (!strip.IsValid()) return;
  auto* pixels = const_cast<uint8_t*>(ImagePlane(strip, 0));
  if (!pixels) return;
  for (int32_t y = 0; y < height; ++y) {
    // Rows are found through the stride, as the buffer may pad them beyond four bytes a pixel.
    auto* row = reinterpret_cast<uint32_t*>(pixels + static_cast<uint64_t>(y) * strip.stride0);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t c = MeterStripColour(x, width, stripStart, stripMiddle, stripEnd);
      // COLORREF is 0x00BBGGRR; the strip is BGRA in memory.
      row[x] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
  }
}

void LLevelMeterElement::Paint(LDrawContext& context) {
  auto S = [&](float u) { return static_cast<float>(CharsToPixelsX(u)); };
  auto V = [&](float u) { return static_cast<float>(LinesToPixelsY(u)); };
  const float x0 = rect.left, y0 = rect.top, x1 = rect.right, y1 = rect.bottom;
  context.GradientFillRectGp(backgroundTop, backgroundBottom, static_cast<int32_t>(x0), static_cast<int32_t>(y0),
                             static_cast<int32_t>(Width()), static_cast<int32_t>(Height()));
  context.FrameRectangleWith(LSolidBrush(outerBorder), x0, y0, Width() - 1, Height() - 1);
  // Labels take the upper half and bars the lower. From the right edge inwards come a margin of
  // 1.2 characters, the clip light of 2.0 and a gap of 0.4; the bar area ends at g.
  const float e = x0 + S(1.2f), f = y0 + static_cast<float>(static_cast<int32_t>((y1 - y0) / 2));
  const float g = x1 - S(1.2f) - S(2.0f) - S(0.4f), bottom = y1 - S(0.75f);
  const float w = g - e, h = bottom - f;
  // When the element is too small, only its background and outer border appear. The sizes used
  // below are therefore positive.
  if (w <= 0 || h <= 0) return;
  context.GradientFillRectGp(barTop, barBottom, static_cast<int32_t>(e), static_cast<int32_t>(f), static_cast<int32_t>(w),
                             static_cast<int32_t>(h));
  context.FrameRectangleWith(LSolidBrush(barBorder), e, f, w, h);
  const float clipLeft = g + S(0.4f), clipRight = x1 - S(1.2f);
  context.FillRectangle(state.Clipped() ? clipOn : clipOff, clipLeft, f, clipRight - clipLeft, h);
  context.FrameRectangleWith(LSolidBrush(barBorder), clipLeft, f, clipRight - clipLeft, h);
  const int32_t range = scaleMaximum - scaleMinimum;
  labelFont.size = (y1 - y0) * 0.3125f;
  const float labelWidth = static_cast<float>(MeasureTextWidthIn(labelFont, u"10db"));
  const int32_t step = MeterLabelStep(w, labelWidth, range);
  if (step > 0 && range != 0) {
    context.SetFontSpec(labelFont);
    // The counter is 32 bits wide, so adding the step near 127 cannot wrap as it would in the
    // scale's own 8-bit type.
    for (int32_t v = scaleMinimum; v <= scaleMaximum; v += step) {
      const float x = e + std::trunc(RoundAway(w / static_cast<float>(range) * static_cast<float>(v - scaleMinimum)));
      // The tick for the minimum would fall on the bar's left border, so it gets neither line nor
      // number.
      if (x == std::trunc(e)) continue;
      context.DrawLineColour(tickColour, x, f - 1, x, f - V(0.3f), 1);
      context.DrawLineColour(gridColour, x, f + 1, x, bottom - 1, 1);
      const std::string number = std::to_string(v);
      const std::u16string label(number.begin(), number.end());
      context.DrawString(label.c_str(), LFloatRect{x - Width() / 2, y0, x + Width() / 2, f}, labelFormat,
                         LSolidBrush(labelColour));
    }
  }
  // Built here because the bar's pixel size is known only while painting. Later paints reuse the
  // strip until the element is given a new rectangle.
  if (stripStale) {
    BuildStrip(static_cast<int32_t>(w), static_cast<int32_t>(h));
    stripStale = false;
  }
  const int32_t channels = state.channelCount;
  if (channels == 0 || range == 0) return;
  // One pixel per channel is set aside for gaps. With h = 41 and two channels each bar is 19.5
  // high, and the second starts 20.5 below f.
  const float barHeight = (h - static_cast<float>(channels)) / static_cast<float>(channels);
  const float unit = w / static_cast<float>(range);
  for (int32_t c = 0; c < channels; ++c) {
    const float top = f + static_cast<float>(c) * (barHeight + 1);
    // On a scale from -60 to 0 over 240 pixels a dB is 4 pixels, so a level of -15 gives 45 * 4 =
    // 180. Levels above the scale stop at the bar's width; those at or below the minimum give no
    // length and draw nothing.
    const float length = std::min(RoundAway(unit * static_cast<float>(state.levels[c] - scaleMinimum)), std::trunc(w));
    if (length > 0 && strip.IsValid()) context.DrawImageBuffer(strip, e, top, length, barHeight, 1.0f, 1);
    const float maxX = std::min(e + std::trunc(RoundAway(unit * static_cast<float>(state.maximums[c] - scaleMinimum))), g);
    context.DrawLineColour(clipOn, maxX, top, maxX, top + barHeight, 1);
    // The peak mark is drawn after the maximum mark, so where both fall on one column the white
    // line is the one seen.
    const float peakX = std::min(e + std::trunc(RoundAway(unit * static_cast<float>(state.ShownPeak(c) - scaleMinimum))), g);
    context.DrawLineColour(0xFFFFFF, peakX, top, peakX, top + barHeight, 1);
  }
}

int32_t LLevelMeterElement::HandleRequest(LElementRequest& request) {
  switch (request.code) {
    case kReqSetRect: {
      const int32_t result = LTextElement::HandleRequest(request);
      // The strip has the pixel size of the bar area, so it is out of date once a new rectangle is
      // accepted.
      if (result == 1) stripStale = true;
      return result;
    }
    case 0x06000979:
      state.Clear();
      InvalidateBars();
      return 1;
    case 0x0E000979:
      // The low 32 bits are read as signed and clamped before narrowing, so 200 becomes 127 and
      // not a negative number.
      scaleMinimum = static_cast<int8_t>(std::clamp<int64_t>(static_cast<int32_t>(request.value), -127, 127));
      return 1;
    case 0x0E00097A:
      scaleMaximum = static_cast<int8_t>(std::clamp<int64_t>(static_cast<int32_t>(request.value), -127, 127));
      return 1;
    case 0x12000979:
      // The exact size guarantees that the count byte and all the levels it can announce lie
      // inside the caller's block before SetLevels reads them.
      if (request.size != kLevelRecordSize) {
        request.status = kRequestStatusWrongSize;
        return 6;
      }
      if (!request.value) return 6;
      state.SetLevels(reinterpret_cast<const uint8_t*>(request.value), PlatformTickCount());
      InvalidateBars();
      return 1;
    default:
      return LTextElement::HandleRequest(request);
  }
}

int32_t LLevelMeterElement::HandleEvent(LElementEvent& event) {
  switch (event.code) {
    case kEvLeftDown:
    case kEvLeftDouble:
      // A press anywhere on the meter clears the maximum and peak marks, and with them the clip
      // light; the current levels stay.
      state.ResetPeaks();
      InvalidateBars();
      return 1;
    case kEvPointerLeave:
      pressed = false;
      return 1;
    default:
      return 0;
  }
}
