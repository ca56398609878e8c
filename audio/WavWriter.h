// LWavFileWriter: the sink that writes a RIFF/WAVE file of integer PCM or
// 32-bit floats, readable while it grows and continued in further "data"
// chunks past what a 32-bit size can describe; and the creators that pick
// the writer for a bit depth or a whole wave format record.
//
// The writer deliberately writes its file in place instead of writing a new
// file and renaming it: recorders and decoders hand the growing file to
// readers while it is written (the placeholder sizes mark it as such), and a
// crash leaves a file those readers still read up to its last full write.
// Callers that must not disturb an existing file give it a fresh name.
#pragma once

#include <cstdint>

#include "audio/SampleFormats.h"
#include "audio/WaveFormat.h"
#include "base/media/AudioSink.h"
#include "platform/File.h"

// Bytes of the header before the first sample.
inline constexpr uint64_t kWavHeaderSize = 46;

class LWavFileWriter : public LAudioSink {
 public:
  // type: kUInt8, kInt16LE, kInt24LE, kInt32LE or kFloat32LE. Opens (or
  // creates) the file for reading and writing, shared with readers and
  // writers, writes the header with placeholder sizes and cuts the file
  // after it. 0 channels are stored as 1; that, a file that cannot be opened
  // or a short write set the failed flag.
  LWavFileWriter(const char16_t* path, int32_t rate, uint8_t channelCount, LSampleType type);
  // Writes the final sizes, the headers of further chunks and the pad byte
  // of an odd data size, then closes the file.
  ~LWavFileWriter() override;

  // Converts and appends; a "data" header is put wherever a chunk is full.
  void Write(const float* buffer, int64_t frames) override;
  // Cuts the file back to `frame` frames (a negative frame counts as 0);
  // nothing when that is past what was written.
  void Truncate(int64_t frame) override;

  // The file offset of data byte b: chunk boundaries map to the end of the
  // chunk, before the next header.
  uint64_t FileOffsetOfDataByte(uint64_t b) const;

  // Test seam: the data bytes of the first and of each further chunk for
  // writers made from now on (0, 0 restores 0xFFFFFFD8 and 0xFFFFFFF0).
  static void SetChunkLimitsForTesting(uint64_t first, uint64_t further);

 private:
  // Room left in the chunk that data byte x falls into; 0 at a full chunk.
  uint64_t RoomAt(uint64_t x) const;
  bool WriteBytes(const void* data, uint64_t n);
  void WriteHeader(uint32_t riffSize, uint32_t dataSize);

  uint64_t bytesPerSample = 2;
  uint64_t bytesPerFrame = 2;
  uint16_t formatTag = kWaveFormatPcm;
  uint64_t firstLimit = 0;
  uint64_t furtherLimit = 0;
  LFileHandle file = kInvalidFileHandle;
  LSampleEncoder encode = nullptr;
  uint8_t* block = nullptr;  // 8192 frames × bytesPerFrame
};

// bits: 8 or fewer → 8-bit unsigned, 9 to 16 → 16-bit, 17 to 24 → 24-bit,
// 25 and more → 32-bit. The handle stays empty when memory runs out.
void CreateWavFileWriter(LAudioSinkRef* out, const char16_t* path, int32_t rate, uint8_t channels, int32_t bits);
// 32-bit float samples (format tag 3).
void CreateFloatWavFileWriter(LAudioSinkRef* out, const char16_t* path, int32_t rate, uint8_t channels);
// Tag 1: CreateWavFileWriter with the record's rate, channels and bits; tag
// 3 with 32 bits: CreateFloatWavFileWriter; any other record goes to the
// coded writer the codec layer registers, or gives a discarding sink when
// there is none.
void CreateWavWriterForFormat(LAudioSinkRef* out, const char16_t* path, const LWaveFormat& format);

using LWavCodecWriter = void (*)(LAudioSinkRef* out, const char16_t* path, const LWaveFormat& format);
void SetWavCodecWriter(LWavCodecWriter writer);
