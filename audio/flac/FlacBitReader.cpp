/*
 * Turns the bytes of a file into bit fields, unary counts and Rice-coded values. Bytes move from
 * the file into the buffer in Refill and from there into the bit cache in Fill; the read methods
 * take bits from the cache and call Fill only when it runs short. Bits above the low cacheBits of
 * the cache are leftovers of earlier reads, so every reader masks or shifts them away.
 */
#include "audio/flac/FlacBitReader.h"

#include "base/containers/CheckedAlloc.h"

namespace {
constexpr uint32_t kBufferBytes = 65536;
}

LFlacBitReader::LFlacBitReader() { buffer = static_cast<uint8_t*>(CheckedMalloc(kBufferBytes)); }

LFlacBitReader::~LFlacBitReader() { CheckedFree(buffer); }

void LFlacBitReader::Restart(LFileHandle handle, uint64_t offset) {
  file = handle;
  bufferStart = offset;
  // An end of 0 makes the next read refill, and keeps Refill from adding old buffer bytes to the
  // new bufferStart.
  pos = end = 0;
  cache = 0;
  cacheBits = 0;
  // A failed seek counts as the end of the file: reads fail until the next Restart.
  fileEnded = !PlatformSeekFile(file, static_cast<int64_t>(offset), kSeekBegin, nullptr);
}

void LFlacBitReader::MoveTo(uint64_t offset) {
  // An offset just behind the last buffered byte still counts as inside, since the next refill
  // continues exactly there.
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
    if (end - pos >= 8 && cacheBits <= 56) {
      // Eight bytes at once: as many whole bytes as the cache takes.
      const uint8_t* b = buffer + pos;
      uint64_t word = uint64_t{b[0]} << 56 | uint64_t{b[1]} << 48 | uint64_t{b[2]} << 40 | uint64_t{b[3]} << 32 |
                      uint64_t{b[4]} << 24 | uint64_t{b[5]} << 16 | uint64_t{b[6]} << 8 | b[7];
      // With 5 bits cached, take is 59 >> 3 = 7 bytes, leaving 61. Eight bytes fit only into an
      // empty cache and are assigned directly, because shifting a 64-bit value by 64 is undefined.
      const int take = (64 - cacheBits) >> 3;
      cache = take == 8 ? word : (cache << (take * 8)) | (word >> (64 - take * 8));
      pos += static_cast<uint32_t>(take);
      cacheBits += take * 8;
      continue;
    }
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
    // With 5 bits cached as 00101 the count is 61 - 59 = 2 zeros; the 1 bit is consumed too,
    // leaving 2 bits.
    int lead = __builtin_clzll(valid) - (64 - cacheBits);
    count += static_cast<uint32_t>(lead);
    cacheBits -= lead + 1;
    if (count > limit) return false;
    *zeros = count;
    return true;
  }
}

// Fewer than 8 cached bits do not count as an unparsed byte. At the end of the buffer only another
// read can tell, so this may refill it.
bool LFlacBitReader::Exhausted() {
  if (cacheBits >= 8 || pos < end) return false;
  return !Refill();
}

bool LFlacBitReader::ReadRice(int32_t* out, uint32_t count, int k, uint32_t limit) {
  const uint64_t lowMask = (uint64_t{1} << k) - 1;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t q = 0;
    for (;;) {
      if (cacheBits == 0 && !Fill(1)) return false;
      // At least one bit is cached here, so the shift is at most 63 and pushes the leftovers out
      // without a mask.
      const uint64_t valid = cache << (64 - cacheBits);  // the unread bits, left-aligned
      if (valid == 0) {
        q += static_cast<uint32_t>(cacheBits);
        cacheBits = 0;
        if (q > limit) return false;
        continue;
      }
      const int lead = __builtin_clzll(valid);
      q += static_cast<uint32_t>(lead);
      cacheBits -= lead + 1;
      break;
    }
    if (q > limit) return false;
    uint32_t low = 0;
    if (k) {
      if (cacheBits < k && !Fill(k)) return false;
      cacheBits -= k;
      low = static_cast<uint32_t>((cache >> cacheBits) & lowMask);
    }
    // Even values unfold to zero or positive numbers, odd ones to negative: k = 2, q = 3 and low =
    // 1 give u = 13, which becomes -7.
    const uint32_t u = static_cast<uint32_t>((uint64_t{q} << k) | low);
    out[i] = static_cast<int32_t>((u >> 1) ^ (0u - (u & 1)));
  }
  return true;
}
