/*
 * Decodes ProRes packets into BGRA pictures. SendPacket parses the frame header, decodes one
 * progressive picture or up to two fields slice by slice into shared 10-bit planes, and converts
 * these at once; ReceiveFrame then hands the result over a single time. Each slice carries
 * separately sized luma, chroma and optional alpha data, which is entropy-decoded, dequantised,
 * inverse-transformed and clipped to the frame. The planes survive from packet to packet while
 * size and format stay the same, so areas a packet does not write keep their earlier samples.
 */
#include "media/prores/ProResDecoder.h"

#include <algorithm>
#include <cstring>

#include "base/math/Rational.h"
#include "frame/PixelFormat.h"

namespace {

// A picture larger than this is refused before planes are sized for it.
constexpr uint64_t kMaxPixels = 1ull << 26;

// Both scans map a position in coding order to a row-major index within the 8x8 block; the frame's
// interlace mode selects which one applies.
const uint8_t kProgressiveScan[64] = {0,  1,  8,  9,  2,  3,  10, 11, 16, 17, 24, 25, 18, 19, 26, 27,
                                      4,  5,  12, 20, 13, 6,  7,  14, 21, 28, 29, 22, 15, 23, 30, 31,
                                      32, 33, 40, 48, 41, 34, 35, 42, 49, 56, 57, 50, 43, 36, 37, 44,
                                      51, 58, 59, 52, 45, 38, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
const uint8_t kInterlacedScan[64] = {0,  8,  1,  9,  16, 24, 17, 25, 2,  10, 3,  11, 18, 26, 19, 27,
                                     32, 40, 33, 34, 41, 48, 56, 49, 42, 35, 43, 50, 57, 58, 51, 59,
                                     4,  12, 5,  6,  13, 20, 28, 21, 14, 7,  15, 22, 29, 36, 44, 37,
                                     30, 23, 31, 38, 45, 52, 60, 53, 46, 39, 47, 54, 61, 62, 55, 63};
// The codebooks are adaptive: the previously decoded value, capped to the last entry, picks the
// codebook for the next one. ReadCodeword unpacks the parameters from each byte.
const uint8_t kDcCodebook[7] = {0x04, 0x28, 0x28, 0x4D, 0x4D, 0x70, 0x70};
const uint8_t kRunCodebook[16] = {0x06, 0x06, 0x05, 0x05, 0x04, 0x29, 0x29, 0x29,
                                  0x29, 0x28, 0x28, 0x28, 0x28, 0x28, 0x28, 0x4C};
const uint8_t kLevelCodebook[10] = {0x04, 0x0A, 0x05, 0x06, 0x04, 0x28, 0x28, 0x28, 0x28, 0x4C};

uint32_t Be16(const uint8_t* p) { return (uint32_t(p[0]) << 8) | p[1]; }
uint32_t Be32(const uint8_t* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

// Most significant bit first; past the end it reads zeros.
class LProResBitReader {
 public:
  LProResBitReader(const uint8_t* data, uint64_t size) : data_(data), size_(size) {}
  // Skip may move the position past the end, so the difference is held at zero instead of
  // wrapping.
  uint64_t BitsLeft() const { return size_ * 8 > position_ ? size_ * 8 - position_ : 0; }
  uint32_t Peek(int n) const {
    // Without this, n = 0 would shift a 64-bit value by 64, which is undefined.
    if (n == 0) return 0;
    uint64_t value = 0;
    uint64_t byte = position_ >> 3;
    int shift = int(position_ & 7);
    // Eight bytes less a shift of at most 7 leave 57 usable bits, enough for the 32 that
    // ReadCodeword looks at.
    for (int i = 0; i < 8; ++i) value = (value << 8) | (byte + i < size_ ? data_[byte + i] : 0);
    return uint32_t((value << shift) >> (64 - n));
  }
  void Skip(int n) { position_ += uint64_t(n); }
  uint32_t Read(int n) {
    uint32_t v = Peek(n);
    Skip(n);
    return v;
  }
  // A codeword of a one-byte codebook; false when it cannot be decoded.
  bool ReadCodeword(uint8_t codebook, uint32_t* value) {
    // The low two bits are the longest zero prefix still coded as Rice, then come three bits of
    // exponential-Golomb order and three of Rice order. For 0xB8 these are 0, 6 and 5: the bits 1
    // 00011 give 3, while a prefix of one zero takes 8 bits and starts at 64 - 64 + 32 = 32, just
    // after the Rice range.
    uint32_t s = codebook & 3, e = (codebook >> 2) & 7, r = codebook >> 5;
    uint32_t buf = Peek(32);
    // A zero window has no prefix end, and __builtin_clz is undefined for zero.
    if (buf == 0) return false;
    uint32_t q = uint32_t(__builtin_clz(buf));
    if (q > s) {
      uint32_t bits = 2 * q + e - s;
      if (bits > 31) return false;
      *value = Read(int(bits)) - (1u << e) + ((s + 1) << r);
    } else if (r > 0) {
      Skip(int(q + 1));
      *value = (q << r) + Read(int(r));
    } else {
      *value = q;
      Skip(int(q + 1));
    }
    return true;
  }

 private:
  const uint8_t* data_;
  uint64_t size_;
  uint64_t position_ = 0;
};

// Reads the DC values of all blocks first, then the AC values interleaved across the blocks. The
// caller must clear the blocks: only coded values are stored, and a broken code ends the work with
// the rest left at zero.
void DecodeCoefficients(LProResBitReader& bits, int16_t* blocks, int blockCount, const uint8_t* scan) {
  uint32_t code;
  if (!bits.ReadCodeword(0xB8, &code)) return;
  // Even codes are positive and odd ones negative: 0, 1, 2, 3 become 0, -1, 1, -2.
  int32_t dc = int32_t(code >> 1) ^ -int32_t(code & 1);
  blocks[0] = int16_t(dc);
  code = 5;
  int32_t sign = 0;
  for (int b = 1; b < blockCount; ++b) {
    if (!bits.ReadCodeword(kDcCodebook[std::min<uint32_t>(code, 6)], &code)) return;
    // An odd code flips the sign of the previous difference, an even one keeps it, and zero resets
    // it to positive. From a positive sign, code 3 has magnitude 2 and flips, so dc falls by 2;
    // code 4 would raise it by 2.
    if (code) sign ^= -int32_t(code & 1);
    else sign = 0;
    dc += int32_t(((code + 1) >> 1) ^ uint32_t(sign)) - sign;
    blocks[b * 64] = int16_t(dc);
  }
  // The shift and mask need a power-of-two block count, which holds because slice widths are
  // powers of two and a macroblock has 2 or 4 blocks.
  int log2Blocks = __builtin_ctz(unsigned(blockCount));
  uint32_t run = 4, level = 2;
  uint32_t maxCoefficients = 64u << log2Blocks;
  uint32_t mask = uint32_t(blockCount - 1);
  // Starting on the last DC position makes a first run of 0 land on the first AC value. With 32
  // blocks, pos goes from 31 to 32: block 0, scan position 1.
  for (uint32_t pos = mask;;) {
    uint64_t left = bits.BitsLeft();
    // Fewer than 32 remaining bits that are all zero are padding, not another codeword.
    if (left == 0 || (left < 32 && bits.Peek(int(left)) == 0)) break;
    if (!bits.ReadCodeword(kRunCodebook[std::min<uint32_t>(run, 15)], &run)) return;
    pos += run + 1;
    if (pos >= maxCoefficients) return;
    if (!bits.ReadCodeword(kLevelCodebook[std::min<uint32_t>(level, 9)], &level)) return;
    // Levels are coded less one, since zeros are expressed by runs. The raised value also picks
    // the next level codebook.
    level += 1;
    int32_t negative = bits.Read(1) ? -1 : 0;
    blocks[((pos & mask) << 6) + scan[pos >> log2Blocks]] = int16_t((int32_t(level) ^ negative) - negative);
  }
}

// Each Wk is close to sqrt(2) * cos(k * pi / 16) scaled by 2^14, so W4 is exactly 1.0 in this
// scale.
constexpr int W1 = 22725, W2 = 21407, W3 = 19265, W4 = 16384, W5 = 12873, W6 = 8867, W7 = 4520;

// Even inputs gather in a0 to a3 and odd ones in b0 to b3; their sums and differences give
// mirrored output pairs. The 1 << 14 rounds the shift by 15, and a lone DC value comes out about
// halved.
void InverseRow(int16_t* row) {
  int32_t a0 = W4 * row[0] + (1 << 14);
  int32_t a1 = a0, a2 = a0, a3 = a0;
  a0 += W2 * row[2];
  a1 += W6 * row[2];
  a2 -= W6 * row[2];
  a3 -= W2 * row[2];
  int32_t b0 = W1 * row[1] + W3 * row[3];
  int32_t b1 = W3 * row[1] - W7 * row[3];
  int32_t b2 = W5 * row[1] - W1 * row[3];
  int32_t b3 = W7 * row[1] - W5 * row[3];
  // High frequencies are often all zero, and then these terms would add nothing.
  if (row[4] | row[5] | row[6] | row[7]) {
    a0 += W4 * row[4] + W6 * row[6];
    a1 += -W4 * row[4] - W2 * row[6];
    a2 += -W4 * row[4] + W2 * row[6];
    a3 += W4 * row[4] - W6 * row[6];
    b0 += W5 * row[5] + W7 * row[7];
    b1 += -W1 * row[5] - W5 * row[7];
    b2 += W7 * row[5] + W3 * row[7];
    b3 += W3 * row[5] - W1 * row[7];
  }
  row[0] = int16_t((a0 + b0) >> 15);
  row[7] = int16_t((a0 - b0) >> 15);
  row[1] = int16_t((a1 + b1) >> 15);
  row[6] = int16_t((a1 - b1) >> 15);
  row[2] = int16_t((a2 + b2) >> 15);
  row[5] = int16_t((a2 - b2) >> 15);
  row[3] = int16_t((a3 + b3) >> 15);
  row[4] = int16_t((a3 - b3) >> 15);
}

void InverseColumn(int16_t* col) {
  // The 8192 becomes the 10-bit mid-level after the final shift: 8192 * 2^14 >> 18 = 512. An
  // all-zero block therefore turns into flat 512, and 1 << 17 is the rounding half.
  int32_t a0 = W4 * (col[0] + 8192) + (1 << 17);
  int32_t a1 = a0, a2 = a0, a3 = a0;
  a0 += W2 * col[16];
  a1 += W6 * col[16];
  a2 -= W6 * col[16];
  a3 -= W2 * col[16];
  int32_t b0 = W1 * col[8] + W3 * col[24];
  int32_t b1 = W3 * col[8] - W7 * col[24];
  int32_t b2 = W5 * col[8] - W1 * col[24];
  int32_t b3 = W7 * col[8] - W5 * col[24];
  a0 += W4 * col[32];
  a1 -= W4 * col[32];
  a2 -= W4 * col[32];
  a3 += W4 * col[32];
  b0 += W5 * col[40] + W7 * col[56];
  b1 += -W1 * col[40] - W5 * col[56];
  b2 += W7 * col[40] + W3 * col[56];
  b3 += W3 * col[40] - W1 * col[56];
  a0 += W6 * col[48];
  a1 -= W2 * col[48];
  a2 += W2 * col[48];
  a3 -= W6 * col[48];
  auto clip = [](int32_t v) { return int16_t(std::clamp(v >> 18, 4, 1019)); };
  col[0] = clip(a0 + b0);
  col[8] = clip(a1 + b1);
  col[16] = clip(a2 + b2);
  col[24] = clip(a3 + b3);
  col[32] = clip(a3 - b3);
  col[40] = clip(a2 - b2);
  col[48] = clip(a1 - b1);
  col[56] = clip(a0 - b0);
}

// Dequantises and transforms one block in place (the result 4..1019).
void InverseTransform(int16_t* block, const int16_t* factors) {
  for (int i = 0; i < 64; ++i) block[i] = int16_t(block[i] * factors[i]);
  // Rows must come first: the two passes scale differently, and only the column pass adds the
  // mid-level and clips.
  for (int i = 0; i < 8; ++i) InverseRow(block + 8 * i);
  for (int i = 0; i < 8; ++i) InverseColumn(block + i);
}

// Where a picture's rows land in the frame.
struct LFieldRows {
  int32_t start;
  int32_t step;
};

// Pictures are coded in whole macroblocks but the planes have the exact frame size, so overhanging
// samples are dropped. At height 1080, 68 macroblock rows cover 1088 lines and the last 8 are not
// stored.
void PutBlock(std::vector<uint16_t>& plane, int32_t planeWidth, int32_t frameHeight, const LFieldRows& rows, int32_t x,
              int32_t y, const int16_t* block) {
  for (int j = 0; j < 8; ++j) {
    int64_t row = int64_t(rows.start) + int64_t(y + j) * rows.step;
    if (row >= frameHeight) break;
    uint16_t* out = plane.data() + row * planeWidth;
    for (int i = 0; i < 8 && x + i < planeWidth; ++i) out[x + i] = uint16_t(block[j * 8 + i]);
  }
}

void UnpackAlpha(LProResBitReader& bits, uint16_t* out, int32_t count, int numBits) {
  const int32_t mask = (1 << numBits) - 1;
  // Prediction starts at the opaque maximum, and the mask makes differences wrap: 255 plus 1 is 0
  // in 8 bits.
  int32_t idx = 0, value = mask;
  // Both depths are stored as 10 bits; repeating the top bits of an 8-bit value lets 255 reach
  // 1023.
  auto store = [&](int32_t v) { return uint16_t(numBits == 16 ? v >> 6 : (v << 2) | (v >> 6)); };
  do {
    do {
      int32_t diff;
      if (bits.Read(1)) {
        diff = int32_t(bits.Read(numBits));
      } else {
        // The short form keeps the sign in its lowest bit and cannot express zero: 0, 1, 2, 3 mean
        // 1, -1, 2, -2.
        diff = int32_t(bits.Read(numBits == 16 ? 7 : 4));
        bool negative = diff & 1;
        diff = (diff + 2) >> 1;
        if (negative) diff = -diff;
      }
      value = (value + diff) & mask;
      out[idx++] = store(value);
      if (idx >= count) return;
    } while (bits.BitsLeft() > 0 && bits.Read(1));
    // A run repeats the last value, with 0 announcing a longer 11-bit count. Each outer pass
    // stores at least one value, so the loop ends even when exhausted data reads as zeros.
    int32_t run = int32_t(bits.Read(4));
    if (!run) run = int32_t(bits.Read(11));
    run = std::min(run, count - idx);
    for (int32_t i = 0; i < run; ++i) out[idx++] = store(value);
  } while (idx < count);
}

}  // namespace

// Steps grow by 1 up to 128 and by 4 above it: 129 gives 132, and the cap at 224 gives 512.
int32_t ProResQuantScale(int32_t index) {
  if (index < 2) return 1;
  int32_t q = std::min(index, 224);
  return q > 128 ? 4 * q - 384 : q;
}

// Full slices, plus one for each set bit of the remainder, matching the halving in DecodePicture.
// For 45 columns and log2 = 3 that is 5 + 2 = 7 slices, the last two 4 and 1 wide.
int32_t ProResSlicesPerRow(int32_t columns, int32_t log2) {
  return (columns >> log2) + __builtin_popcount(unsigned(columns & ((1 << log2) - 1)));
}

void LProResDecoder::Flush() {
  available_ = false;
  timeMs_ = 0;
  // Zero dimensions match no frame, so the next one refills the planes with their defaults.
  allocWidth_ = allocHeight_ = 0;
}

bool LProResDecoder::SendPacket(LMediaPacket* packet) {
  if (!packet || !packet->data) return false;
  if (!DecodeFrame(packet->data, uint64_t(packet->size))) {
    error_ = true;
    return false;
  }
  // Without a usable time base the timestamp is taken as milliseconds; otherwise it is rescaled,
  // so 50 at 1/25 becomes 2000.
  int64_t ms = packet->pts == kNoTimestamp ? 0 : packet->pts;
  if (packet->pts != kNoTimestamp && packet->timeBaseNum >= 1 && packet->timeBaseDen >= 1)
    ms = RescaleRounded(packet->pts, int64_t(packet->timeBaseNum) * 1000, packet->timeBaseDen, 5);
  ToBgra();
  if (!frame_.buffer.IsValid()) {
    error_ = true;
    return false;
  }
  frame_.time = ms;
  timeMs_ = ms;
  available_ = true;
  return true;
}

bool LProResDecoder::ReceiveFrame(LProgressSink*, LVideoFrame* frame) {
  if (!frame || !available_ || !frame_.buffer.IsValid()) return false;
  frame->buffer.MoveFrom(frame_.buffer);
  frame->time = timeMs_;
  frame->flags = 0;
  available_ = false;
  return true;
}

bool LProResDecoder::DecodeFrame(const uint8_t* data, uint64_t size) {
  if (size < 16) return false;
  // The tag may follow a 4-byte size, stand first, or be absent, in which case the data starts
  // with the frame header.
  if (std::memcmp(data + 4, "icpf", 4) == 0) {
    data += 8;
    size -= 8;
  } else if (std::memcmp(data, "icpf", 4) == 0) {
    data += 4;
    size -= 4;
  }
  if (size < 20) return false;
  uint32_t header = Be16(data);
  // The minimum of 20 covers the fixed fields read below, up to data[19].
  if (header < 20 || header > size) return false;
  int32_t width = int32_t(Be16(data + 8)), height = int32_t(Be16(data + 10));
  if (width == 0 || height == 0 || uint64_t(width) * uint64_t(height) > kMaxPixels) return false;
  uint8_t flags = data[12];
  bool is444 = (flags >> 6) == 3;
  int32_t interlace = (flags >> 2) & 3;
  int32_t alphaInfo = data[17] & 0x0F;
  uint8_t matrixFlags = data[19];
  // The colour matrix the header names: BT.709 (1), else BT.601 as players
  // take untagged and SD streams.
  bt709_ = data[16] == 1;
  std::memset(lumaMatrix_, 4, 64);
  std::memset(chromaMatrix_, 4, 64);
  uint32_t at = 20;
  if (matrixFlags & 2) {
    if (at + 64 > header) return false;
    std::memcpy(lumaMatrix_, data + at, 64);
    at += 64;
  }
  if (matrixFlags & 1) {
    if (at + 64 > header) return false;
    std::memcpy(chromaMatrix_, data + at, 64);
  } else {
    // A frame without its own chroma matrix uses the luma one, whether that was sent or is the
    // flat default.
    std::memcpy(chromaMatrix_, lumaMatrix_, 64);
  }
  bool alpha = alphaInfo == 1 || alphaInfo == 2;
  width_ = width;
  height_ = height;
  is444_ = is444;
  interlace_ = interlace;
  alpha_ = alpha;
  alphaBits_ = alphaInfo == 2 ? 16 : 8;
  int32_t chromaWidth = is444 ? width : (width + 1) / 2;
  // New planes start with neutral chroma (512) and opaque alpha (1023).
  if (allocWidth_ != width || allocHeight_ != height || allocated444_ != is444 || allocatedAlpha_ != alpha) {
    size_t n = size_t(width) * size_t(height);
    planes_[0].assign(n, 0);
    planes_[1].assign(size_t(chromaWidth) * size_t(height), 512);
    planes_[2].assign(size_t(chromaWidth) * size_t(height), 512);
    planes_[3].assign(alpha ? n : 0, 1023);
    allocWidth_ = width;
    allocHeight_ = height;
    allocated444_ = is444;
    allocatedAlpha_ = alpha;
  }
  data += header;
  size -= header;
  if (interlace == 0) return DecodePicture(data, size, 0);
  if (size < 8) return false;
  // The first field's header gives its total size, which is where the second field begins. A
  // packet ending there is accepted with one field.
  uint32_t first = Be32(data + 1);
  if (first == 0 || first > size) return false;
  if (!DecodePicture(data, first, 0)) return false;
  if (size > first && !DecodePicture(data + first, size - first, 1)) return false;
  return true;
}

bool LProResDecoder::DecodePicture(const uint8_t* data, uint64_t size, int field) {
  if (size < 8) return false;
  uint32_t headerBits = data[0];
  uint32_t headerBytes = headerBits >> 3;
  if (headerBits < 64 || headerBytes > size) return false;
  // This limits log2 to 3 and so a slice to 8 macroblocks, the size DecodeSlice's block array is
  // built for.
  if (data[7] > 63) return false;
  int32_t log2 = data[7] >> 4;
  int32_t columns = (width_ + 15) >> 4;
  // A field's macroblock row spans 32 frame lines, so 1080 lines need 34 rows per field against 68
  // in a progressive picture.
  int32_t rows = interlace_ ? (height_ + 31) >> 5 : (height_ + 15) >> 4;
  int32_t perRow = ProResSlicesPerRow(columns, log2);
  uint64_t slices = uint64_t(rows) * uint64_t(perRow);
  uint64_t tableEnd = headerBytes + slices * 2;
  if (tableEnd > size) return false;
  const uint8_t* table = data + headerBytes;
  uint64_t offset = tableEnd;
  uint64_t index = 0;
  for (int32_t y = 0; y < rows; ++y) {
    int32_t x = 0;
    int32_t sliceWidth = 1 << log2;
    while (x < columns) {
      while (sliceWidth > columns - x) sliceWidth >>= 1;
      uint32_t sliceSize = Be16(table + 2 * index++);
      if (offset + sliceSize > size) return false;
      // DecodeSlice reads six header bytes unconditionally, hence the size test. Its result is not
      // used: one bad slice does not stop the others, whose offsets come from the table.
      if (sliceSize > 5) DecodeSlice(data + offset, sliceSize, x, y, sliceWidth, field);
      offset += sliceSize;
      x += sliceWidth;
    }
  }
  return true;
}

bool LProResDecoder::DecodeSlice(const uint8_t* data, uint64_t size, int32_t mbX, int32_t mbY, int32_t mbCount,
                                 int field) {
  uint32_t headerBytes = data[0] >> 3;
  if (data[0] < 48 || headerBytes > size) return false;
  int32_t scale = ProResQuantScale(data[1]);
  int64_t ySize = Be16(data + 2), uSize = Be16(data + 4);
  // Only a header of 8 bytes or more states the V size. With a shorter one V takes all that
  // remains, leaving nothing for alpha.
  int64_t vSize = headerBytes >= 8 ? int64_t(Be16(data + 6)) : std::max<int64_t>(0, int64_t(size) - headerBytes - ySize - uSize);
  int64_t used = int64_t(headerBytes) + ySize + uSize + vSize;
  if (used > int64_t(size)) return false;
  int64_t aSize = int64_t(size) - used;
  int16_t lumaFactors[64], chromaFactors[64];
  for (int i = 0; i < 64; ++i) {
    lumaFactors[i] = int16_t(lumaMatrix_[i] * scale);
    chromaFactors[i] = int16_t(chromaMatrix_[i] * scale);
  }
  LFieldRows rows = {0, 1};
  // The mode tells which field holds the odd lines: the second one in mode 1, the first one in
  // mode 2.
  if (interlace_) rows = {((interlace_ == 1 && field == 1) || (interlace_ == 2 && field == 0)) ? 1 : 0, 2};
  const uint8_t* scan = interlace_ ? kInterlacedScan : kProgressiveScan;
  int16_t blocks[8 * 4 * 64];
  const uint8_t* at = data + headerBytes;
  // Luma: four blocks a macroblock.
  {
    int count = mbCount * 4;
    std::memset(blocks, 0, sizeof(int16_t) * 64 * count);
    // Each component gets a reader bounded by its own size, so damaged data cannot run into the
    // next component.
    LProResBitReader bits(at, uint64_t(ySize));
    DecodeCoefficients(bits, blocks, count, scan);
    for (int m = 0; m < mbCount; ++m)
      for (int k = 0; k < 4; ++k) {
        int16_t* block = blocks + (m * 4 + k) * 64;
        InverseTransform(block, lumaFactors);
        PutBlock(planes_[0], width_, height_, rows, (mbX + m) * 16 + (k & 1) * 8, mbY * 16 + (k >> 1) * 8, block);
      }
  }
  at += ySize;
  int32_t chromaWidth = is444_ ? width_ : (width_ + 1) / 2;
  for (int c = 1; c <= 2; ++c) {
    int64_t chromaSize = c == 1 ? uSize : vSize;
    int perMb = is444_ ? 4 : 2;
    int count = mbCount * perMb;
    std::memset(blocks, 0, sizeof(int16_t) * 64 * count);
    LProResBitReader bits(at, uint64_t(chromaSize));
    DecodeCoefficients(bits, blocks, count, scan);
    for (int m = 0; m < mbCount; ++m)
      for (int k = 0; k < perMb; ++k) {
        int16_t* block = blocks + (m * perMb + k) * 64;
        InverseTransform(block, chromaFactors);
        // Chroma blocks run down each 8-wide column first (4:4:4: two columns).
        int32_t x = is444_ ? (mbX + m) * 16 + (k >> 1) * 8 : (mbX + m) * 8;
        int32_t y = mbY * 16 + (k & 1) * 8;
        PutBlock(planes_[c], chromaWidth, height_, rows, x, y, block);
      }
    at += chromaSize;
  }
  if (alpha_) {
    // The slice's own area: 16 rows of its width, never past the picture.
    int32_t areaWidth = mbCount * 16;
    // Alpha is coded for the slice's full width, overhang included, so it is unpacked here and
    // clipped while copying. Without alpha data the area stays opaque.
    std::vector<uint16_t> area(size_t(areaWidth) * 16, 1023);
    if (aSize > 0) {
      LProResBitReader bits(at, uint64_t(aSize));
      UnpackAlpha(bits, area.data(), int32_t(area.size()), alphaBits_);
    }
    for (int j = 0; j < 16; ++j) {
      int64_t row = int64_t(rows.start) + int64_t(mbY * 16 + j) * rows.step;
      if (row >= height_) break;
      for (int i = 0; i < areaWidth && mbX * 16 + i < width_; ++i)
        planes_[3][size_t(row) * width_ + mbX * 16 + i] = area[size_t(j) * areaWidth + i];
    }
  }
  return true;
}

void LProResDecoder::ToBgra() {
  frame_.buffer.Reset();
  frame_.buffer.Allocate(LImageFormat(kPixelBgra32, width_, height_));
  uint8_t* bits = frame_.buffer.GetBits();
  // SendPacket finds the buffer invalid after a failed allocation and reports the error.
  if (!bits) return;
  int32_t chromaWidth = is444_ ? width_ : (width_ + 1) / 2;
  auto clamp = [](int32_t v) { return uint8_t(std::clamp(v >> 12, 0, 255)); };
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* out = bits + uint64_t(y) * frame_.buffer.stride0;
    const uint16_t* luma = planes_[0].data() + size_t(y) * width_;
    const uint16_t* cb = planes_[1].data() + size_t(y) * chromaWidth;
    const uint16_t* cr = planes_[2].data() + size_t(y) * chromaWidth;
    for (int32_t x = 0; x < width_; ++x, out += 4) {
      int32_t cx = is444_ ? x : x >> 1;
      // Fixed point with 12 fraction bits from limited-range samples: luma 64 gives 0 and 940
      // gives 255 after rounding. The constants below fold in the chroma offset of 512 and the
      // rounding half, as in 1836 * 512 - 2048 = 937984.
      int32_t p = 1192 * luma[x] - 76288, u = cb[cx], v = cr[cx];
      if (bt709_) {
        out[0] = clamp(p + 2048 + 2163 * u - 1107456);
        out[1] = clamp(p - 218 * u - 546 * v + 393216);
        out[2] = clamp(p + 1836 * v - 937984);
      } else {
        out[0] = clamp(p + 2048 + 2066 * u - 1057792);
        out[1] = clamp(p - 400 * u - 833 * v + 633344);
        out[2] = clamp(p + 1634 * v - 834560);
      }
      if (!alpha_) {
        out[3] = 255;
      } else {
        uint16_t a = planes_[3][size_t(y) * width_ + x];
        out[3] = a < 4 ? 0 : a >= 1020 ? 255 : uint8_t(a >> 2);
      }
    }
  }
}
