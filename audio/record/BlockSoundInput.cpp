/*
 * Reads a capture PCM as 16-bit blocks on the caller's thread and hands them out as floats. Open
 * settles a format through TryFormat, adapting the sink if needed, and allocates the raw block;
 * Start, ReadBlock, Stop and DrainBlock then follow in that order. Both readers fill the same raw
 * buffer, so they must not run at once.
 */
#include "audio/record/BlockSoundInput.h"

#include <new>

#include "audio/SinkFormatAdapters.h"
#include "audio/record/CaptureDevice.h"
#include "base/threads/Thread.h"

namespace {

// The device is asked in slices this long, so a stop is seen in time.
constexpr uint32_t kReadSliceMs = 100;

}  // namespace

LBlockSoundInput::~LBlockSoundInput() { Close(); }

bool LBlockSoundInput::TryFormat(int32_t rate, int32_t channelCount) {
  // A block is a tenth of a second, kept within 32 to 8192 frames: 44100 Hz gives 4410, while
  // 96000 Hz would give 9600 and is cut to 8192.
  int64_t frames = rate / 10;
  if (frames > 8192) frames = 8192;
  if (frames < 32) frames = 32;
  LPcmConfig config;
  config.rate = rate;
  config.channels = channelCount;
  config.format = kPcmFormatInt16;
  config.periodFrames = static_cast<int32_t>(frames);
  config.bufferFrames = static_cast<int32_t>(frames * kBlockInputBuffers);
  if (pcm->Configure(&config) != 0) return false;
  // The fields change only once the device accepts, and they describe the format that Open
  // allocates for.
  channels = channelCount;
  blockFrames = frames;
  blockSamples = frames * channelCount;
  return true;
}

bool LBlockSoundInput::Open(LAudioSinkRef* sink) {
  Close();
  bool loopback = false;
  std::string name = FindSoundInputPcm(device, &loopback);
  pcm = name.empty() ? nullptr : OpenCapturePcm(name.c_str());
  if (!pcm) {
    error = kRecordErrorNoDevice;
    return false;
  }
  const int32_t rate = (*sink)->sampleRate;
  const int32_t wanted = (*sink)->channels;
  bool opened = TryFormat(rate, wanted);
  // The fallback search: fewer channels at the sink's rate, then the
  // common rates; the sink is adapted to what the device takes.
  for (int32_t c = wanted; !opened && c >= 1; --c) {
    // All rates are tried for one channel count before the next lower one: a 48000 Hz stereo sink
    // tries stereo down to 8000 Hz before 48000 Hz mono.
    for (int32_t r : {rate, 44100, 22050, 11025, 8000}) {
      if (r == rate && c == wanted) continue;
      if (!TryFormat(r, c)) continue;
      // The conversion is built on a copy, so a failed one leaves the caller's sink as it was and
      // the search goes on.
      LAudioSinkRef adapted = *sink;
      ConvertAudioSinkFormat(r, static_cast<uint8_t>(c), &adapted);
      if (adapted->flags & kAudioSinkFailed) continue;
      *sink = adapted;
      opened = true;
      break;
    }
  }
  if (opened) raw = new (std::nothrow) int16_t[static_cast<size_t>(blockSamples)];
  if (!opened || !raw) {
    error = kRecordErrorFormat;
    Close();
    return false;
  }
  return true;
}

void LBlockSoundInput::Close() {
  delete pcm;
  pcm = nullptr;
  delete[] raw;
  raw = nullptr;
}

bool LBlockSoundInput::Start() { return pcm && pcm->Start(); }

void LBlockSoundInput::Stop() {
  if (pcm) pcm->Stop();
}

void LBlockSoundInput::Convert(float* buffer, int64_t frames) const {
  for (int64_t i = 0; i < frames * channels; ++i) buffer[i] = static_cast<float>(raw[i]) / 32767.0f;
}

// Returns true only for a full block; short device reads are gathered until blockFrames is
// reached.
bool LBlockSoundInput::ReadBlock(LThread* reader, float* buffer) {
  if (!pcm || !raw) {
    error = kRecordErrorCapture;
    return false;
  }
  int64_t filled = 0;
  uint32_t waited = 0;
  while (filled < blockFrames) {
    if (reader->IsCancelled()) return false;
    int64_t n = pcm->Read(raw + filled * channels, blockFrames - filled, kReadSliceMs);
    if (n < 0) {
      error = kRecordErrorCapture;
      return false;
    }
    if (n == 0) {
      // Only consecutive empty slices count, since any delivery resets the sum: at 25000 ms the
      // read gives up after 250 of them.
      waited += kReadSliceMs;
      if (waited >= blockWaitMs) {
        error = kRecordErrorStalled;
        return false;
      }
      continue;
    }
    waited = 0;
    filled += n;
  }
  Convert(buffer, blockFrames);
  return true;
}

// Meant to be called repeatedly after Stop until it returns 0. The last block may be short, and a
// device error simply ends it.
int64_t LBlockSoundInput::DrainBlock(float* buffer) {
  if (!pcm || !raw) return 0;
  int64_t filled = 0;
  while (filled < blockFrames) {
    int64_t n = pcm->Read(raw + filled * channels, blockFrames - filled, 0);
    if (n <= 0) break;
    filled += n;
  }
  Convert(buffer, filled);
  return filled;
}
