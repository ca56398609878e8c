/*
 * Paints a clip's audio as one strip and turns mouse drags into seek and scroll reports.
 * Horizontal positions come from a single mapping over the ruler's whole length, not its visible
 * window. A paint refills the peak array, turns it into segments and then layers the envelope, the
 * dimming, the playhead and the markers over them. The strip does not move the ruler itself: it
 * tells the listener.
 */
#include "ui/control/ClipAudioStrip.h"

#include <algorithm>
#include <cmath>

#include "platform/WindowPaint.h"
#include "project/clips/SilenceSource.h"
#include "ui/control/AudioPeaks.h"
#include "ui/control/RulerView.h"
#include "ui/draw/DrawContext.h"

namespace {

// Works on magnitudes, doubled so that half the divisor stays whole: 7 / 2 gives (14 + 2) / 4 = 4,
// and -7 / 2 gives -4.
int64_t DivideRoundAway(__int128 n, __int128 d) {
  if (d == 0) return 0;
  const bool negative = (n < 0) != (d < 0);
  const __int128 an = n < 0 ? -n : n, ad = d < 0 ? -d : d;
  const __int128 q = (2 * an + ad) / (2 * ad);
  return int64_t(negative ? -q : q);
}

void DimRange(LDrawContext& context, int32_t x, int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) return;
  LSolidBrush shade(0x000000, 175);
  context.FillRectangleWith(float(x), 0, float(w), float(h), shade);
}

// Swaps the outer two bytes, so it converts in either direction: 0x62C04A becomes 0x4AC062.
uint32_t ToColorref(uint32_t rgb) { return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16); }

}  // namespace

uint32_t DefaultAudioClassColour(int32_t classCode) {
  switch (classCode) {
    case 1: return 0xEB8A53;
    case 2: return 0x5E8FF5;
    case 6: return 0x947BF0;
    default: return 0x4AC062;
  }
}

// The clip is pointed to, not copied, so it has to outlive its use here. A null clip leaves the
// offset and the audio as they were.
void LClipAudioStrip::SetClip(const LStripClip* clip, LAudioSourceRef audio) {
  clip_ = clip;
  if (!clip) return;
  if (sourceRange) offset = clip->in;
  audio_ = std::move(audio);
}

int32_t LClipAudioStrip::TimeToX(int64_t time) const {
  const int64_t length = ruler_ ? ruler_->Length() : 0;
  if (length <= 0) return 0;
  // 128-bit product: damaged project lengths overflow 64 bits here.
  return int32_t(std::clamp<int64_t>(DivideRoundAway(__int128(width - 1) * time, length), INT32_MIN, INT32_MAX));
}

// playheadX is not updated here: it stands for the column last painted, which Draw records.
// Several moves before one paint therefore still erase the right column.
void LClipAudioStrip::OnCursorMoved() {
  const int32_t x = TimeToX(ruler_->Cursor());
  if (x == playheadX) return;
  invalidated[0] = {x, 0, x + 1, height};
  invalidated[1] = {playheadX, 0, playheadX + 1, height};
  if (hwnd) {
    PlatformInvalidateRect(hwnd, &invalidated[0], false);
    PlatformInvalidateRect(hwnd, &invalidated[1], false);
  }
}

void LClipAudioStrip::FillPeaks(int32_t w) {
  peakColumns = std::clamp(w, 0, kStripMaxColumns);
  std::fill(std::begin(peaks), std::end(peaks), 0);
  if (!clip_ || peakColumns == 0) return;
  LAudioSource* source = audio_.get();
  const int32_t rate = std::max(source ? source->sampleRate : 44100, 0);
  const int64_t startMs = sourceRange ? clip_->in : 0;
  // A speed of 0 counts as 1. Outside source-range mode the span is the played length from 0: in
  // 1000, out 5000 at speed 2 ends at 2000 ms.
  const double speed = clip_->speed == 0 ? 1.0 : std::fabs(clip_->speed);
  const int64_t endMs = sourceRange ? clip_->out : int64_t(double(clip_->out - clip_->in) / speed);
  FillAudioPeaks(source, peaks, peakColumns, MillisecondsToFrames(startMs, rate), MillisecondsToFrames(endMs, rate));
}

// In a column, y0 is the lower end on screen and y1 the upper. In the closing centre-line entry y1
// holds the right end in x instead.
std::vector<LStripSegment> LClipAudioStrip::WaveformSegments(int32_t w, int32_t h) const {
  std::vector<LStripSegment> out;
  // With h = 40 the centre is 20 and the amplitude 17, so a full upper peak of 255 reaches y = 3.
  const int32_t centre = h / 2, amplitude = h / 2 - 3;
  const int32_t n = std::min(peakColumns, std::min(w, kStripMaxColumns));
  const bool reversed = clip_ && clip_->speed < 0;
  out.reserve(size_t(n) + 1);
  for (int32_t x = 0; x < n; ++x) {
    const int32_t pair = reversed ? n - 1 - x : x;
    const int32_t upper = peaks[2 * pair], lower = peaks[2 * pair + 1];
    out.push_back({x, centre + lower * amplitude / 255, centre - upper * amplitude / 255});
  }
  out.push_back({-1, centre, w - 1});  // the centre line, x -1 marks it
  return out;
}

