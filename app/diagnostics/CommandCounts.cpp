/*
 * Keeps the in-memory table of command uses in a small binary file between runs and draws one
 * random entry from it for usage reports. Loading and saving share one layout, a 4-byte pair count
 * followed by 8 bytes for each pair, so a change to one must be made in the other. A failed load
 * or save is not reported to the caller.
 */
#include "app/diagnostics/CommandCounts.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"
#include "base/editing/CommandUse.h"
#include "base/files/FileRetry.h"
#include "base/text/Format.h"
#include "base/files/Paths.h"
#include "base/digests/Random.h"
#include "base/files/TempFiles.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"

namespace {

constexpr uint32_t kLoadBudgetMs = 1000;
constexpr uint32_t kMaxLoadedPairs = 256;
constexpr uint32_t kPairBytes = 8;

}  // namespace

bool GetCommandCountsPath(char16_t* out) {
  char16_t folder[kMaxPath];
  if (!GetTempFolder(folder)) {
    out[0] = 0;
    return false;
  }
  return CombinePath(out, folder, u"RoduvidoCounts", u".txt");
}

void LoadCommandCounts() {
  char16_t path[kMaxPath];
  if (!GetCommandCountsPath(path)) return;
  LFileHandle file = kInvalidFileHandle;
  RunWithFileRetries(kLoadBudgetMs, [&] {
    file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead, kFileOpenExisting, kFileOpenNoFollow);
    return file != kInvalidFileHandle;
  });
  if (file == kInvalidFileHandle) return;
  uint8_t head[4];
  uint64_t got = 0;
  if (PlatformReadFile(file, head, sizeof head, &got) && got == sizeof head) {
    uint32_t n = LoadLE32(head);
    // The count comes from the file, so it is capped before it sizes the read: 1000 becomes 256,
    // which fills the 2048-byte array exactly.
    if (n > kMaxLoadedPairs) n = kMaxLoadedPairs;
    uint8_t bytes[kMaxLoadedPairs * kPairBytes];
    got = 0;
    if (n > 0 && PlatformReadFile(file, bytes, uint64_t{n} * kPairBytes, &got)) {
      // A short file gives the whole pairs it holds.
      uint32_t whole = static_cast<uint32_t>(got / kPairBytes);
      LCommandUse pairs[kMaxLoadedPairs];
      for (uint32_t i = 0; i < whole; ++i) {
        pairs[i].command = static_cast<int32_t>(LoadLE32(bytes + i * kPairBytes));
        pairs[i].count = static_cast<int32_t>(LoadLE32(bytes + i * kPairBytes + 4));
      }
      // With 3 pairs announced and 20 bytes read, whole is 2 and the last 4 bytes are dropped.
      LoadCommandUses(pairs, whole);
    }
  }
  PlatformCloseFile(file);
}

void SaveCommandCounts() {
  char16_t path[kMaxPath];
  if (!GetCommandCountsPath(path)) return;
  const LCommandUseTable& table = CommandUses();
  // Widened first so that the product cannot overflow 32 bits; 3 pairs take 28 bytes.
  uint64_t size = 4 + uint64_t{table.count} * kPairBytes;
  auto* bytes = static_cast<uint8_t*>(CheckedMalloc(size));
  if (!bytes) return;
  StoreLE32(bytes, table.count);
  for (uint32_t i = 0; i < table.count; ++i) {
    StoreLE32(bytes + 4 + i * kPairBytes, static_cast<uint32_t>(table.pairs[i].command));
    StoreLE32(bytes + 8 + i * kPairBytes, static_cast<uint32_t>(table.pairs[i].count));
  }
  // A new private file renamed over the old one.
  LPlatformAtomicFile out;
  uint64_t done = 0;
  // The commit waits for a complete write, so a short one does not replace the old file.
  if (out.Begin(path, true) && PlatformWriteFile(out.handle(), bytes, size, &done) && done == size) {
    CommitAtomicFileRetrying(&out, kLoadBudgetMs);
  }
  CheckedFree(bytes);
}

void DeleteCommandCounts() {
  char16_t path[kMaxPath];
  if (GetCommandCountsPath(path)) PlatformDeleteFile(path);
}

void FormatUsageSample(LFixedStringW* target) {
  const LCommandUseTable& table = CommandUses();
  // Only pairs before the first zero command id can be drawn; returning when there are none also
  // avoids a remainder by zero.
  uint32_t used = 0;
  while (used < table.count && table.pairs[used].command != 0) ++used;
  if (used == 0) return;
  const LCommandUse& pick = table.pairs[static_cast<uint32_t>(RandomForThread()) % used];
  int32_t count = pick.count > 255 ? 255 : pick.count < 0 ? 0 : pick.count;
  // Command 0x12345 counted 300 times gives "&usage=2345FF".
  FormatString(target, u"&usage=%04X%02X", FormatArgs(static_cast<uint32_t>(pick.command) & 0xFFFF, count).data());
}
