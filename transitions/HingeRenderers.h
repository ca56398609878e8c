// The 3D transitions that turn parts of the picture on hinges, drawn on the
// scene renderer: Cube Spin (id 40) turns a box with A and B on two faces,
// Blinds (id 43) turns slats, Doors (id 42) swings two doors open or shut.
#pragma once

#include <cstdint>

#include "effects/TransformMatrix.h"
#include "gpu/D3DRenderer.h"
#include "transitions/TransitionRenderer.h"

class LCubeSpinRenderer : public LTransitionRenderer {
 public:
  // "distance direction smooth": distance 0..20, direction 1 Right, 2 Left,
  // 3 Up, 4 Down (others 1), smooth for any non-zero number.
  explicit LCubeSpinRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;

  float distance = 0;
  uint32_t direction = 1;
  bool smooth = true;

 private:
  LD3DRenderer renderer_;
  LD3DTexture faceA_{&renderer_}, faceB_{&renderer_};
};

// The matrices (placement, camera and projection) of faces A and B at p.
void CubeSpinMatrices(float distance, uint32_t direction, bool smooth, double p, LMatrix4* faceA, LMatrix4* faceB);

// Places one face of the cube: its z raised by 1, turned by the direction's
// angles at p (offset pi/2 for face B), and pushed out along its normal.
void PlaceCubeFace(LMatrix4& m, uint32_t direction, double p, double offset);

class LBlindsRenderer : public LTransitionRenderer {
 public:
  // "horizontal count": vertical slats exactly when the first number is 0;
  // the count is kept within 1..20. Vertical and 5 without two numbers.
  explicit LBlindsRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;

  uint64_t count = 5;
  bool vertical = true;

 private:
  LD3DRenderer renderer_;
};

struct LSceneQuad;
// The background (0) and the two doors (1, 2) of Doors at p.
void DoorsQuads(bool sideBySide, bool zoom, bool close, double p, LSceneQuad quads[3]);

class LDoorsRenderer : public LTransitionRenderer {
 public:
  // "sideBySide zoom close", each on when exactly 1; 1 0 0 without three
  // numbers.
  explicit LDoorsRenderer(const char16_t* text);
  bool SupportsPixelFormat(int32_t format) override;
  bool Render(LImageBuffer& out, const LImageBuffer& a, const LImageBuffer& b, double progress) override;

  bool sideBySide = true, zoom = false, close = false;

 private:
  LD3DRenderer renderer_;
};
