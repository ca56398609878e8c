// Shatter (id 29): A breaks into 100 x 100 pieces that spin and fly toward
// the viewer at their own speeds, fading out before they pass the camera,
// over B. The speeds and spins come from a fixed seed. Scene renderer;
// BGRA32 only.
#pragma once

#include <cstdint>
#include <vector>

#include "gpu/D3DRenderer.h"
#include "transitions/TransitionRenderer.h"

struct LShatterPiece {
  double speed;  // 4 .. 8
  double spin;   // 0 .. 1080 degrees
};

class LShatterRenderer : public LTransitionRenderer {
 public:
  LShatterRenderer();
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;
  const std::vector<LShatterPiece>& Pieces() const { return pieces_; }

 private:
  LD3DRenderer renderer_;
  std::vector<LShatterPiece> pieces_;
};

// The opacity of a piece lifted to h: fading from 2 to 4, 0 (not drawn)
// from 4 on.
float ShatterPieceOpacity(double h);
