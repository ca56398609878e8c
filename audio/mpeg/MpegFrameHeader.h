// MPEG audio frame headers (Layer III of MPEG-1, MPEG-2 and MPEG-2.5) and
// the buffered file view the MPEG reader parses them from.
#pragma once

#include <cstdint>

#include "platform/File.h"

// A read-only view of the file with a 64 KiB buffer: the reader takes a few
// small reads per frame.
class LMpegInput {
 public:
  LMpegInput();
  ~LMpegInput();
  LMpegInput(const LMpegInput&) = delete;
  LMpegInput& operator=(const LMpegInput&) = delete;

  // Takes over the file (closed by the destructor).
  void Attach(LFileHandle file);
  bool Ready() const { return buffer != nullptr && file != kInvalidFileHandle; }
  // Up to n bytes at the position; the count read (short at the end).
  uint64_t Read(void* out, uint64_t n);
  void Seek(uint64_t offset);
  uint64_t Tell() const { return bufferStart + pos; }
  uint64_t Size() const { return size; }
  LFileHandle File() const { return file; }

 private:
  LFileHandle file = kInvalidFileHandle;
  uint8_t* buffer = nullptr;
  uint64_t bufferStart = 0;
  uint32_t pos = 0, end = 0;
  uint64_t size = 0;
};

struct LMpegFrameHeader {
  uint8_t version = 3;  // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5, 3 reserved
  uint8_t protection = 1;  // 0: a 16-bit CRC follows the header
  int32_t bitRate = 0;     // bits per second
  uint8_t rateIndex = 3;   // 0..2
  uint8_t padding = 0;
  uint8_t mode = 0;  // 3 mono
  uint8_t modeExtension = 0;
  int64_t skipped = 0;  // bytes passed over by the search that found it

  int32_t SampleRate() const;
  int32_t FrameSize() const;
  int32_t SamplesPerFrame() const { return version == 0 ? 1152 : 576; }
  int32_t SideInfoSize() const;
  // Frame size − header − CRC − side information.
  int32_t MainDataSize() const { return FrameSize() - 4 - (protection ? 0 : 2) - SideInfoSize(); }
  int32_t Channels() const { return mode == 3 ? 1 : 2; }
  // (144 for MPEG-1, 72 otherwise) × bit rate / sample rate.
  int32_t SizeFactor() const { return version == 0 ? 144 : 72; }
};

// Parses 4 header bytes; false unless they are a Layer III header with a
// listed bit rate and sample rate.
bool ParseMpegHeader(const uint8_t* bytes, LMpegFrameHeader* header);

// True when the 4 bytes look like any MPEG audio frame sync of layer I or
// II (the opener's question for a file this reader refuses).
bool IsMpegLayer12Header(const uint8_t* bytes);

// The size of the ID3v2 tag starting with these 10 bytes (header included),
// or 0 when they are not a plausible tag shorter than `fileSize`.
uint64_t Id3v2TagSize(const uint8_t* bytes, uint64_t fileSize);

// From the input's position: skips ID3v2 tags and junk until a Layer III
// header, which it leaves the input after (and after its CRC). False after
// 65536 bytes without a sync pattern, at the end of the file, or once
// `budget` bytes have been passed over.
bool FindNextMpegHeader(LMpegInput& input, LMpegFrameHeader* header, uint64_t* headerOffset, int64_t budget);
