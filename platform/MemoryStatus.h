// How much memory the system can still hand out, so that large blocks can be
// refused up front instead of pushing the machine into swap or the OOM killer.
#pragma once

#include <cstdint>

struct LMemoryStatus {
  uint64_t availableVirtual;  // address space the process may still map
  uint64_t availablePageFile;  // memory that can still be committed (RAM + swap)
};

// Fills the figures it can learn; each one it cannot learn is left as the
// caller preset it. False when neither could be read.
bool GetMemoryStatus(LMemoryStatus* status);
