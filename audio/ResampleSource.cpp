/*
 * Converts a stream's sample rate by sliding a 63-frame window over buffered input and multiplying
 * it with one filter row per output frame. Read advances phase by step for each frame; every full
 * count of phases moves the window one input frame on, and Refill pulls more input when the window
 * reaches the end of what is buffered. readPosition, phase and fill carry the place from one Read
 * to the next, and Seek sets all three anew. CreateProcessor decides whether a source needs no
 * stage, one or two.
 */
#include "audio/ResampleSource.h"

#include <cstring>

#include "audio/AlignedFloatPair.h"
#include "audio/AudioStream.h"
#include "audio/FourLanePath.h"
#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int64_t kRowStride = 64;          // 63 taps and a zero
constexpr int64_t kHistoryFrames = 63;
constexpr int64_t kBufferFrames = 32768;    // room for input after the history
constexpr int64_t kCompactAt = 32512;       // compact when less room than 257 frames is left
constexpr int64_t kMostFramesPerRead = 8192;
constexpr int64_t kLiveMinimumRequest = 64;

// The dot product of one window and one row, in the order every path keeps:
// four partial sums over the taps k mod 4, a zero 64th tap into the fourth,
// then (s0 + s2) + (s1 + s3). The four-lane forms below do exactly this.
inline float Dot63(const float* x, int64_t stride, const float* h) {
  float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
  for (int k = 0; k < 60; k += 4) {
    s0 += x[k * stride] * h[k];
    s1 += x[(k + 1) * stride] * h[k + 1];
    s2 += x[(k + 2) * stride] * h[k + 2];
    s3 += x[(k + 3) * stride] * h[k + 3];
  }
  s0 += x[60 * stride] * h[60];
  s1 += x[61 * stride] * h[61];
  s2 += x[62 * stride] * h[62];
  s3 += 0.0f * 0.0f;
  return (s0 + s2) + (s1 + s3);
}

#if defined(__SSE2__)
// The rows must be 16-byte aligned for the aligned loads; the window may start at any frame, so it
// is loaded unaligned.
inline float Dot63Mono(const float* x, const float* h) {
  __m128 sum = _mm_setzero_ps();
  for (int k = 0; k < 60; k += 4) sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(x + k), _mm_load_ps(h + k)));
  // Taps 60 to 62; the frame after the window is masked to zero.
  const __m128 firstThree = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
  // The load takes in one frame past the window. Masking matters because an infinity or NaN there
  // would survive multiplication by the zero tap. The frame lies inside the buffer, since Read
  // keeps readPosition below fill.
  __m128 tail = _mm_and_ps(_mm_loadu_ps(x + 60), firstThree);
  sum = _mm_add_ps(sum, _mm_mul_ps(tail, _mm_load_ps(h + 60)));
  // Gives s0 + s2 and s1 + s3 in the low lanes, the same order of additions as Dot63, so rounding
  // agrees.
  __m128 pairs = _mm_add_ps(sum, _mm_movehl_ps(sum, sum));
  return _mm_cvtss_f32(_mm_add_ss(pairs, _mm_shuffle_ps(pairs, pairs, 1)));
}

// Left and right at once: lanes (L, R) of taps k and k + 1 in one sum, of
// taps k + 2 and k + 3 in the other.
inline void Dot63Stereo(const float* x, const float* h, float* out) {
  __m128 even = _mm_setzero_ps(), odd = _mm_setzero_ps();
  for (int k = 0; k < 60; k += 4) {
    __m128 taps = _mm_load_ps(h + k);
    // Unpacking doubles each tap (h0, h0, h1, h1) so that it meets both the left and the right
    // sample of its frame.
    even = _mm_add_ps(even, _mm_mul_ps(_mm_loadu_ps(x + 2 * k), _mm_unpacklo_ps(taps, taps)));
    odd = _mm_add_ps(odd, _mm_mul_ps(_mm_loadu_ps(x + 2 * k + 4), _mm_unpackhi_ps(taps, taps)));
  }
  __m128 taps = _mm_load_ps(h + 60);
  even = _mm_add_ps(even, _mm_mul_ps(_mm_loadu_ps(x + 120), _mm_unpacklo_ps(taps, taps)));
  // Frame 62 is the last of the window; only its two samples are loaded, and the upper lanes stay
  // zero.
  __m128 last = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(x + 124));
  odd = _mm_add_ps(odd, _mm_mul_ps(last, _mm_unpackhi_ps(taps, taps)));
  __m128 pairs = _mm_add_ps(even, odd);
  _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_add_ps(pairs, _mm_movehl_ps(pairs, pairs)));
}
#endif

}  // namespace

