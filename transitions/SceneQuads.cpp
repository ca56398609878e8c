#include "transitions/SceneQuads.h"

#include <cmath>

#include "gpu/D3DRenderer.h"

bool DrawTexturedQuad(LD3DRenderer& renderer, const LD3DTexture& texture, const LTextureRect& rect,
                      const LQuadCorners& c, float opacity, uint32_t colour) {
  if (!std::isfinite(opacity)) return false;
  const float o = opacity < 0 ? 0 : (opacity > 1 ? 1 : opacity);
  renderer.SetDrawColour(colour, static_cast<uint8_t>(o * 255.0f + 0.5f));
  // The scene's texture rows run from the top.
  const float vBottom = 1.0f - rect.bottom, vTop = 1.0f - rect.top;
  auto at = [&](int i, float u, float v) { return LSceneVertex{c.p[i][0], c.p[i][1], c.p[i][2], u, v}; };
  const LSceneVertex p0 = at(0, rect.left, vBottom), p1 = at(1, rect.right, vBottom), p2 = at(2, rect.left, vTop),
                     p3 = at(3, rect.right, vTop);
  const LSceneVertex strip[6] = {p2, p3, p0, p3, p1, p0};
  const bool drawn = renderer.DrawTriangles(strip, 2, texture);
  renderer.SetDrawColour(0xFFFFFF, 255);
  return drawn;
}

LQuadCorners FullFrameCorners() { return {{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}}}; }

LMatrix4 ScenePerspective() { return FrustumMatrix(-1, 1, -1, 1, 1, 10); }

bool UseMatrix(LD3DRenderer& renderer, const LMatrix4& matrix) { return renderer.SetTransform(matrix.m); }
