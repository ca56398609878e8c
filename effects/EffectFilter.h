// LEffectFilter: the base of effect render nodes. It reads BGRA32 frames of
// its upstream's size (through a converter it puts in front), maps a frame's
// time to the clip position its keyframes use, and retries scene-renderer
// renders. Also the quiet sink kernels get and the pass-through construction.
#pragma once

#include <cstdint>

#include "base/threads/ProgressSink.h"
#include "frame/FrameFilter.h"

class LEffect;

// Null kinds of effect nodes (kFrameNullUnusable, 2, is the pass-through's).
inline constexpr uint8_t kFrameNullEffectUpstream = 6;

// What kernels inside a node receive: forwards the cancel query and waits,
// drops errors, texts and progress.
class LQuietProgressSink final : public LForwardingProgressSink {
 public:
  explicit LQuietProgressSink(LProgressSink* inner) : LForwardingProgressSink(inner) {}
  ~LQuietProgressSink() = default;
  void ShowError(const char16_t*) override {}
  void SetText(const char16_t*, int32_t) override {}
  void SetProgress(double) override {}
  void SetIndeterminate() override {}
  void SetDeterminate() override {}
};

// A filter over upstream that forwards everything; null kind 2 and the null
// format when the upstream is null. Nodes that take frames as they come
// derive from it.
class LPassThroughFilter : public LFrameFilter {
 public:
  explicit LPassThroughFilter(const LFrameSourcePtr& upstream);
};

class LEffectFilter : public LPassThroughFilter {
 public:
  // Converts the upstream to BGRA32 and takes the converter's format; null
  // kind 6 when the converter is null.
  explicit LEffectFilter(const LFrameSourcePtr& upstream);
  // The same, then the effect's AdjustOutputSize gives the node's size.
  LEffectFilter(const LFrameSourcePtr& upstream, const LEffect& sizing);

  // The frame time (ms) as a position 0..1 over the clip: the last frame
  // (one frame before the length) maps to 1.
  double GetProgress(int64_t timeMs) const;

  // Renders the effect for one frame into out (the tenth slot of nodes that
  // draw through the scene renderer); true on success. True with out left
  // empty leaves the frame as it is.
  virtual bool Render(LImageBuffer& out, const LVideoFrame& frame, int64_t timeMs) { return false; }
  // Whether the scene renderer can be used (nodes and tests may answer for
  // it).
  virtual bool SceneRendererAvailable() const;
  // Calls Render until it succeeds: at least two attempts unless cancelled,
  // more while the budget (ms) lasts, at most five. On success the result
  // replaces the frame's picture.
  bool RenderWithRetry(LProgressSink& sink, LVideoFrame& frame, uint32_t budgetMs);

 private:
  void ConvertUpstream();
};
