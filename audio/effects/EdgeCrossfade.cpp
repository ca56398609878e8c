/*
 * Blends a second stream into the start and the end of a main stream and passes the middle
 * through. Read picks the section from the count of delivered frames, cuts a request at each
 * section border and loops until it is filled. The two weight tables are built once by the
 * constructor and swap roles between the opening and the closing blend. While the middle plays,
 * the second stream is parked at its last n frames, ready for the closing blend.
 */
#include "audio/effects/EdgeCrossfade.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"

int64_t EdgeFadeFrames(int32_t rate, int64_t remaining) {
  if (rate / 10 < 2) return 1;
  // A tenth of the remaining frames per fade keeps the two fades apart: at 44100 Hz with 10000
  // frames left, the smaller of 4410 and 1000 gives 1000.
  return std::max<int64_t>(1, std::min<int64_t>(rate / 10, remaining / 10));
}

LEdgeCrossfadeSource::LEdgeCrossfadeSource(const LAudioSourceRef& main, const LAudioSourceRef& secondStream,
                                           int64_t fadeFrames)
    : LAudioFilterSource(main), second(secondStream.get() ? secondStream : LAudioSourceRef(nullptr)),
      n(std::max<int64_t>(fadeFrames, 1)) {
  rise.resize(static_cast<size_t>(n));
  fall.resize(static_cast<size_t>(n));
  for (int64_t i = 0; i < n; ++i) {
    // For n = 4 rise is 0, 0.25, 0.5, 0.75 and fall 1, 0.75, 0.5, 0.25, so the weights add up to
    // 1.
    rise[i] = static_cast<float>(double(i) / double(n));
    fall[i] = 1.0f - rise[i];
  }
}

void LEdgeCrossfadeSource::ReadSecond(float* out, int64_t frames) {
  // The second stream is read in its own layout; its first channel feeds
  // channels it does not have.
  const uint8_t sc = std::max<uint8_t>(second->channels, 1);
  // Sized by the second stream's own channel count, as its Read writes that many samples per
  // frame; channels the main stream lacks are dropped.
  std::vector<float> raw(static_cast<size_t>(frames * sc));
  second->Read(raw.data(), frames);
  for (int64_t t = 0; t < frames; ++t)
    for (uint8_t c = 0; c < channels; ++c) out[t * channels + c] = raw[t * sc + (c < sc ? c : 0)];
}

void LEdgeCrossfadeSource::Read(float* buffer, int64_t count) {
  const int64_t length = source->GetLength();
  const int64_t secondLength = second->GetLength();
  int64_t offset = 0;
  while (count > 0) {
    const int64_t p = delivered;
    int64_t produced = 0;
    float* out = buffer + offset * channels;
    if (p < n) {
      int64_t w = std::min(count, n - p);
      mainScratch.resize(static_cast<size_t>(w * channels));
      secondScratch.resize(static_cast<size_t>(w * channels));
      source->Read(mainScratch.data(), w);
      ReadSecond(secondScratch.data(), w);
      for (int64_t j = 0; j < w; ++j)
        for (uint8_t c = 0; c < channels; ++c)
          out[j * channels + c] =
              secondScratch[j * channels + c] * fall[p + j] + mainScratch[j * channels + c] * rise[p + j];
      produced = w;
    } else {
      const int64_t e = length - n;
      if (e - count >= p) {
        // Repeated on each middle read, so that the closing blend, which does not seek, finds the
        // second stream in place.
        second->Seek(secondLength - n);
        source->Read(out, count);
        produced = count;
      } else if (p < e) {
        second->Seek(secondLength - n);
        // The request crosses into the closing blend: only the frames up to e are copied, and the
        // next pass blends the rest.
        produced = e - p;
        source->Read(out, produced);
      } else {
        int64_t w = std::min(count, length - p);
        if (w > 0) {
          mainScratch.resize(static_cast<size_t>(w * channels));
          secondScratch.resize(static_cast<size_t>(w * channels));
          source->Read(mainScratch.data(), w);
          ReadSecond(secondScratch.data(), w);
          for (int64_t i = 0; i < w; ++i) {
            // Counts from the start of the closing blend; here fall weights the main stream and
            // rise the second.
            const int64_t j = std::min<int64_t>(p + i - e, n - 1);
            for (uint8_t c = 0; c < channels; ++c)
              out[i * channels + c] =
                  mainScratch[i * channels + c] * fall[j] + secondScratch[i * channels + c] * rise[j];
          }
          produced = w;
        }
      }
    }
    // Past the main stream's length nothing is produced; the rest becomes silence and is not
    // counted in delivered.
    if (produced <= 0) break;
    delivered += produced;
    offset += produced;
    count -= produced;
  }
  if (count > 0) std::fill(buffer + offset * channels, buffer + (offset + count) * channels, 0.0f);
}

void LEdgeCrossfadeEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  *out = LAudioSourceRef(CheckedNew<LEdgeCrossfadeSource>(source, second, fadeFrames));
}
