/*
 * Turns the bits of a FLAC stream into per-channel sample blocks, one frame per DecodeFrame call.
 * A call finds a sync code if the last frame failed, parses the header, then decodes one subframe
 * per channel: warm-up samples, residual, and a kernel from FlacPrediction that joins the two.
 * Stereo differences are undone next, and floats are made last. The header record, the residual
 * array and the bit reader are shared by these steps, so they must run in this order. A failure
 * midway sets `resync`, which makes the next call search from where reading stopped.
 */
#include "audio/flac/FlacFrameDecoder.h"

#include <cstring>

#include "audio/flac/FlacPrediction.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/CountedArray.h"

namespace {

// The largest block a frame header can state; the residual array holds one
// value per sample of it.
constexpr uint32_t kMaxBlock = 65536;
// DecodeResidual's cap on values after the warm-up samples: a 65536-sample block passes only with
// a predictor order of 1 or more.
constexpr uint32_t kMaxResidual = 65535;

// Bitwise CRC with polynomial 0x07, top bit first, starting from zero. The single byte 0x01 is
// shifted seven times to 0x80, and the eighth shift drops the top bit and leaves 0x07.
uint8_t Crc8(const uint8_t* data, size_t n) {
  uint8_t crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int b = 0; b < 8; ++b) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

// Indexed by the header's rate code. Entry 0 is a placeholder: code 0 keeps the STREAMINFO rate
// and never reads the table.
constexpr uint32_t kRates[12] = {0, 88200, 176400, 192000, 8000, 16000, 22050, 24000, 32000, 44100, 48000, 96000};

// Rounds down, so 12 gives 3. Zero is answered apart because __builtin_clz(0) is undefined.
int IntegerLog2(uint32_t v) { return v ? 31 - __builtin_clz(v) : 0; }

}  // namespace

// The caller must supply all 34 bytes; nothing here checks a length or rejects odd values.
void ReadFlacStreamInfo(const uint8_t* b, LFlacStreamInfo* info) {
  info->blockLength = 34;
  info->minBlockSize = static_cast<uint16_t>(b[0] << 8 | b[1]);
  info->maxBlockSize = static_cast<uint16_t>(b[2] << 8 | b[3]);
  info->minFrameSize = uint32_t{b[4]} << 16 | uint32_t{b[5]} << 8 | b[6];
  info->maxFrameSize = uint32_t{b[7]} << 16 | uint32_t{b[8]} << 8 | b[9];
  // Four fields straddle byte borders, so bytes 10 to 17 are gathered into one word: 20 bits of
  // rate, 3 of channels minus one, 5 of sample size minus one, 36 of total samples. A stored
  // channel field of 1 therefore means stereo.
  uint64_t word = 0;
  for (int i = 10; i < 18; ++i) word = word << 8 | b[i];
  info->sampleRate = static_cast<uint32_t>(word >> 44);
  info->channels = static_cast<uint8_t>(((word >> 41) & 7) + 1);
  info->bitsPerSample = static_cast<uint8_t>(((word >> 36) & 31) + 1);
  info->totalSamples = word & ((uint64_t{1} << 36) - 1);
  std::memcpy(info->md5, b + 18, 16);
}

LFlacSubframeDecoder* AllocFlacSubframeDecoders(uint32_t channels) {
  return NewCountedArrayChecked<LFlacSubframeDecoder>(channels);
}

void FreeFlacSubframeDecoders(LFlacSubframeDecoder* decoders) {
  DeleteCountedArray(decoders, [](LFlacSubframeDecoder& d) {
    CheckedFree(d.samples);
    CheckedFree(d.output);
  });
}

// The positive peak maps to 1.0, so the negative one lands slightly beyond -1: at 8 bits, -128
// becomes about -1.0079.
float FlacSampleScale(int bits) {
  if (bits == 8) return 1.0f / 127.0f;
  if (bits == 16) return 1.0f / 32767.0f;
  return static_cast<float>(1.0 / static_cast<double>((uint64_t{1} << (bits - 1)) - 1));
}

LFlacFrameDecoder::LFlacFrameDecoder(const LFlacStreamInfo& streamInfo) : info(streamInfo) {
  channels = AllocFlacSubframeDecoders(info.channels);
  residual = static_cast<int32_t*>(CheckedMalloc(kMaxBlock * sizeof(int32_t)));
  // A constructor has no result to return, so a refusal is remembered here; Ready() reports it and
  // DecodeFrame fails at once.
  allocationFailed = !channels || !residual || !reader.Ready();
}