std::vector<LStripSegment> LClipAudioStrip::EnvelopeLine(int32_t w, int32_t h) const {
  std::vector<LStripSegment> points;  // x, y in x and y0
  if (!clip_ || clip_->volume.empty()) return points;
  const int32_t centre = h / 2, amplitude = h / 2 - 3;
  const bool reversed = clip_->speed < 0;
  points.push_back({reversed ? w - 1 : 0, centre, 0});
  for (const LVolumePoint& p : clip_->volume) {
    // Converts clip time to played time. At speed 2 a point at 3000 plays at 1500; at speed -2 in
    // a clip of length 5000 it plays at |2000 / -2| = 1000.
    const int64_t played = clip_->speed >= 0 ? int64_t(double(p.time) / (clip_->speed == 0 ? 1 : clip_->speed))
                                             : int64_t(std::fabs(double(clip_->length - p.time) / clip_->speed));
    const int32_t x = std::min(TimeToX(played) - TimeToX(offset), w - 1);
    const int32_t y = std::clamp(centre - int32_t(amplitude * p.gain + 0.5), 0, h - 1);
    points.push_back({x, y, 0});
  }
  // The last point's level is held to the edge where playback ends, which is the left one when
  // reversed.
  points.push_back({reversed ? 0 : w - 1, points.back().y0, 0});
  return points;
}

void LClipAudioStrip::Draw(LDrawContext& context) {
  const int32_t w = width, h = height;
  context.FillRectInt(0x000000, 0, 0, w, h);
  if (!clip_) return;
  if (audio_.get() && audio_.get()->state == kAudioStateUsable) {
    FillPeaks(w);
    const uint32_t colour = ToColorref(clip_->colour);
    for (const LStripSegment& s : WaveformSegments(w, h)) {
      if (s.x < 0)
        context.FillRectInt(colour, 0, s.y0, s.y1 + 1, 1);
      else
        context.FillRectInt(colour, s.x, std::min(s.y0, s.y1), 1, std::abs(s.y0 - s.y1) + 1);
    }
  }
  const std::vector<LStripSegment> envelope = EnvelopeLine(w, h);
  for (size_t i = 1; i < envelope.size(); ++i)
    context.DrawLineColour(0xCC483F, float(envelope[i - 1].x), float(envelope[i - 1].y0), float(envelope[i].x),
                           float(envelope[i].y0), 1.0f);
  // The dimming goes over the waveform and envelope but before the playhead and markers, so those
  // keep their full colour outside the visible window too.
  const int32_t s = TimeToX(ruler_->VisibleStart()), e = TimeToX(ruler_->VisibleEnd());
  if (s > 0) DimRange(context, 0, s, h);
  if (e < w - 1) DimRange(context, e, w - e, h);
  playheadX = TimeToX(ruler_->Cursor());
  context.FillRectInt(0x0000FF, playheadX, 0, 1, h);
  for (const LRulerMarker& m : ruler_->Markers()) context.FillRectInt(m.colour, TimeToX(m.time), 0, 1, h);
}

void LClipAudioStrip::OnLButtonDown(int32_t x, int32_t y) {
  dragging = true;
  OnMouseMove(x, y);
}

void LClipAudioStrip::OnLButtonUp(int32_t, int32_t) {
  dragging = false;
  // Forgetting the column lets the next press report a seek even at the same pixel.
  lastDragX = -1;
}

void LClipAudioStrip::OnMButtonDown(int32_t x, int32_t) {
  panning = true;
  panStartX = x;
  // The window at the press is kept, and each move is measured from it, so rounding does not add
  // up over a pan.
  panStart = ruler_->VisibleStart();
  panEnd = ruler_->VisibleEnd();
}

void LClipAudioStrip::OnMButtonUp(int32_t, int32_t) { panning = false; }

void LClipAudioStrip::OnMouseMove(int32_t x, int32_t) {
  const int64_t length = ruler_->Length();
  if (dragging && PrimaryButtonDown()) {
    x = std::clamp(x, 0, std::max(width - 1, 0));
    if (x != lastDragX) {
      lastDragX = x;
      // The inverse of TimeToX: with width 101 and length 10000, x = 50 seeks to 5000.
      if (listener) listener->OnStripSeek(width == 1 ? 0 : DivideRoundAway(__int128(x) * length, width - 1));
    }
  } else if (panning) {
    const int32_t dx = x - panStartX;
    int64_t shift = ruler_->XToTime(std::abs(dx)) - ruler_->XToTime(0);
    if (dx < 0) shift = -shift;
    const int64_t span = panEnd - panStart;
    // The span is kept while the start is limited: a window of 2000 to 4000 in a length of 5000,
    // shifted by 2500, stops at 3000 to 5000.
    const int64_t start = std::clamp<int64_t>(panStart + shift, 0, std::max<int64_t>(length - span, 0));
    if (listener) listener->OnStripScroll(start, start + span);
  }
}
