/*
 * Stretches time by analysing a windowed frame every analysisHop source frames and spacing the
 * resynthesised frames synthesisHop output frames apart. Read drives the work: it primes after
 * construction or a seek, calls ProcessFrame whenever the current hop is used up, and crossfades
 * the two latest frames of each channel. ProcessFrame slides the shared input buffer and runs
 * SynthesiseChannel for one channel after another; they reuse the same work arrays and keep only
 * their history apart. The position, seek and offset methods convert between output and source
 * frames.
 */
#include "audio/TimeStretchSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "audio/AudioStream.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

namespace {

constexpr int64_t kReadPiece = 8192;
constexpr double kTwoPi = 2.0 * M_PI;

// The principal value in [-pi, pi).
double Wrap(double x) {
  // fmod keeps the sign of its dividend, hence the two cases: 3.5 leaves 0.358 and gives -2.783,
  // while -4 leaves -0.858 and gives 2.283.
  double r = std::fmod(x + M_PI, kTwoPi);
  return r >= 0.0 ? r - M_PI : r + M_PI;
}

// Only ever clears *ok, so the constructor can make all its allocations and test the flag once at
// the end.
template <typename T>
T* Zeroed(uint64_t n, bool* ok) {
  T* items = AllocArrayIfMemoryAvailable<T>(n, T{});
  if (!items) *ok = false;
  return items;
}

void ReadInPieces(LAudioSource* source, float* buffer, int64_t frames, int channels) {
  while (frames > 0) {
    int64_t piece = std::min(frames, kReadPiece);
    source->Read(buffer, piece);
    buffer += piece * channels;
    frames -= piece;
  }
}

}  // namespace

// What one channel must carry from frame to frame. The two frames swap roles each time: the older
// is overwritten and becomes the newest.
struct LTimeStretchSource::Channel {
  LAlignedFloatPair frames[2];
  int newest = 0;  // frames[newest] is N, the other P
  float* previousPhase = nullptr;
  float* previousSynthesis = nullptr;
  float* storedFrequency = nullptr;
  float* storedMagnitude = nullptr;
  int32_t* previousPeakOfBin = nullptr;
  uint8_t* transientFlag = nullptr;
  bool noPeaksYet = true;
};

LTimeStretchSource::LTimeStretchSource(const LAudioSourceRef& from, double speedIn, bool timelineIn)
    : LAudioFilterSource(from), speed(speedIn), timeline(timelineIn) {
  // Shifted phases can add up to higher peaks than the source had, so the bound is doubled, up to
  // 16.
  peakBound = peakBound >= 8.0f ? 16.0f : 2.0f * peakBound;
  // The frame is the smallest power of two, at least 8, that reaches about 3/128 of a second: at
  // 44100, r is 1378 and the target 1034, giving size 2048, half 1024 and synthesisHop 256.
  int64_t r = sampleRate / 32;
  uint32_t log2 = 3;
  while ((int64_t{1} << log2) < r - r / 4) ++log2;
  size = int64_t{1} << log2;
  half = size / 2;
  synthesisHop = size / 8;
  // Speed 1.5 with a synthesis hop of 256 gives 384. At least 1 because the hop is a divisor; at
  // most size because consecutive frames share size - analysisHop input frames, which must not go
  // negative.
  analysisHop = std::clamp<int64_t>(std::llround(static_cast<double>(synthesisHop) * speed), 1, size);

  bool ok = true;
  fft = CheckedNew<LFft>(log2);
  if (!fft || !fft->bitReverse) ok = false;
  hann = MakeHannWindow(static_cast<uint64_t>(size));
  timeWindow = AllocFloatArray(static_cast<uint64_t>(size));
  if (!hann.data || !timeWindow) ok = false;
  if (ok) {
    for (int64_t t = 0; t < size; ++t) timeWindow[t] = static_cast<float>(t) * hann.data[t];
  }
  inputFrames = static_cast<int64_t>(sampleRate) * 5;
  input = AllocFloatArray(static_cast<uint64_t>(inputFrames) * channels);
  if (!input) ok = false;
  uint64_t bins = static_cast<uint64_t>(half) + 1;
  magnitude = Zeroed<double>(bins, &ok);
  phase = Zeroed<double>(bins, &ok);
  frequency = Zeroed<double>(bins, &ok);
  unwrapped = Zeroed<double>(bins, &ok);
  transient = Zeroed<double>(bins, &ok);
  peaks = Zeroed<int32_t>(bins, &ok);
  // One entry more than there are bins, as each region ends where the next starts and the last
  // needs an end too.
  regionStart = Zeroed<int32_t>(bins + 1, &ok);
  peakOfBin = Zeroed<int32_t>(bins, &ok);
  savedPhase = Zeroed<float>(bins, &ok);
  savedSynthesis = Zeroed<float>(bins, &ok);
  weighted.Resize(static_cast<uint64_t>(size));
  if (!weighted.real || !weighted.imaginary) ok = false;
  channelStates = new (std::nothrow) Channel[channels];
  if (!channelStates) {
    ReportAllocationFailure();
    ok = false;
  } else {
    for (int c = 0; c < channels; ++c) {
      Channel& ch = channelStates[c];
      for (auto& frame : ch.frames) {
        frame.Resize(static_cast<uint64_t>(size));
        if (!frame.real || !frame.imaginary) ok = false;
      }
      ch.previousPhase = Zeroed<float>(bins, &ok);
      ch.previousSynthesis = Zeroed<float>(bins, &ok);
      ch.storedFrequency = Zeroed<float>(bins, &ok);
      ch.storedMagnitude = Zeroed<float>(bins, &ok);
      ch.previousPeakOfBin = Zeroed<int32_t>(bins, &ok);
      ch.transientFlag = Zeroed<uint8_t>(bins, &ok);
    }
  }
  // With the buffers gone and this state set, Read returns silence and never reaches the
  // transform.
  if (!ok) {
    FreeAll();
    state = kAudioStateOutOfMemory;
  }
  outputPosition = half;
}

