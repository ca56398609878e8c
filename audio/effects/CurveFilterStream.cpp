/*
 * Shapes sound by a gain for each frequency bin, one half-overlapping frame at a time. The
 * constructor and Seek go through Prime, which fills the input frame and runs Step twice; Read
 * then copies from the finished hop and calls Step again whenever that hop is used up. Step also
 * fetches the input of the following frame before it returns, so the source runs ahead of the
 * output and position counts the delivered frames on its own.
 */
#include "audio/effects/CurveFilterStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/effects/BuiltInEffects.h"

LCurveFilterStream::LCurveFilterStream(const LAudioSourceRef& in, const double* curve) : LAudioFilterSource(in) {
  for (int64_t j = 0; j <= kFrame / 2; ++j) {
    // Bin 1024 falls on 1024.5 and takes value 1025; bin 2048 falls on 2049, one past the last
    // value, hence the limit.
    int64_t k = std::min<int64_t>(std::llround(static_cast<double>(j) * 2.0 * kSpectralCurveValues / kFrame),
                                  kSpectralCurveValues - 1);
    double g = curve ? curve[k] * 0.01 : 1.0;
    gains[j] = std::isfinite(g) ? static_cast<float>(g) : 1.0f;
  }
  // A periodic Hann window: frames overlapping by half sum to one.
  for (int64_t i = 0; i < kFrame; ++i)
    window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kFrame));
  const uint64_t c = channels;
  passThrough = !fft.bitReverse || !input.Allocate(kFrame * c) || !sums.Allocate(kFrame * c) ||
                !ready.Allocate(kHop * c) || !real.Allocate(kFrame) || !imaginary.Allocate(kFrame);
  if (!passThrough) Prime(source->GetPosition());
}

void LCurveFilterStream::Step() {
  const int64_t c = channels;
  for (int64_t ch = 0; ch < c; ++ch) {
    for (int64_t i = 0; i < kFrame; ++i) {
      real[i] = input[i * c + ch] * window[i];
      imaginary[i] = 0.0f;
    }
    fft.Forward(real.data(), imaginary.data());
    for (int64_t j = 0; j <= kFrame / 2; ++j) {
      real[j] *= gains[j];
      imaginary[j] *= gains[j];
      // The mirrored bin needs the same gain, or the inverse transform would no longer be real.
      // Bins 0 and 2048 have no mirror.
      if (j > 0 && j < kFrame / 2) {
        real[kFrame - j] *= gains[j];
        imaginary[kFrame - j] *= gains[j];
      }
    }
    fft.Inverse(real.data(), imaginary.data());
    for (int64_t i = 0; i < kFrame; ++i) sums[i * c + ch] += real[i];
  }
  // The first hop is complete: hand it out and move the rest up.
  std::memcpy(ready.data(), sums.data(), static_cast<size_t>(kHop * c) * sizeof(float));
  std::memmove(sums.data(), sums.data() + kHop * c, static_cast<size_t>(kHop * c) * sizeof(float));
  std::memset(sums.data() + kHop * c, 0, static_cast<size_t>(kHop * c) * sizeof(float));
  std::memmove(input.data(), input.data() + kHop * c, static_cast<size_t>(kHop * c) * sizeof(float));
  ReadEffectInput(source, input.data() + kHop * c, kHop, channels);
  readyAt = 0;
}

void LCurveFilterStream::Prime(int64_t frame) {
  frame = std::max<int64_t>(frame, 0);
  const int64_t c = channels;
  input.Clear();
  sums.Clear();
  // The first frame starts half a frame early (silence before the start),
  // so that the hop it completes ends at `frame`.
  int64_t from = frame - kHop;
  // For frame 0 the first 2048 input frames stay silent and the source fills the second half from
  // its start. For frame 10000 nothing is padded and reading starts at 7952.
  int64_t before = std::max<int64_t>(0, -from);
  source->Seek(std::max<int64_t>(from, 0));
  ReadEffectInput(source, input.data() + before * c, kFrame - before, channels);
  // This hop lacks the share of the overlapping frame before it, so it cannot be delivered.
  Step();  // completes the hop before `frame`, which is dropped
  Step();
  position = frame;
}

void LCurveFilterStream::Read(float* buffer, int64_t frames) {
  if (passThrough) {
    ReadEffectInput(source, buffer, frames, channels);
    position += frames;
    return;
  }
  const int64_t c = channels;
  while (frames > 0) {
    if (readyAt == kHop) Step();
    int64_t n = std::min(frames, kHop - readyAt);
    std::memcpy(buffer, ready.data() + readyAt * c, static_cast<size_t>(n * c) * sizeof(float));
    readyAt += n;
    buffer += n * c;
    frames -= n;
    position += n;
  }
}

void LCurveFilterStream::Seek(int64_t frame) {
  if (passThrough) {
    LAudioFilterSource::Seek(frame);
    position = frame;
    return;
  }
  Prime(frame);
}
