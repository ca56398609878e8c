// LMemoryWriter: the growing byte sink in which binary writers assemble
// their output in memory. It writes into a caller's LStringA, whose data it
// owns while attached; the owner takes data and length when done.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

class LMemoryWriter {
 public:
  LStringA* target = nullptr;  // owned by the caller
  uint64_t capacity = 0;       // bytes allocated for the target's data by this writer
  uint64_t position = 0;       // where the next write goes; the owner may move it back to patch

  LMemoryWriter() = default;
  explicit LMemoryWriter(LStringA* target) { Attach(target); }

  // Empties the target (its old data freed) and starts at position 0.
  void Attach(LStringA* target);

  // Copies n bytes at the position, growing the data to
  // max(position + n, capacity * 1.5) when needed; the target's length
  // becomes max(length, position). Returns n, or 0 (nothing changed) when
  // there is no target, no bytes, or the memory cannot be had. The data
  // always keeps a NUL after its last byte, so text output is a C string.
  uint64_t Write(const void* bytes, uint64_t n);
};
