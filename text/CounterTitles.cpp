/*
 * Draws titles whose text is a number or a time that changes from frame to frame. The base source
 * takes font, colour and opacity from the clip and sets up the painter once; the derived sources
 * turn the progress or the clip time into text, lay it out and draw it. Each one places its text
 * by a width measured with "8" for the digits, so the left edge stays put as long as the form of
 * the text does.
 */
#include "text/CounterTitles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

std::u16string FormatTitleTime(int64_t timeMs, int32_t timeFormat) {
  // The cast keeps the low 32 bits, so the time starts again from 0 at 4294967296 ms, about 49.7
  // days.
  const uint32_t value = static_cast<uint32_t>(std::max<int64_t>(timeMs, 0));
  const unsigned long long hours = value / 3600000u;
  // 3725678 ms gives 1 hour, 2 minutes, 5 seconds and 678 ms: "1:02:05" in format 0 and "2:05.67"
  // in format 5, where the fraction is cut, not rounded.
  const unsigned minutes = (value / 60000u) % 60u, seconds = (value / 1000u) % 60u, ms = value % 1000u;
  char text[64] = {};
  switch (timeFormat) {
    case 0: std::snprintf(text, sizeof text, "%llu:%02u:%02u", hours, minutes, seconds); break;
    case 1: std::snprintf(text, sizeof text, "%u:%02u", minutes, seconds); break;
    case 2: std::snprintf(text, sizeof text, "%u", seconds); break;
    case 3: std::snprintf(text, sizeof text, "%llu:%02u", hours, minutes); break;
    case 4: std::snprintf(text, sizeof text, "%u:%02u.%03u", minutes, seconds, ms); break;
    case 5: std::snprintf(text, sizeof text, "%u:%02u.%02u", minutes, seconds, ms / 10); break;
    case 6: std::snprintf(text, sizeof text, "%u:%02u.%01u", minutes, seconds, ms / 100); break;
    default: return {};
  }
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

int32_t CountValueAt(int32_t start, int32_t end, double progress) {
  // 64 bits: the span from INT_MIN to INT_MAX does not fit in 32.
  const int64_t span = std::llabs(static_cast<int64_t>(end) - start);
  // From 1 to 10 the span is 9 and there are 10 shares: progress 0.25 gives trunc(2.5) = 2 steps
  // and shows 3. Progress 1 gives 10 steps, which the next line limits to 9, showing 10.
  const double steps = std::trunc((static_cast<double>(span) + 1) * progress);
  // The double is limited before the cast, because converting a value beyond the range of int64_t
  // is undefined.
  const int64_t k = steps <= 0 ? 0 : std::min<int64_t>(static_cast<int64_t>(std::min(steps, 9.0e18)), span);
  const int64_t sign = start < end ? 1 : (start > end ? -1 : 0);
  return static_cast<int32_t>(start + sign * k);
}

int32_t CountDigitBoxDigits(int32_t start, int32_t end) {
  int64_t v = std::max(start, end);
  if (v < 10) return 1;
  int32_t digits = 0;
  for (; v > 0; v /= 10) ++digits;
  return digits;
}

LNumberTitleSource::LNumberTitleSource(const LCounterTitleClip& clip, const LVideoFormat& requested)
    : LTitleFrameSource(requested, clip.GetPlayedDuration(), clip.animationDuration),
      font(clip.font),
      colour(clip.colour),
      opacity(clip.opacity) {
  painter.SetFont(font, TitleFontPixels(font, Height()));
  painter.SetColour(colour, opacity);
}

double LNumberTitleSource::MeasureDigitWidth(const std::u16string& text) {
  // Only digits are replaced, so "1:02:05" is measured as "8:88:88". The measured text is limited
  // to 260 units.
  std::u16string eights = text.substr(0, 260);
  for (char16_t& c : eights)
    if (c >= u'0' && c <= u'9') c = u'8';
  return painter.MeasureWidth(eights.data(), eights.size());
}

LCountTitleSource::LCountTitleSource(const LCounterTitleClip& clip, const LVideoFormat& requested)
    : LNumberTitleSource(clip, requested), start(clip.start), end(clip.end), alignment(clip.alignment) {}

void LCountTitleSource::Draw(LTitleCanvas& canvas, double progress) {
  // The width starts at -1 and is measured once, since start, end and the font stay the same for
  // the whole title.
  if (!(digitBoxWidth > 0)) {
    const std::u16string eights(static_cast<size_t>(CountDigitBoxDigits(start, end)), u'8');
    digitBoxWidth = static_cast<float>(painter.MeasureWidth(eights.data(), eights.size()));
  }
  // The longest value, "-2147483648", takes 11 characters and the final zero.
  char number[16];
  std::snprintf(number, sizeof number, "%i", CountValueAt(start, end, progress));
  const std::u16string text(number, number + std::char_traits<char>::length(number));
  if (!painter.Layout(text.data(), text.size())) return;
  const double box = digitBoxWidth, w = painter.Width();
  // The box is centred in the frame and the number aligned inside it. With a frame of 640, a box
  // of 80 and a number 30 wide, x is 280 for left, 305 for centre and 330 for right.
  double x = (Width() - box) / 2;
  if (alignment == 1) x += (box - w) / 2;
  if (alignment == 2) x += box - w;
  painter.Draw(canvas, x, (Height() - painter.Height()) / 2);
}

LClockTitleSource::LClockTitleSource(const LCounterTitleClip& clip, const LVideoFormat& requested)
    : LNumberTitleSource(clip, requested),
      startTime(clip.startTime),
      timeFormat(static_cast<int32_t>(clip.timeFormat)) {}

// Once the animation duration has passed, the time stands still for the rest of the clip.
int64_t LClockTitleSource::TimeAt(int64_t clipTime) const {
  return startTime + std::min(clipTime, animationDuration);
}

// A start time of 10000 shows 6000 at clip time 4000 and stays at 0 when the animation lasts
// longer than the start time.
int64_t LTimerTitleSource::TimeAt(int64_t clipTime) const {
  return std::max<int64_t>(startTime - std::min(clipTime, animationDuration), 0);
}

namespace {

// The text left-aligned from where its all-"8" form would start centred.
void DrawTimeText(LNumberTitleSource& source, LTitleTextPainter& painter, LTitleCanvas& canvas,
                  const std::u16string& text) {
  const double w = source.MeasureDigitWidth(text);
  if (!painter.Layout(text.data(), text.size())) return;
  painter.Draw(canvas, (source.Width() - w) / 2, (source.Height() - painter.Height()) / 2);
}

}  // namespace

void LClockTitleSource::Draw(LTitleCanvas& canvas, double) {
  DrawTimeText(*this, painter, canvas, FormatTitleTime(TimeAt(currentTime), timeFormat));
}

// The body repeats the clock's so that TimeAt means the timer's own method here; LClockTitleSource
// does not declare its TimeAt virtual.
void LTimerTitleSource::Draw(LTitleCanvas& canvas, double) {
  DrawTimeText(*this, painter, canvas, FormatTitleTime(TimeAt(currentTime), timeFormat));
}
