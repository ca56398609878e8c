// Filter sets of neural-network layers: float tensors, the 3 x 3 filters a
// convolution layer's weights are made of, the layer that holds a counted
// set of them and its output buffer, and the sizing of that buffer.
#pragma once

#include <cstdint>

// A float tensor: its owner, element count and zeroed floats.
class LNnTensor {
 public:
  LNnTensor(void* owner, uint64_t count);
  virtual ~LNnTensor();
  LNnTensor(const LNnTensor&) = delete;
  LNnTensor& operator=(const LNnTensor&) = delete;
  bool IsValid() const { return data != nullptr || count == 0; }

  void* owner;
  uint64_t count;
  float* data = nullptr;
  uint32_t flag = 0;
};

// A 3 x 3 kernel per input channel: n x 9 floats; product n x h x w.
class LNnFilter : public LNnTensor {
 public:
  LNnFilter(void* owner, uint64_t n, uint64_t h, uint64_t w);
  // Which of the two kernels computes it: below 2 in the third unit field,
  // the first.
  int32_t Kernel() const { return units[2] < 2 ? 0 : 1; }

  uint64_t product = 0;
  uint64_t zero = 0;
  uint64_t dims[3] = {};
  uint64_t kernelSize = 3;
  uint64_t units[3] = {1, 1, 1};
  uint64_t trailing = 0;
};

// The first layer's filter: n 1, h 1024, w 128.
LNnFilter* InitInputFilter3x3(void* owner);

class LNnLayer {
 public:
  virtual ~LNnLayer();
  // Slot 2: takes the output buffer of size floats; false without one.
  virtual bool TakeOutput(float* buffer, uint64_t size);

  int32_t filterCount = 0;
  LNnFilter** filters = nullptr;
  float* output = nullptr;
  uint64_t outputSize = 0;

  void FreeFilters();
};

// count filters of n x h x w; false, with no filters and count 0, when any
// size is 0, overflows, or an allocation fails or is refused.
bool CreateFilterSet(LNnLayer& layer, uint64_t count, uint64_t n, uint64_t h, uint64_t w);
// The output buffer of h x filter count x w floats handed to slot 2.
bool SizeLayerOutput(LNnLayer& layer, uint64_t h, uint64_t w);
