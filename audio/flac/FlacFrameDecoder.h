// The FLAC stream's STREAMINFO record and the frame decoder: frame headers,
// the four subframe types, Rice-coded residuals, channel decorrelation and
// the conversion to floats. A damaged frame is dropped whole and decoding
// resumes at the next sync code.
#pragma once

#include <cstdint>

#include "audio/flac/FlacBitReader.h"

struct LFlacStreamInfo {
  uint32_t blockLength = 34;
  uint16_t minBlockSize = 16;
  uint16_t maxBlockSize = 65535;
  uint32_t minFrameSize = 0;
  uint32_t maxFrameSize = 0;
  uint32_t sampleRate = 44100;
  uint8_t channels = 2;
  uint8_t bitsPerSample = 16;
  uint64_t totalSamples = 0;
  uint8_t md5[16] = {};
};

// Fills the record from the 34-byte STREAMINFO body (big-endian fields).
void ReadFlacStreamInfo(const uint8_t* body, LFlacStreamInfo* info);

struct LFlacFrameHeader {
  bool valid = false;
  uint32_t blockSize = 0;
  uint32_t sampleRate = 0;
  uint8_t channels = 0;
  uint8_t assignment = 0;  // 0 independent, 1 left/side, 2 right/side, 3 mid/side
  uint8_t sampleSize = 0;
  uint64_t number = 0;  // the coded frame or sample number
  uint8_t crc8 = 0;
};

// One channel's buffers, grown to the largest block seen and reused.
struct LFlacSubframeDecoder {
  int32_t* samples = nullptr;
  float* output = nullptr;
  uint32_t capacity = 0;
};

// The per-channel records as one counted, memory-checked array; null when
// refused. Free with FreeFlacSubframeDecoders, which frees their buffers.
LFlacSubframeDecoder* AllocFlacSubframeDecoders(uint32_t channels);
void FreeFlacSubframeDecoders(LFlacSubframeDecoder* decoders);

// The float scale of a sample size: 1/127 for 8 bits, 1/32767 for 16,
// 1/(2^(bits−1) − 1) for the others (24 bits goes through doubles).
float FlacSampleScale(int bits);

class LFlacFrameDecoder {
 public:
  explicit LFlacFrameDecoder(const LFlacStreamInfo& info);
  ~LFlacFrameDecoder();
  LFlacFrameDecoder(const LFlacFrameDecoder&) = delete;
  LFlacFrameDecoder& operator=(const LFlacFrameDecoder&) = delete;

  // False when the records or the read buffer could not be allocated:
  // every frame then fails.
  bool Ready() const { return !allocationFailed; }
  // Decodes from `offset` of the file on, forgetting the current frame.
  void Restart(LFileHandle file, uint64_t offset);
  // Decodes the next frame (after a failed one, from the next sync code).
  // `convert` false skips the float conversion (a seek passing over it).
  bool DecodeFrame(bool convert = true);
  // True when the file has been parsed to its end.
  bool Exhausted() { return reader.Exhausted(); }

  // Converts the frame last decoded without conversion.
  void ConvertFrame() { Convert(); }
  // True when the last decoded frame numbers samples rather than frames.
  bool VariableBlocking() const { return variable; }
  uint64_t CodedNumber() const { return header.number; }

  bool FrameValid() const { return header.valid && !resync; }
  uint32_t BlockSize() const { return header.blockSize; }
  const float* Channel(int c) const { return channels[c].output; }
  // File offset of the last decoded frame's header.
  uint64_t FrameOffset() const { return frameOffset; }
  int64_t BytesBuffered() const { return reader.BytesBuffered(); }

 private:
  bool FindSync();
  bool ReadFrameHeader();
  bool DecodeSubframe(LFlacSubframeDecoder& channel, int sampleSize);
  bool DecodeResidual(int order);
  bool GrowBuffers(LFlacSubframeDecoder& channel, uint32_t size);
  void Convert();

  LFlacBitReader reader;
  LFlacStreamInfo info;
  LFlacFrameHeader header;
  LFlacSubframeDecoder* channels = nullptr;
  int32_t* residual = nullptr;  // 65536 values
  bool resync = false;
  bool allocationFailed = false;
  uint16_t crc16 = 0;
  uint64_t frameOffset = 0;
  bool variable = false;
};
