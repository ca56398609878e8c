// LStereoFrameNode: a stereoscopic clip laid out for the output. Each frame
// of the input layout is split into its left and right images (a flat clip
// gets a synthesised pair) and joined into the output layout; flat outputs
// take one eye. With the stretch flag the result keeps the clip's frame size.
#pragma once

#include <cstdint>

#include "frame/FrameFilter.h"

class LStereoFrameNode final : public LFrameFilter {
 public:
  LStereoFrameNode(const LFrameSourcePtr& upstream, int32_t input, int32_t output, bool stretch);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;

 private:
  int32_t input_;
  int32_t output_;
  bool stretch_;
  LVideoFrame source_;
};

// The factory the clip video opening calls (media/index/ClipVideoOpen.h).
LFrameSourcePtr CreateStereoFrameNode(const LFrameSourcePtr& upstream, int32_t input, int32_t output, bool stretch);
