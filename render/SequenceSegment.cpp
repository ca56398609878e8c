/*
 * Builds the frame source for one time range of a sequence. The Build method that fits the
 * segment's kind fills source and returns false for another kind. Plain segments and both sides of
 * a transition go through BuildViewSource, which makes one layer per shown track with
 * CreateTrackLayer, in sequence time, and cuts it to the segment. A transition then mixes its two
 * views, or in preview plays from the video cache when that is complete.
 */
#include "render/SequenceSegment.h"

#include <algorithm>
#include <cstdlib>

#include "base/containers/CheckedAlloc.h"
#include "base/system/SettingsAccess.h"
#include "base/text/Strings.h"
#include "frame/ColorFrameSource.h"
#include "frame/PixelFormat.h"
#include "project/sequence/Track.h"
#include "project/sequence/Transition.h"
#include "render/CachedFrameSource.h"
#include "render/CenterCropSource.h"
#include "render/LayerCompositor.h"
#include "render/ReadAheadFrameSource.h"
#include "render/TimeWindowSource.h"
#include "render/TrackFrameSource.h"
#include "render/VideoCache.h"

namespace {

// The largest signed 32-bit value, used as a length that a segment's cut can always be taken from.
constexpr int64_t kUnlimitedMs = 2147483647;

LFrameSourcePtr TransparentBlack(const LVideoFormat& output, int64_t lengthMs) {
  LColorAlpha clear;
  clear.color = 0;
  clear.alpha = 0;
  return LFrameSourcePtr(CheckedNew<LColorAlphaFrameSource>(output, clear, lengthMs, false));
}

// A source on the sequence time line cut to [start, end) and re-based to 0.
LFrameSourcePtr CutTo(const LFrameSourcePtr& source, int64_t start, int64_t end) {
  // With start 4000 and end 9000, sequence time 4000 becomes local time 0 and the result covers
  // 5000 ms.
  return CreateTimeWindowSource(source, start, end);
}

// Parses the setting by its leading number: "12.5px" gives 12.5, and text with no number at its
// start gives 10.0. Copying stops at the first non-ASCII character, so strtod sees plain narrow
// text.
double BlurPaddingStrength() {
  char16_t text[64];
  ReadSettingString(u"ExportDialog", u"BlurPaddingStrength", u"10.0", text);
  LStringA narrow;
  for (const char16_t* p = text; *p && *p < 128; ++p) narrow.AppendChar(static_cast<char>(*p));
  char* end = nullptr;
  const double v = std::strtod(narrow.c_str(), &end);
  return end && end != narrow.c_str() ? v : 10.0;
}

}  // namespace

LSequenceSegment::LSequenceSegment() = default;

// The segment owns its transition copy, so a pointer stored there must not be deleted elsewhere.
LSequenceSegment::~LSequenceSegment() { delete transition; }

bool LSequenceSegment::BuildEmpty(const LVideoFormat& output) {
  if (kind != kSegmentEmpty) return false;
  // An output format with alpha gets a transparent picture, so whatever lies under the render can
  // show through; other formats get black.
  if (PixelFormatHasAlpha(output.image.format)) {
    source = TransparentBlack(output, end);
  } else {
    const uint32_t black = 0;
    CreateColorFrameSource(&source, output, &black, end, false);
  }
  return !source->IsNull();
}

// The layer runs on the whole sequence's time line, not the segment's; the caller has to cut it. A
// null layer is handed back without the read-ahead wrapper, so callers can still test it with
// IsNull.
LFrameSourcePtr LSequenceSegment::CreateTrackLayer(const LVideoFormat& output, const LSequenceSourceOptions& options,
                                                   LTrack& track, LProject* project, bool notFirstLayer,
                                                   int64_t sequenceLength) {
  LTrackSourceOptions t;
  t.preview = options.preview;
  t.useVideoCache = options.preview;
  t.view = options.view;
  t.keepStereoPair = options.keepStereoPair;
  t.resizeMode = options.resizeMode;
  t.renderHint = options.renderHint;
  t.blurPaddingStrength = BlurPaddingStrength();
  // Preview gives up scaling quality and uses the video cache; export does the reverse.
  t.highQualityScaling = !options.preview;
  t.notFirstLayer = notFirstLayer;
  t.sequenceLength = sequenceLength;
  LFrameSourcePtr layer(CheckedNew<LTrackFrameSource>(track, project, output, t));
  if (readAhead && !layer->IsNull()) layer = LFrameSourcePtr(CheckedNew<LReadAheadFrameSource>(layer, 2, false));
  return layer;
}

