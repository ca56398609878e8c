// Blank clips: solid colours, gradients and patterns.
#include "project/clips/BlankClip.h"

#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "base/text/Format.h"
#include "project/ArrayAppend.h"
#include "project/RecordValues.h"
#include "project/RenderNodes.h"

namespace {

constexpr int32_t kPatternCount = 57;
// The pattern pictures have consecutive resource numbers, so index 0 is 3029 and the last index,
// 56, is 3085.
constexpr int32_t kFirstPatternResource = 3029;
// 2^-23, about 0.00000012: a stop this close to 0 or 1 counts as lying on the end of the gradient.
constexpr float kPositionSlack = 0x1p-23f;

}  // namespace

// The base constructor copies the handle and the shared clip state; the look is copied by the
// helper that CopyFrom uses too, so a new look field has to be added only there.
LBlankClip::LBlankClip(const LBlankClip& other) : LClip(other) { CopyLookFrom(other); }

void LBlankClip::CopyLookFrom(const LBlankClip& other) {
  blankType = other.blankType;
  colour = other.colour;
  alpha = other.alpha;
  stops.used = 0;
  for (uint64_t i = 0; i < other.stops.used; ++i) AppendToArray(stops, other.stops[i]);
  patternIndex = other.patternIndex;
  patternScale = other.patternScale;
  patternSmooth = other.patternSmooth;
  gradientFrom[0] = other.gradientFrom[0];
  gradientFrom[1] = other.gradientFrom[1];
  gradientTo[0] = other.gradientTo[0];
  gradientTo[1] = other.gradientTo[1];
  gradientType = other.gradientType;
}

LClip* LBlankClip::Clone() const { return CheckedNew<LBlankClip>(*this); }

void LBlankClip::CopyFrom(const LClip& other, bool withEffects) {
  // The type test makes the cast below valid. A clip of another kind changes nothing here, not
  // even the base state.
  if (other.GetType() != kClipBlank) return;
  LClip::CopyFrom(other, withEffects);
  CopyLookFrom(static_cast<const LBlankClip&>(other));
  MarkModified();
}

// The base keys come first, then one group per blank type. Without full, only the group of the
// current type is written and the blanktype key is left out, so settings that do not show stay out
// of the description.
void LBlankClip::WriteParams(LStringA* text, bool full, bool rawTimes, const LProject* project,
                             const LClip* otherClip) const {
  WriteBaseParams(text, full, rawTimes, project, otherClip);
  auto put = [text](const char* format, auto... values) {
    AppendFormatStringA(text, format, FormatArgs(values...).data());
  };
  if (full) put("&blanktype=%i", blankType);
  if (full || blankType == kBlankSolid) put("&color=%i", static_cast<int32_t>(colour));
  if (full || blankType == kBlankGradient) {
    // Without stops the numstops key is missing, which ReadParams takes as a count of 0.
    if (stops.used > 0) {
      put("&numstops=%d", static_cast<int32_t>(stops.used));
      for (uint64_t i = 0; i < stops.used; ++i) {
        const auto n = static_cast<int32_t>(i);
        // Positions are stored as whole percent and the cast drops the rest: 0.333 is written as
        // 33 and loads as 0.33. The gradient end points below are stored the same way.
        put("&stopcolor%d=%d&stoppos%d=%d&stopalpha%d=%d", n, static_cast<int32_t>(stops[i].colour), n,
            static_cast<int32_t>(stops[i].position * 100.0f), n, static_cast<int32_t>(stops[i].alpha));
      }
    }
    put("&gradienttype=%d", gradientType);
    put("&gradientfromx=%d&gradientfromy=%d&gradienttox=%d&gradienttoy=%d",
        static_cast<int32_t>(gradientFrom[0] * 100.0f), static_cast<int32_t>(gradientFrom[1] * 100.0f),
        static_cast<int32_t>(gradientTo[0] * 100.0f), static_cast<int32_t>(gradientTo[1] * 100.0f));
  }
  if (full || blankType == kBlankPattern)
    put("&patternidx=%d&patternscale=%f&patternsmooth=%d", static_cast<int32_t>(patternIndex), patternScale,
        patternSmooth ? 1 : 0);
  text->Terminate();
}

