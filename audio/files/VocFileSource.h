// Creative Voice (".voc") files: the block walk that builds the block table
// and LVocFileSource, which plays its sound and silence blocks in order,
// with repeats, decoding each block's encoding as it goes.
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "platform/File.h"

inline constexpr int kVocMaxBlocks = 50;

// Codes of the encodings a VOC block may hold.
enum : uint16_t {
  kVocUnsigned8 = 0,
  kVocAdpcm4 = 1,
  kVocAdpcm3 = 2,
  kVocAdpcm2 = 3,
  kVocSigned16 = 4,
  kVocALaw = 6,
  kVocMuLaw = 7,
  kVocAdpcm16 = 8192,
};

struct LVocBlock {
  uint64_t dataOffset = 0;
  uint64_t dataBytes = 0;
  int64_t length = 0;       // frames, or the silence length
  int32_t repeatCount = 0;  // extra plays
  bool silence = false;
};

// Frames held by n data bytes of a codec with c channels.
int64_t VocSamplesInBytes(uint64_t n, uint16_t codec, int channels);

class LVocFileSource : public LAudioSource {
 public:
  // Takes over *file; the table is copied.
  LVocFileSource(LFileHandle* file, int32_t rate, int channelCount, uint16_t codec, const LVocBlock* table,
                 int count);
  ~LVocFileSource() override;

  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return length; }
  void Seek(int64_t frame) override;

 private:
  // Decodes m frames of the current block from its offset.
  void DecodeChunk(float* out, int64_t m);
  void DecodeAdpcm(const LVocBlock& block, float* out, int64_t m);
  uint64_t ReadBlockBytes(const LVocBlock& block, uint64_t at, uint8_t* into, uint64_t n);

  LFileHandle file = kInvalidFileHandle;
  LVocBlock blocks[kVocMaxBlocks];
  int count = 0;
  uint16_t codec = kVocUnsigned8;
  int64_t length = 0;
  int64_t position = 0;
  int current = 0;   // block being played
  int64_t offset = 0;  // frame inside it
  int32_t pass = 0;  // repeat pass of it
  // ADPCM decoding state: valid for the next sample `adpcmNext` (counted in
  // samples, all channels) of block `adpcmBlock`; decoding restarts at the
  // block's reference otherwise.
  int adpcmBlock = -1;
  int64_t adpcmNext = 0;
  int32_t prediction[8] = {};
  int32_t step[8] = {};
};

// The stream, or a silent stream (11025 Hz, mono) carrying the state: 4 not
// openable, 3 not a VOC file, no sound block or a damaged block, 5 the other
// maker's "_VOC_File" variant (the opener hands it to a decoder program), 8
// 50 blocks or more.
void OpenVocFileSource(LAudioSourceRef* out, const char16_t* path);
