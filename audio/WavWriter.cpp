/*
 * Encodes float frames block by block and appends them to a WAVE file that starts out with
 * placeholder sizes. Write derives its place in the chunk layout from the frame count, asks RoomAt
 * how much the current chunk can take and starts a new chunk when it is full. Truncate uses the
 * same layout, through FileOffsetOfDataByte, to move the end back. The destructor replaces the
 * placeholders with the final sizes, so the file is complete only once the writer is gone.
 * Failures gather in the flags instead of being returned.
 */
#include "audio/WavWriter.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "audio/WavFileSource.h"
#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"

namespace {

constexpr int64_t kBlockFrames = 8192;

// No pad byte is written between chunks, so the layout needs even limits, as both defaults are.
std::atomic<uint64_t> gFirstLimit{kWavFirstChunkLimit};
std::atomic<uint64_t> gFurtherLimit{kWavFurtherChunkLimit};
std::atomic<LWavCodecWriter> gCodecWriter{nullptr};

void PutChunkHeader(uint8_t* p, uint32_t size) {
  std::memcpy(p, "data", 4);
  StoreLE32(p + 4, size);
}

}  // namespace

void LWavFileWriter::SetChunkLimitsForTesting(uint64_t first, uint64_t further) {
  gFirstLimit.store(first ? first : kWavFirstChunkLimit);
  gFurtherLimit.store(further ? further : kWavFurtherChunkLimit);
}

LWavFileWriter::LWavFileWriter(const char16_t* path, int32_t rate, uint8_t channelCount, LSampleType type) {
  // Copied once, so that RoomAt, FileOffsetOfDataByte and the destructor use the same limits for
  // the writer's whole life, even if the test limits change.
  firstLimit = gFirstLimit.load();
  furtherLimit = gFurtherLimit.load();
  sampleRate = rate;
  channels = channelCount;
  if (channels == 0) {
    channels = 1;
    flags |= kAudioSinkFailed;
  }
  encode = GetSampleEncoder(type);
  // The 16-bit fallback keeps the encoder and the sizes derived from the type usable, although the
  // writer is marked as failed.
  if (!encode) {
    type = LSampleType::kInt16LE;
    encode = GetSampleEncoder(type);
    flags |= kAudioSinkFailed;
  }
  formatTag = type == LSampleType::kFloat32LE ? kWaveFormatIeeeFloat : kWaveFormatPcm;
  bytesPerSample = SampleTypeBytes(type);
  bytesPerFrame = bytesPerSample * channels;
  block = static_cast<uint8_t*>(CheckedMalloc(kBlockFrames * bytesPerFrame));
  file = PlatformCreateFile(path, kFileAccessRead | kFileAccessWrite, kFileShareRead | kFileShareWrite,
                            kFileOpenAlways);
  if (file == kInvalidFileHandle || !block) {
    flags |= kAudioSinkFailed;
    return;
  }
  // Placeholders keep RIFF size = data size + 38 true while the file grows.
  WriteHeader(0xFFFFFFFF, kWavPlaceholderDataSize);
  // The open keeps what an existing file holds, so its old contents behind the header are cut off
  // here. WriteHeader has left the file position at byte 46, where Write goes on.
  if (!PlatformSetFileSize(file, kWavHeaderSize)) flags |= kAudioSinkFailed;
}

void LWavFileWriter::WriteHeader(uint32_t riffSize, uint32_t dataSize) {
  uint8_t h[kWavHeaderSize];
  uint32_t bits = static_cast<uint32_t>(8 * bytesPerSample);
  std::memcpy(h, "RIFF", 4);
  StoreLE32(h + 4, riffSize);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  // The format record is 18 bytes long, 16 plus an extension size of 0. The header thus adds up to
  // 12 + 8 + 18 + 8 = 46 bytes.
  StoreLE32(h + 16, 18);
  StoreLE16(h + 20, formatTag);
  StoreLE16(h + 22, channels);
  StoreLE32(h + 24, static_cast<uint32_t>(sampleRate));
  // Bytes per second: 2 channels of 16 bits at 44100 give 176400. The product is formed in 64
  // bits, before the division can bring it down.
  StoreLE32(h + 28, static_cast<uint32_t>(uint64_t{channels} * bits * static_cast<uint32_t>(sampleRate) / 8));
  StoreLE16(h + 32, static_cast<uint16_t>(bytesPerFrame));
  StoreLE16(h + 34, static_cast<uint16_t>(bits));
  StoreLE16(h + 36, 0);
  PutChunkHeader(h + 38, dataSize);
  if (!PlatformSeekFile(file, 0, kSeekBegin, nullptr)) flags |= kAudioSinkFailed;
  WriteBytes(h, sizeof h);
}

bool LWavFileWriter::WriteBytes(const void* data, uint64_t n) {
  uint64_t done = 0;
  if (!PlatformWriteFile(file, data, n, &done) || done != n) {
    flags |= kAudioSinkFailed;
    return false;
  }
  return true;
}

uint64_t LWavFileWriter::RoomAt(uint64_t x) const {
  // With limits 10 and 4, x = 7 leaves 3, x = 10 leaves 0, x = 11 leaves 3 and x = 14 leaves 0
  // again.
  if (x <= firstLimit) return firstLimit - x;
  uint64_t inChunk = (x - firstLimit) % furtherLimit;
  // A further chunk that is exactly full needs the next header first.
  return inChunk == 0 ? 0 : furtherLimit - inChunk;
}

