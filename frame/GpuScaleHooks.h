// The GPU scalers the scaling front tries first. The GPU subsystem, beside
// this folder, registers them; until then (and in tests) they decline and
// the CPU engines run.
#pragma once

#include <cstdint>

struct LImageBuffer;

struct LGpuImageScalers {
  // Smooth (high-quality) and fast scaling into width x height; false when
  // the GPU cannot do it, leaving the destination for the next engine.
  bool (*smooth)(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) = nullptr;
  bool (*fast)(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) = nullptr;
  // Placement into width x height: the whole picture resized (stretch), kept
  // whole inside with bands (fit) or filling it with the overflow cut
  // (cover); crop keeps a rectangle {left, top, right, bottom} of the
  // source in pixels, the rest transparent.
  bool (*stretch)(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) = nullptr;
  bool (*fit)(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) = nullptr;
  bool (*fitSmooth)(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) = nullptr;
  bool (*cover)(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height) = nullptr;
  bool (*crop)(LImageBuffer& destination, const LImageBuffer& source, const double rect[4]) = nullptr;
};

// Registers the scalers (null removes them); the table must stay valid.
void SetGpuImageScalers(const LGpuImageScalers* scalers);

bool ScaleImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool ScaleImageGpuFast(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool StretchImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool FitImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool FitImageGpuSmooth(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool CoverImageGpu(LImageBuffer& destination, const LImageBuffer& source, int32_t width, int32_t height);
bool CropToRectGpu(LImageBuffer& destination, const LImageBuffer& source, const double rect[4]);