LTimeStretchSource::~LTimeStretchSource() { FreeAll(); }

// Runs from a failed constructor and again from the destructor, so every pointer is cleared once
// freed.
void LTimeStretchSource::FreeAll() {
  delete fft;
  fft = nullptr;
  for (void* p : {static_cast<void*>(timeWindow), static_cast<void*>(input), static_cast<void*>(magnitude),
                  static_cast<void*>(phase), static_cast<void*>(frequency), static_cast<void*>(unwrapped),
                  static_cast<void*>(transient), static_cast<void*>(peaks), static_cast<void*>(regionStart),
                  static_cast<void*>(peakOfBin), static_cast<void*>(savedPhase), static_cast<void*>(savedSynthesis)}) {
    CheckedFree(p);
  }
  timeWindow = input = savedPhase = savedSynthesis = nullptr;
  magnitude = phase = frequency = unwrapped = transient = nullptr;
  peaks = regionStart = peakOfBin = nullptr;
  if (channelStates) {
    for (int c = 0; c < channels; ++c) {
      Channel& ch = channelStates[c];
      for (void* p : {static_cast<void*>(ch.previousPhase), static_cast<void*>(ch.previousSynthesis),
                      static_cast<void*>(ch.storedFrequency), static_cast<void*>(ch.storedMagnitude),
                      static_cast<void*>(ch.previousPeakOfBin), static_cast<void*>(ch.transientFlag)}) {
        CheckedFree(p);
      }
    }
    delete[] channelStates;
    channelStates = nullptr;
  }
}

// Restarts at the source's present position. With outputPosition at half, Read has to process a
// second frame before it outputs anything, so both frames of the first crossfade come from the new
// position.
void LTimeStretchSource::Prime() {
  outputPosition = half;
  inputPosition = 0;
  int64_t ha = analysisHop;
  // Analysis starts at buffer frame ha, so this clears the first half of that frame. At source
  // position 0 there is no history to fill it, and old samples would otherwise be analysed.
  std::memset(input + ha * channels, 0, static_cast<size_t>(half * channels) * sizeof(float));
  // Buffer frame i holds source frame p - (half + ha) + i, so that the first
  // analysis frame (from ha) is centred on the source position p, with the
  // history before it as far as the source has one.
  int64_t p = source->GetPosition();
  int64_t first = p - (half + ha);
  int64_t from = std::max<int64_t>(first, 0), to = first + size;
  if (to > from) {
    source->Seek(from);
    ReadInPieces(source.get(), input + (from - first) * channels, to - from, channels);
  }
  ProcessFrame();
  primed = true;
  // The source has now been read to half a frame past the centre of the analysed frame;
  // GetPosition takes this off again.
  lead = half;
}

void LTimeStretchSource::ProcessFrame() {
  int64_t n = size, ha = analysisHop;
  inputPosition += ha;
  // When the next frame would overrun the buffer, the n - ha frames it shares with the last one
  // move to the front. Either way only the final ha frames are then missing and get read.
  if (inputPosition + n > inputFrames) {
    std::memmove(input, input + inputPosition * channels, static_cast<size_t>((n - ha) * channels) * sizeof(float));
    inputPosition = 0;
  }
  ReadInPieces(source.get(), input + (inputPosition + n - ha) * channels, ha, channels);
  for (int c = 0; c < channels; ++c) SynthesiseChannel(c);
}

