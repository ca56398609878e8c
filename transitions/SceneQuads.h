// The drawing primitives the 3D transitions share on the scene renderer:
// the textured quad, the perspective projection (near 1, far 10, 90
// degrees) and the read-back of a scene into the output frame.
#pragma once

#include <cstdint>

#include "effects/TransformMatrix.h"

class LD3DRenderer;
class LD3DTexture;

struct LQuadCorners {
  float p[4][3];  // P0 .. P3: x, y, z
};

// Texture rectangle as fractions of the picture, measured from its left
// and its bottom edge.
struct LTextureRect {
  float left = 0, bottom = 0, right = 1, top = 1;
};

// A quad with its texture rectangle and the matrix it is drawn through.
struct LSceneQuad {
  LQuadCorners corners;
  LTextureRect rect;
  LMatrix4 matrix;
};

// P0 shows (left, bottom), P1 (right, bottom), P2 (left, top), P3 (right,
// top); drawn as the strip P2, P3, P0, P1 with the opacity, the texture
// multiplied by the colour (0x00BBGGRR; white leaves it as it is).
bool DrawTexturedQuad(LD3DRenderer& renderer, const LD3DTexture& texture, const LTextureRect& rect,
                      const LQuadCorners& corners, float opacity, uint32_t colour = 0xFFFFFF);
// The frame-filling quad: corners (-1, -1), (1, -1), (-1, 1), (1, 1) at z 0.
LQuadCorners FullFrameCorners();
// The standard frustum of left -1, right 1, bottom -1, top 1, near 1, far 10.
LMatrix4 ScenePerspective();
// Applies the matrix; false when it is refused (not finite).
bool UseMatrix(LD3DRenderer& renderer, const LMatrix4& matrix);
