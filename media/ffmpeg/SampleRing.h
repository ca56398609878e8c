// LDecodedSampleRing (named apart from the sound output's LSampleRing, so
// both link into one program): the FFmpeg reader's ring of decoded audio, interleaved 32-bit
// floats between the decoding and the reading side. One byte always stays
// free, so full and empty differ.
#pragma once

#include <cstdint>

class LDecodedSampleRing {
 public:
  static constexpr int64_t kCapacity = 4297729;  // bytes, about 12 s of 44.1 kHz stereo

  LDecodedSampleRing() = default;
  LDecodedSampleRing(const LDecodedSampleRing&) = delete;
  LDecodedSampleRing& operator=(const LDecodedSampleRing&) = delete;
  ~LDecodedSampleRing();

  bool Create();  // false when the block could not be allocated
  bool IsCreated() const { return data_ != nullptr; }
  int64_t FilledBytes() const;
  int64_t FreeBytes() const;
  int64_t FilledSamples() const { return FilledBytes() / 4; }
  // Writes all count samples, or nothing when they do not fit.
  bool Write(const float* samples, int64_t count);
  // Reads up to count samples; the number read.
  int64_t Read(float* samples, int64_t count);
  void Clear() { read_ = write_ = 0; }

 private:
  void CopyIn(const uint8_t* from, int64_t bytes);
  void CopyOut(uint8_t* to, int64_t bytes);

  uint8_t* data_ = nullptr;
  int64_t read_ = 0;
  int64_t write_ = 0;
};
