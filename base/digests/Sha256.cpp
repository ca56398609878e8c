/*
 * Hashes byte messages with SHA-256, whether they arrive in one call or in pieces. Update keeps a
 * running byte count, buffers fewer than 64 leftover bytes and hands whole blocks to the routine
 * that ChooseBlocks picks. Finish pads what is left, so hash[] is only an intermediate state
 * before it runs. DigestBytes and the hex functions turn the finished words into output.
 */
#include "base/digests/Sha256.h"

#include <atomic>
#include <cstring>

#include "base/digests/DigestText.h"
#include "base/digests/Sha256Blocks.h"

namespace {

const uint32_t kInitialHash[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

using BlockRoutine = void (*)(uint32_t*, const uint8_t*, size_t);

std::atomic<bool> g_forcePortable{false};

// The CPU is probed once, on the first call, but the force flag is read each time, so a test can
// switch routines at run time.
BlockRoutine ChooseBlocks() {
  static const bool hasSha = CpuHasShaExtensions();
  return hasSha && !g_forcePortable.load(std::memory_order_relaxed) ? &Sha256BlocksShaNi
                                                                    : &Sha256BlocksPortable;
}

// The message may not reach 2^61 bytes: its bit length must fit 64 bits.
constexpr uint64_t kMaxMessageBytes = (uint64_t(1) << 61) - 1;

}  // namespace

LSha256::LSha256() : roundConstants(kSha256RoundConstants) {
  std::memcpy(hash, kInitialHash, sizeof hash);
}

void LSha256::ProcessBlock(const uint8_t* bytes) { ChooseBlocks()(hash, bytes, 1); }

bool LSha256::Update(const void* bytes, size_t count) {
  if (computed || corrupted) return false;
  uint64_t total = (uint64_t(lengthHigh) << 32) | lengthLow;
  // Subtracting from the limit cannot wrap, since total never exceeds it; adding count to total
  // first could overflow.
  if (count > kMaxMessageBytes - total) {
    corrupted = true;
    return false;
  }
  total += count;
  lengthLow = static_cast<uint32_t>(total);
  lengthHigh = static_cast<uint32_t>(total >> 32);

  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  BlockRoutine blocks = ChooseBlocks();
  // Pending bytes must go first to keep message order. With 60 pending and 100 new bytes, 4
  // complete the buffered block, 64 are hashed straight from the caller's memory and 32 stay
  // buffered.
  if (blockLength > 0) {
    size_t take = 64 - blockLength < count ? 64 - blockLength : count;
    std::memcpy(block + blockLength, p, take);
    blockLength += static_cast<uint32_t>(take);
    p += take;
    count -= take;
    if (blockLength < 64) return true;
    blocks(hash, block, 1);
    blockLength = 0;
  }
  if (count >= 64) {
    blocks(hash, p, count / 64);
    p += count & ~size_t(63);
    count &= 63;
  }
  if (count) std::memcpy(block, p, count);
  blockLength = static_cast<uint32_t>(count);
  return true;
}

void LSha256::Finish() {
  if (computed) return;
  if (corrupted) {
    std::memset(hash, 0, sizeof hash);
    computed = true;
    return;
  }
  // The count is in bytes but the padding holds bits; the limit in Update keeps this shift from
  // losing high bits.
  uint64_t bits = ((uint64_t(lengthHigh) << 32) | lengthLow) << 3;
  block[blockLength++] = 0x80;
  // The length needs the last 8 bytes of a block. With 55 pending bytes the marker ends at 56 and
  // one block suffices; with 56 it ends at 57, so a second block is needed.
  if (blockLength > 56) {
    std::memset(block + blockLength, 0, 64 - blockLength);
    ProcessBlock(block);
    blockLength = 0;
  }
  std::memset(block + blockLength, 0, 56 - blockLength);
  for (int i = 0; i < 8; ++i) block[56 + i] = static_cast<uint8_t>(bits >> (56 - 8 * i));
  ProcessBlock(block);
  blockLength = 0;
  computed = true;
}

void LSha256::DigestBytes(uint8_t out[32]) const {
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(hash[i] >> (24 - 8 * j));
}

namespace {

template <typename Ch>
void Sha256Hex(const char* text, Ch* out) {
  LSha256 state;
  // A null text hashes like an empty one.
  if (text) state.Update(text, std::strlen(text));
  state.Finish();
  WordsToHex(out, state.hash, sizeof state.hash);
}

}  // namespace

void Sha256HexA(const char* text, char* out) { Sha256Hex(text, out); }
void Sha256HexW(const char* text, char16_t* out) { Sha256Hex(text, out); }

bool Sha256UsesCpuExtensions() { return ChooseBlocks() == &Sha256BlocksShaNi; }

void Sha256ForcePortableForTesting(bool portable) {
  g_forcePortable.store(portable, std::memory_order_relaxed);
}
