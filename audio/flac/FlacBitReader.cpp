#include "audio/flac/FlacBitReader.h"

#include "base/CheckedAlloc.h"

namespace {
constexpr uint32_t kBufferBytes = 65536;
}

LFlacBitReader::LFlacBitReader() { buffer = static_cast<uint8_t*>(CheckedMalloc(kBufferBytes)); }

LFlacBitReader::~LFlacBitReader() { CheckedFree(buffer); }

void LFlacBitReader::Restart(LFileHandle handle, uint64_t offset) {
  file = handle;
  bufferStart = offset;
  pos = end = 0;
  cache = 0;
  cacheBits = 0;
  fileEnded = !PlatformSeekFile(file, static_cast<int64_t>(offset), kSeekBegin, nullptr);
}

void LFlacBitReader::MoveTo(uint64_t offset) {
  if (offset >= bufferStart && offset - bufferStart <= end) {
    pos = static_cast<uint32_t>(offset - bufferStart);
    cache = 0;
    cacheBits = 0;
    return;
  }
  Restart(file, offset);
}

bool LFlacBitReader::Refill() {
  if (fileEnded || !buffer) return false;
  bufferStart += end;
  pos = end = 0;
  uint64_t got = 0;
  if (!PlatformReadFile(file, buffer, kBufferBytes, &got) || got == 0) {
    fileEnded = true;
    return false;
  }
  end = static_cast<uint32_t>(got);
  return true;
}

bool LFlacBitReader::Fill(int bits) {
  while (cacheBits < bits) {
    if (pos == end && !Refill()) return false;
    // Whole bytes while they fit, so that the next reads need no refill.
    while (cacheBits <= 56 && pos < end) {
      cache = (cache << 8) | buffer[pos++];
      cacheBits += 8;
    }
  }
  return true;
}

bool LFlacBitReader::ReadBits(uint32_t* out, int n) {
  *out = 0;
  if (n == 0) return true;
  if (cacheBits < n && !Fill(n)) return false;
  cacheBits -= n;
  *out = static_cast<uint32_t>((cache >> cacheBits) & ((uint64_t{1} << n) - 1));
  return true;
}

bool LFlacBitReader::ReadSigned(int32_t* out, int n) {
  uint32_t raw = 0;
  if (!ReadBits(&raw, n)) {
    *out = 0;
    return false;
  }
  // Sign extension through the top of a 64-bit word: no shift of a negative.
  uint64_t wide = static_cast<uint64_t>(raw) << (64 - n);
  *out = static_cast<int32_t>(static_cast<int64_t>(wide) >> (64 - n));
  return true;
}

bool LFlacBitReader::ReadUnary(uint32_t* zeros, uint32_t limit) {
  uint32_t count = 0;
  for (;;) {
    if (cacheBits == 0 && !Fill(1)) return false;
    uint64_t valid = cache & (cacheBits == 64 ? ~uint64_t{0} : ((uint64_t{1} << cacheBits) - 1));
    if (valid == 0) {
      count += static_cast<uint32_t>(cacheBits);
      cacheBits = 0;
      if (count > limit) return false;
      continue;
    }
    int lead = __builtin_clzll(valid) - (64 - cacheBits);
    count += static_cast<uint32_t>(lead);
    cacheBits -= lead + 1;
    if (count > limit) return false;
    *zeros = count;
    return true;
  }
}

bool LFlacBitReader::Exhausted() {
  if (cacheBits >= 8 || pos < end) return false;
  return !Refill();
}