LFlacFrameDecoder::~LFlacFrameDecoder() {
  FreeFlacSubframeDecoders(channels);
  CheckedFree(residual);
}

// `offset` should be the first byte of a frame header, because clearing `resync` makes the next
// DecodeFrame parse there without searching. If it is not, that call fails and the one after it
// searches.
void LFlacFrameDecoder::Restart(LFileHandle file, uint64_t offset) {
  reader.Restart(file, offset);
  header.valid = false;
  resync = false;
}

bool LFlacFrameDecoder::FindSync() {
  reader.AlignToByte();
  uint32_t byte = 0;
  if (!reader.ReadBits(&byte, 8)) return false;
  for (;;) {
    // The byte after an 0xFF that is no sync comes back to this test, so in FF FF F8 the second FF
    // still starts a match.
    if (byte != 0xFF) {
      if (!reader.ReadBits(&byte, 8)) return false;
      continue;
    }
    if (!reader.ReadBits(&byte, 8)) return false;
    if (byte == 0xF8 || byte == 0xF9) {
      // Steps back over both sync bytes, since ReadFrameHeader reads them again and includes them
      // in its CRC.
      reader.MoveTo(reader.ByteOffset() - 2);
      return true;
    }
  }
}

// Parses and checks one header, leaving the reader at the first subframe. `header.valid` turns
// true only at the very end, so a refusal at any point leaves it false even if other fields were
// already replaced.
bool LFlacFrameDecoder::ReadFrameHeader() {
  header.valid = false;
  frameOffset = reader.ByteOffset();
  // At most 14 bytes are kept: four fixed, six for the coded number, two for the block size and
  // two for the rate.
  uint8_t bytes[16];
  int n = 0;
  // Header bytes go through here so that the CRC can cover them. The CRC byte itself is read
  // straight from the reader and stays out of the sum.
  auto next = [&](uint32_t* value) {
    if (!reader.ReadBits(value, 8)) return false;
    bytes[n++] = static_cast<uint8_t>(*value);
    return true;
  };
  uint32_t b0, b1, b2, b3;
  if (!next(&b0) || !next(&b1) || !next(&b2) || !next(&b3)) return false;
  // Compares the 14 sync bits only; the low bit of the second byte is the blocking flag, kept
  // below in `variable`.
  if (((b0 << 6) | (b1 >> 2)) != 0x3FFE) return false;
  uint32_t sizeCode = b2 >> 4, rateCode = b2 & 15, channelCode = b3 >> 4, bitsCode = (b3 >> 1) & 7;
  if (sizeCode == 0 || rateCode == 15 || channelCode > 10) return false;
  // The coded number: a UTF-8-style first byte and 0 to 5 continuation bytes.
  uint32_t first;
  if (!next(&first)) return false;
  int more = first < 0x80 ? 0 : first >= 0xC0 && first < 0xE0 ? 1 : first >= 0xE0 && first < 0xF0 ? 2
           : first >= 0xF0 && first < 0xF8 ? 3 : first >= 0xF8 && first < 0xFC ? 4 : first >= 0xFC && first < 0xFE ? 5 : -1;
  if (more < 0) return false;
  // The mask keeps the payload bits of the first byte: with one continuation byte it is 0x1F, so
  // C4 80 gives 4 << 6 | 0 = 256.
  uint64_t number = more == 0 ? first : first & (0x3Fu >> more);
  for (int i = 0; i < more; ++i) {
    uint32_t c;
    if (!next(&c) || (c & 0xC0) != 0x80) return false;
    number = number << 6 | (c & 0x3F);
  }
  // Codes 2 to 5 give 576 to 4608 and codes 8 to 15 give 256 to 32768. Codes 6 and 7 store the
  // size minus one in one or two bytes after the coded number, so they must be read before the
  // rate bytes.
  uint32_t blockSize = 0;
  if (sizeCode == 1) blockSize = 192;
  else if (sizeCode <= 5) blockSize = 576u << (sizeCode - 2);
  else if (sizeCode >= 8) blockSize = 256u << (sizeCode - 8);
  else {
    uint32_t hi = 0, lo = 0;
    if (sizeCode == 7 && !next(&hi)) return false;
    if (!next(&lo)) return false;
    blockSize = (hi << 8 | lo) + 1;
  }
  // Codes 12, 13 and 14 carry the rate in kHz, Hz and tens of Hz. With code 14, the bytes 11 3A
  // are 4410, which means 44100 Hz.
  uint32_t rate = info.sampleRate;
  if (rateCode >= 1 && rateCode <= 11) rate = kRates[rateCode];
  else if (rateCode >= 12) {
    uint32_t hi = 0, lo = 0;
    if (rateCode != 12 && !next(&hi)) return false;
    if (!next(&lo)) return false;
    uint32_t value = hi << 8 | lo;
    rate = rateCode == 12 ? value * 1000 : rateCode == 13 ? value : value * 10;
  }
  uint32_t crc;
  if (!reader.ReadBits(&crc, 8)) return false;
  // The header's CRC keeps a false sync inside damaged data from passing as
  // a frame.
  if (Crc8(bytes, static_cast<size_t>(n)) != crc) return false;
  // A zero entry (codes 0, 3 and 7) falls back to the sample size from STREAMINFO.
  static constexpr uint8_t kBits[8] = {0, 8, 12, 0, 16, 20, 24, 0};
  header.blockSize = blockSize;
  header.sampleRate = rate;
  // Channel codes 8, 9 and 10 become assignments 1, 2 and 3, each with two channels; lower codes
  // are the channel count minus one.
  header.assignment = static_cast<uint8_t>(channelCode < 8 ? 0 : channelCode - 7);
  header.channels = static_cast<uint8_t>(channelCode < 8 ? channelCode + 1 : 2);
  header.sampleSize = kBits[bitsCode] ? kBits[bitsCode] : info.bitsPerSample;
  header.number = number;
  header.crc8 = static_cast<uint8_t>(crc);
  variable = (b1 & 1) != 0;
  // Every frame is decoded with the stream's channels: one that says
  // otherwise is damaged.
  if (header.channels != info.channels) return false;
  header.valid = true;
  return true;
}

