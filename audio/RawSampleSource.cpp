/*
 * Decodes raw samples from a file into floats, the data starting where the file pointer stood at
 * construction. Read works from position in blocks through ReadFrames and ReadData and fills what
 * the file cannot supply with silence, so a caller gets the full count it asked for. It is
 * position, not the file pointer, that selects the data.
 */
#include "audio/RawSampleSource.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"

LRawSampleSource::LRawSampleSource(LFileHandle* fileIn, int32_t rate, uint8_t channelCount, float peak,
                                   LSampleType type, uint64_t dataSize) {
  // Ownership moves here; the caller's handle is invalidated so that it is not closed twice.
  file = *fileIn;
  *fileIn = kInvalidFileHandle;
  sampleRate = rate;
  channels = channelCount;
  peakBound = peak;
  state = kAudioStateUsable;
  DefaultInvalidFormat();
  decode = GetSampleDecoder(type);
  bytesPerFrame = uint64_t{SampleTypeBytes(type)} * channels;
  if (file == kInvalidFileHandle) {
    state = kAudioStateFileNotOpened;
    length = 0;
    return;
  }
  uint64_t here = 0;
  if (PlatformSeekFile(file, 0, kSeekCurrent, &here)) dataStart = here;
  // -1 marks an open size, which GetLength works out from the file. A partial last frame is not
  // counted: 1003 bytes of 4-byte frames make 250.
  length = dataSize >= kRawDataSizeOpen ? -1 : static_cast<int64_t>(dataSize / bytesPerFrame);
  block = static_cast<uint8_t*>(CheckedMalloc(kRawSourceBlockFrames * bytesPerFrame));
  if (!block && state == kAudioStateUsable) state = kAudioStateOutOfMemory;
}

LRawSampleSource::~LRawSampleSource() {
  CheckedFree(block);
  if (file != kInvalidFileHandle) PlatformCloseFile(file);
}

void LRawSampleSource::Seek(int64_t frame) {
  position = frame;
  // The file pointer follows, for readers that read on from it.
  if (file == kInvalidFileHandle) return;
  // position keeps the frame as given, even a negative one, while the file pointer is held within
  // the data.
  int64_t at = frame <= 0 ? 0 : std::min(frame, GetLength());
  PlatformSeekFile(file, static_cast<int64_t>(dataStart + static_cast<uint64_t>(at) * bytesPerFrame), kSeekBegin,
                   nullptr);
}

int64_t LRawSampleSource::GetLength() {
  if (bytesPerFrame == 0) return 0;
  if (length >= 0) return length;
  // Asked afresh on each call, so the length follows a growing file. The test against dataStart
  // keeps the unsigned subtraction from wrapping.
  uint64_t size = 0;
  if (file == kInvalidFileHandle || !PlatformGetFileSizeOf(file, &size) || size <= dataStart) return 0;
  return static_cast<int64_t>((size - dataStart) / bytesPerFrame);
}

uint64_t LRawSampleSource::ReadData(uint64_t offset, uint8_t* into, uint64_t n) {
  uint64_t done = 0;
  // A failed read counts as no data, which Read turns into silence.
  if (!PlatformReadFileAt(file, into, n, dataStart + offset, &done)) return 0;
  return done;
}

int64_t LRawSampleSource::ReadFrames(int64_t first, float* out, int64_t frames) {
  uint64_t want = static_cast<uint64_t>(frames) * bytesPerFrame;
  uint64_t got = ReadData(static_cast<uint64_t>(first) * bytesPerFrame, block, want);
  if (got == 0) return 0;
  // Rounds up to include a cut-off last frame: 1002 bytes of 4-byte frames give 251, with the 2
  // missing bytes zeroed. The request must not exceed kRawSourceBlockFrames, the capacity of
  // block.
  uint64_t filled = (got + bytesPerFrame - 1) / bytesPerFrame;
  std::memset(block + got, 0, filled * bytesPerFrame - got);
  decode(block, out, filled * channels);
  return static_cast<int64_t>(filled);
}

void LRawSampleSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  int64_t at = position;
  // Advances by the full request even when the data runs short, so the position keeps pace with
  // the frames delivered.
  position += frames;
  float* out = buffer;
  int64_t left = frames;
  if (at < 0) {
    // Ten frames from position -4 become four of silence and six from frame 0.
    int64_t lead = std::min(left, -at);
    std::memset(out, 0, static_cast<size_t>(lead) * channels * sizeof(float));
    out += lead * channels;
    left -= lead;
    at += lead;
  }
  bool readable = block && file != kInvalidFileHandle && state == kAudioStateUsable;
  while (readable && left > 0) {
    int64_t known = KnownLength();
    int64_t want = std::min(left, kRawSourceBlockFrames);
    if (known >= 0) want = std::min(want, known - at);
    if (want <= 0) break;
    int64_t got = ReadFrames(at, out, want);
    out += got * channels;
    left -= got;
    at += got;
    // A short block means the data ended or the read failed; the rest is zeroed below.
    if (got < want) break;
  }
  if (left > 0) std::memset(out, 0, static_cast<size_t>(left) * channels * sizeof(float));
}
