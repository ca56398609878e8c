/*
 * Stores a movement between two rectangles, given as fractions of the frame, and compares, writes,
 * reads and cuts it. WriteParams and ReadParams must agree on the order: four start numbers, four
 * end numbers, then the ratio. A cut can be expressed in two ways: TrimKeyframes narrows the span
 * and leaves the rectangles alone, while SplitAt changes the rectangles and leaves the span alone.
 */
#include "effects/PanZoomEffect.h"

#include <cmath>
#include <cstdlib>

#include "base/text/Format.h"
#include "base/text/NumberParse.h"
#include "effects/EffectNodes.h"
#include "effects/EffectTextWriters.h"
#include "effects/EffectTypes.h"
#include "effects/ParamText.h"
#include "effects/RatioSize.h"

LPanZoomEffect::LPanZoomEffect() : LEffect(kEffectTypePanZoom) {}

LFrameSourcePtr& LPanZoomEffect::CreateRenderNode(LFrameSourcePtr& out, const LFrameSourcePtr& upstream,
                                                  const LImageFormat& target) const {
  return BuildEffectRenderNode(out, upstream, *this, target);
}

bool LPanZoomEffect::Equals(const LEffect& other) const {
  const auto* o = dynamic_cast<const LPanZoomEffect*>(&other);
  // HasAspect is compared first because a ratio of 0:0 makes both cross products below zero and
  // would equal any other ratio.
  if (!o || o->typeId != typeId || o->HasAspect() != HasAspect()) return false;
  // Unsigned products wrap on overflow, where signed ones would be undefined.
  uint32_t a = static_cast<uint32_t>(aspectWidth) * static_cast<uint32_t>(o->aspectHeight);
  uint32_t b = static_cast<uint32_t>(o->aspectWidth) * static_cast<uint32_t>(aspectHeight);
  if (a != b) return false;
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(start[i] - o->start[i]) > 0x1p-52 || std::fabs(end[i] - o->end[i]) > 0x1p-52) return false;
  }
  return preview == o->preview;
}

bool LPanZoomEffect::GetKeyTimeRange(double* first, double* last) const {
  *first = 0.0;
  *last = 1.0;
  return true;
}

void LPanZoomEffect::WriteParams(LStringA* out) const {
  char numbers[8][kMaxPath];
  const char* texts[8];
  for (int i = 0; i < 8; ++i) {
    FormatParamNumber(numbers[i], i < 4 ? start[i] : end[i - 4]);
    texts[i] = numbers[i];
  }
  WritePanZoomText(out, texts, aspectWidth, aspectHeight);
}

void LPanZoomEffect::ReadParams(const char* text) {
  for (int i = 0; i < 4; ++i) {
    // The end rectangle also becomes the whole frame here, unlike in a new effect, where it is the
    // middle half.
    start[i] = end[i] = i < 2 ? 0.0 : 1.0;
  }
  aspectWidth = aspectHeight = 0;
  const char* p = text ? text : "";
  for (int i = 0; i < 8; ++i) {
    while (*p >= 1 && *p <= 32) ++p;
    char token[kMaxPath];
    int n = 0;
    // An overlong token is cut to the buffer but still consumed whole, so the next number starts
    // in the right place.
    for (; static_cast<unsigned char>(*p) > 32; ++p)
      if (n < kMaxPath - 1) token[n++] = *p == ',' ? '.' : *p;
    token[n] = 0;
    double value;
    // Numbers read so far are kept, the remaining ones stay at the reset values, and the ratio
    // stays none.
    if (!ParseDoubleA(token, &value)) return;
    (i < 4 ? start[i] : end[i - 4]) = value;
  }
  // The ratio: two integers, each range-checked; a missing or bad pair is none.
  char* after = nullptr;
  // Base 0 also accepts hexadecimal and octal, so "010" reads as 8. Overflowing input saturates
  // and then fails the range check below.
  long long w = strtoll(p, &after, 0);
  if (after == p) return;
  const char* second = after;
  long long h = strtoll(second, &after, 0);
  if (after == second || w < INT32_MIN || w > INT32_MAX || h < INT32_MIN || h > INT32_MAX) return;
  aspectWidth = static_cast<int32_t>(w);
  aspectHeight = static_cast<int32_t>(h);
}

void LPanZoomEffect::TrimKeyframes(double position, bool keepBefore) {
  if (keepBefore) {
    spanLength *= position;
  } else {
    // The start must move before the length shrinks, as it needs the old length. Cutting a full
    // span at 0.25 leaves start 0, length 0.25 before the cut and start 0.25, length 0.75 after
    // it.
    spanStart += spanLength * position;
    spanLength *= 1.0 - position;
  }
}

void LPanZoomEffect::SplitAt(LEffect* tail, double position) {
  auto* t = dynamic_cast<LPanZoomEffect*>(tail);
  if (!t) return;
  double cut[4];
  // The cut rectangle is computed in full before end is overwritten. A corner moving from 0 to
  // 0.25 and cut at 0.5 gives 0.125, where this part ends and the tail begins.
  for (int i = 0; i < 4; ++i) cut[i] = start[i] + (end[i] - start[i]) * position;
  for (int i = 0; i < 4; ++i) {
    t->start[i] = cut[i];
    t->end[i] = end[i];
    end[i] = cut[i];
  }
}

void LPanZoomEffect::AdjustOutputSize(int32_t* width, int32_t* height) const {
  if (!*width || !*height || !HasAspect()) return;
  // Compares the shapes crosswise in 64 bits, so the products cannot overflow. For 1440 x 1080 at
  // 16:9, 12960 is below 17280, so the picture is too narrow and the width is recomputed, to 1920;
  // otherwise the height is.
  if (int64_t{*width} * aspectHeight < int64_t{*height} * aspectWidth)
    RatioSide(*height, aspectWidth, aspectHeight, width);
  else
    RatioSide(*width, aspectHeight, aspectWidth, height);
}
