// The fade (volume) envelope of a clip: levels between fade points, removal
// of a range of points, and the envelope of a part of the clip as it plays.
#include <cmath>

#include "base/text/NumberText.h"
#include "project/clips/Clip.h"

double LClip::GetFadeVolumeAt(int64_t time) const {
  // The envelope starts from level 0 at position 0.
  int64_t pa = 0;
  double va = 0.0;
  for (const LFadePoint* p = chain.fadePoints; p; p = p->next) {
    if (p->position > time && p->position != pa) {
      double fraction = static_cast<double>(time - pa) / static_cast<double>(p->position - pa);
      return va + fraction * (p->volume - va);
    }
    // A point at or before the time, or one that would open an empty
    // segment, becomes the start of the next segment.
    pa = p->position;
    va = p->volume;
  }
  return va;
}

void LClip::RemoveFadePoints(int64_t from, int64_t to) {
  LFadePoint** link = &chain.fadePoints;
  while (LFadePoint* p = *link) {
    if (from <= p->position && p->position <= to) {
      *link = p->next;
      FreeFadePoint(p);
    } else {
      link = &p->next;
    }
  }
}

void LClip::GetPlayedFadeEnvelope(LFadePoint*& target, int64_t from, int64_t to) const {
  FreeFadePoints(target);
  if (from == -1) from = in;
  if (to == -1) to = out;
  int64_t whole = length;
  const double s = chain.speed;
  if (!IsNormalSpeed(s)) {
    const double a = std::fabs(s);
    from = static_cast<int64_t>(RoundDouble(static_cast<double>(from) * a));
    to = static_cast<int64_t>(RoundDouble(static_cast<double>(to) * a));
    whole = static_cast<int64_t>(RoundDouble(static_cast<double>(whole) * a));
    if (s < 0) {
      int64_t mirroredFrom = whole - to;
      to = whole - from;
      from = mirroredFrom;
    }
  }
  if (!chain.fadePoints) return;

  LFadePoint** link = &target;
  auto add = [&link](int64_t position, double volume) {
    LFadePoint* point = NewFadePoint(position, volume, 1);
    if (!point) return false;
    *link = point;
    link = &point->next;
    return true;
  };

  // Segments: from (-1, 0.0) to the first point, point to point, and from the
  // last point to the length at the last level.
  int64_t g = -1;
  double h = 0.0;
  for (const LFadePoint* p = chain.fadePoints;; p = p->next) {
    const int64_t f = p ? p->position : whole;
    const double l = p ? p->volume : h;
    // Two points at one position make an empty segment: the step between
    // their levels is carried by the neighbouring segments.
    if (f != g && !(f < from || to < g)) {
      auto at = [&](int64_t x) {
        return (static_cast<double>(x - g) * l + static_cast<double>(f - x) * h) / static_cast<double>(f - g);
      };
      bool ok;
      if (g <= from) {
        ok = add(from, at(from));
        if (ok && f >= to)
          ok = add(to, at(to));
        else if (ok && g < from)
          ok = add(f, l);
      } else {
        ok = add(g, h);
        if (ok && to < f) ok = add(to, at(to));
      }
      if (!ok) break;  // reported; the envelope ends with the points made so far
    }
    if (!p) break;
    g = f;
    h = l;
  }

  for (LFadePoint* p = target; p; p = p->next) {
    p->position -= from;
    if (s < 0) p->position = (to - from) - p->position;
  }
}
