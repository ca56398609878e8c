// Test helpers for the pixel-format conversions: images of any format filled
// with known or pseudo-random bytes, the picture bytes of an image (rows
// without their padding), processor flags switched off for a scope, and
// images whose every plane ends at an inaccessible page.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ImageTestSupport.h"
#include "base/media/PixelSizes.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "platform/CpuFeatures.h"

namespace conversion_test {

// Bytes of one row of each plane of a picture (what a conversion defines).
struct PlaneRows {
  uint64_t bytes[3] = {0, 0, 0};
  int64_t rows[3] = {0, 0, 0};
  int planes = 1;
};

// tight: rows as short as a buffer accepts them (a YUY2 row of odd width
// without its last group's second half); otherwise the picture's rows.
inline PlaneRows RowsOf(int32_t format, int64_t w, int64_t h, bool tight = false) {
  PlaneRows p;
  p.rows[0] = h;
  if (IsPlanarPixelFormat(format)) {
    uint64_t cw = static_cast<uint64_t>((w + 1) / 2);
    p.bytes[0] = static_cast<uint64_t>(w);
    p.planes = format == kPixelNv12 ? 2 : 3;
    p.bytes[1] = format == kPixelNv12 ? 2 * cw : cw;
    p.bytes[2] = cw;
    p.rows[1] = p.rows[2] = (h + 1) / 2;
  } else {
    p.bytes[0] = (static_cast<uint64_t>(w) * BitsPerPixel(format) + 7) / 8;
    if (format == kPixelYuy2 && !tight) p.bytes[0] = static_cast<uint64_t>((w + 1) / 2) * 4;
  }
  return p;
}

inline void Allocate(LImageBuffer& b, int32_t format, int32_t w, int32_t h) { b.Allocate(MakeFormat(format, w, h)); }

// A YUY2 picture over outside memory with rows as short as a buffer
// accepts (2 x width bytes): an odd width's last group lacks its second half.
inline void WrapTightYuy2(LImageBuffer& b, std::vector<uint8_t>& memory, int32_t w, int32_t h) {
  b.WrapStoreWithStride(MakeFormat(kPixelYuy2, w, h), NewImageExternalMemory(memory.data()),
                        2 * static_cast<uint64_t>(w));
}

// Deterministic bytes: a small linear congruential generator.
struct Bytes {
  uint32_t state;
  explicit Bytes(uint32_t seed) : state(seed * 2654435761u + 1) {}
  uint8_t Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state >> 24);
  }
};

// Fills every byte of every row (padding included) of the picture.
inline void FillRandom(LImageBuffer& b, uint32_t seed) {
  LImagePlanes p;
  if (!GetImagePlanes(p, b)) return;
  Bytes r(seed);
  for (int k = 0; k < 3 && p.plane[k]; ++k) {
    int64_t rows = k == 0 ? p.height : p.chromaRows;
    for (int64_t y = 0; y < rows; ++y) {
      for (uint64_t x = 0; x < p.stride[k]; ++x) p.Row(k, y)[x] = r.Next();
    }
  }
}

// The picture bytes of every plane, row after row, without padding.
inline std::vector<uint8_t> PictureBytes(const LImageBuffer& b) {
  LImagePlanes p;
  std::vector<uint8_t> out;
  if (!GetImagePlanesForRead(p, b)) return out;
  PlaneRows rows = RowsOf(b.format, b.width, b.height);
  for (int k = 0; k < rows.planes; ++k) {
    for (int64_t y = 0; y < rows.rows[k]; ++y) out.insert(out.end(), p.Row(k, y), p.Row(k, y) + rows.bytes[k]);
  }
  return out;
}

inline uint8_t* Pixel(LImageBuffer& b, int64_t x, int64_t y) {
  LImagePlanes p;
  if (!GetImagePlanes(p, b)) return nullptr;
  return p.Row(0, y) + x * BytesPerPixel(b.format);
}

// Processor flags replaced for a scope.
class ScopedCpuFeatures {
 public:
  explicit ScopedCpuFeatures(const LCpuFeatures& features) : saved_(GetCpuFeatures()) { SetCpuFeatures(features); }
  ~ScopedCpuFeatures() { SetCpuFeatures(saved_); }

 private:
  LCpuFeatures saved_;
};

inline LCpuFeatures NoSimd() { return LCpuFeatures{}; }

// An image over outside memory whose planes each end exactly where an
// inaccessible page begins, with strides no longer than a row: reading or
// writing one byte past any plane faults.
class GuardedImage {
 public:
  GuardedImage(int32_t format, int32_t w, int32_t h) {
    PlaneRows rows = RowsOf(format, w, h, true);
    for (int k = 0; k < rows.planes; ++k) planes_[k] = MapPlane(rows.bytes[k] * static_cast<uint64_t>(rows.rows[k]), k);
    LImageFormat f = MakeFormat(format, w, h);
    if (IsPlanarPixelFormat(format)) {
      f.planeTable = 1;
      buffer.WrapStoreWithStrides(f, NewImageExternalMemory(reinterpret_cast<uint8_t*>(planes_)), rows.bytes[0],
                                  rows.bytes[1], format == kPixelNv12 ? 0 : rows.bytes[2]);
    } else {
      buffer.WrapStoreWithStride(f, NewImageExternalMemory(planes_[0]), rows.bytes[0]);
    }
  }
  ~GuardedImage() {
    buffer.Reset();
    for (int k = 0; k < 3; ++k) {
      if (maps_[k]) munmap(maps_[k], mapBytes_[k]);
    }
  }
  GuardedImage(const GuardedImage&) = delete;
  GuardedImage& operator=(const GuardedImage&) = delete;

  LImageBuffer buffer;

 private:
  uint8_t* MapPlane(uint64_t bytes, int k) {
    uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    uint64_t body = (bytes + page - 1) / page * page;
    mapBytes_[k] = body + page;
    void* m = mmap(nullptr, mapBytes_[k], PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) return nullptr;
    maps_[k] = static_cast<uint8_t*>(m);
    mprotect(maps_[k] + body, page, PROT_NONE);
    return maps_[k] + body - bytes;
  }

  uint8_t* planes_[3] = {nullptr, nullptr, nullptr};
  uint8_t* maps_[3] = {nullptr, nullptr, nullptr};
  uint64_t mapBytes_[3] = {0, 0, 0};
};

}  // namespace conversion_test
