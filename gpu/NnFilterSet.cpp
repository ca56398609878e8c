/*
 * Allocates and frees the weights and output buffers of network layers. A filter set is built by
 * checking its total size, allocating the pointer array and then making the filters one by one,
 * with a failure undoing what was made. The layer owns both its filters and its output buffer and
 * releases them when destroyed or when they are replaced.
 */
#include "gpu/NnFilterSet.h"

#include <cstring>
#include <new>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

// A constructor cannot return failure, so a refused allocation shows as null data with a nonzero
// count.
LNnTensor::LNnTensor(void* owner, uint64_t count) : owner(owner), count(count) {
  const uint64_t bytes = SaturatingArrayBytes(count, sizeof(float));
  if (count) data = static_cast<float*>(AllocIfMemoryAvailable(bytes));
  if (data) std::memset(data, 0, bytes);
}

LNnTensor::~LNnTensor() { CheckedFree(data); }

// A count that would wrap is pinned to the maximum instead, so an overflow cannot turn into a
// small allocation.
LNnFilter::LNnFilter(void* owner, uint64_t n, uint64_t h, uint64_t w)
    : LNnTensor(owner, n <= UINT64_MAX / 9 ? n * 9 : UINT64_MAX), dims{n, h, w} {
  product = SaturatingArrayBytes(SaturatingArrayBytes(n, h), w);
}

namespace {

// The filter's memory through the checked allocator, so a failure is
// counted and reported; null when the object or its floats cannot be had.
LNnFilter* NewFilter(void* owner, uint64_t n, uint64_t h, uint64_t w) {
  void* place = CheckedMalloc(sizeof(LNnFilter));
  if (!place) return nullptr;
  // The object is built in place in checked memory, so it must be released by an explicit
  // destructor call and CheckedFree, not by delete.
  LNnFilter* filter = new (place) LNnFilter(owner, n, h, w);
  if (!filter->data) {
    filter->~LNnFilter();
    CheckedFree(place);
    return nullptr;
  }
  return filter;
}

void DeleteFilter(LNnFilter* filter) {
  if (!filter) return;
  filter->~LNnFilter();
  CheckedFree(filter);
}

}  // namespace

LNnFilter* InitInputFilter3x3(void* owner) { return NewFilter(owner, 1, 1024, 128); }

LNnLayer::~LNnLayer() {
  FreeFilters();
  CheckedFree(output);
}

bool LNnLayer::TakeOutput(float* buffer, uint64_t size) {
  if (!buffer) return false;
  // The layer may be handed the buffer it already holds, which must then not be freed.
  if (buffer != output) CheckedFree(output);
  output = buffer;
  outputSize = size;
  return true;
}

void LNnLayer::FreeFilters() {
  for (int32_t i = 0; filters && i < filterCount; ++i) DeleteFilter(filters[i]);
  CheckedFree(filters);
  filters = nullptr;
  filterCount = 0;
}

bool CreateFilterSet(LNnLayer& layer, uint64_t count, uint64_t n, uint64_t h, uint64_t w) {
  layer.FreeFilters();
  // The bound on n comes first because n * 9 is computed unsaturated below.
  if (!count || !n || !h || !w || count > INT32_MAX || n > UINT64_MAX / 9) return false;
  // Every filter's floats and the whole set pass the memory check first.
  const uint64_t floats = SaturatingArrayBytes(count, n * 9);
  if (floats == UINT64_MAX || !IsMemoryAvailableFor(SaturatingArrayBytes(floats, sizeof(float)))) return false;
  auto* filters = static_cast<LNnFilter**>(AllocIfMemoryAvailable(SaturatingArrayBytes(count, sizeof(LNnFilter*))));
  if (!filters) return false;
  layer.filters = filters;
  for (uint64_t i = 0; i < count; ++i) {
    filters[i] = NewFilter(&layer, n, h, w);
    if (!filters[i]) {
      // Only the first i entries hold filters; the rest of the array is uninitialised, so the
      // count must stop there before freeing.
      layer.filterCount = static_cast<int32_t>(i);
      layer.FreeFilters();
      return false;
    }
  }
  layer.filterCount = static_cast<int32_t>(count);
  return true;
}

bool SizeLayerOutput(LNnLayer& layer, uint64_t h, uint64_t w) {
  if (!h || !w || layer.filterCount <= 0) return false;
  const uint64_t size = SaturatingArrayBytes(SaturatingArrayBytes(h, uint64_t(layer.filterCount)), w);
  if (size == UINT64_MAX) return false;
  // A buffer of the right size is reused with its old contents; only a size change allocates.
  float* buffer = layer.output && layer.outputSize == size
                      ? layer.output
                      : static_cast<float*>(AllocIfMemoryAvailable(SaturatingArrayBytes(size, sizeof(float))));
  if (!buffer) return false;
  return layer.TakeOutput(buffer, size);
}
