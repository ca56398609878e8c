// Compute dispatches of the CPU device: kernels of the two fixed compute
// shaders over float textures (element i at row i div width). A device
// drops writes outside a resource, and so do these.
#include <cfloat>
#include <cstring>

#include "platform/CpuGpuDevice.h"

namespace {

struct Floats {
  float* data = nullptr;
  uint64_t count = 0;
  float Get(uint64_t i) const { return data && i < count ? data[i] : 0.0f; }
  void Set(uint64_t i, float v) const {
    if (data && i < count) data[i] = v;
  }
};

uint32_t ConstantAt(const LGpuDispatch& d, uint32_t index) {
  uint32_t v = 0;
  if ((index + 1) * 4 <= d.constantBytes) std::memcpy(&v, d.constants + index * 4, 4);
  return v;
}

}  // namespace

bool LCpuGpuDevice::Dispatch(const LGpuDispatch& d) {
  if ((d.viewCount && !d.views) || (d.unorderedCount && !d.unordered) || d.viewCount < 0 || d.unorderedCount < 0 ||
      d.viewCount > 8 || d.unorderedCount > 8 || (d.constantBytes && !d.constants))
    return false;
  std::lock_guard<std::mutex> hold(lock_);
  auto floatsOf = [this](uint64_t handle, Floats* out) {
    Texture* t = Find(handle);
    if (!t || t->format != 41) return false;
    out->data = reinterpret_cast<float*>(t->bytes.data());
    out->count = static_cast<uint64_t>(t->width) * t->height;
    return true;
  };
  Floats in[8], out[8];
  for (int32_t i = 0; i < d.viewCount; ++i)
    if (d.views[i] && !floatsOf(d.views[i], &in[i])) return false;
  for (int32_t i = 0; i < d.unorderedCount; ++i)
    if (!floatsOf(d.unordered[i], &out[i])) return false;
  uint64_t gx = d.groups[0], gy = d.groups[1], gz = d.groups[2];
  switch (d.shader) {
    case 604: {  // the causal mask: most negative float above each head's diagonal
      if (d.unorderedCount < 1) return false;
      uint64_t heads = ConstantAt(d, 0), length = ConstantAt(d, 1);
      uint64_t rows = gy * 16 < length ? gy * 16 : length, columns = gx * 16 < length ? gx * 16 : length;
      for (uint64_t z = 0; z < heads && z < gz; ++z)
        for (uint64_t r = 0; r < rows; ++r)
          for (uint64_t c = r + 1; c < columns; ++c) out[0].Set((z * length + r) * length + c, -FLT_MAX);
      return true;
    }
    case 610: {  // transpose of input 0, then output 0 plus input 1
      if (d.viewCount < 2 || d.unorderedCount < 2) return false;
      uint64_t a = ConstantAt(d, 0), b = ConstantAt(d, 1), n = ConstantAt(d, 2);
      uint64_t threads = gy && gz ? gx * 256 : 0;
      // One dispatch runs its copies before its additions; the caller's
      // second dispatch then adds over the complete transpose.
      for (uint64_t i = 0; b && i < threads && i < a * b; ++i) out[0].Set((i % b) * a + i / b, in[0].Get(i));
      for (uint64_t i = 0; i < threads && i < n; ++i) out[1].Set(i, out[0].Get(i) + in[1].Get(i));
      return true;
    }
    default: return false;
  }
}
