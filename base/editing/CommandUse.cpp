/*
 * Keeps a process-wide array of command and use-count pairs, which grows on demand. Counting
 * searches it linearly and appends or fills a free pair, loading overwrites its start, and both
 * get their room from Reserve.
 */
#include "base/editing/CommandUse.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

namespace {

LCommandUseTable g_table;

}  // namespace

namespace {

// Grows the table to hold at least n pairs (64, then doubling).
bool Reserve(uint32_t n) {
  if (n <= g_table.capacity) return true;
  uint32_t grown = g_table.capacity ? g_table.capacity : 64;
  while (grown < n) grown *= 2;
  // The table is changed only after the allocation succeeds, so a failure leaves it intact.
  auto* pairs = static_cast<LCommandUse*>(CheckedMalloc(uint64_t{grown} * sizeof(LCommandUse)));
  if (!pairs) return false;
  // Zeroed pairs have command 0 and so read as free.
  std::memset(pairs, 0, uint64_t{grown} * sizeof(LCommandUse));
  if (g_table.count) std::memcpy(pairs, g_table.pairs, g_table.count * sizeof(LCommandUse));
  CheckedFree(g_table.pairs);
  g_table.pairs = pairs;
  g_table.capacity = grown;
  return true;
}

}  // namespace

void CountCommandUse(int32_t command) {
  if (command == 0) return;
  uint32_t i = 0;
  for (; i < g_table.count && g_table.pairs[i].command != 0; ++i) {
    if (g_table.pairs[i].command == command) {
      ++g_table.pairs[i].count;
      return;
    }
  }
  // No free pair was found, so the array must gain one; count rises only once there is room.
  if (i == g_table.count) {
    if (!Reserve(g_table.count + 1)) return;
    ++g_table.count;
  }
  g_table.pairs[i] = {command, 1};
}

bool LoadCommandUses(const LCommandUse* pairs, uint32_t n) {
  if (n == 0) return true;
  if (!Reserve(n)) return false;
  std::memcpy(g_table.pairs, pairs, uint64_t{n} * sizeof(LCommandUse));
  if (g_table.count < n) g_table.count = n;
  return true;
}

const LCommandUseTable& CommandUses() { return g_table; }

void ClearCommandUses() {
  CheckedFree(g_table.pairs);
  // Resetting the pointer and capacity as well makes the next use allocate afresh.
  g_table = LCommandUseTable{};
}
