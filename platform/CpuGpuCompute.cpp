// Compute dispatches of the CPU device: kernels of the two fixed compute
// shaders over float textures (element i at row i div width). A device
// drops writes outside a resource, and so do these.
#include <cfloat>
#include <cmath>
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
    // The layer passes: one thread per output element, groups of 256.
    case 620: {  // one tap of a channel group added to the running sum (depthwise 1-D convolution)
      if (d.viewCount < 3 || d.unorderedCount < 1) return false;
      int64_t L = ConstantAt(d, 0), K = ConstantAt(d, 1), S = ConstantAt(d, 2), C = ConstantAt(d, 4),
              T = ConstantAt(d, 5), G = ConstantAt(d, 7);
      int64_t v = ConstantAt(d, 8), shift = static_cast<int32_t>(ConstantAt(d, 9)), tap = ConstantAt(d, 10);
      uint64_t threads = gy && gz ? gx * 256 : 0;
      for (uint64_t n = 0; T > 0 && n < threads && n < uint64_t(C * T); ++n) {
        int64_t c = int64_t(n) / T, t = int64_t(n) % T;
        float sum = in[0].Get(n);
        int64_t x = t * S + shift;
        if (c >= v && c < v + G && x >= 0 && x < L) sum += in[2].Get(tap + (c - v) * K) * in[1].Get(c * L + x);
        out[0].Set(n, sum);
      }
      return true;
    }
    case 621: {  // the bias of each channel (C, T at 4 and 5)
      if (d.viewCount < 2 || d.unorderedCount < 1) return false;
      int64_t C = ConstantAt(d, 4), T = ConstantAt(d, 5);
      uint64_t threads = gy && gz ? gx * 256 : 0;
      for (uint64_t n = 0; T > 0 && n < threads && n < uint64_t(C * T); ++n)
        out[0].Set(n, in[0].Get(n) + in[1].Get(n / T));
      return true;
    }
    case 622: {  // activation over count elements: 0 none, 1 ReLU, 2 tanh, 3 sigmoid
      if (d.viewCount < 1 || d.unorderedCount < 1) return false;
      uint64_t count = ConstantAt(d, 0), kind = ConstantAt(d, 1);
      uint64_t threads = gy && gz ? gx * 256 : 0;
      for (uint64_t n = 0; n < threads && n < count; ++n) {
        float x = in[0].Get(n);
        out[0].Set(n, kind == 1 ? (x > 0 ? x : 0) : kind == 2 ? std::tanh(x) : kind == 3 ? 1 / (1 + std::exp(-x)) : x);
      }
      return true;
    }
    case 623: {  // dense product: rows R of I inputs times F rows of weights, plus bias
      if (d.viewCount < 3 || d.unorderedCount < 1) return false;
      uint64_t F = ConstantAt(d, 0), I = ConstantAt(d, 1), R = ConstantAt(d, 2);
      uint64_t threads = gy && gz ? gx * 256 : 0;
      for (uint64_t n = 0; F && n < threads && n < F * R; ++n) {
        uint64_t r = n / F, f = n % F;
        float sum = in[2].Get(f);
        for (uint64_t k = 0; k < I; ++k) sum += in[0].Get(r * I + k) * in[1].Get(f * I + k);
        out[0].Set(n, sum);
      }
      return true;
    }
    default: return false;
  }
}
