/*
 * Composes one output picture from a stack of frame sources held as a linked list, top layer
 * first. ReadFrame walks the list downwards, moves on the layers whose next frame is due and stops
 * at the first opaque full-size frame; it then settles the output time and draws the gathered
 * frames. Layers below the stop are marked stale and sought again once uncovered. NextTime and
 * Advance share each layer's lookAhead, so a frame read only to learn its time is shown later
 * instead of being read twice.
 */
#include "render/LayerCompositor.h"

#include <algorithm>
#include <vector>

#include "base/containers/CheckedAlloc.h"
#include "frame/ImageScaling.h"
#include "render/LayerDrawing.h"
#include "render/PixelFormatSource.h"
#include "render/ResizeSource.h"

namespace {

constexpr int64_t kNoTime = 2147483647;

// A source of another aspect than the output: alpha formats are stretched
// to the output size, others go to BGRA32 at the largest size of their own
// aspect that fits (the compositor centres them).
LFrameSourcePtr FitLayerSource(const LFrameSourcePtr& source, int32_t outW, int32_t outH) {
  const LImageFormat& in = source->format.image;
  int64_t w = in.width, h = in.height;
  // Cross products compare the aspects without rounding: 1920x1080 and 1280x720 both give 1382400.
  // A 0 x 0 source would give 0 on both sides and pass as equal, which oneZero rules out.
  bool oneZero = (outW == 0 || outH == 0) != (w == 0 || h == 0);
  if (!oneZero && int64_t{outW} * h == w * outH) return source;
  if (PixelFormatHasAlpha(in.format) || w <= 0 || h <= 0) return CreateResizedFrameSource(source, outW, outH, true);
  int32_t fitW = 0, fitH = 0;
  FitSize(in.width, in.height, outW, outH, &fitW, &fitH);
  return CreateResizedFrameSource(CreatePixelFormatSource(source, kPixelBgra32), fitW, fitH, false);
}

// Lazy frames are not drawn, so IsOpaqueFull must not count them as covering, or the layers
// beneath would be skipped too.
bool IsLazy(const LVideoFrame& frame) { return frame.buffer.store && frame.buffer.store->kind == kImageStoreLazy; }

}  // namespace

// The first read is timed as one right after a seek to 0: its layers are
// sought there, and the picture takes the time of their frames rather than
// the next frame time.
LLayerCompositor::LLayerCompositor(const LVideoFormat& output) : justSought(true) { format = output; }

LLayerCompositor::~LLayerCompositor() {
  while (LCompositorLayer* layer = layers) {
    layers = layer->next;
    delete layer;
  }
}

void LLayerCompositor::AddLayer(const LFrameSourcePtr& source, bool readAhead) {
  auto* layer = CheckedNew<LCompositorLayer>();
  if (!layer) return;
  layer->source = FitLayerSource(source, format.image.width, format.image.height);
  layer->readAhead = readAhead;
  layer->next = layers;
  layers = layer;
  length = std::max(length, layer->source->length);
}

bool LLayerCompositor::IsOpaqueFull(const LVideoFrame& frame) const {
  return frame.IsValid() && !IsLazy(frame) && !PixelFormatHasAlpha(frame.buffer.format) &&
         frame.buffer.width == format.image.width && frame.buffer.height == format.image.height;
}

// A failed read leaves the target's frame as it was; after a good one the target's old buffer is
// what the next read fills.
bool LLayerCompositor::ReadInto(LCompositorLayer& layer, LVideoFrame& target, LProgressSink& sink, uint32_t waitMs) {
  if (!layer.source->ReadFrame(sink, layer.readBuffer, waitMs)) return false;
  layer.readBuffer.Swap(target);
  return true;
}

int64_t LLayerCompositor::NextTime(LCompositorLayer& layer, LProgressSink& sink, uint32_t waitMs) {
  if (layer.lookAhead.IsValid()) return layer.lookAhead.time;
  if (!layer.readAhead) {
    if (layer.nextTime != -1) return layer.nextTime;
    LFrameQuery query;
    query.sink = &sink;
    query.waitMs = waitMs;
    if (layer.source->Query(kQueryNextFrameTime, &query, 0)) return layer.nextTime = query.nextTime;
  }
  // Reached also with readAhead off, when the source does not answer the query.
  if (ReadInto(layer, layer.lookAhead, sink, waitMs)) return layer.lookAhead.time;
  layer.lookAhead.Reset();
  return -1;
}

bool LLayerCompositor::Advance(LCompositorLayer& layer, LProgressSink& sink, uint32_t waitMs) {
  layer.nextTime = -1;
  if (layer.lookAhead.IsValid()) {
    layer.readBuffer.Swap(layer.current);  // the old picture's buffer is reused by the next read
    layer.current.MoveFrom(layer.lookAhead);
    return true;
  }
  if (ReadInto(layer, layer.current, sink, waitMs)) return true;
  layer.current.Reset();
  return false;
}

