/*
 * Wraps an audio source so that it ends at a cap and fades linearly to silence over the frames
 * before it.
 */
#include "export/front/FadeOutAudioSource.h"

#include <algorithm>
#include <cstring>

LFadeOutAudioSource::LFadeOutAudioSource(const LAudioSourceRef& wrapped, int64_t capFrames, int64_t fadeFrames)
    : LAudioFilterSource(wrapped), cap(capFrames < 0 ? 0 : capFrames), fade(fadeFrames < 1 ? 1 : fadeFrames) {}

int64_t LFadeOutAudioSource::GetLength() { return std::min(source ? source->GetLength() : 0, cap); }

void LFadeOutAudioSource::Read(float* buffer, int64_t frames) {
  // Taken before the read, which moves the position on.
  int64_t start = GetPosition();
  if (source) source->Read(buffer, frames);
  else std::memset(buffer, 0, static_cast<size_t>(frames * channels) * sizeof(float));
  int64_t fadeStart = cap - fade;
  if (start + frames <= fadeStart) return;
  for (int64_t i = 0; i < frames; ++i) {
    int64_t at = start + i;
    if (at < fadeStart) continue;
    // With cap 1000 and fade 100, frame 900 keeps full gain, 950 gets 0.5 and 1000 gets 0. The
    // constructor's minimum fade of 1 keeps the divisor above zero.
    float gain = at >= cap ? 0.0f : static_cast<float>(cap - at) / static_cast<float>(fade);
    for (int32_t c = 0; c < channels; ++c) buffer[i * channels + c] *= gain;
  }
}
