// LVoxAdpcmSource: the stream over a headerless Dialogic VOX file, 4-bit
// ADPCM, one channel, two samples per byte (high nibble first).
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"
#include "platform/File.h"

// The decoder's state: the step index (held to 0..48 before use) and the
// predictor.
struct LDialogicState {
  int32_t stepIndex = 0;
  int32_t predictor = 0;
};
// One 4-bit code through the decoder; the sample at a scale of 2^-17.
float DecodeDialogicNibble(LDialogicState* state, uint8_t code);

class LVoxAdpcmSource : public LAudioSource {
 public:
  // Opens the file for reading (others may read and write it): state 4 when
  // it cannot be opened; a rate of 0 or less gives 44100 and state 3.
  LVoxAdpcmSource(const char16_t* path, int32_t rate);
  ~LVoxAdpcmSource() override;

  // Decodes on from the file position; a request that ends inside a byte
  // keeps its low nibble for the next call. Zeros past the end of the file.
  void Read(float* buffer, int64_t frames) override;
  int64_t GetPosition() override { return position; }
  // Two samples per byte of the file.
  int64_t GetLength() override;
  // Moves to byte frame / 2; the decoder state and a pending nibble stay,
  // as the format has no points to restart from.
  void Seek(int64_t frame) override;

 private:
  float DecodeNibble(uint8_t v) { return DecodeDialogicNibble(&dialogic, v); }

  LFileHandle file = kInvalidFileHandle;
  int64_t position = 0;
  LDialogicState dialogic;
  bool hasPending = false;
  uint8_t pending = 0;  // the low nibble of a half-used byte
  uint8_t bytes[8192];
};
