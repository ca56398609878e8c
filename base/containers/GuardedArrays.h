// Work arrays on the memory check whose users size them from their input:
// a request whose element bytes pass 1,000,000 is refused up front when
// half of the smaller of the available address space and commit is below
// it, so that a damaged or extreme input fails cleanly instead of driving
// the machine into paging. A size that would overflow counts as the
// largest. Counted arrays keep their count before the first element
// (base/containers/CountedArray.h; free them with DeleteCountedArray).
#pragma once

#include <cstdint>

// 32-byte records, zeroed (counted): the noise-reduction processing's work
// records.
struct LGuardedRecord32 {
  uint8_t bytes[32];
};
LGuardedRecord32* AllocGuardedRecords32(uint64_t n);

// n zeroed blocks of 1024 bytes, no count (free with CheckedFree).
uint8_t* AllocGuardedBlocks1K(uint64_t n);

// The NAL units of an HEVC decoder configuration (counted, zeroed).
struct LNalUnitEntry {
  const uint8_t* data;
  uint64_t length;
};
LNalUnitEntry* AllocNalUnitArray(uint64_t n);

// The palette cache's 2 MiB table (uninitialised; free with CheckedFree):
// always checked, granted only when half of the smaller figure exceeds
// 0x1FFFFF bytes.
inline constexpr uint64_t kPaletteCacheTableBytes = 0x200000;
uint8_t* AllocPaletteCacheTable();
