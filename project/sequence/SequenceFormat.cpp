// The picture format a sequence's content suggests: the aspect ratio most
// of its video uses and the output size that suits its video clips.
#include <algorithm>
#include <numeric>

#include "project/ArrayAppend.h"
#include "project/Project.h"
#include "project/sequence/Sequence.h"

namespace {

// A size or ratio with the playing time of the clips that have it.
struct LTimedSize {
  int32_t width = 0, height = 0;
  int64_t time = 0;
};

// The size the clip plays at: its source size as its effects change it.
// Reading sizes changes nothing, so a const clip is asked without copying
// the track's shared content.
void PlayedSize(const LTrackClip& clip, int32_t* width, int32_t* height) {
  const_cast<LTrackClip&>(clip).GetPlayedDimensions(width, height);
}

// Brings a clip frame to the target aspect a : b the way the resize type
// fits frames into the output.
void FitToTarget(int32_t resizeType, int32_t a, int32_t b, int32_t* w, int32_t* h) {
  if (*w <= 0 || *h <= 0 || a <= 0 || b <= 0) return;
  const bool narrower = int64_t{*w} * b < int64_t{*h} * a;
  const bool growWidth = resizeType == 0 ? narrower : !narrower;
  if (resizeType != 0 && resizeType != 1 && resizeType != 2) return;
  if (growWidth)
    *w = static_cast<int32_t>(int64_t{*h} * a / b);
  else
    *h = static_cast<int32_t>(int64_t{*w} * b / a);
}

}  // namespace

void LSequence::GetPredominantAspectRatio(int32_t* x, int32_t* y, int32_t defaultX, int32_t defaultY) const {
  *x = defaultX;
  *y = defaultY;
  LArray<LTimedSize> ratios;
  for (const LTrack* t = tracks; t; t = t->next) {
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      int32_t w = 0, h = 0;
      PlayedSize(*c, &w, &h);
      const int32_t divisor = std::gcd(w, h);
      if (divisor != 0) {
        w /= divisor;
        h /= divisor;
      }
      if (w == 0 || h == 0) continue;
      const int64_t time = c->GetOut() - c->GetIn();
      bool found = false;
      for (uint64_t i = 0; i < ratios.used && !found; ++i) {
        if (int64_t{ratios[i].width} * h != int64_t{ratios[i].height} * w) continue;
        ratios[i].time += time;
        found = true;
      }
      if (!found) AppendToArray(ratios, LTimedSize{w, h, time});
    }
  }
  const LTimedSize* best = nullptr;
  for (uint64_t i = 0; i < ratios.used; ++i)
    if (!best || ratios[i].time > best->time) best = &ratios[i];
  if (!best) return;
  *x = best->width;
  *y = best->height;
}

bool LSequence::ComputeOutputSize(const LProject* project, int32_t* width, int32_t* height, int32_t a,
                                  int32_t b) const {
  if (a == 0 || b == 0) return false;
  bool anyVideoTrack = false;
  for (const LTrack* t = tracks; t; t = t->next)
    if (t->kind == kTrackVideo) anyVideoTrack = true;
  if (!anyVideoTrack) return false;

  // Newer sizes go in front so that, after the stable sort by width, equal
  // widths keep the order the lookups found them in.
  LArray<LTimedSize> sizes;
  int64_t total = 0;
  for (const LTrack* t = tracks; t; t = t->next) {
    if (t->kind == kTrackAudio || !t->output) continue;
    for (const LTrackClip* c = t->GetClips(); c; c = c->NextClip()) {
      int32_t w = 0, h = 0;
      PlayedSize(*c, &w, &h);
      if (w == 0 || h == 0) continue;
      FitToTarget(project ? project->GetOutputResizeType() : 0, a, b, &w, &h);
      const int64_t time = c->GetOut() - c->GetIn();
      bool found = false;
      for (uint64_t i = 0; i < sizes.used && !found; ++i) {
        if (sizes[i].width != w || sizes[i].height != h) continue;
        sizes[i].time += time;
        found = true;
      }
      if (!found) {
        if (!AppendToArray(sizes, LTimedSize{w, h, time})) continue;
        std::rotate(&sizes[0], &sizes[sizes.used - 1], &sizes[0] + sizes.used);
      }
      total += time;
    }
  }
  if (sizes.used == 0 || total == 0) {
    *width = 0;
    *height = 0;
    return true;
  }

  std::stable_sort(&sizes[0], &sizes[0] + sizes.used,
                   [](const LTimedSize& l, const LTimedSize& r) { return l.width < r.width; });
  int64_t sum = 0;
  const LTimedSize* best = nullptr;
  for (uint64_t i = 0; i < sizes.used; ++i) {
    sum += sizes[i].time;
    if (sum * 100 / total <= 70) continue;
    if (!best || sizes[i].time > best->time) best = &sizes[i];
  }
  int32_t w = best ? best->width : sizes[sizes.used - 1].width;
  int32_t h = best ? best->height : sizes[sizes.used - 1].height;

  if (w > 4096 || h > 2304) {
    w = std::min(w, 4096);
    h = std::min(h, 2304);
    if (int64_t{a} * 2304 > int64_t{b} * 4096)
      h = static_cast<int32_t>(int64_t{w} * b / a);
    else
      w = static_cast<int32_t>(int64_t{h} * a / b);
  }
  if (w % 2) ++w;
  if (h % 2) ++h;
  *width = w;
  *height = h;
  return true;
}
