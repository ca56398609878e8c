/*
 * Blends the start of one stream out of another, in pieces that fit a scratch buffer of 1024
 * frames. The count of frames done carries over between reads, so a fade may span many of them.
 */
#include "audio/CrossfadeSource.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"

namespace {
constexpr int64_t kPiece = 1024;
}

LCrossfadeSource::LCrossfadeSource(const LAudioSourceRef& source, const LAudioSourceRef& fromSource, int64_t frames)
    : LAudioFilterSource(source), from(fromSource), fadeFrames(frames < 1 ? 1 : frames) {
  scratch = static_cast<float*>(CheckedMalloc(sizeof(float) * kPiece * channels));
}

LCrossfadeSource::~LCrossfadeSource() { CheckedFree(scratch); }

void LCrossfadeSource::Read(float* buffer, int64_t frames) {
  source->Read(buffer, frames);
  // Without scratch memory or with unequal channel counts the stream plays unblended.
  if (!scratch || from->channels != channels) {
    done += frames;
    return;
  }
  for (int64_t at = 0; at < frames && done < fadeFrames;) {
    int64_t n = std::min({kPiece, frames - at, fadeFrames - done});
    from->Read(scratch, n);
    for (int64_t f = 0; f < n; ++f) {
      // At frame 250 of a 1000-frame fade w is 0.25: a quarter stream, three quarters `from`.
      float w = static_cast<float>(done + f) / static_cast<float>(fadeFrames);
      for (int c = 0; c < channels; ++c) {
        float& out = buffer[(at + f) * channels + c];
        out = out * w + scratch[f * channels + c] * (1.0f - w);
      }
    }
    at += n;
    done += n;
  }
}
