/*
 * Keeps a visible time range and maps it to pixel columns and back. Zooming and scrolling to the
 * cursor go through SetSpanAround, which fits the span to the length; SetRange itself only keeps
 * the end from preceding the start.
 */
#include "ui/control/RulerView.h"

#include <algorithm>
#include <cmath>

void LPlainRulerView::SetRange(int64_t s, int64_t e) {
  start = s;
  end = std::max(s, e);
}

void LPlainRulerView::SetCursor(int64_t time, bool scrollIntoView) {
  cursor = time;
  if (scrollIntoView && (time < start || time > end)) SetSpanAround(end - start, time);
}

void LPlainRulerView::SetSpanAround(int64_t span, int64_t centre) {
  // Taking the smaller of 9 and the length keeps the lower bound from passing the upper: a length
  // of 5 gives a span of 5.
  span = std::clamp<int64_t>(span, std::min(kMinimumSpan, length), std::max<int64_t>(length, 0));
  int64_t s = centre - span / 2;
  // Near an edge the range shifts and keeps its span: length 100, span 40 and centre 90 give 60 to
  // 100.
  s = std::clamp<int64_t>(s, 0, std::max<int64_t>(length - span, 0));
  SetRange(s, s + span);
}

void LPlainRulerView::ZoomIn() {
  ++zoomSteps;
  SetSpanAround((end - start) / 2, start + (end - start) / 2);
}

void LPlainRulerView::ZoomOut() {
  ++zoomSteps;
  SetSpanAround((end - start) * 2, start + (end - start) / 2);
}

int32_t LPlainRulerView::TimeToX(int64_t time) const {
  const int64_t span = end - start;
  if (span <= 0 || width <= 0) return 0;
  // Double product: lengths read from damaged projects may not fit 64 bits multiplied.
  const double x = std::round((double(time) - double(start)) * double(width) / double(span));
  return int32_t(std::clamp(x, -2147483648.0, 2147483647.0));
}

int64_t LPlainRulerView::XToTime(int32_t x) const {
  if (width <= 0) return start;
  return start + int64_t(std::llround(double(x) * double(end - start) / double(width)));
}
