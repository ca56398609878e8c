/*
 * Lays thumbnails along the ruler at multiples of a step that grows with the visible span, so
 * scrolling at one zoom asks for the same times again. A paint plans the placements, draws those
 * the source already holds and requests the others in two lists, one per set. Moves are gathered
 * by a timer and handled once when it fires. A second timer, started by each press, separates
 * single clicks from double clicks.
 */
#include "ui/control/ClipThumbnailStrip.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "frame/ImageBuffer.h"
#include "frame/ImageScaling.h"
#include "frame/PixelFormat.h"
#include "ui/control/RulerView.h"
#include "ui/draw/DrawContext.h"

LThumbStep ThumbnailStep(int64_t span, int32_t rulerWidth, int32_t thumbWidth) {
  LThumbStep s;
  if (rulerWidth <= 0) return s;
  s.covered = double(span) / double(rulerWidth) * double(thumbWidth + 5);
  if (s.covered < 11) return s;
  // A span of 60000 over 1200 pixels with 95-pixel thumbnails covers 50 x 100 = 5000, so the step
  // doubles from 20 up to 5120. Neighbours then stand at least 5 pixels apart.
  s.step = 20;
  while (double(s.step) < s.covered && s.step <= kThumbMaxStep / 2) s.step *= 2;
  return s;
}

namespace {

// Saturating sums: times from damaged projects sit near the ends of 64 bits.
int64_t Add(int64_t a, int64_t b) {
  int64_t r;
  // An overflowing sum passes the end that b points to, so the sign of b picks the limit; in Sub
  // the test is turned round.
  return __builtin_add_overflow(a, b, &r) ? (b > 0 ? INT64_MAX : INT64_MIN) : r;
}
int64_t Sub(int64_t a, int64_t b) {
  int64_t r;
  return __builtin_sub_overflow(a, b, &r) ? (b < 0 ? INT64_MAX : INT64_MIN) : r;
}

}  // namespace

// With a step of 20, 25 gives 40 and 40 stays 40. Rounding up near the top of the range can pass
// 64 bits, hence the wide product; the largest multiple that fits is returned then.
int64_t FirstMultipleAtOrAfter(int64_t t, int64_t step) {
  if (t <= 0 || step <= 0) return 0;
  const __int128 q = t / step + (t % step != 0);
  const __int128 r = q * step;
  return r > INT64_MAX ? INT64_MAX / step * step : int64_t(r);
}

bool ScaleThumbnail(LImageBuffer& work, const LImageBuffer& thumbnail, int32_t tw, int32_t th) {
  if (tw < 1 || th < 1 || !thumbnail.IsValid()) return false;
  // The caller passes the same work image for each thumbnail of a paint, so it is allocated again
  // only when its size or format differs.
  if (work.format != kPixelBgr24 || work.width != tw || work.height != th)
    work.Allocate(LImageFormat(kPixelBgr24, tw, th));
  if (!work.IsValid()) return false;
  // Thumbnails shrink whole frames many times over: the smooth resampler
  // averages what the two-tap kernels would alias.
  ScaleImageSmooth(work, thumbnail);
  return true;
}

