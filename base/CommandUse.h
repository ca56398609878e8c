// Counts how often each command of the main window is used, for the usage
// statistics. User-interface thread only.
#pragma once

#include <cstdint>

struct LCommandUse {
  int32_t command;  // never 0; 0 marks the end of the used pairs
  int32_t count;
};

struct LCommandUseTable {
  LCommandUse* pairs = nullptr;  // in the order of first use
  uint32_t count = 0;
  uint32_t capacity = 0;  // 64 at first, doubled when full
};

// Counts one use of the command; 0 is ignored. A use that cannot be stored
// (no memory) is not counted.
void CountCommandUse(int32_t command);
// The process-wide table.
const LCommandUseTable& CommandUses();
// Empties the table and frees it (the statistics were written, or a test ends).
void ClearCommandUses();
