/*
 * Shows a stream as if it were only length frames long, cutting each read into silence before
 * frame 0, the stream's own frames and silence past the end. The inner stream itself keeps the
 * position, so the window and the caller move each other, and the caller's handle must outlive the
 * window.
 */
#include "audio/AudioWindowSource.h"

#include <algorithm>
#include <cstring>

namespace {
bool Has(LAudioSourceRef* inner) { return inner && *inner; }
}  // namespace

LAudioWindowSource::LAudioWindowSource(LAudioSourceRef* innerStream, int64_t frames)
    : inner(innerStream), length(frames < 0 ? 0 : frames) {
  if (Has(inner)) {
    sampleRate = (*inner)->sampleRate;
    channels = (*inner)->channels;
    peakBound = (*inner)->peakBound;
    (*inner)->Seek(0);
  }
  DefaultInvalidFormat();
}

int64_t LAudioWindowSource::GetPosition() { return Has(inner) ? (*inner)->GetPosition() - offset : -offset; }

void LAudioWindowSource::Seek(int64_t frame) {
  if (Has(inner)) (*inner)->Seek(frame + offset);
}

void LAudioWindowSource::Read(float* buffer, int64_t frames) {
  if (frames <= 0) return;
  int64_t p = GetPosition();
  int64_t done = 0;
  if (p < 0) {
    done = std::min(frames, -p);
    std::memset(buffer, 0, static_cast<size_t>(done * channels) * sizeof(float));
    if (Has(inner)) (*inner)->Seek(p + done + offset);
    p += done;
  }
  // With length 1000, p 900 and 300 frames wanted, 100 are read and 200 are zeros.
  int64_t inside = std::max<int64_t>(0, std::min(frames - done, length - p));
  if (inside > 0) {
    // The caller may have put another stream behind the handle since construction; more channels
    // than the buffer was sized for would overrun it.
    if (Has(inner) && (*inner)->channels == channels) (*inner)->Read(buffer + done * channels, inside);
    else std::memset(buffer + done * channels, 0, static_cast<size_t>(inside * channels) * sizeof(float));
    done += inside;
    p += inside;
  }
  if (done < frames) {
    std::memset(buffer + done * channels, 0, static_cast<size_t>((frames - done) * channels) * sizeof(float));
    if (Has(inner)) (*inner)->Seek(p + (frames - done) + offset);
  }
}
