#include "audio/ReverseSource.h"

#include <algorithm>
#include <cstring>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {
constexpr int64_t kPieceFrames = 8192;
}

LReverseSource::LReverseSource(const LAudioSourceRef& source) : LAudioFilterSource(source) {
  scratch = AllocFloatArray(static_cast<uint64_t>(kPieceFrames) * channels);
  if (!scratch) state = kAudioStateOutOfMemory;
}

LReverseSource::~LReverseSource() { CheckedFree(scratch); }

void LReverseSource::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  while (frames > 0) {
    int64_t piece = std::min(frames, kPieceFrames);
    ReadPiece(buffer, piece);
    buffer += piece * channels;
    frames -= piece;
  }
}

void LReverseSource::ReadPiece(float* buffer, int64_t n) {
  int64_t p = source->GetPosition();
  int64_t k = p > 0 ? std::min(n, p) : 0;
  if (!scratch || k == 0) {
    std::memset(buffer, 0, static_cast<size_t>(n) * channels * sizeof(float));
    return;
  }
  // The k frames just before p. Near the source's start they begin at frame 0,
  // not at p - n: seeking before the start would read silence in place of the
  // first frames of the reversed ending.
  int64_t start = p - k;
  source->Seek(start);
  source->Read(scratch, k);
  source->Seek(start);
  for (int64_t j = 0; j < k; ++j) {
    std::memcpy(buffer + j * channels, scratch + (k - 1 - j) * channels, channels * sizeof(float));
  }
  std::memset(buffer + k * channels, 0, static_cast<size_t>(n - k) * channels * sizeof(float));
}

int64_t LReverseSource::GetPosition() { return source->GetLength() - source->GetPosition(); }

void LReverseSource::Seek(int64_t frame) {
  int64_t length = source->GetLength();
  source->Seek(std::clamp<int64_t>(length - frame, 0, std::max<int64_t>(length, 0)));
}
