// Drawing operations of the transitions on image textures: the outgoing
// image curling away as a page, and flying apart as 100 x 100 shards. Both
// work in BGRA32 and fail (the caller draws otherwise) when the GPU is not
// usable.
#pragma once

#include <cstdint>

struct LImageBuffer;

// The page-curl angles for a progress of 0 to 1, in radians.
void PageCurlAngles(double progress, float* theta, float* rho);
// The 2400 indices of the 21 x 21 page mesh for the lifted corner.
void BuildPageCurlIndices(bool startLeft, bool startTop, uint16_t* indices);
// The mesh point (x, y) of the page moved by the curl: clip x, y and z.
void CurlPagePoint(float x, float y, float theta, float rho, bool startLeft, bool startTop, float out[3]);

bool DrawPageCurlGpu(LImageBuffer& destination, const LImageBuffer& source, double progress, bool startLeft,
                     bool startTop);
// depths and angles: 10000 floats each, row by row from the bottom row.
bool DrawShatterGpu(LImageBuffer& destination, const LImageBuffer& source, const float* depths, const float* angles);
class LSceneRasterizer;
struct LSceneTexture;
// Draws the shards into the scene (the drawing of DrawShatterGpu).
bool RenderShards(LSceneRasterizer& scene, const LSceneTexture& texture, const float* depths, const float* angles);
// The opacity a shard of that depth is drawn with; 0 when it is not drawn.
float ShardOpacity(float depth);
