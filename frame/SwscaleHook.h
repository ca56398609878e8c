// The three FFmpeg scaler calls the scaling front uses for same-format YUV
// scaling. The FFmpeg binding (media/, above this folder) registers them
// once it has loaded the libraries; until then swscale scaling fails.
#pragma once

#include <cstdint>

struct LSwscaleCalls {
  void* (*getContext)(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags) = nullptr;
  int (*scale)(void* context, const uint8_t* const src[], const int srcStride[], int srcSliceY, int srcSliceH,
               uint8_t* const dst[], const int dstStride[]) = nullptr;
  void (*freeContext)(void* context) = nullptr;
};

// Registers the calls (null removes them); the table must stay valid.
void SetSwscaleCalls(const LSwscaleCalls* calls);
const LSwscaleCalls* GetSwscaleCalls();
