/*
 * Walks a process's memory map line by line and hands each parsed mapping to a visitor, with its
 * module's load address worked out on the way. PlatformForEachMapping starts the walk; VisitLine
 * parses a line, updates the current module in LMapWalk and calls the visitor. The module search
 * and the free-range measurement are such visitors, each keeping its state in a struct on the
 * stack of the function that starts it.
 */
#include "platform/ModuleMap.h"

#include <cstring>

#include "platform/ProcFile.h"

namespace {

constexpr uint64_t kUserAddressTop = uint64_t{1} << 47;
// The kernel's usual mmap_min_addr: nothing is ever mapped below it.
constexpr uint64_t kLowestMappable = 0x10000;

struct LMapWalk {
  PlatformMappingVisitor visit;
  void* context;
  // A copy, because a mapping's path points into the line buffer and is gone by the next line.
  char basePath[4096];
  uint64_t base;
};

// out needs room for 22 characters: 6 for "/proc/", up to 10 digits, 5 for "/maps" and the null.
void FormatMapsPath(uint32_t pid, char* out) {
  if (pid == 0) {
    std::memcpy(out, "/proc/self/maps", sizeof "/proc/self/maps");
    return;
  }
  char digits[12];
  int n = 0;
  do {
    // Digits come out lowest first, so 407 is stored as 7, 0, 4 and written out backwards.
    digits[n++] = static_cast<char>('0' + pid % 10);
    pid /= 10;
  } while (pid);
  char* p = out;
  for (const char* s = "/proc/"; *s;) *p++ = *s++;
  while (n) *p++ = digits[--n];
  for (const char* s = "/maps"; *s;) *p++ = *s++;
  *p = 0;
}

const char* SkipField(const char* p, const char* end) {
  while (p < end && *p != ' ') ++p;
  while (p < end && *p == ' ') ++p;
  return p;
}

// "start-end perms offset dev inode   path"
bool ParseMapLine(const char* line, size_t length, LMapping* out) {
  const char* end = line + length;
  const char* p = line;
  out->start = PlatformParseHex(p, &p);
  if (p >= end || *p != '-') return false;
  out->end = PlatformParseHex(p + 1, &p);
  if (p >= end || *p != ' ') return false;
  ++p;
  for (int i = 0; i < 4; ++i) out->permissions[i] = p + i < end ? p[i] : '-';
  out->permissions[4] = 0;
  p = SkipField(p, end);
  out->fileOffset = PlatformParseHex(p, &p);
  p = SkipField(p, end);  // the blanks after the offset
  p = SkipField(p, end);  // device
  p = SkipField(p, end);  // inode
  // Not cut at end: VisitLine and the visitors read the path up to a null, so the line must be
  // terminated.
  out->path = p;
  return true;
}

bool VisitLine(const char* line, size_t length, void* context) {
  auto* walk = static_cast<LMapWalk*>(context);
  LMapping mapping{};
  // A line that does not parse is passed over and the walk goes on.
  if (!ParseMapLine(line, length, &mapping)) return true;
  if (mapping.path[0] == '/') {
    // Segments of one file follow each other; a mapping at file offset 0
    // (or a file not seen just before) starts a new module.
    if (mapping.fileOffset == 0 || std::strcmp(walk->basePath, mapping.path) != 0) {
      size_t n = std::strlen(mapping.path);
      if (n >= sizeof walk->basePath) n = sizeof walk->basePath - 1;
      std::memcpy(walk->basePath, mapping.path, n);
      walk->basePath[n] = 0;
      // A first segment at 0x7f0000001000 with file offset 0x1000 gives base 0x7f0000000000; the
      // file's following segments with other nonzero offsets keep it.
      walk->base = mapping.start - mapping.fileOffset;
    }
    mapping.moduleBase = walk->base;
  }
  return walk->visit(mapping, walk->context);
}

struct LFindWalk {
  const uint64_t* addresses;
  int count;
  LModulePlace* places;
};

void CopyFileName(const char* path, char* out, size_t n) {
  const char* name = path;
  for (const char* p = path; *p; ++p) {
    if (*p == '/') name = p + 1;
  }
  // "(deleted)" follows the name of a file replaced since it was loaded.
  size_t i = 0;
  for (; name[i] && i + 1 < n; ++i) {
    if (name[i] == ' ') break;
    out[i] = name[i];
  }
  out[i] = 0;
}

// Tests every address against each file mapping, so one walk serves them all and they need no
// order. The end is exclusive. Address 0x7f0000005123 in a module based at 0x7f0000000000 gets
// offset 0x5123.
bool FindVisit(const LMapping& mapping, void* context) {
  auto* find = static_cast<LFindWalk*>(context);
  if (mapping.path[0] != '/') return true;
  for (int i = 0; i < find->count; ++i) {
    uint64_t address = find->addresses[i];
    if (address < mapping.start || address >= mapping.end) continue;
    CopyFileName(mapping.path, find->places[i].module, kModuleNameRoom);
    find->places[i].offset = address - mapping.moduleBase;
    find->places[i].found = true;
  }
  return true;
}

struct LGapWalk {
  uint64_t previousEnd;
  uint64_t largest;
};

// Relies on mappings coming in address order. After 0x10000, a mapping from 0x400000 to 0x452000
// leaves a gap of 0x3f0000 and moves previousEnd to 0x452000. The start is capped at the top of
// user space, so nothing above it counts as free.
bool GapVisit(const LMapping& mapping, void* context) {
  auto* gap = static_cast<LGapWalk*>(context);
  uint64_t start = mapping.start < kUserAddressTop ? mapping.start : kUserAddressTop;
  if (start > gap->previousEnd && start - gap->previousEnd > gap->largest) gap->largest = start - gap->previousEnd;
  if (mapping.end > gap->previousEnd) gap->previousEnd = mapping.end;
  return mapping.end < kUserAddressTop;
}

}  // namespace

bool PlatformForEachMapping(uint32_t pid, PlatformMappingVisitor visit, void* context) {
  char path[32];
  FormatMapsPath(pid, path);
  LMapWalk walk{visit, context, {}, 0};
  return PlatformForEachFileLine(path, VisitLine, &walk);
}

bool PlatformFindModules(uint32_t pid, const uint64_t* addresses, int count, LModulePlace* places) {
  // Cleared before the walk, so the places are defined even when the map cannot be read.
  for (int i = 0; i < count; ++i) {
    places[i].module[0] = 0;
    places[i].offset = 0;
    places[i].found = false;
  }
  LFindWalk find{addresses, count, places};
  return PlatformForEachMapping(pid, FindVisit, &find);
}

uint64_t PlatformLargestFreeAddressRange() {
  LGapWalk gap{kLowestMappable, 0};
  if (!PlatformForEachMapping(0, GapVisit, &gap)) return 0;
  // GapVisit measures a gap only when a mapping follows it, so the range above the last mapping is
  // measured here.
  if (gap.previousEnd < kUserAddressTop && kUserAddressTop - gap.previousEnd > gap.largest) {
    gap.largest = kUserAddressTop - gap.previousEnd;
  }
  return gap.largest;
}
