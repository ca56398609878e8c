/*
 * Converts between a ruler's visible range and the positions of a zoom slider and a scroll bar,
 * and applies user input to one or two rulers. Input is first stored in slider or scroll, and a
 * command then applies it. After a button step the positions are read back from the primary ruler,
 * which supplies the span and length. UpdateControls works out which controls may act and stops
 * the repeat timers at the zoom limits.
 */
#include "ui/control/ZoomBar.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ui/control/RulerView.h"

namespace {

constexpr double kSpanFloor = 9.0;

int64_t RoundHalfAway(double v) { return int64_t(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

}  // namespace

int32_t ZoomSliderFromSpan(int64_t span, int64_t length) {
  // A length of 9 or less has no curve to walk: the slider rests at the left
  // end instead of dividing by zero or less.
  double ratio = length > 9 ? (double(span) - kSpanFloor) / (double(length) - kSpanFloor) : 1.0;
  // Without the clamp a span below 9 would give pow a negative base and so NaN.
  ratio = std::clamp(ratio, 0.0, 1.0);
  double v = std::pow(ratio, 0.25);
  // The full length ends up near v = 1, the left end. A span of 9 gives -0.05 here, which snaps to
  // 0 below and puts the slider at 32767.
  v = (v - 0.05) * 1.0526315789473684;
  if (v < 0.001) v = 0;
  return kZoomSliderMax - int32_t(v * kZoomSliderMax);
}

int64_t ZoomSpanFromSlider(int32_t position, int64_t length) {
  if (length < 1) return 0;
  const double c = double(kZoomSliderMax - position) / 32767.0 * 0.95 + 0.05;
  double d = c * c * c * c;
  // Position 32767 gives c = 0.05 and d = 0.00000625, which snaps to 0 so that the span is exactly
  // 9.
  if (d < 7e-6) d = 0;
  const double l = double(length);
  // (1 - 9/L) d L + 9: the same curve with the floor exact at d = 0.
  const double span = (1.0 - kSpanFloor / l) * d * l + kSpanFloor;
  return std::min<int64_t>(int64_t(span), INT32_MAX);
}

LZoomScrollState ZoomScrollFromRange(int64_t start, int64_t span, int64_t length) {
  LZoomScrollState s;
  // When the whole length is visible the defaults stay, with maximum 0. For start 500 and span 250
  // of 1000, page is 16385 and position 32767.
  if (length > 0 && span < length) {
    s.maximum = kZoomScrollMax;
    s.page = int32_t(std::llround(double(span) / double(length) * kZoomScrollMax)) + 1;
    s.position = int32_t(std::clamp(double(start) / double(length) * kZoomScrollMax, 0.0, double(kZoomScrollMax)));
  }
  return s;
}

LZoomBar::LZoomBar(LRulerView* r, LZoomBarListener* l, LRulerView* second)
    : ruler(r), listener(l), secondRuler(second) {}

void LZoomBar::Tell() {
  if (listener) listener->OnZoomBarChanged(0);
}

void LZoomBar::SyncFromRuler() {
  const int64_t span = ruler->VisibleEnd() - ruler->VisibleStart();
  slider = ZoomSliderFromSpan(span, ruler->Length());
  scroll = ZoomScrollFromRange(ruler->VisibleStart(), span, ruler->Length());
  UpdateControls();
}

void LZoomBar::ApplySlider() {
  const int64_t length = ruler->Length();
  if (length < 1) return;
  const int64_t span = ZoomSpanFromSlider(slider, length);
  const int64_t s = ruler->VisibleStart(), e = ruler->VisibleEnd();
  const double half = double(e - s) / 2;
  double centre = double(s) + half;
  const int64_t cursor = ruler->Cursor();
  // Zooming in with the cursor in view pulls the centre towards it. With 0 to 1000 visible, cursor
  // 750 and a new span of 500, the centre moves by 250 * 0.45 = 112.5, rounded to 113, and becomes
  // 613.
  if (cursor >= s && cursor <= e && span < e - s && half > 0)
    centre += double(RoundHalfAway(double(span) * 0.5 * ((double(cursor) - centre) / half * 0.9)));
  const int64_t c = int64_t(centre);
  ruler->SetSpanAround(span, c);
  if (secondRuler) secondRuler->SetSpanAround(span, c);
  scroll = ZoomScrollFromRange(ruler->VisibleStart(), ruler->VisibleEnd() - ruler->VisibleStart(), length);
}

void LZoomBar::ApplyScroll() {
  const int64_t length = ruler->Length();
  if (length <= 0) return;
  const int64_t span = ruler->VisibleEnd() - ruler->VisibleStart();
  // The right end of the bar would put the start at the length itself, so it is held at length -
  // span. Taking the maximum with 0 last covers a span longer than the timeline.
  const int64_t start =
      std::max<int64_t>(0, std::min<int64_t>(length - span, int64_t(double(scroll.position) / 65535.0 * double(length))));
  if (start == ruler->VisibleStart()) return;
  ruler->SetRange(start, start + span);
  if (secondRuler) secondRuler->SetRange(start, start + span);
  Tell();
}

void LZoomBar::OnWheel(int32_t delta) {
  // Integer division drops part notches: a delta of 60 moves nothing, 120 moves 100 steps towards
  // the start.
  scroll.position = std::clamp(scroll.position - delta / 120 * 100, 0, kZoomScrollMax);
  ApplyScroll();
}

void LZoomBar::ShowEntireRegion() {
  const int64_t fit = GetFitLength();
  ruler->SetRange(0, fit);
  if (secondRuler) secondRuler->SetRange(0, fit);
  Tell();
  if (ruler->Cursor() > fit) {
    ruler->SetCursor(fit / 2, true);
    if (secondRuler) secondRuler->SetCursor(fit / 2, true);
  }
  SyncFromRuler();
}

void LZoomBar::Zoom(bool in) {
  for (LRulerView* r : {ruler, secondRuler}) {
    if (!r) continue;
    if (in)
      r->ZoomIn();
    else
      r->ZoomOut();
  }
  SyncFromRuler();
}

void LZoomBar::OnCommand(uint16_t command) {
  switch (command) {
    case kCmdShowEntireRegionAlt:
    case kCmdShowEntireRegion: ShowEntireRegion(); break;
    case kCmdZoomOut: Zoom(false); break;
    case kCmdZoomIn: Zoom(true); break;
    case kCmdZoomToSelection: SendToParent(kMsgZoomToSelectedClips); break;
    case kCmdZoomSlider:
      ApplySlider();
      UpdateControls();
      break;
    case kCmdZoomScroll: ApplyScroll(); break;
    case kCmdZoomInPressed:
    case kCmdZoomOutPressed:
      repeatFired = false;
      StartTimer(command == kCmdZoomInPressed ? kZoomInTimer : kZoomOutTimer, kZoomRepeatMs);
      break;
    case kCmdZoomInReleased:
    case kCmdZoomOutReleased:
      // The release zooms only if no timer tick came first, so a short press is one step and a
      // long one gets no extra step at its end.
      if (!repeatFired) Zoom(command == kCmdZoomInReleased);
      KillTimer(command == kCmdZoomInReleased ? kZoomInTimer : kZoomOutTimer);
      break;
    default: break;
  }
}

void LZoomBar::OnTimer(uint64_t id) {
  if (id != kZoomInTimer && id != kZoomOutTimer) return;
  repeatFired = true;
  Zoom(id == kZoomInTimer);
  StartTimer(id, kZoomRepeatMs);
  // This has to follow StartTimer: at a zoom limit it kills the timer just restarted, which ends
  // the repeat.
  UpdateControls();
}

LZoomBarEnables LZoomBar::UpdateControls() {
  const LRulerView* view = secondRuler ? secondRuler : ruler;
  const int64_t length = ruler->Length();
  const int64_t s = view->VisibleStart(), e = view->VisibleEnd();
  const bool canIn = ruler->CanZoomIn();
  const bool canOut = length > 0 && e - s < length;
  const int64_t fit = GetFitLength();
  enables.entireRegion = fit != 0 && !(s == 0 && e == fit);
  enables.selection = fit != 0 && showSelectionZoom;
  enables.zoomOut = canOut;
  enables.zoomIn = canIn && fit != 0;
  enables.slider = enables.zoomOut || enables.zoomIn;
  enables.scroll = canOut;
  if (!canIn) KillTimer(kZoomInTimer);
  if (!canOut) KillTimer(kZoomOutTimer);
  return enables;
}