uint64_t LWavFileWriter::FileOffsetOfDataByte(uint64_t b) const {
  if (b <= firstLimit) return kWavHeaderSize + b;
  uint64_t c = b - firstLimit;
  // Subtracting 1 keeps a chunk's end in front of the next header. With limits 10 and 4, byte 14
  // has one header before it and maps to 46 + 10 + 8 + 4 = 68; byte 15 has two and maps to 77.
  uint64_t headers = (c - 1) / furtherLimit + 1;
  return kWavHeaderSize + firstLimit + 8 * headers + c;
}

void LWavFileWriter::Write(const float* buffer, int64_t frames) {
  if (frames <= 0) return;
  // This counts data bytes only, without chunk headers. Nothing here seeks, so the file position
  // must already stand at the matching offset; the constructor and Truncate see to that.
  uint64_t x = static_cast<uint64_t>(framesWritten) * bytesPerFrame;
  framesWritten += frames;
  if (file == kInvalidFileHandle) return;
  for (int64_t done = 0; done < frames;) {
    int64_t piece = std::min(frames - done, kBlockFrames);
    encode(buffer + done * channels, block, static_cast<uint64_t>(piece) * channels);
    const uint8_t* p = block;
    uint64_t left = static_cast<uint64_t>(piece) * bytesPerFrame;
    while (left > 0) {
      uint64_t room = RoomAt(x);
      if (room == 0) {
        // The size stays 0 until the end: a reader sees a chunk still growing.
        uint8_t header[8];
        PutChunkHeader(header, 0);
        WriteBytes(header, 8);
        room = furtherLimit;
      }
      // A frame may be split between two chunks: with 5-byte frames and the default limit, the
      // first chunk ends one byte into a frame. LWavFileSource joins such pieces when reading.
      uint64_t n = std::min(room, left);
      WriteBytes(p, n);
      p += n;
      left -= n;
      x += n;
    }
    done += piece;
  }
}

void LWavFileWriter::Truncate(int64_t frame) {
  if (frame > framesWritten) return;
  if (frame < 0) frame = 0;
  framesWritten = frame;
  if (file == kInvalidFileHandle) return;
  // A cut on a chunk boundary also removes the header behind it. RoomAt then gives 0, so the next
  // Write puts that header in again.
  uint64_t offset = FileOffsetOfDataByte(static_cast<uint64_t>(frame) * bytesPerFrame);
  if (!PlatformSeekFile(file, static_cast<int64_t>(offset), kSeekBegin, nullptr) ||
      !PlatformSetFileSize(file, offset)) {
    flags |= kAudioSinkFailed;
  }
}

LWavFileWriter::~LWavFileWriter() {
  if (file != kInvalidFileHandle) {
    uint64_t total = static_cast<uint64_t>(framesWritten) * bytesPerFrame;
    uint64_t first = std::min(total, firstLimit);
    // A full first chunk gives 0xFFFFFFD8 + 38 = 0xFFFFFFFE, which still fits 32 bits. Further
    // chunks are not counted in the RIFF size.
    WriteHeader(static_cast<uint32_t>(first + 38), static_cast<uint32_t>(first));
    uint64_t at = kWavHeaderSize + first;
    // Fills in the sizes that Write left at 0. With 25 data bytes and limits 10 and 8, headers for
    // 8 and 7 bytes go to offsets 56 and 72.
    for (uint64_t remaining = total - first; remaining > 0;) {
      uint64_t size = std::min(remaining, furtherLimit);
      uint8_t header[8];
      PutChunkHeader(header, static_cast<uint32_t>(size));
      uint64_t done = 0;
      if (!PlatformWriteFileAt(file, header, 8, at, &done) || done != 8) break;
      at += 8 + size;
      remaining -= size;
    }
    // Full chunks being even, an odd total means that the last chunk is odd and needs the pad
    // byte, which its size does not count.
    if (total & 1) {
      uint8_t zero = 0;
      uint64_t end = FileOffsetOfDataByte(total);
      uint64_t done = 0;
      PlatformWriteFileAt(file, &zero, 1, end, &done);
    }
    PlatformCloseFile(file);
  }
  CheckedFree(block);
}

void CreateWavFileWriter(LAudioSinkRef* out, const char16_t* path, int32_t rate, uint8_t channels, int32_t bits) {
  LSampleType type = bits <= 8 ? LSampleType::kUInt8
                     : bits <= 16 ? LSampleType::kInt16LE
                     : bits <= 24 ? LSampleType::kInt24LE
                                  : LSampleType::kInt32LE;
  *out = LAudioSinkRef(CheckedNew<LWavFileWriter>(path, rate, channels, type));
}

void CreateFloatWavFileWriter(LAudioSinkRef* out, const char16_t* path, int32_t rate, uint8_t channels) {
  *out = LAudioSinkRef(CheckedNew<LWavFileWriter>(path, rate, channels, LSampleType::kFloat32LE));
}

void SetWavCodecWriter(LWavCodecWriter writer) { gCodecWriter.store(writer); }

void CreateWavWriterForFormat(LAudioSinkRef* out, const char16_t* path, const LWaveFormat& format) {
  // More than 255 channels cannot be carried: 0 makes the writer fail.
  uint8_t channels = format.channels > 255 ? 0 : static_cast<uint8_t>(format.channels);
  auto rate = static_cast<int32_t>(format.sampleRate);
  // The tag is taken as it stands: an extensible record is not resolved to its sub-format here, so
  // it goes to the coded writer, as do 64-bit floats.
  if (format.formatTag == kWaveFormatPcm) {
    CreateWavFileWriter(out, path, rate, channels, format.bitsPerSample);
  } else if (format.formatTag == kWaveFormatIeeeFloat && format.bitsPerSample == 32) {
    CreateFloatWavFileWriter(out, path, rate, channels);
  } else if (LWavCodecWriter coded = gCodecWriter.load()) {
    coded(out, path, format);
  } else {
    *out = CreateNullAudioSink();
  }
}