bool LLayerCompositor::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  // Per-call lists kept between calls, so steady reading allocates nothing.
  std::vector<LCompositorLayer*>& order = order_;
  std::vector<int64_t>& next = next_;
  std::vector<LCompositorLayer*>& visible = visible_;
  order.clear();
  visible.clear();
  for (LCompositorLayer* l = layers; l; l = l->next) order.push_back(l);
  next.assign(order.size(), -1);
  int64_t c = kNoTime, d = kNoTime, e = -1;
  // A finished layer is due at its source's length, so its last picture stays until then: with a
  // last frame at 960 and length 1000, Advance runs at 1000 and its failed read clears the layer.
  auto nextOrLength = [&](LCompositorLayer& l) {
    int64_t t = NextTime(l, sink, waitMs);
    return t == -1 ? l.source->length : t;
  };

  for (size_t k = 0; k < order.size(); ++k) {
    LCompositorLayer& layer = *order[k];
    if (sink.IsCancelled()) return false;
    bool wasStale = layer.stale;
    if (wasStale) {
      // The seek goes to the lowest layer's next time recorded in this pass, the moment the
      // picture is changing to; with none recorded, as after a seek, currentTime serves.
      int64_t h = currentTime;
      for (size_t j = next.size(); j-- > 0;) {
        if (next[j] != -1) {
          h = next[j];
          break;
        }
      }
      for (size_t j = k; j < order.size(); ++j) {
        LCompositorLayer& below = *order[j];
        below.lookAhead.Reset();
        below.current.Reset();
        below.nextTime = -1;
        if (below.source->Seek(h)) below.stale = false;
      }
    }
    if (!layer.current.IsValid()) ReadInto(layer, layer.current, sink, waitMs);
    // After a seek the latest frame at or before the sought time sets the time: sought to 100 with
    // frames at 80, 95 and 120, e ends as 95 and d as 120, and 95 is taken.
    if (justSought) {
      if (!layer.current.IsValid()) continue;
      int64_t t = layer.current.time;
      c = std::min(c, t);
      if (currentTime < t)
        d = std::min(d, t);
      else
        e = std::max(e, t);
    } else {
      int64_t h = nextOrLength(layer);
      // Entries in next stay as they were before any layer advanced in this pass. With layers due
      // at 40 and 50, the top one advances, and the second still compares with 40 and waits; the
      // top's new time, say 80, would let it move too early.
      for (size_t j = 0; j < order.size(); ++j) {
        LCompositorLayer& m = *order[j];
        if (!m.current.IsValid()) ReadInto(m, m.current, sink, waitMs);
        if (next[j] == -1) next[j] = nextOrLength(m);
        h = std::min(h, next[j]);
        if (IsOpaqueFull(m.current)) break;
      }
      int64_t l = nextOrLength(layer);
      // A stale layer was just sought to this moment and read, so advancing it would skip a frame.
      if (h == l && !wasStale) Advance(layer, sink, waitMs);
      if (!layer.current.IsValid()) continue;
      c = std::min(c, l);
    }
    if (IsLazy(layer.current)) continue;
    visible.push_back(&layer);
    if (IsOpaqueFull(layer.current)) {
      for (size_t j = k + 1; j < order.size(); ++j) order[j]->stale = true;
      break;
    }
  }

  // Outside a seek the time rises by at least 1 for each picture, even when c has not moved.
  if (justSought)
    currentTime = e != -1 ? e : d;
  else
    currentTime = std::max(currentTime + 1, c);
  justSought = false;

  // If no layer holds a frame, the time has become kNoTime, which ends the stream for any smaller
  // length. Black is for layers whose frames are all lazy.
  if (visible.empty()) {
    if (currentTime >= length) return false;
    if (!frame.IsValid() || !frame.buffer.Format().IsEqual(format.image)) frame.Prepare(format.image, 0, true);
    if (frame.buffer.FillOpaqueBlack() != 0) return false;
    frame.time = ++currentTime;
    frame.flags = 0;
    return true;
  }
  if (visible.size() == 1) {
    const LVideoFrame& only = visible[0]->current;
    if (only.buffer.width == format.image.width && only.buffer.height == format.image.height) {
      if (!frame.CopyFrom(only)) return false;
      frame.time = currentTime;
      return true;
    }
  }
  frame.Prepare(format.image, currentTime, false);
  frame.flags = 0;
  if (!frame.buffer.CreateFilled(LColorAlpha{0, 0})) return false;
  // The list runs from the top down, so it is drawn in reverse.
  for (size_t i = visible.size(); i-- > 0;) {
    const LVideoFrame& layerFrame = visible[i]->current;
    if (IsLazy(layerFrame)) continue;
    if (!frame.IsValid() || !layerFrame.IsValid() || !DrawLayer(frame.buffer, layerFrame.buffer)) return false;
  }
  frame.time = currentTime;
  return true;
}

bool LLayerCompositor::Seek(int64_t timeMs) {
  bool any = false;
  for (LCompositorLayer* l = layers; l; l = l->next) {
    l->lookAhead.Reset();
    l->current.Reset();
    l->nextTime = -1;
    if (l->source->Seek(timeMs)) {
      l->stale = false;
      any = true;
    }
  }
  currentTime = timeMs;
  justSought = true;
  return any;
}

bool LLayerCompositor::Query(uint32_t code, void* data, uint64_t extra) {
  if (code == kQueryCanPeekTime) return false;
  bool any = false;
  // The |= does not short-circuit, so layers after the first that answers are still asked.
  for (LCompositorLayer* l = layers; l; l = l->next) any |= l->source->Query(code, data, extra);
  return any;
}