void LTimeStretchSource::SynthesiseChannel(int index) {
  Channel& ch = channelStates[index];
  const int64_t n = size, ha = analysisHop, hs = synthesisHop;
  const float* frameStart = input + inputPosition * channels;
  int work = 1 - ch.newest;  // the older frame is overwritten with the newest
  LAlignedFloatPair& x = ch.frames[work];
  x.LoadWindowedChannel(frameStart, static_cast<uint64_t>(n), hann.data, channels, static_cast<uint32_t>(index));
  // Puts the frame's centre at index 0, so phases are measured from the centre; the swap after the
  // inverse transform undoes it.
  x.SwapHalves(static_cast<uint64_t>(n));
  fft->Forward(x.real, x.imaginary);

  double largest = 0.0;
  for (int64_t k = 0; k < half; ++k) {
    double re = x.real[k], im = x.imaginary[k];
    magnitude[k] = std::sqrt(re * re + im * im);
    phase[k] = std::atan2(im, re);
    largest = std::max(largest, magnitude[k]);
    double w = kTwoPi * static_cast<double>(k) / static_cast<double>(n);
    // The phase advance beyond what bin k's own frequency explains is wrapped, spread over the hop
    // and added back, giving the true frequency in radians per source frame.
    frequency[k] = Wrap(phase[k] - ch.previousPhase[k] - static_cast<double>(ha) * w) / static_cast<double>(ha) + w;
  }

  // Peaks: local maxima (the first bin of a flat top) within 40 dB of the largest.
  peakCount = 0;
  if (largest > 0.0) {
    for (int64_t d = 1; d + 1 < half; ++d) {
      double dd = magnitude[d] - magnitude[d - 1];
      double next = magnitude[d + 1] - magnitude[d];
      double before = d >= 2 ? magnitude[d - 1] - magnitude[d - 2] : 0.0;
      // The magnitude must fall to the right. Of a two-bin top the right bin counts, so 1, 3, 3, 2
      // picks the second 3; a wider flat top gives no peak.
      if (!(next < 0.0 && (dd > 0.0 || (dd == 0.0 && before > 0.0)))) continue;
      // The level is rounded first, so -39.4 dB becomes -39 and stays while -39.5 becomes -40 and
      // drops out.
      double level = std::clamp(std::round(20.0 * std::log10(magnitude[d] / largest)), -126.0, 127.0);
      if (level > -40.0) peaks[peakCount++] = static_cast<int32_t>(d);
    }
  }

  // Without peaks there is nothing to lock to, so each bin advances its own phase by its frequency
  // times the synthesis hop.
  if (peakCount == 0) {
    for (int64_t k = 1; k < half; ++k) {
      double s = frequency[k] * static_cast<double>(hs) + ch.previousSynthesis[k];
      x.real[k] = static_cast<float>(magnitude[k] * std::cos(s));
      x.imaginary[k] = static_cast<float>(magnitude[k] * std::sin(s));
      // Kept wrapped: only the angle matters, and floats lose it as it grows.
      ch.previousSynthesis[k] = static_cast<float>(Wrap(s));
      ch.previousPhase[k] = static_cast<float>(phase[k]);
    }
    ch.noPeaksYet = true;
  } else {
    // Regions: each peak owns the bins nearer its frequency than the next peak's.
    regionStart[0] = 1;
    for (int32_t j = 0; j + 1 < peakCount; ++j) {
      int32_t p = peaks[j], q = peaks[j + 1], boundary = q;
      for (int32_t k = p + 1; k < q; ++k) {
        if (std::fabs(frequency[k] - frequency[p]) >= std::fabs(frequency[k] - frequency[q])) {
          boundary = k;
          break;
        }
      }
      regionStart[j + 1] = boundary;
    }
    regionStart[peakCount] = static_cast<int32_t>(half);
    peakOfBin[0] = peaks[0];
    for (int32_t j = 0; j < peakCount; ++j) {
      for (int32_t k = regionStart[j]; k < regionStart[j + 1]; ++k) peakOfBin[k] = peaks[j];
    }

    // Energy centre of each region within the frame, from the time-weighted transform.
    weighted.LoadWindowedChannel(frameStart, static_cast<uint64_t>(n), timeWindow, channels,
                                 static_cast<uint32_t>(index));
    weighted.SwapHalves(static_cast<uint64_t>(n));
    fft->Forward(weighted.real, weighted.imaginary);
    for (int32_t j = 0; j < peakCount; ++j) {
      double cross = 0.0, energy = 0.0;
      for (int32_t k = regionStart[j]; k < regionStart[j + 1]; ++k) {
        cross += static_cast<double>(x.real[k]) * weighted.real[k] + static_cast<double>(x.imaginary[k]) * weighted.imaginary[k];
        energy += static_cast<double>(x.real[k]) * x.real[k] + static_cast<double>(x.imaginary[k]) * x.imaginary[k];
      }
      // The centre as a fraction of the frame: energy gathered around sample 1024 of 2048 gives
      // 0.5, around 1536 gives 0.75. A region without energy gives 0 and so counts as calm.
      transient[j] = energy > 0.0 ? cross / (static_cast<double>(n) * energy) : 0.0;
    }
    // After a frame without peaks the old map is stale, so this frame's own map stands in and each
    // peak continues from itself.
    if (ch.noPeaksYet) {
      std::memcpy(ch.previousPeakOfBin, peakOfBin, static_cast<size_t>(half) * sizeof(int32_t));
      ch.noPeaksYet = false;
    }
    unwrapped[0] = phase[0];
    for (int64_t k = 1; k < half; ++k) {
      double step = phase[k] - phase[k - 1];
      // Both phases lie within pi of 0, so one turn is enough: from 3.0 to -3.0 the step of -6.0
      // becomes 0.283.
      if (step > M_PI) step -= kTwoPi;
      else if (step < -M_PI) step += kTwoPi;
      unwrapped[k] = unwrapped[k - 1] + step;
    }
    // Every peak reads the previous frame's phases, whatever the regions before it wrote.
    std::memcpy(savedPhase, ch.previousPhase, static_cast<size_t>(half) * sizeof(float));
    std::memcpy(savedSynthesis, ch.previousSynthesis, static_cast<size_t>(half) * sizeof(float));
    // Scales the phase differences around a peak with the stretch: 1 at equal hops, 1.33 when the
    // synthesis hop is twice the analysis hop, 0.83 when it is half.
    double lock = (static_cast<double>(hs) / static_cast<double>(ha)) / 3.0 + 2.0 / 3.0;
    for (int32_t j = 0; j < peakCount; ++j) {
      int32_t q = peaks[j];
      // The peak whose region held bin q last time. Measuring the advance from that bin lets a
      // partial that drifts from bin 40 to 41 keep its phase.
      int32_t before = ch.previousPeakOfBin[q];
      double w = kTwoPi * static_cast<double>(q) / static_cast<double>(n);
      double wq = Wrap(phase[q] - savedPhase[before] - static_cast<double>(ha) * w) / static_cast<double>(ha) + w;
      double e = savedSynthesis[before] + static_cast<double>(hs) * wq;
      // Energy centred late in the frame marks an onset just entering it. Written as a negation,
      // so NaN also counts as transient.
      bool isTransient = !(transient[j] <= 0.7);
      if (isTransient) ch.transientFlag[q] = 1;
      for (int32_t k = regionStart[j]; k < regionStart[j + 1]; ++k) {
        double s, m;
        if (isTransient) {
          // The onset is held back: the region repeats the previous frame's magnitudes and runs on
          // at its frequencies, while the new values are stored below for the next frame.
          s = static_cast<double>(hs) * ch.storedFrequency[k] + savedSynthesis[k];
          m = ch.storedMagnitude[k];
        } else {
          s = e + lock * (unwrapped[k] - unwrapped[q]);
          m = magnitude[k];
        }
        x.real[k] = static_cast<float>(m * std::cos(s));
        x.imaginary[k] = static_cast<float>(m * std::sin(s));
        ch.previousSynthesis[k] = static_cast<float>(Wrap(s));
        ch.previousPhase[k] = static_cast<float>(phase[k]);
        ch.storedFrequency[k] = static_cast<float>(wq);
        ch.storedMagnitude[k] = static_cast<float>(magnitude[k]);
      }
      // The first calm frame after a transient starts its sinusoids afresh.
      if (!isTransient && ch.transientFlag[before]) {
        for (int32_t k = regionStart[j]; k < regionStart[j + 1]; ++k) {
          ch.previousSynthesis[k] = 0.0f;
          ch.previousPhase[k] = 0.0f;
        }
        ch.transientFlag[before] = 0;
      }
    }
    // Replaced only after the loop, which looks up the previous frame's peaks in it.
    std::memcpy(ch.previousPeakOfBin, peakOfBin, static_cast<size_t>(half) * sizeof(int32_t));
  }

  // Only the lower bins were rewritten; the upper ones must be their conjugates for the inverse
  // transform to be real.
  x.MirrorConjugate(static_cast<uint64_t>(n));
  fft->Inverse(x.real, x.imaginary);
  x.SwapHalves(static_cast<uint64_t>(n));
  // Makes up for the window being applied a second time: with n 2048 and ha 256 the root is 4, so
  // g is 0.25 + 1.2 = 1.45.
  float g = static_cast<float>(1.0 / std::sqrt(2.0 * static_cast<double>(n) / static_cast<double>(ha)) + 1.2);
  for (int64_t t = 0; t < n; ++t) x.real[t] *= g * hann.data[t];
  ch.newest = work;
}

