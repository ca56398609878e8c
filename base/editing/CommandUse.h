// Counts how often each command of the main window is used, for the usage
// statistics. User-interface thread only.
#pragma once

#include <cstdint>

struct LCommandUse {
  int32_t command;  // 0 marks a free pair; the used pairs come first
  int32_t count;
};

struct LCommandUseTable {
  LCommandUse* pairs = nullptr;  // in the order of first use
  uint32_t count = 0;  // pairs present (free ones included, after the used)
  uint32_t capacity = 0;  // 64 at first, doubled when full
};

// Counts one use of the command; 0 is ignored. A new command takes the
// first free pair. A use that cannot be stored (no memory) is not counted.
void CountCommandUse(int32_t command);
// Puts n saved pairs over the first n of the table, raising its count to n
// when it is smaller (pairs after n stay). False when memory runs out (the
// table is unchanged).
bool LoadCommandUses(const LCommandUse* pairs, uint32_t n);
// The process-wide table.
const LCommandUseTable& CommandUses();
// Empties the table and frees it (the statistics were written, or a test ends).
void ClearCommandUses();