// Three passes go from left to right: outer thumbnails before the in point, inner ones between in
// and out, outer ones from the out point to the clip's length. Clip times become ruler times by
// taking off the offset.
std::vector<LThumbPlacement> LClipThumbnailStrip::PlanThumbnails(int32_t w, int32_t h, int32_t paintLeft,
                                                                 int32_t paintRight) const {
  std::vector<LThumbPlacement> out;
  if (!clip_ || h <= 2) return out;
  // One pixel stays free above and below, and the width is cut to a whole pixel: h = 50 gives 48 x
  // 85.
  const int32_t th = h - 2, tw = int32_t(th * 1.7777777777777777);
  if (tw < 1) return out;
  const int64_t vs = ruler_->VisibleStart(), ve = ruler_->VisibleEnd();
  const int64_t m = ThumbnailStep(ve - vs, ruler_->PixelWidth(), tw).step;
  const int64_t in = clip_->in, outPoint = clip_->out;
  const int32_t c = ruler_->TimeToX(Sub(in, offset)), M = ruler_->TimeToX(Sub(outPoint, offset));
  auto meets = [&](int32_t x) { return paintLeft < x + tw && paintRight >= x; };
  auto place = [&](int64_t t, int32_t x, bool inner) {
    if (meets(x)) out.push_back({t, x, inner});
  };
  // Each pass starts at a multiple computed outright and ends at the
  // visible end, so no damaged time makes it walk without bound; a step
  // that no longer advances (the sum saturated) ends the pass.
  auto next = [&](int64_t t) { return Add(t, m); };
  int64_t lastT = -1;
  if (in > 0 && vs < Sub(in, offset)) {
    // Starts up to one step before the visible start, so a thumbnail that begins left of the edge
    // and reaches into view is included. With the start at 1000 and a step of 80 the first time is
    // 960.
    const int64_t first = FirstMultipleAtOrAfter(Sub(Add(vs, offset), m), m);
    for (int64_t t = first; Sub(t, offset) <= ve && t < in; t = next(t)) {
      const int32_t x = ruler_->TimeToX(Sub(t, offset));
      if (x < c && c < x + tw) {
        place(t, x, false);
        // This thumbnail straddles the in point; the inner pass takes up the same time again.
        lastT = t;
      } else if (-tw < x && x < w) {
        place(t, x, false);
      }
      if (next(t) == t) break;
    }
  }
  int64_t t = lastT >= 0 ? lastT : 0;
  // Jumps to the last multiple below the in point: for in = 1000 and a step of 80 that is 960,
  // whose thumbnail may reach across the in point.
  if (Add(t, m) < in) t = std::max(t, (in - 1) / m * m);
  t = std::max(t, Sub(FirstMultipleAtOrAfter(Add(vs, offset), m), m));
  lastT = -1;
  for (; t < outPoint && Sub(t, offset) <= ve; t = next(t)) {
    const int32_t E = ruler_->TimeToX(Sub(t, offset)), F = E + tw;
    // The thumbnail runs past the out point. The inner test F - M < tw comes down to E < M: it is
    // placed only if it starts left of the out point.
    if (E >= c && M < F) {
      if (F - M < tw) place(t, E, true);
      lastT = t;
    } else if (E < c && M < F) {
      if (c - M + tw < tw) place(t, c, true);
      lastT = t;
    } else {
      place(t, E, true);
      lastT = -1;
    }
    if (next(t) == t) break;
  }
  t = lastT >= 0 ? lastT : 0;
  // The outer thumbnails resume at the first multiple not below the out point, so none of them
  // repeats a time of the inner pass.
  if (t < outPoint) t = FirstMultipleAtOrAfter(outPoint, m);
  t = std::max(t, Sub(FirstMultipleAtOrAfter(Add(vs, offset), m), m));
  for (; t < clip_->length && Sub(t, offset) <= ve; t = next(t)) {
    place(t, ruler_->TimeToX(Sub(t, offset)), false);
    if (next(t) == t) break;
  }
  return out;
}

void LClipThumbnailStrip::Draw(LDrawContext& context) {
  const int32_t w = width, h = height;
  if (!clip_) return;
  context.FillRectInt(0x000000, 0, 0, w, h);
  const int32_t th = h - 2, tw = int32_t(th * 1.7777777777777777);
  std::vector<int64_t> wanted[2];
  // Worked out from the same values as in PlanThumbnails, so the step sent with a request is the
  // one its times are multiples of.
  const int64_t step = ThumbnailStep(ruler_->VisibleEnd() - ruler_->VisibleStart(), ruler_->PixelWidth(), tw).step;
  LImageBuffer work;
  for (const LThumbPlacement& p : PlanThumbnails(w, h, context.paintRect.left, context.paintRect.right)) {
    const LImageBuffer* found = thumbnails_ ? thumbnails_->FindThumbnail(p.inner, p.time) : nullptr;
    if (!found || !found->IsValid()) {
      wanted[p.inner].push_back(p.time);
      continue;
    }
    if (ScaleThumbnail(work, *found, tw, th)) context.DrawImageBufferAt(work, float(p.x), 1.0f);
  }
  if (thumbnails_)
    for (int inner = 0; inner < 2; ++inner)
      if (!wanted[inner].empty()) thumbnails_->RequestThumbnails(inner == 1, step, wanted[inner]);
  LSolidBrush shade(0x000000, 175);
  // A mark left of the strip would give a negative b and a shade wider than the strip, so it is
  // held at 0.
  const int32_t a = ruler_->TimeToX(markIn - offset), b = std::max(0, ruler_->TimeToX(markOut - offset));
  if (a > 0) context.FillRectangleWith(0, 0, float(a), float(h), shade);
  if (w - b > 0) context.FillRectangleWith(float(b), 0, float(w - b), float(h), shade);
  playheadX = ruler_->TimeToX(ruler_->Cursor());
  context.FillRectInt(0x0000FF, playheadX, 0, 1, h);
  for (const LRulerMarker& mk : ruler_->Markers()) context.FillRectInt(mk.colour, ruler_->TimeToX(mk.time), 0, 1, h);
}