// The old contents are not carried over, as a subframe that decodes fully rewrites the whole
// block.
bool LFlacFrameDecoder::GrowBuffers(LFlacSubframeDecoder& channel, uint32_t size) {
  if (channel.capacity >= size) return true;
  CheckedFree(channel.samples);
  CheckedFree(channel.output);
  channel.samples = static_cast<int32_t*>(CheckedMalloc(uint64_t{size} * sizeof(int32_t)));
  channel.output = static_cast<float*>(CheckedMalloc(uint64_t{size} * sizeof(float)));
  if (!channel.samples || !channel.output) {
    CheckedFree(channel.samples);
    CheckedFree(channel.output);
    // Clears the freed pointers and the capacity; otherwise the destructor would free them again
    // and a later block would seem to fit.
    channel = {};
    return false;
  }
  std::memset(channel.samples, 0, uint64_t{size} * sizeof(int32_t));
  std::memset(channel.output, 0, uint64_t{size} * sizeof(float));
  channel.capacity = size;
  return true;
}

// Fills `residual` with blockSize - order values. The caller has already made sure that order is
// not above the block size, so the subtractions here cannot wrap.
bool LFlacFrameDecoder::DecodeResidual(int order) {
  const uint32_t blockSize = header.blockSize;
  uint32_t method, partitionOrder;
  if (!reader.ReadBits(&method, 2) || !reader.ReadBits(&partitionOrder, 4)) return false;
  // Methods 2 and 3 are reserved: such a residual is damage, not audio.
  if (method > 1 || partitionOrder > 8) return false;
  uint32_t partitions = 1u << partitionOrder;
  // Partitions must split the block evenly, and the first one gives up `order` values to the
  // warm-up samples. A block of 4096 with partition order 3 and predictor order 8 holds 504
  // values, then seven times 512: 4088 in all.
  if (partitions > blockSize || blockSize % partitions != 0) return false;
  if (blockSize - static_cast<uint32_t>(order) > kMaxResidual) return false;
  if ((blockSize >> partitionOrder) < static_cast<uint32_t>(order)) return false;
  const int paramBits = method == 0 ? 4 : 5;
  const uint32_t escape = method == 0 ? 15 : 31;
  int32_t* out = residual;
  for (uint32_t p = 0; p < partitions; ++p) {
    uint32_t count = (blockSize >> partitionOrder) - (p == 0 ? static_cast<uint32_t>(order) : 0);
    uint32_t k;
    if (!reader.ReadBits(&k, paramBits)) return false;
    // The highest parameter value marks a partition stored as plain signed numbers of a given
    // width; width 0 means that all its values are zero.
    if (k == escape) {
      uint32_t width;
      if (!reader.ReadBits(&width, 5)) return false;
      if (width == 0) {
        std::memset(out, 0, count * sizeof(int32_t));
      } else {
        for (uint32_t i = 0; i < count; ++i)
          if (!reader.ReadSigned(out + i, static_cast<int>(width))) return false;
      }
      out += count;
      continue;
    }
    // The quotient is bounded so that the value fits 32 bits; all of it in
    // unsigned arithmetic.
    const uint32_t limit = 0xFFFFFFFFu >> k;
    // The escape test above leaves k at 30 at most, so the shift is in range; k = 4 gives a limit
    // of 0x0FFFFFFF.
    if (!reader.ReadRice(out, count, static_cast<int>(k), limit)) return false;
    out += count;
  }
  return true;
}

