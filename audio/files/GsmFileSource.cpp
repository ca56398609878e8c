/*
 * Streams GSM frames from a file as floats, decoding strictly in file order because each frame
 * builds on the decoder state left by the one before. The file pointer, the decoder and the
 * half-used frame must stay in step: Read first empties that frame, then decodes whole frames
 * straight to the caller, then keeps the unread rest of a last one. Seek rebuilds all three from
 * the start of the file. Failed reads and stretches outside the length come out as zeros.
 */
#include "audio/files/GsmFileSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"

namespace {
// Decoded 16-bit samples at the system's full scale: ±1.0 for full-scale
// 16-bit audio.
constexpr float kSampleScale = 1.0f / 32768.0f;

void ToFloats(const int16_t* in, float* out, int n) {
  for (int i = 0; i < n; ++i) out[i] = in[i] * kSampleScale;
}
}  // namespace

LGsmFileSource::LGsmFileSource(const char16_t* path) {
  sampleRate = 8000;
  channels = 1;
  peakBound = 32767.0f / 32768.0f;
  file = PlatformCreateFile(path, kFileAccessRead, kFileShareRead | kFileShareWrite, kFileOpenExisting);
  uint64_t size = 0;
  if (file == kInvalidFileHandle || !PlatformGetFileSizeOf(file, &size)) {
    state = kAudioStateFileNotOpened;
    return;
  }
  // Integer division drops a trailing partial frame: 100 bytes hold 3 frames, so the length is 480
  // samples.
  length = static_cast<int64_t>(size / kGsmFrameBytes) * kGsmFrameSamples;
}

LGsmFileSource::~LGsmFileSource() {
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
}

bool LGsmFileSource::DecodeNext(int16_t* samples) {
  uint8_t bytes[kGsmFrameBytes];
  uint64_t got = 0;
  // A short read counts as failure, so the decoder is not fed a partly filled buffer.
  if (!PlatformReadFile(file, bytes, kGsmFrameBytes, &got) || got != kGsmFrameBytes) return false;
  decoder.DecodeFrame(bytes, samples);
  return true;
}

void LGsmFileSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  int64_t start = position;
  position += frames;
  if (state != kAudioStateUsable || position <= 0) {
    std::memset(buffer, 0, static_cast<size_t>(frames) * sizeof(float));
    return;
  }
  int64_t done = 0;
  if (start < 0) {
    // position is above zero here, so -start is less than frames and the zeros fit the buffer.
    done = -start;
    std::memset(buffer, 0, static_cast<size_t>(done) * sizeof(float));
  }
  // Samples from here up to the length come from the file.
  int64_t end = done + std::max<int64_t>(0, std::min(frames - done, length - std::max<int64_t>(start, 0)));
  // First what is left of the frame decoded last.
  if (done < end && offset < kGsmFrameSamples) {
    int n = static_cast<int>(std::min<int64_t>(end - done, kGsmFrameSamples - offset));
    ToFloats(frame + offset, buffer + done, n);
    offset += n;
    done += n;
  }
  int16_t whole[kGsmFrameSamples];
  while (end - done >= kGsmFrameSamples) {
    if (!DecodeNext(whole)) break;
    ToFloats(whole, buffer + done, kGsmFrameSamples);
    done += kGsmFrameSamples;
  }
  // The size test also keeps a failed whole-frame read from being tried again: the loop above then
  // breaks with at least 160 samples outstanding.
  if (done < end && end - done < kGsmFrameSamples && DecodeNext(frame)) {
    int n = static_cast<int>(end - done);
    ToFloats(frame, buffer + done, n);
    offset = n;
    done += n;
  }
  if (done < frames) std::memset(buffer + done, 0, static_cast<size_t>(frames - done) * sizeof(float));
}

void LGsmFileSource::Seek(int64_t target) {
  decoder.Reset();
  offset = kGsmFrameSamples;
  position = target;
  if (state != kAudioStateUsable) return;
  PlatformSeekFile(file, 0, kSeekBegin, nullptr);
  // The decoder's filters carry state from frame to frame: the frames before
  // the target are decoded too, so a seek gives what a linear read gives.
  int64_t index = std::clamp<int64_t>(target, 0, length) / kGsmFrameSamples;
  int16_t dropped[kGsmFrameSamples];
  for (int64_t i = 0; i < index; ++i)
    if (!DecodeNext(dropped)) return;
  // Target 500 drops frames 0 to 2 and starts at sample 20 of frame 3. At the length itself
  // nothing is decoded and the offset stays at 160.
  if (target > 0 && target < length && DecodeNext(frame)) offset = static_cast<int>(target % kGsmFrameSamples);
}

void OpenGsmFileSource(LAudioSourceRef* out, const char16_t* path) {
  auto* stream = new (std::nothrow) LGsmFileSource(path);
  if (!stream) {
    ReportAllocationFailure();
    out->Reset();
    return;
  }
  *out = LAudioSourceRef(stream);
}
