// LLayerCompositor: stacks several frame sources of one output format into
// one picture. Each layer keeps its own frame timing: a picture comes
// whenever any visible layer reaches its next frame, and layers under an
// opaque full-size frame are neither read nor drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/FrameSource.h"

struct LCompositorLayer {
  LCompositorLayer* next = nullptr;
  LFrameSourcePtr source;
  LVideoFrame lookAhead;  // the next frame, when read ahead
  int64_t nextTime = -1;  // cached next-frame answer; -1 not asked yet
  LVideoFrame current;    // what the layer shows now
  LVideoFrame readBuffer;  // reads go here and are swapped into their target
  bool readAhead = false;  // learn the next time by reading the next frame
  bool stale = true;       // sought again before use
};

class LLayerCompositor : public LFrameSource {
 public:
  explicit LLayerCompositor(const LVideoFormat& output);
  ~LLayerCompositor() override;

  // The layer added last is on top. A source of another aspect is fitted to
  // the output first; one of the same aspect is drawn centred as it is.
  void AddLayer(const LFrameSourcePtr& source, bool readAhead);

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  // Code 3 is false; others go to every layer, true when any answers.
  bool Query(uint32_t code, void* data, uint64_t extra) override;

  LCompositorLayer* layers = nullptr;  // top first
  int64_t currentTime = 0;
  bool justSought = false;  // the first read counts as one after a seek

 private:
  bool ReadInto(LCompositorLayer& layer, LVideoFrame& target, LProgressSink& sink, uint32_t waitMs);
  int64_t NextTime(LCompositorLayer& layer, LProgressSink& sink, uint32_t waitMs);
  bool Advance(LCompositorLayer& layer, LProgressSink& sink, uint32_t waitMs);
  bool IsOpaqueFull(const LVideoFrame& frame) const;

  std::vector<LCompositorLayer*> order_;
  std::vector<int64_t> next_;
  std::vector<LCompositorLayer*> visible_;
};
