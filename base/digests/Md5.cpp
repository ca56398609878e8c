/*
 * Computes MD5 over a message supplied in pieces. Update counts the bits, gathers partial blocks
 * and passes full 64-byte blocks to Transform, which folds them into a, b, c and d. FinalHex sends
 * its padding and length through Update too, then prints the four words.
 */
#include "base/digests/Md5.h"

#include <cstring>

#include "base/bytes/ByteOrder.h"
#include "base/text/NumberText.h"

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
const uint8_t kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// n must be 1 to 31, since a shift by 32 is undefined; the table's amounts run from 4 to 23.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

}  // namespace

void LMd5::Transform(const uint8_t* bytes) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(bytes + 4 * i);
  uint32_t aa = a, bb = b, cc = c, dd = d;
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    switch (i >> 4) {
      case 0:
        f = (bb & cc) | (~bb & dd);
        g = i;
        break;
      case 1:
        f = (dd & bb) | (~dd & cc);
        // The second group reads the block's words in steps of five: i = 16 gives word 1, i = 17
        // gives word 6.
        g = (5 * i + 1) & 15;
        break;
      case 2:
        f = bb ^ cc ^ dd;
        g = (3 * i + 5) & 15;
        break;
      default:
        f = cc ^ (bb | ~dd);
        g = (7 * i) & 15;
        break;
    }
    // Sums wrap modulo 2^32 as MD5 requires; the four working words then move along one place.
    uint32_t next = bb + RotateLeft(aa + f + kSines[i] + x[g], kShifts[i]);
    aa = dd;
    dd = cc;
    cc = bb;
    bb = next;
  }
  a += aa;
  b += bb;
  c += cc;
  d += dd;
}

void LMd5::Update(const void* bytes, uint32_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  // The count is in bits, so dividing by 8 and taking the remainder modulo 64 gives the bytes
  // waiting in block.
  uint32_t used = (lengthLow >> 3) & 63;
  uint32_t bitsLow = length << 3;
  lengthLow += bitsLow;
  // A sum smaller than what was added has wrapped, so carry one. The next line adds the three top
  // bits lost by the shift.
  if (lengthLow < bitsLow) ++lengthHigh;
  lengthHigh += length >> 29;

  if (used) {
    uint32_t take = 64 - used < length ? 64 - used : length;
    std::memcpy(block + used, p, take);
    p += take;
    length -= take;
    if (used + take < 64) return;
    Transform(block);
  }
  for (; length >= 64; length -= 64, p += 64) Transform(p);
  // Any earlier partial block has been completed and processed by now, so the tail starts at the
  // front of block.
  if (length) std::memcpy(block, p, length);
}

void LMd5::FinalHex(char16_t* out) {
  // The length is saved before padding, because Update counts the padding bytes as well.
  uint8_t count[8];
  for (int i = 0; i < 4; ++i) {
    count[i] = static_cast<uint8_t>(lengthLow >> (8 * i));
    count[4 + i] = static_cast<uint8_t>(lengthHigh >> (8 * i));
  }
  static const uint8_t kPadding[64] = {0x80};
  uint32_t used = (lengthLow >> 3) & 63;
  // Padding stops 8 bytes short of a block end: 3 waiting bytes get 53 more, while 60 get 60 and
  // spill into another block.
  Update(kPadding, used < 56 ? 56 - used : 120 - used);
  Update(count, 8);

  const uint32_t words[4] = {a, b, c, d};
  for (uint32_t word : words) {
    for (int i = 0; i < 4; ++i) {
      uint8_t byte = static_cast<uint8_t>(word >> (8 * i));
      *out++ = static_cast<char16_t>(kHexDigitsLower[byte >> 4]);
      *out++ = static_cast<char16_t>(kHexDigitsLower[byte & 15]);
    }
  }
  *out = 0;
}
