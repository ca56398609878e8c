// The core of every image shader pass: one quad (the full target or the
// caller's) drawn with a record's shader from views into a texture of the
// template's format (BGRA, BGRX, or NV12 as a luma and a chroma target).
#pragma once

#include <cstdint>

#include "frame/ImageGpu.h"
#include "gpu/GpuConstants.h"
#include "platform/GpuBackend.h"

class LGpuDevice;
class LGpuTexture;
struct LImageFormat;

// At most this many views: the pixel stage's texture registers.
inline constexpr int32_t kGpuPassRegisters = 8;

// quad: four corners in strip order, or null for the full target; matrix: a
// 4 x 4 row-vector transform of the positions, or null for the identity.
// Non-finite corners or matrices are refused. constants: copied to b0 (1 to
// 512 bytes) or null.
bool RunGpuPass(LGpuDevice** slot, LGpuShaderRef& record, LGpuTexture* target, const LImageFormat& templateImage,
                const LGpuPassView* views, int32_t viewCount, const LGpuConstants* constants,
                const LGpuQuadVertex* quad, const float* matrix);
// Strip corners from two rectangles {left, top, right, bottom}: texture
// coordinates and clip-space positions.
void BuildQuadVertices(const double textureRect[4], const double positionRect[4], LGpuQuadVertex out[4]);
// The device's full-target quad.
extern const LGpuQuadVertex kFullTargetQuad[4];
// A pass of the shader from the views into the target over a viewport of
// width x height, drawing the strip; constants, sampling and blending off.
LGpuPass MakeGpuPass(uint32_t shader, const LGpuPassView* views, int32_t viewCount, LGpuPassView target,
                     int32_t width, int32_t height, const LGpuPassVertex* vertices, int32_t vertexCount);
// Strip corners for the backend, moved by the matrix; false when any result
// is not finite.
bool TransformQuad(const LGpuQuadVertex quad[4], const float* matrix, LGpuPassVertex out[4]);
