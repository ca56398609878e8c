/*
 * Reads a file through one 64 KB buffer and finds MPEG Layer III frame headers in it. The search
 * slides a four-byte window along the input, jumping over ID3v2 tags, until the parser accepts it,
 * and leaves the input behind the header and its CRC. The next byte to read lies at bufferStart +
 * pos, which Read and Seek both maintain.
 */
#include "audio/mpeg/MpegFrameHeader.h"

#include <algorithm>
#include <cstring>

#include "base/containers/CheckedAlloc.h"

namespace {
constexpr uint32_t kInputBuffer = 65536;
// The zeros at index 0 (free format) and 15 make ParseMpegHeader turn those headers away.
constexpr int32_t kRatesV1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int32_t kRatesV2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
constexpr int32_t kSampleRates[3] = {44100, 48000, 32000};
}  // namespace

LMpegInput::LMpegInput() { buffer = static_cast<uint8_t*>(CheckedMalloc(kInputBuffer)); }

LMpegInput::~LMpegInput() {
  CheckedFree(buffer);
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
}

void LMpegInput::Attach(LFileHandle handle) {
  file = handle;
  size = 0;
  if (file != kInvalidFileHandle) PlatformGetFileSizeOf(file, &size);
  uint64_t at = 0;
  if (file != kInvalidFileHandle) PlatformSeekFile(file, 0, kSeekCurrent, &at);
  bufferStart = at;
  pos = end = 0;
}

uint64_t LMpegInput::Read(void* out, uint64_t n) {
  auto* to = static_cast<uint8_t*>(out);
  uint64_t done = 0;
  // Without a buffer nothing is read. A short result means the end of the file or a failed read.
  while (done < n && buffer) {
    if (pos == end) {
      bufferStart += end;
      pos = end = 0;
      uint64_t got = 0;
      if (!PlatformReadFileAt(file, buffer, kInputBuffer, bufferStart, &got) || got == 0) break;
      end = static_cast<uint32_t>(got);
    }
    uint32_t take = static_cast<uint32_t>(std::min<uint64_t>(n - done, end - pos));
    std::memcpy(to + done, buffer + pos, take);
    pos += take;
    done += take;
  }
  return done;
}

void LMpegInput::Seek(uint64_t offset) {
  // A target inside the buffer, its end included, only moves pos. Any other drops the contents,
  // and the next Read fills the buffer from there.
  if (offset >= bufferStart && offset - bufferStart <= end) {
    pos = static_cast<uint32_t>(offset - bufferStart);
    return;
  }
  bufferStart = offset;
  pos = end = 0;
}

int32_t LMpegFrameHeader::SampleRate() const { return rateIndex < 3 && version < 3 ? kSampleRates[rateIndex] >> version : 0; }

int32_t LMpegFrameHeader::FrameSize() const {
  int32_t rate = SampleRate();
  if (rate <= 0) return 0;
  // With a size factor of 144, 128000 bit/s at 44100 Hz gives 417 bytes, or 418 with padding.
  return static_cast<int16_t>(SizeFactor() * bitRate / rate + padding);
}

int32_t LMpegFrameHeader::SideInfoSize() const {
  if (version == 0) return mode == 3 ? 17 : 32;
  return mode == 3 ? 9 : 17;
}

bool ParseMpegHeader(const uint8_t* b, LMpegFrameHeader* h) {
  if (b[0] != 0xFF || b[1] < 0xE0 || ((b[1] >> 1) & 3) != 1) return false;
  int versionBits = (b[1] >> 3) & 3;
  int rateIndex = (b[2] >> 2) & 3;
  int bitIndex = b[2] >> 4;
  if (rateIndex == 3) return false;
  // The result also serves as a shift in SampleRate: version 1 halves 44100 to 22050, version 2
  // quarters it to 11025. The reserved version 3 is let through here but has a rate of 0.
  uint8_t version = versionBits == 3 ? 0 : versionBits == 2 ? 1 : versionBits == 0 ? 2 : 3;
  int32_t kbps = version == 0 ? kRatesV1[bitIndex] : kRatesV2[bitIndex];
  if (kbps == 0) return false;
  h->version = version;
  h->protection = b[1] & 1;
  h->bitRate = kbps * 1000;
  h->rateIndex = static_cast<uint8_t>(rateIndex);
  h->padding = (b[2] >> 1) & 1;
  h->mode = b[3] >> 6;
  h->modeExtension = (b[3] >> 4) & 3;
  return true;
}

bool IsMpegLayer12Header(const uint8_t* b) {
  int layer = (b[1] >> 1) & 3;
  return b[0] == 0xFF && b[1] >= 0xE0 && (layer == 2 || layer == 3) && (b[2] >> 4) != 15 && ((b[2] >> 2) & 3) != 3;
}

uint64_t Id3v2TagSize(const uint8_t* b, uint64_t fileSize) {
  if (std::memcmp(b, "ID3", 3) != 0 || b[3] == 0xFF || b[4] == 0xFF) return 0;
  if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return 0;
  // Seven bits count in each byte: 0 0 2 1 means 257, and with the tag's own 10-byte header the
  // result is 267.
  uint64_t size = uint64_t{b[6]} << 21 | uint64_t{b[7]} << 14 | uint64_t{b[8]} << 7 | b[9];
  if (size >= fileSize) return 0;
  return size + 10;
}

bool FindNextMpegHeader(LMpegInput& input, LMpegFrameHeader* header, uint64_t* headerOffset, int64_t budget) {
  uint8_t w[10];
  uint64_t start = input.Tell();
  if (input.Read(w, 4) != 4) return false;
  int64_t skipped = 0;
  int64_t sinceSync = 0;
  for (;;) {
    if (std::memcmp(w, "ID3", 3) == 0) {
      uint64_t at = input.Tell();
      if (input.Read(w + 4, 6) == 6) {
        uint64_t tag = Id3v2TagSize(w, input.Size());
        if (tag) {
          input.Seek(at - 4 + tag);
          // Tag bytes count as skipped, or the header offset worked out from start would be too
          // low.
          skipped += static_cast<int64_t>(tag);
          if (input.Read(w, 4) != 4) return false;
          continue;
        }
      }
      // No tag after all: the six extra bytes are given back so that the window can slide over
      // them.
      input.Seek(at);
    }
    if (ParseMpegHeader(w, header)) {
      header->skipped = skipped;
      *headerOffset = start + static_cast<uint64_t>(skipped);
      if (!header->protection) {
        uint8_t crc[2];
        input.Read(crc, 2);
      }
      return true;
    }
    if (w[0] == 0xFF) sinceSync = 0;
    if (++sinceSync > 65536 || ++skipped >= budget) return false;
    std::memmove(w, w + 1, 3);
    if (input.Read(w + 3, 1) != 1) return false;
  }
}