void LTimeStretchSource::Read(float* buffer, int64_t frames) {
  if (!buffer || frames <= 0) return;
  if (state == kAudioStateOutOfMemory || !input) {
    std::memset(buffer, 0, static_cast<size_t>(frames * channels) * sizeof(float));
    return;
  }
  if (!primed) Prime();
  const int64_t hs = synthesisHop;
  for (int64_t done = 0; done < frames;) {
    // The distance from outputPosition to half is what remains of the current hop; at zero a new
    // frame is made and the position steps back by one hop.
    while (half - outputPosition <= 0) {
      ProcessFrame();
      outputPosition -= hs;
    }
    int64_t run = std::min(half - outputPosition, frames - done);
    for (int64_t k = 0; k < run; ++k) {
      // Fades linearly from the older frame to the newer. With size 2048 a hop starts at
      // outputPosition 768, reading the older frame from 1280 and the newer from 1024: the same
      // moment, one hop of 256 apart.
      float f = static_cast<float>(static_cast<double>(half - outputPosition - k) / static_cast<double>(hs));
      float* out = buffer + (done + k) * channels;
      for (int c = 0; c < channels; ++c) {
        const Channel& ch = channelStates[c];
        const float* previous = ch.frames[1 - ch.newest].real;
        const float* newest = ch.frames[ch.newest].real;
        out[c] = f * previous[outputPosition + 2 * hs + k] + (1.0f - f) * newest[outputPosition + hs + k];
      }
    }
    outputPosition += run;
    done += run;
  }
}