// Decodes one channel's block into `channel.samples`. `sampleSize` already includes the extra bit
// of a side channel.
bool LFlacFrameDecoder::DecodeSubframe(LFlacSubframeDecoder& channel, int sampleSize) {
  const uint32_t blockSize = header.blockSize;
  uint32_t pad, type, wastedFlag;
  if (!reader.ReadBits(&pad, 1) || pad != 0 || !reader.ReadBits(&type, 6) || !reader.ReadBits(&wastedFlag, 1))
    return false;
  uint32_t wasted = 0;
  if (wastedFlag) {
    uint32_t zeros;
    if (!reader.ReadUnary(&zeros, 32)) return false;
    // Low bits that are zero throughout the block are not stored. With 16-bit samples and two
    // zeros read, 3 bits are wasted, 13 are coded, and the shift at the end restores the level.
    wasted = zeros + 1;
    if (wasted >= static_cast<uint32_t>(sampleSize)) return false;
  }
  const int bits = sampleSize - static_cast<int>(wasted);
  if (bits < 1 || bits > 32) return false;
  if (!GrowBuffers(channel, blockSize)) return false;
  int32_t* s = channel.samples;
  if (type == 0) {
    int32_t value;
    if (!reader.ReadSigned(&value, bits)) return false;
    for (uint32_t i = 0; i < blockSize; ++i) s[i] = value;
  } else if (type == 1) {
    for (uint32_t i = 0; i < blockSize; ++i)
      if (!reader.ReadSigned(s + i, bits)) return false;
  } else if (type >= 8 && type <= 12) {
    int order = static_cast<int>(type - 8);
    // Must come before the warm-up reads, since the buffer may hold no more than blockSize
    // samples.
    if (static_cast<uint32_t>(order) > blockSize) return false;
    for (int i = 0; i < order; ++i)
      if (!reader.ReadSigned(s + i, bits)) return false;
    if (!DecodeResidual(order)) return false;
    RestoreFixed(s + order, residual, static_cast<int32_t>(blockSize - order), order);
  } else if (type >= 20) {
    // The low five bits hold the order minus one: type 39 means order 8. The largest order, 32,
    // just fills `qlp`.
    int order = static_cast<int>(type & 31) + 1;
    if (static_cast<uint32_t>(order) > blockSize) return false;
    for (int i = 0; i < order; ++i)
      if (!reader.ReadSigned(s + i, bits)) return false;
    uint32_t precisionCode, shift;
    if (!reader.ReadBits(&precisionCode, 4) || precisionCode == 15 || !reader.ReadBits(&shift, 5)) return false;
    int precision = static_cast<int>(precisionCode) + 1;
    int32_t qlp[32];
    for (int i = 0; i < order; ++i)
      if (!reader.ReadSigned(qlp + i, precision)) return false;
    if (!DecodeResidual(order)) return false;
    int32_t count = static_cast<int32_t>(blockSize) - order;
    // Sums that may not fit 32 bits take the wide kernel, as the format's
    // reference decides.
    if (bits > 23 || bits + precision + IntegerLog2(static_cast<uint32_t>(order)) > 32)
      RestoreLpcWide(s + order, residual, count, qlp, order, static_cast<int>(shift));
    else
      RestoreLpc(s + order, residual, count, qlp, order, static_cast<int>(shift));
  } else {
    return false;
  }
  // Comes after prediction, which works on the shortened samples. The shift is unsigned because a
  // sample may be negative.
  if (wasted) {
    for (uint32_t i = 0; i < blockSize; ++i) s[i] = static_cast<int32_t>(static_cast<uint32_t>(s[i]) << wasted);
  }
  return true;
}