LResampleSource::LResampleSource(const LAudioSourceRef& input, int32_t targetRate, bool approximateRatio)
    : LAudioFilterSource(input) {
  // The base constructor has left the input's rate in sampleRate, so it is saved before the target
  // replaces it.
  const int32_t inputRate = sampleRate;
  sampleRate = targetRate;
  if (targetRate <= 0) {
    sampleRate = 44100;
    state = kAudioStateFormatDefaulted;
  }
  if (peakBound <= 8.0f) peakBound *= 2.0f;
  if (!IsSupportedSampleRate(inputRate) || !IsSupportedSampleRate(sampleRate)) {
    state = kAudioStateFormatDefaulted;
    // Leaving here keeps rows and buffer null, which makes Read return silence.
    return;
  }
  MakeResamplerFilterTable(&filter, inputRate, sampleRate, kResamplerTaps, approximateRatio != 0);
  if (filter.coefficients) {
    uint64_t count = static_cast<uint64_t>(filter.phases) * kRowStride;
    rows = AllocAlignedFloats(count, &rawRows);
    if (rows) {
      std::memset(rows, 0, count * sizeof(float));
      for (int32_t p = 0; p < filter.phases; ++p) {
        // Rows move from a spacing of 63 to 64 floats: row 2 goes from float 126 to 128. The
        // stride keeps each row aligned, and the cleared last float is the zero tap.
        std::memcpy(rows + p * kRowStride, filter.coefficients + static_cast<int64_t>(p) * kResamplerTaps,
                    kResamplerTaps * sizeof(float));
      }
    }
    CheckedFree(filter.coefficients);  // the padded copy replaces them
    filter.coefficients = nullptr;
  }
  const uint64_t floats = static_cast<uint64_t>(channels) * (kHistoryFrames + kBufferFrames);
  // Wide layouts make a large buffer: those go through the memory check.
  buffer = channels >= 8 ? AllocFloatArray(floats) : static_cast<float*>(CheckedMalloc(floats * sizeof(float)));
  if (buffer) {
    // The zeros stand for silence before the input. The first window covers buffer frames 32 to
    // 94: 31 zeros, then input frame 0 at its centre, frame 63.
    std::memset(buffer, 0, floats * sizeof(float));
  } else {
    state = kAudioStateOutOfMemory;
  }
  // An earlier, more specific state is kept; only a usable one turns into out of memory.
  if (!rows && state == kAudioStateUsable) state = kAudioStateOutOfMemory;
}

LResampleSource::~LResampleSource() {
  CheckedFree(buffer);
  CheckedFree(rawRows);
}

// Called only when readPosition has reached fill. The buffer holds 63 history frames followed by
// fill input frames.
void LResampleSource::Refill() {
  const int64_t ch = channels;
  if (fill >= kCompactAt) {
    // Moves the last 63 frames to the front as the new history. Lowering readPosition by the same
    // amount keeps the window on the same input, and it cannot go negative because it was at least
    // fill.
    std::memmove(buffer, buffer + fill * ch, static_cast<size_t>(kHistoryFrames * ch) * sizeof(float));
    readPosition -= fill;
    fill = 0;
  }
  int64_t want = kBufferFrames - fill;
  if (source->IsLive()) {
    int64_t available = source->GetLength() - source->GetPosition();
    // A live input is asked for no more than it has. When it has nothing, 64 frames are still
    // requested, or the loop in Read would never advance.
    want = available <= 0 ? kLiveMinimumRequest : std::min(want, available);
  }
  want = std::min(want, kMostFramesPerRead);
  source->Read(buffer + (kHistoryFrames + fill) * ch, want);
  // The whole request is counted, which relies on the source filling every frame, with zeros where
  // it has no data.
  fill += want;
}

