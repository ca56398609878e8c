// LTransitionRenderer: the interface every transition renderer implements
// (mixing the frame of the outgoing clip A and the incoming clip B at a
// progress), and LTransitionRendererPtr, the handle that owns one.
#pragma once

#include <cstdint>
#include <memory>

struct LImageBuffer;

class LTransitionRenderer {
 public:
  virtual ~LTransitionRenderer() = default;
  // Whether frames of this pixel format can be mixed.
  virtual bool SupportsPixelFormat(int32_t format) = 0;
  // A size check; every renderer accepts every size and changes nothing.
  virtual bool AcceptsFrameSize(int32_t& width, int32_t& height) { return true; }
  // Writes the mix of a and b at progress (0 only a, 1 only b) into out;
  // true on success.
  virtual bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) = 0;
};

// Null when there is no renderer; assigning a new renderer destroys the old.
using LTransitionRendererPtr = std::unique_ptr<LTransitionRenderer>;