// Reads the integer samples and leaves them alone, so a frame decoded without conversion can be
// converted later, until the next decode replaces it.
void LFlacFrameDecoder::Convert() {
  const uint32_t n = header.blockSize;
  const int bits = header.sampleSize;
  for (uint32_t c = 0; c < info.channels; ++c) {
    const int32_t* s = channels[c].samples;
    float* out = channels[c].output;
    // Scaled as if widened to 32 bits: the peak 8388607 becomes 2147483392 / 2147483647, just
    // short of 1. The 64-bit product cannot overflow even when damaged data leaves a sample beyond
    // 24 bits.
    if (bits == 24) {
      for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(double(int64_t{s[i]} * 256) * (1.0 / 2147483647.0));
    } else if (bits > 24) {
      // A float holds only 24 significant bits, so wider samples are scaled in double and rounded
      // once.
      const double scale = 1.0 / static_cast<double>((uint64_t{1} << (bits - 1)) - 1);
      for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(s[i] * scale);
    } else {
      const float scale = FlacSampleScale(bits);
      for (uint32_t i = 0; i < n; ++i) out[i] = static_cast<float>(s[i]) * scale;
    }
  }
}

// False means a dropped frame or the end of the data; Exhausted() is there to tell them apart. A
// failed search leaves `resync` set, so a later call searches again.
bool LFlacFrameDecoder::DecodeFrame(bool convert) {
  if (allocationFailed) return false;
  if (resync) {
    if (!FindSync()) return false;
    resync = false;
  }
  if (!ReadFrameHeader()) {
    resync = true;
    return false;
  }
  const uint8_t a = header.assignment;
  for (uint32_t c = 0; c < info.channels; ++c) {
    // A difference of two samples needs one more bit: for 16-bit audio it can reach 65535 either
    // way. The side signal is channel 1, except in assignment 2, where it is channel 0.
    int size = header.sampleSize + ((a == 1 || a == 3) && c == 1 ? 1 : 0) + (a == 2 && c == 0 ? 1 : 0);
    if (!DecodeSubframe(channels[c], size)) {
      header.valid = false;
      resync = true;
      return false;
    }
  }
  const uint32_t n = header.blockSize;
  if (a != 0) {
    // Unsigned, so that damaged samples wrap instead of overflowing. Channel 1 exists here, as a
    // nonzero assignment passes the header check only in a two-channel stream.
    auto* l = reinterpret_cast<uint32_t*>(channels[0].samples);
    auto* r = reinterpret_cast<uint32_t*>(channels[1].samples);
    if (a == 1) {
      for (uint32_t i = 0; i < n; ++i) r[i] = l[i] - r[i];
    } else if (a == 2) {
      for (uint32_t i = 0; i < n; ++i) l[i] += r[i];
    } else {
      const int32_t* mid = channels[0].samples;
      const int32_t* side = channels[1].samples;
      for (uint32_t i = 0; i < n; ++i) {
        // Halving the sum lost its low bit, which equals the low bit of the difference. Left 5 and
        // right 2 are stored as mid 3 and side 3; m becomes 7, and (7 + 3) / 2 and (7 - 3) / 2
        // return 5 and 2.
        int64_t m = int64_t{mid[i]} * 2 | (side[i] & 1);
        int64_t sd = side[i];
        l[i] = static_cast<uint32_t>(static_cast<uint64_t>((m + sd) >> 1));
        r[i] = static_cast<uint32_t>(static_cast<uint64_t>((m - sd) >> 1));
      }
    }
  }
  // Subframes may end inside a byte, while the 16-bit checksum starts on a whole one. Reading it
  // also brings the reader to the next frame's header.
  reader.AlignToByte();
  uint32_t crc;
  if (!reader.ReadBits(&crc, 16)) {
    // The file ended inside the frame.
    header.valid = false;
    resync = true;
    return false;
  }
  crc16 = static_cast<uint16_t>(crc);
  if (convert) Convert();
  return true;
}