void LClipThumbnailStrip::OnLButtonDown(int32_t x, int32_t y) {
  if (listener) {
    listener->OnThumbPress(x, y);
    listener->OnThumbDrag(x);
  }
  dragging = true;
  pressPending = true;
  clickDeferred = false;
  StartTimer(kThumbClickTimer, DoubleClickMs());
}

// A click is reported here only if the double-click time ran out while the button was still down.
// After a quicker release the timer reports it.
void LClipThumbnailStrip::OnLButtonUp(int32_t x, int32_t y) {
  if (listener) listener->OnThumbRelease(x, y);
  dragging = false;
  lastDragX = -1;
  if (clickDeferred && listener) listener->OnThumbClick();
  clickDeferred = false;
  pressPending = false;
}

void LClipThumbnailStrip::OnLButtonDblClk(int32_t x, int32_t) {
  // Stopping the timer of the first press withdraws its single click, so a double click is not
  // reported as both.
  KillTimer(kThumbClickTimer);
  pressPending = false;
  if (listener) listener->OnThumbDoubleClick(x);
}

void LClipThumbnailStrip::OnMButtonDown(int32_t x, int32_t) {
  panning = true;
  panStartX = x;
  panStart = ruler_->VisibleStart();
  panEnd = ruler_->VisibleEnd();
}

void LClipThumbnailStrip::OnMButtonUp(int32_t, int32_t) {
  panning = false;
  lastDragX = -1;
}

// The first move starts the timer and later ones are dropped until it fires. Nothing is lost, as
// the position is asked for at that moment.
void LClipThumbnailStrip::OnMouseMove(int32_t, int32_t) {
  if (movePending) return;
  movePending = true;
  StartTimer(kThumbMoveTimer, kThumbMoveMs);
}

void LClipThumbnailStrip::ProcessMove(int32_t x) {
  if (dragging) {
    x = std::clamp(x, 0, std::max(width - 1, 0));
    if (x != lastDragX) {
      lastDragX = x;
      if (listener) listener->OnThumbDrag(x);
    }
  } else if (panning) {
    const int32_t dx = x - panStartX;
    int64_t shift = ruler_->XToTime(std::abs(dx)) - ruler_->XToTime(0);
    // A drag to the right worth 500 takes a window of 2000 to 4000 back to 1500 to 3500.
    if (dx >= 1) shift = -shift;  // the window follows the hand
    const int64_t span = panEnd - panStart;
    int64_t start = panStart + shift;
    if (start < 1) start = 0;
    start = std::min(start, std::max<int64_t>(ruler_->Length() - span, 0));
    if (listener) listener->OnThumbScroll(start, start + span);
  }
}

void LClipThumbnailStrip::OnTimer(uint64_t id) {
  // Window timers repeat until killed, so each is stopped first and fires once per start.
  KillTimer(id);
  if (id == kThumbMoveTimer) {
    movePending = false;
    ProcessMove(PointerX());
  } else if (id == kThumbClickTimer) {
    if (pressPending)
      clickDeferred = true;
    else if (listener)
      listener->OnThumbClick();
  } else if (id == kThumbRepaintTimer) {
    Redraw();
  }
}
