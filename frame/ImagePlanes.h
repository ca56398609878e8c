// LImagePlanes: the plane addresses and strides of a buffer in CPU memory,
// taken only after checking that every row a converter walks lies inside
// its plane, so that kernels can run over them without further checks.
#pragma once

#include <cstdint>

class LImageBuffer;

struct LImagePlanes {
  uint8_t* plane[3] = {nullptr, nullptr, nullptr};
  uint64_t stride[3] = {0, 0, 0};
  int32_t format = -1;
  int64_t width = 0;
  int64_t height = 0;
  int64_t chromaWidth = 0;  // samples (NV12: pairs) in a chroma row: (width + 1) / 2
  int64_t chromaRows = 0;   // (height + 1) / 2

  uint8_t* Row(int p, int64_t y) const { return plane[p] + static_cast<uint64_t>(y) * stride[p]; }
};

// Bytes of a YUY2 row of the given width in whole four-byte groups; a
// buffer's rows may be shorter (2 x width), lacking the last group's second
// half for an odd width.
inline uint64_t Yuy2RowBytes(int64_t width) { return static_cast<uint64_t>((width + 1) >> 1) * 4; }

// Brings the buffer to CPU memory and fills the planes. False when the
// buffer is not valid, has no memory, a plane it needs is missing, a stride
// is shorter than its plane's row (packed: the bytes of width pixels) or the
// chroma planes have fewer rows than the height needs. Reading a source this way may
// materialise a lazy or GPU image, which does not change the picture.
bool GetImagePlanes(LImagePlanes& planes, LImageBuffer& buffer);
bool GetImagePlanesForRead(LImagePlanes& planes, const LImageBuffer& buffer);
