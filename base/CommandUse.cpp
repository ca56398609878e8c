/*
 * Keeps one use count per command in a table that is searched from the front and grows at the end.
 */
#include "base/CommandUse.h"

#include <cstring>

#include "base/CheckedAlloc.h"

namespace {

LCommandUseTable g_table;

}  // namespace

void CountCommandUse(int32_t command) {
  if (command == 0) return;
  for (uint32_t i = 0; i < g_table.count && g_table.pairs[i].command != 0; ++i) {
    if (g_table.pairs[i].command == command) {
      ++g_table.pairs[i].count;
      return;
    }
  }
  // Only a new command gets here. The old block stays in place until the larger one is filled, so
  // a failed allocation loses no earlier counts.
  if (g_table.count == g_table.capacity) {
    uint32_t grown = g_table.capacity ? g_table.capacity * 2 : 64;
    auto* pairs = static_cast<LCommandUse*>(CheckedMalloc(uint64_t{grown} * sizeof(LCommandUse)));
    if (!pairs) return;
    if (g_table.count) std::memcpy(pairs, g_table.pairs, g_table.count * sizeof(LCommandUse));
    CheckedFree(g_table.pairs);
    g_table.pairs = pairs;
    g_table.capacity = grown;
  }
  g_table.pairs[g_table.count++] = {command, 1};
}

const LCommandUseTable& CommandUses() { return g_table; }

void ClearCommandUses() {
  CheckedFree(g_table.pairs);
  g_table = LCommandUseTable{};
}
