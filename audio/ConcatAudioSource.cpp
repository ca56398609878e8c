/*
 * Lays streams and silences end to end on one frame timeline and plays them as a single stream.
 * The constructor settles the common rate and channel count before anything else, because each
 * part's length and start are counted in frames at that rate. Reading walks the parts from the
 * shared position and moves a part's stream only when it is not already where it is needed, so a
 * seek costs nothing until the next read. A second, smaller source passes a stream through and
 * silences it from a frame limit on.
 */
#include "audio/ConcatAudioSource.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "audio/SourceFormatConversion.h"
#include "base/media/AudioSourceOps.h"
#include "base/containers/CheckedAlloc.h"

namespace {

constexpr float kConcatLeastBound = 0.9999695f;

bool Usable(const LAudioSourceRef& stream) { return stream && stream->state == kAudioStateUsable; }

void Zero(float* buffer, int64_t frames, uint8_t channels) {
  if (frames > 0) std::memset(buffer, 0, static_cast<size_t>(frames) * channels * sizeof(float));
}

}  // namespace

LConcatAudioSource::LConcatAudioSource(const LConcatPart* parts, int32_t count) {
  int32_t rate = 0;
  uint8_t most = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!Usable(parts[i].stream)) continue;
    rate = std::max(rate, parts[i].stream->sampleRate);
    most = std::max(most, parts[i].stream->channels);
  }
  sampleRate = rate > 0 ? rate : 8000;
  channels = most > 0 ? most : 1;
  peakBound = kConcatLeastBound;
  state = kAudioStateUsable;
  pieces = count > 0 ? new (std::nothrow) Piece[static_cast<size_t>(count)] : nullptr;
  if (count > 0 && !pieces) {
    ReportAllocationFailure();
    state = kAudioStateOutOfMemory;
    return;
  }
  // The slot is claimed only by the increment at the bottom, so an unusable stream leaves it free
  // for the next part: with A, an unusable stream and B, B takes slot 1 and starts where A ends.
  for (int32_t i = 0; i < count; ++i) {
    Piece& piece = pieces[pieceCount];
    if (parts[i].stream) {
      if (!Usable(parts[i].stream)) continue;
      piece.stream = parts[i].stream;
      // Must come before the length is asked, which has to count frames at the common rate.
      ConvertAudioSourceFormat(sampleRate, channels, &piece.stream);
      piece.frames = piece.stream->GetLength();
      peakBound = std::max(peakBound, piece.stream->peakBound);
    } else {
      piece.frames = MillisecondsToSamples(parts[i].silenceMs, sampleRate);
    }
    piece.frames = std::max<int64_t>(piece.frames, 0);
    piece.start = length;
    length += piece.frames;
    ++pieceCount;
  }
}

LConcatAudioSource::~LConcatAudioSource() { delete[] pieces; }

void LConcatAudioSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  float* out = buffer;
  int64_t at = position, left = frames;
  position += frames;
  if (at < 0) {
    // Before frame 0 there is silence: at −100 a read of 480 gives 100 zeros, then 380 frames from
    // frame 0.
    int64_t lead = std::min(left, -at);
    Zero(out, lead, channels);
    out += lead * channels;
    left -= lead;
    at += lead;
  }
  for (int32_t i = 0; i < pieceCount && left > 0; ++i) {
    Piece& piece = pieces[i];
    // Also passes over parts of zero frames, whose end equals their start.
    if (at >= piece.start + piece.frames) continue;
    int64_t n = std::min(left, piece.start + piece.frames - at);
    if (piece.stream) {
      if (piece.stream->GetPosition() != at - piece.start) piece.stream->Seek(at - piece.start);
      piece.stream->Read(out, n);
    } else {
      Zero(out, n, channels);
    }
    out += n * channels;
    left -= n;
    at += n;
  }
  Zero(out, left, channels);
}

bool LConcatAudioSource::Control(int32_t request, void* data, int64_t extra) {
  for (int32_t i = 0; i < pieceCount; ++i) {
    if (pieces[i].stream && pieces[i].stream->Control(request, data, extra)) return true;
  }
  return false;
}

void LFirstFramesSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  int64_t at = source->GetPosition();
  source->Read(buffer, frames);
  // Uses the position taken before the read. With limit 1000, a read of 256 at 900 keeps 100
  // frames and zeroes 156; past the limit nothing is kept.
  int64_t kept = std::clamp<int64_t>(limit - at, 0, frames);
  Zero(buffer + kept * channels, frames - kept, channels);
}

int64_t LFirstFramesSource::GetLength() { return std::min(source->GetLength(), limit); }