void LBlankClip::ReadParams(const LParamMap& map) {
  ReadBaseParams(map);
  colour = static_cast<uint32_t>(RecordInt32(map, "color", 0));
  // A loaded clip starts opaque; this value also goes into the two fallback stops below.
  alpha = 255;
  const int32_t olderGradient = RecordInt32(map, "gradient", 0);
  // The gradient key matters only when blanktype is missing: 1 then selects a gradient, and any
  // other value a solid colour.
  blankType = RecordInt32(map, "blanktype", olderGradient == 1 ? kBlankGradient : kBlankSolid);
  stops.used = 0;
  const int32_t count = RecordInt32(map, "numstops", 0);
  // A record without stops gets two of the same colour at 0 and 1, so switching the clip to a
  // gradient shows a flat picture in its colour.
  if (count == 0) {
    AppendToArray(stops, LGradientStop{colour, alpha, 0.0f});
    AppendToArray(stops, LGradientStop{colour, alpha, 1.0f});
  }
  // A damaged count cannot name more stops than the record holds keys.
  const int64_t bounded = std::min<int64_t>(count, RecordPairCount(map));
  // A negative count skips both the fallback above and this loop, which leaves no stops;
  // CreateSourceNode has a case for that.
  for (int64_t i = 0; i < bounded; ++i) {
    LGradientStop stop;
    stop.colour = static_cast<uint32_t>(RecordInt32(map, LIndexedKey("stopcolor%d", i), 0));
    stop.position = static_cast<float>(RecordInt32(map, LIndexedKey("stoppos%d", i), 0) * 0.01);
    stop.alpha = static_cast<uint8_t>(RecordInt32(map, LIndexedKey("stopalpha%d", i), 255));
    AppendToArray(stops, stop);
  }
  // The defaults for missing keys match the field initialisers: type 4, running from (0, 0) to (0,
  // 1).
  gradientType = RecordInt32(map, "gradienttype", 4);
  gradientFrom[0] = static_cast<float>(RecordInt32(map, "gradientfromx", 0) * 0.01);
  gradientFrom[1] = static_cast<float>(RecordInt32(map, "gradientfromy", 0) * 0.01);
  gradientTo[0] = static_cast<float>(RecordInt32(map, "gradienttox", 0) * 0.01);
  gradientTo[1] = static_cast<float>(RecordInt32(map, "gradienttoy", 100) * 0.01);
  patternIndex = RecordInt32(map, "patternidx", 0);
  patternScale = map.GetDouble("patternscale", 10.0);
  patternSmooth = map.GetBool("patternsmooth", true);
}

// Builds the bare picture for the played duration, without effects. An unknown blank type or a
// pattern index out of range gives the null source.
LFrameSourcePtr LBlankClip::CreateSourceNode(LProject*, const LRenderOutput& output, const LRenderSettings&) {
  LRenderNodeFactory* nodes = GetRenderNodeFactory();
  const int64_t d = GetPlayedDuration();
  switch (blankType) {
    case kBlankSolid:
      return nodes->CreateSolidFrameSource(output, colour, alpha, d);
    case kBlankGradient: {
      if (stops.used == 0) return nodes->CreateSolidFrameSource(output, 0, 255, d);
      LArray<uint32_t> colours;
      LArray<float> positions;
      auto add = [&](const LGradientStop& s, float position) {
        // Alpha takes the top byte and the colour is masked to the lower 24 bits: alpha 255 with
        // colour 0x123456 becomes 0xFF123456.
        AppendToArray(colours, (static_cast<uint32_t>(s.alpha) << 24) | (s.colour & 0xFFFFFF));
        AppendToArray(positions, position);
      };
      const LGradientStop& first = stops[0];
      const LGradientStop& last = stops[stops.used - 1];
      // The outer stops are repeated at 0 and 1 when they do not reach the ends, so stops at 0.25
      // and 0.75 give the positions 0, 0.25, 0.75, 1. First and last go by array order; nothing is
      // sorted here.
      if (std::fabs(first.position) > kPositionSlack) add(first, 0.0f);
      for (uint64_t i = 0; i < stops.used; ++i) add(stops[i], stops[i].position);
      if (std::fabs(last.position - 1.0f) > kPositionSlack) add(last, 1.0f);
      // Both arrays are handed over with one count, so they must be equally long or the shorter
      // would be read past its end.
      if (colours.used != positions.used) return LFrameSourcePtr();
      return nodes->CreateGradientFrameSource(output, colours.items, positions.items,
                                              static_cast<int32_t>(colours.used), gradientFrom, gradientTo, d,
                                              gradientType);
    }
    case kBlankPattern:
      // ReadParams stores the index unchecked, so the range is tested here, on the 64-bit value
      // before it is narrowed.
      if (patternIndex < 0 || patternIndex >= kPatternCount) return LFrameSourcePtr();
      return nodes->CreatePatternFrameSource(output, kFirstPatternResource + static_cast<int32_t>(patternIndex),
                                             patternScale, patternSmooth, d);
    default:
      return LFrameSourcePtr();
  }
}