void LResampleSource::Read(float* out, int64_t frames) {
  if (!out || frames <= 0) return;
  if (state != kAudioStateUsable || !rows || !buffer) {
    std::memset(out, 0, static_cast<size_t>(frames) * channels * sizeof(float));
    return;
  }
  const int64_t phases = filter.phases, step = filter.step, ch = channels;
  const bool fourLanes = UseFourLanes();
  for (int64_t i = 0; i < frames; ++i) {
    // The carry is taken before a frame, not after it, so phase may exceed the last row between
    // calls. With 147 phases and step 160, phase 160 becomes 13 and the window moves one frame.
    if (phase >= phases) {
      phase -= phases;
      ++readPosition;
      if (phase >= phases) {
        // Needed when a step spans several input frames: 1 phase and step 4 move the window by 1
        // above and by 3 here.
        readPosition += phase / phases;
        phase %= phases;
      }
    }
    while (readPosition >= fill) Refill();
    const float* window = buffer + readPosition * ch;
    const float* row = rows + phase * kRowStride;
    float* frame = out + i * ch;
#if defined(__SSE2__)
    if (fourLanes && ch == 2) {
      Dot63Stereo(window, row, frame);
    } else if (fourLanes && ch == 1) {
      frame[0] = Dot63Mono(window, row);
    } else
#endif
    {
      for (int64_t c = 0; c < ch; ++c) frame[c] = Dot63(window + c, ch, row);
    }
    phase += step;
  }
}

int64_t LResampleSource::GetPosition() {
  const int64_t phases = filter.phases, step = filter.step;
  if (step == 0) return 0;
  // The input frame at the window's centre: the source's position less the frames buffered ahead.
  // At the start this is 0 + 32 - 0 - 32 = 0.
  int64_t p = source->GetPosition() + readPosition - fill - 32;
  // Equals (p × phases + phase) / step, split so that the product stays small for long streams.
  // With 147 phases and step 160, p = 160 gives output frame 147.
  return p / step * phases + (p % step * phases + phase) / step;
}

int64_t LResampleSource::GetLength() {
  const int64_t phases = filter.phases, step = filter.step;
  if (step == 0) return 0;
  bool live = source->IsLive();
  int64_t d = source->GetLength() - (live ? 33 : 0);
  // With 147 phases and step 160, an input of 48000 frames gives 300 × 147 = 44100.
  return d / step * phases + phases * (d % step) / step - (live ? 1 : 0);
}

void LResampleSource::Seek(int64_t frame) {
  const int64_t phases = filter.phases, step = filter.step;
  if (phases == 0 || !buffer) return;
  int64_t whole = frame / phases, part = frame % phases;
  // Turns truncation into rounding down for negative frames: frame -1 with 147 phases becomes
  // whole -1, part 146.
  if (part < 0) {
    part += phases;
    --whole;
  }
  phase = part * step % phases;
  // The window starts 31 frames before its centre. With 147 phases and step 160, frame 148 has
  // whole 1 and part 1: phase 13, centre 161, first 130.
  int64_t first = whole * step + part * step / phases - 31;
  if (first < 0) {
    // One frame earlier with an extra row: the first normalisation steps
    // the window forward onto the wanted frame.
    --first;
    phase += phases;
  }
  source->Seek(first);
  readPosition = 32;
  fill = 0;
  // Loads the 31 frames before the centre into the end of the history. As fill is 0, the next Read
  // calls Refill, which puts the centre frame at buffer frame 63.
  source->Read(buffer + 32 * channels, 31);
}

bool LResampleSource::Control(int32_t request, void* data, int64_t extra) {
  return data ? source->Control(request, data, extra) : false;
}

void LResampleEffect::CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) {
  const int32_t target = targetRate > 0 ? targetRate : 44100;
  const int32_t inputRate = source ? source->sampleRate : 44100;
  if (inputRate == target) {
    *out = LAudioSourceRef(source.get());
    return;
  }
  if (!source || source->state != kAudioStateUsable) {
    *out = LAudioSourceRef(GetSilentAudioSource());
    return;
  }
  if (!IsSupportedSampleRate(inputRate) || !IsSupportedSampleRate(target)) {
    *out = LAudioSourceRef::CreateSilence(kAudioStateFormatDefaulted);
    return;
  }
  LAudioSourceRef stage = source;
  // From 48000 to 11025 runs through 22050, as 11025 is below 12000; a target of 12000 takes one
  // stage. The last of two stages always halves the rate, so its cutoff does not become very low
  // for 63 taps.
  if (target < inputRate / 4) {
    stage = LAudioSourceRef(CheckedNew<LResampleSource>(source, 2 * target, approximateRatio != 0));
  }
  *out = LAudioSourceRef(CheckedNew<LResampleSource>(stage, target, approximateRatio != 0));
}
