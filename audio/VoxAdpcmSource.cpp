/*
 * Turns 4-bit codes into float samples, carrying the decoder state from one call to the next. Read
 * fetches bytes in blocks and passes each nibble through DecodeDialogicNibble, whose result
 * depends on the codes before it, so the order of the nibbles matters. When the file ends or
 * cannot be read, the rest of the buffer becomes zeros.
 */
#include "audio/VoxAdpcmSource.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"

namespace {

constexpr int32_t kSteps[49] = {16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,  45,   50,   55,   60,   66,   73,
                                80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209, 230,  253,  279,  307,  337,
                                371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552};
constexpr int32_t kIndexSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr float kSampleScale = 1.0f / 131072.0f;  // 2^-17

}  // namespace

LVoxAdpcmSource::LVoxAdpcmSource(const char16_t* path, int32_t rate) {
  sampleRate = rate;
  channels = 1;
  peakBound = 2097152.0f;
  state = kAudioStateUsable;
  // Placed before the open, so that a failed open has the last word on the state.
  DefaultInvalidFormat();
  file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  if (file == kInvalidFileHandle) state = kAudioStateFileNotOpened;
}

LVoxAdpcmSource::~LVoxAdpcmSource() {
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
}

int64_t LVoxAdpcmSource::GetLength() {
  uint64_t size = 0;
  if (file == kInvalidFileHandle || !PlatformGetFileSizeOf(file, &size)) return 0;
  return static_cast<int64_t>(size) * 2;
}

void LVoxAdpcmSource::Seek(int64_t frame) {
  position = frame;
  if (file != kInvalidFileHandle) PlatformSeekFile(file, frame > 0 ? frame / 2 : 0, kSeekBegin, nullptr);
}

float DecodeDialogicNibble(LDialogicState* state, uint8_t v) {
  // Clamped before use, not after the update, so between calls the index may rest at -1 or as high
  // as 56.
  state->stepIndex = std::clamp(state->stepIndex, 0, 48);
  int32_t multiplier = (2 * (v & 7) + 1) * 16;
  if (v & 8) multiplier = -multiplier;
  // From a fresh state, code 7 gives 16 * 240 = 3840, returned as about 0.0293, and moves the
  // index to 8. Taking 1/64 off the old predictor holds it within about 23.8 million, well inside
  // int32_t.
  state->predictor = kSteps[state->stepIndex] * multiplier + state->predictor - state->predictor / 64;
  state->stepIndex += kIndexSteps[v & 7];
  return static_cast<float>(state->predictor) * kSampleScale;
}

void LVoxAdpcmSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  position += frames;
  int64_t i = 0;
  if (hasPending) {
    hasPending = false;
    buffer[i++] = DecodeNibble(pending);
  }
  // A request for 5 samples reads 3 bytes and keeps the sixth code; a following request for 3 uses
  // that code and reads 1 byte.
  while (i < frames && file != kInvalidFileHandle && state == kAudioStateUsable) {
    // Only the bytes the request needs, so that no sample is written past it.
    uint64_t want = std::min<uint64_t>((frames - i + 1) / 2, sizeof bytes);
    uint64_t got = 0;
    if (!PlatformReadFile(file, bytes, want, &got) || got == 0) break;
    for (uint64_t k = 0; k < got; ++k) {
      buffer[i++] = DecodeNibble(bytes[k] >> 4);
      if (i < frames) {
        buffer[i++] = DecodeNibble(bytes[k] & 15);
      } else {
        hasPending = true;
        pending = bytes[k] & 15;
      }
    }
    if (got < want) break;
  }
  if (i < frames) std::memset(buffer + i, 0, static_cast<size_t>(frames - i) * sizeof(float));
}
