// Owner fields that hold one raw buffer: replaced by a fresh one of a new size
// (memory-checked where the buffers may be large).
#pragma once

#include <cstdint>

// Frees the held buffer, then takes n bytes (memory-checked); null on failure.
void ResetByteBuffer(uint8_t*& field, uint64_t n);

// Frees the held floats, then takes n (memory-checked); count becomes n, or 0
// when that fails.
void ResetFloatArray(float*& field, uint64_t& count, uint64_t n);

// Float storage whose first element sits on a 16-byte boundary inside a
// larger raw block (for vector kernels).
struct LAlignedFloatBuffer {
  void* raw = nullptr;
  float* aligned = nullptr;
};

// Frees the previous raw block, takes n × 4 + 16 bytes (not memory-checked)
// and returns the first 16-byte aligned address in it (null on failure).
float* ResetAlignedFloatBuffer(LAlignedFloatBuffer* buffer, uint64_t n);