// Gives the picture of one set of tracks in segment-local time. No tracks, or a single track
// without a usable layer, gives transparent frames rather than a null source, so a transition
// still has something to mix on that side.
LFrameSourcePtr LSequenceSegment::BuildViewSource(const LVideoFormat& output, const std::vector<LTrack*>& tracks,
                                                  const LSequenceSourceOptions& options,
                                                  const std::vector<LHandle>& view, LProject* project,
                                                  int64_t sequenceLength) {
  auto transparent = [&] {
    LVideoFormat f = output;
    // Transparency needs an alpha channel, so this source is BGRA32 even when the output format
    // has none.
    f.image.Set(kPixelBgra32, output.image.width, output.image.height);
    return CutTo(TransparentBlack(f, kUnlimitedMs), start, end);
  };
  if (view.empty()) return transparent();
  // One track with nothing above it needs no compositing; centring its layer in the output size is
  // enough.
  if (view.size() == 1 && baseLayer->IsNull()) {
    for (LTrack* track : tracks) {
      if (track->GetHandle() != view.front()) continue;
      LFrameSourcePtr layer = CreateTrackLayer(output, options, *track, project, false, sequenceLength);
      if (layer->IsNull()) break;
      return CutTo(CreateCenterCropFrameSource(layer, output.image.width, output.image.height), start, end);
    }
    return transparent();
  }
  auto* compositor = CheckedNew<LLayerCompositor>(output);
  LFrameSourcePtr result(compositor);
  if (!compositor) return result;
  bool first = true;
  // The loop follows the order of tracks, not of view, so layers are added in track order however
  // the handles in view are sorted.
  for (LTrack* track : tracks) {
    if (std::find(view.begin(), view.end(), track->GetHandle()) == view.end()) continue;
    LFrameSourcePtr layer = CreateTrackLayer(output, options, *track, project, !first, sequenceLength);
    if (layer->IsNull()) continue;
    // Cleared only once a layer has been made: if the first shown track gives a null layer, the
    // next one is still built as the first layer.
    first = false;
    compositor->AddLayer(CutTo(layer, start, end), readAhead);
  }
  // Added last, which puts it above the tracks; it does not take part in read-ahead.
  if (!baseLayer->IsNull()) compositor->AddLayer(CutTo(baseLayer, start, end), false);
  return result;
}

bool LSequenceSegment::BuildPlain(const LVideoFormat& output, const std::vector<LTrack*>& tracks,
                                  const LSequenceSourceOptions& options, LProject* project, int64_t sequenceLength) {
  if (kind != kSegmentPlain) return false;
  source = BuildViewSource(output, tracks, options, viewA, project, sequenceLength);
  return !source->IsNull();
}

bool LSequenceSegment::BuildTransition(const LVideoFormat& output, const std::vector<LTrack*>& tracks,
                                       const LSequenceSourceOptions& options, LProject* project,
                                       int64_t sequenceLength) {
  if (kind != kSegmentTransition || !transition) return false;
  // An id of 0 skips the cache lookup. When the cached render is complete, neither view is built
  // and the cache wrapper gets no upstream source.
  const uint16_t id = transition->GetCacheId();
  if (options.preview && id != 0 && (LVideoCache::Get()->State(id) & kCacheIdComplete)) {
    source = WrapWithVideoCache(id, LFrameSourcePtr());
    return !source->IsNull();
  }
  LTransitionMix mix;
  // Both views are cut to the same segment range, so local time 0 is the same sequence moment on
  // either side of the mix.
  mix.a = BuildViewSource(output, tracks, options, viewA, project, sequenceLength);
  mix.b = BuildViewSource(output, tracks, options, viewB, project, sequenceLength);
  mix.type = transition->GetType();
  mix.data = transition->GetData();
  mix.durationA = transition->duration;
  mix.durationB = transition->duration;
  mix.format = output;
  mix.clipADuration = mix.a->length;
  mix.duration = transition->duration;
  source = CreateTransitionSource(mix);
  if (options.preview) source = WrapWithVideoCache(id, source);
  return !source->IsNull();
}