// The source has been read ahead of what is heard, so lead is taken off. On the changed timeline
// both are divided by speed, and the unplayed rest of the hop is subtracted in output frames. The
// source's MapPosition gets the correction before it is applied, and the result never goes below
// 0.
int64_t LTimeStretchSource::GetPosition() {
  if (source->IsLive()) return source->GetPosition();
  double p = static_cast<double>(source->GetPosition());
  if (!primed) return timeline ? (speed != 0.0 ? static_cast<int64_t>(p / speed) : 0) : static_cast<int64_t>(p);
  double d;
  if (timeline) {
    d = -static_cast<double>(lead) / speed + static_cast<double>(outputPosition - half);
    p = speed != 0.0 ? p / speed : 0.0;
  } else {
    d = -static_cast<double>(lead);
  }
  int64_t at = static_cast<int64_t>(p);
  return std::max<int64_t>(0, at + source->MapPosition(static_cast<int64_t>(d), at));
}

int64_t LTimeStretchSource::GetLength() {
  int64_t length = source->GetLength();
  if (source->IsLive()) return length - size;
  if (!timeline) return length;
  return speed != 0.0 ? static_cast<int64_t>(static_cast<double>(length) / speed) : 0;
}

void LTimeStretchSource::Seek(int64_t frame) {
  // Uses the rounded hops, which are what Read really consumes, rather than speed: with hops 384
  // and 256, frame 1000 goes to source frame 1500.
  int64_t target = timeline ? frame * analysisHop / synthesisHop : frame;
  // A source without frames has only one place to be.
  if (!source->IsLive() && source->GetLength() <= 0) target = 0;
  source->Seek(target);
  // The transform work waits for the next Read, so several seeks in a row cost only the source's
  // own seeks.
  primed = false;
}

// Turns an offset in output frames into source frames (1000 at speed 1.5 becomes 1500), then lets
// the source map it further. Once converted it counts as handled, whatever the source answers.
bool LTimeStretchSource::Control(int32_t request, void* data, int64_t extra) {
  if (request != kAudioControlMapOffset || timeline || !data) return false;
  auto* count = static_cast<int64_t*>(data);
  *count = static_cast<int64_t>(static_cast<double>(*count) * speed);
  source->Control(request, data, extra);
  return true;
}

int64_t LTimeStretchSource::MapPosition(int64_t offset, int64_t position) {
  // On the changed timeline the offset is passed on unscaled.
  if (!timeline) offset = static_cast<int64_t>(static_cast<double>(offset) * speed);
  return source->MapPosition(offset, position);
}
