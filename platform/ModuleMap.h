// The memory map of a process as /proc/<pid>/maps lists it: which loaded
// file (module) holds an address and at which offset from the module's
// load address, every mapping in turn, and the largest unmapped range.
// Nothing here allocates or locks, so a crash handler may use it.
#pragma once

#include <cstddef>
#include <cstdint>

// One line of the map. path points into the reader's line buffer and is
// only valid during the visit; empty for anonymous memory.
struct LMapping {
  uint64_t start;
  uint64_t end;
  uint64_t fileOffset;
  char permissions[5];  // "r-xp"
  const char* path;
  // The module's load address: the start of the first mapping of the same
  // file (file offset 0); 0 for anonymous memory.
  uint64_t moduleBase;
};

// Visits the mappings of process pid (0 for this process) in address order
// until visit returns false. False when the map cannot be read.
using PlatformMappingVisitor = bool (*)(const LMapping& mapping, void* context);
bool PlatformForEachMapping(uint32_t pid, PlatformMappingVisitor visit, void* context);

// Where addresses lie: for each address the file name of its module (the
// part after the last '/', cut to fit) and the offset from the module's
// load address; found stays false for addresses outside any file.
inline constexpr size_t kModuleNameRoom = 96;
struct LModulePlace {
  char module[kModuleNameRoom];
  uint64_t offset;
  bool found;
};
// One pass over the map of pid (0: this process); false when it cannot be read.
bool PlatformFindModules(uint32_t pid, const uint64_t* addresses, int count, LModulePlace* places);

// The size of the largest unmapped range of this process's user address
// space (47 bits); 0 when the map cannot be read.
uint64_t PlatformLargestFreeAddressRange();
