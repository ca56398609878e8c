/*
 * Shared helpers that draw a textured quad and supply the matrices of a scene. The draw colour is
 * renderer state, so DrawTexturedQuad sets it before each draw and puts it back.
 */
#include "transitions/SceneQuads.h"

#include <cmath>

#include "gpu/D3DRenderer.h"

bool DrawTexturedQuad(LD3DRenderer& renderer, const LD3DTexture& texture, const LTextureRect& rect,
                      const LQuadCorners& c, float opacity, uint32_t colour) {
  if (!std::isfinite(opacity)) return false;
  const float o = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
  renderer.SetDrawColour(colour, 255);
  LD3DCorner corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = {c.p[i][0], c.p[i][1], c.p[i][2]};
  const bool drawn = texture.Draw({rect.left, rect.bottom, rect.right, rect.top}, corners, o);
  // Back to white, or the next draw that sets no colour would be tinted.
  renderer.SetDrawColour(0xFFFFFF, 255);
  return drawn;
}

LQuadCorners FullFrameCorners() { return {{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}}; }

LMatrix4 ScenePerspective() { return FrustumMatrix(-1, 1, -1, 1, 1, 10); }

bool UseMatrix(LD3DRenderer& renderer, const LMatrix4& matrix) { return renderer.SetTransform(matrix.m); }
