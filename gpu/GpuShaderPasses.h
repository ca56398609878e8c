// The family of image shader passes: a record's shader over one, two, three
// or any number of source images into a destination texture whose format and
// size a template gives. Each returns false instead of drawing whenever the
// GPU path is not available; the callers then draw on the CPU.
#pragma once

#include <cstdint>

#include "frame/ImageGpu.h"
#include "gpu/GpuConstants.h"

struct LImageBuffer;

bool RunGpuShader(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                  const LImageBuffer& source, const LImageBuffer& templateImage);
bool RunGpuShaderNoConst(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source,
                         const LImageBuffer& templateImage);
// The template is the destination when it has a format and a size, else the
// source.
bool RunGpuShaderAuto(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source);
// The result replaces the image (same format and size).
bool RunGpuShaderInPlace(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& image);
bool RunGpuShaderInPlaceNoConst(LGpuShaderRef& record, LImageBuffer& image);
bool RunGpuShader2(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source1,
                   const LImageBuffer& source2, const LImageBuffer& templateImage);
bool RunGpuShader2Const(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                        const LImageBuffer& source1, const LImageBuffer& source2, const LImageBuffer& templateImage);
bool RunGpuShader3(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                   const LImageBuffer& source1, const LImageBuffer& source2, const LImageBuffer& source3,
                   const LImageBuffer& templateImage);
// Fails at once when the destination's texture is one of the sources'.
bool RunGpuShaderN(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                   const LImageBuffer* const* sources, int32_t count, const LImageBuffer& templateImage);
// The caller's quad (strip order, clip space), with an optional 4 x 4
// row-vector matrix applied to its positions.
bool RunGpuShaderConst(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source,
                       const LGpuQuadVertex quad[4], const LImageBuffer& templateImage,
                       const LGpuConstants* constants, const float* vertexConstants);
bool RunGpuShader2Quad(LGpuShaderRef& record, LImageBuffer& destination, const LImageBuffer& source1,
                       const LImageBuffer& source2, const LGpuQuadVertex quad[4], const LImageBuffer& templateImage,
                       const LGpuConstants* constants);
// The quad from a texture rectangle and a position rectangle.
bool RunGpuShader2Rects(LGpuShaderRef& record, const LGpuConstants* constants, LImageBuffer& destination,
                        const LImageBuffer& source1, const LImageBuffer& source2, const double textureRect[4],
                        const double positionRect[4], const float* vertexConstants,
                        const LImageBuffer& templateImage);
// Copies, scales, crops and places the source as the quad says: BGRA to
// BGRA, NV12 to NV12 and I420 to NV12.
bool TransformColoursGpu(LImageBuffer& destination, const LImageBuffer& source, const LGpuQuadVertex quad[4],
                         const LImageBuffer& templateImage);
