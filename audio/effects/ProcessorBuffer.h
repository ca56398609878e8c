// LEffectSampleBuffer: the owned float array of a processor (a ring, a block
// or a filter memory), taken through the checked allocator and freed with
// it. A refused allocation leaves it empty; the processor then passes its
// input through rather than touching memory it does not own.
#pragma once

#include <cstdint>
#include <cmath>
#include <cstring>
#include <utility>

#include "base/media/AudioSource.h"
#include "base/containers/MemoryCheck.h"

class LEffectSampleBuffer {
 public:
  LEffectSampleBuffer() = default;
  explicit LEffectSampleBuffer(uint64_t n) { Allocate(n); }
  ~LEffectSampleBuffer() { CheckedFree(items); }
  LEffectSampleBuffer(const LEffectSampleBuffer&) = delete;
  LEffectSampleBuffer& operator=(const LEffectSampleBuffer&) = delete;

  // n zeroed floats; false (and empty) when refused.
  bool Allocate(uint64_t n) {
    CheckedFree(items);
    items = n ? AllocFloatArray(n) : nullptr;
    size = items ? n : 0;
    if (items) std::memset(items, 0, n * sizeof(float));
    return items != nullptr;
  }
  void Clear() {
    if (items) std::memset(items, 0, size * sizeof(float));
  }
  void Swap(LEffectSampleBuffer& other) {
    std::swap(items, other.items);
    std::swap(size, other.size);
  }
  float* data() const { return items; }
  float& operator[](uint64_t i) const { return items[i]; }
  explicit operator bool() const { return items != nullptr; }

  uint64_t size = 0;

 private:
  float* items = nullptr;
};

// sin(phase) for phase, phase + increment, ...: a rotation step per call,
// taken afresh from sin and cos every 256 calls so that rounding cannot
// build up (the values stay within 1e-12 of sin of the exact phase).
struct LSineSweep {
  LSineSweep(double start, double step) : phase(start), increment(step) {
    stepSin = std::sin(step);
    stepCos = std::cos(step);
  }
  double Next() {
    if (count == 0) {
      s = std::sin(phase);
      c = std::cos(phase);
      count = 256;
    }
    double value = s;
    double nextS = s * stepCos + c * stepSin;
    c = c * stepCos - s * stepSin;
    s = nextS;
    phase += increment;
    --count;
    return value;
  }
  double phase, increment;
  double stepSin, stepCos;
  double s = 0.0, c = 1.0;
  int32_t count = 0;
};

// The frames a processor reads from its input in one piece.
inline constexpr int64_t kEffectBlockFrames = 8192;

// Reads frames from the input into buffer, zeros without an input.
inline void ReadEffectInput(const LAudioSourceRef& input, float* buffer, int64_t frames, int32_t channels) {
  if (input) input->Read(buffer, frames);
  else std::memset(buffer, 0, static_cast<size_t>(frames * channels) * sizeof(float));
}

// Puts the processor (or, when it could not be made or could not take its
// buffers, the input itself) into *out with one reference.
template <typename T>
void HandOutProcessor(LAudioSourceRef* out, T* processor, const LAudioSourceRef& input) {
  if (!processor) {
    *out = LAudioSourceRef(nullptr);
    return;
  }
  LAudioSourceRef held(processor);
  bool pass = false;
  if constexpr (requires { processor->passThrough; }) pass = processor->passThrough;
  if (pass) *out = input ? input : LAudioSourceRef(nullptr);
  else *out = held;
}
