/*
 * Cleans a recording in several passes over the same source, which must therefore be seekable. Run
 * fixes the working length, measures a block energy every 256 frames, then calls Analyse and
 * Process, and returns a non-zero code from either. Analyse fills each Channel with its noise
 * floors first, because the decay statistics are judged against them, and then with decay factors
 * and envelope gains. Process reads the recording once more, builds a mask per frame from those
 * tables and overlap-adds the result into the sink.
 */
#include "audio/spectral/Dereverb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "audio/Fft.h"
#include "audio/WindowTables.h"
#include "base/threads/ProgressSink.h"

namespace {

constexpr int64_t N = LDereverbProcessor::kFft;
constexpr int64_t H = LDereverbProcessor::kHop;
constexpr int64_t B = LDereverbProcessor::kBins;
constexpr int32_t K = LDereverbProcessor::kSpan;
constexpr int32_t M = LDereverbProcessor::kEnvelopeSpan;

int32_t RoundedDb(double x) {
  // Written as a negation so that NaN lands here along with zero. The range -127..127 plus 127
  // gives slots 0..254 in histograms of 255; 0.5 is -6 dB, slot 121.
  if (!(x > 0.0)) return -127;
  return static_cast<int32_t>(std::clamp(std::round(20.0 * std::log10(x)), -127.0, 127.0));
}

// Reads the input with zeros past its own end (the padding of short inputs).
class LPaddedReader {
 public:
  LPaddedReader(LAudioSource* s, int64_t realLength, int32_t channels)
      : stream(s), realLength(realLength), channels(channels) {}
  void Read(float* out, int64_t start, int64_t frames) {
    std::fill(out, out + frames * channels, 0.0f);
    // With 1500 real frames, a read of 1024 from 1024 gets 476 from the source and 548 zeros. A
    // start past the end clamps to 0 and leaves silence.
    const int64_t real = std::clamp<int64_t>(realLength - start, 0, frames);
    if (real <= 0) return;
    if (stream->GetPosition() != start) stream->Seek(start);
    stream->Read(out, real);
  }
  LAudioSource* stream;
  int64_t realLength;
  int32_t channels;
};

// Produces STFT frames in order: frame j covers samples 1024j .. 1024j + 2047.
class LFrameReader {
 public:
  LFrameReader(LPaddedReader* reader, int32_t channels, const float* window)
      : reader(reader), channels(channels), window(window), block(static_cast<size_t>(N * channels)) {}
  // Fills real and imaginary (channels × N each) with the next frame's spectra.
  void Next(float* real, float* imaginary) {
    if (next == 0) {
      reader->Read(block.data(), 0, N);
    } else {
      std::memmove(block.data(), block.data() + H * channels, sizeof(float) * H * channels);
      // Half of the block is kept, so frame 1 asks for 2048..3071, right after frame 0's read;
      // consecutive frames thus need no seek.
      reader->Read(block.data() + H * channels, next * H + H, H);
    }
    for (int32_t c = 0; c < channels; ++c) {
      float* re = real + c * N;
      float* im = imaginary + c * N;
      for (int64_t i = 0; i < N; ++i) {
        re[i] = block[i * channels + c] * window[i];
        im[i] = 0.0f;
      }
      fft.Forward(re, im);
    }
    ++next;
  }
  LPaddedReader* reader;
  int32_t channels;
  const float* window;
  std::vector<float> block;
  LFft fft{11};
  int64_t next = 0;
};

std::array<uint8_t, 65536> RatioTable() {
  std::array<uint8_t, 65536> t{};
  t[0] = 129;
  for (int32_t i = 1; i < 65536; ++i) {
    double db = 20.0 * std::log10(double(i) / 65536.0);
    t[i] = db < -126.0 ? 0 : static_cast<uint8_t>(std::clamp(std::round(db) + 127.0, 0.0, 254.0));
  }
  return t;
}

// The first index whose cumulative count exceeds 5 % of the total; -1 when none.
int32_t LowPercentile(const uint32_t* counts, int32_t size) {
  int64_t total = 0;
  for (int32_t i = 0; i < size; ++i) total += counts[i];
  // Rounded down: 50 counts give 2, so the third smallest entry decides. The strict comparison
  // below makes an empty histogram, 0 > 0, return -1.
  const int64_t need = static_cast<int64_t>(double(total) * 0.05);
  int64_t sum = 0;
  for (int32_t i = 0; i < size; ++i) {
    sum += counts[i];
    if (sum > need) return i;
  }
  return -1;
}

}  // namespace

// Per-channel tables handed from step to step. floor and decay are linear and apply to bin
// magnitudes, gain is one factor per 256 frames; energy holds mean squares from Run and is freed
// once gain is derived.
struct LDereverbProcessor::Channel {
  std::vector<double> floor = std::vector<double>(B, 0.0);
  std::vector<std::vector<float>> decay = std::vector<std::vector<float>>(K + 1);  // [distance], empty: missing
  std::vector<float> energy, gain;
  double levelFloor = 0.0;
};

LDereverbProcessor::LDereverbProcessor(const LAudioSourceRef& in, const LAudioSinkRef& out, float amount)
    : input(in.get() ? in : LAudioSourceRef(nullptr)), output(out), amount(amount) {}

int32_t LDereverbProcessor::Run(LProgressSink* progress) {
  channelCount = std::max<int32_t>(input->channels, 1);
  const int64_t real = input->GetLength();
  length = real;
  if (length <= 0) return 2;
  auto sizes = [&] {
    frameCount = std::max<int64_t>(length / H, 1);
    envelopeCount = length / kEnvelopeHop;
  };
  sizes();
  // 10000 frames at 44100 Hz become 36460, giving 35 STFT frames and 142 envelope blocks; later
  // steps rely on more than 30 and 120 of these. The reader keeps the real length, so the rest
  // reads as zeros, and the sink receives the padded length.
  if (K >= frameCount || M >= envelopeCount) {
    // Short recordings get 600 ms of silence so the statistics have room.
    length += int64_t(input->sampleRate) * 6 / 10;
    sizes();
    if (K >= frameCount || M >= envelopeCount) return 2;
  }
  std::vector<Channel> channels(channelCount);
  LPaddedReader reader(input.get(), real, channelCount);

  // Envelope energies: the mean square of 512 frames every 256.
  progress->SetText(u"Calculating STFT", 0);
  {
    std::vector<float> block(static_cast<size_t>(kEnvelopeWindow * channelCount));
    for (Channel& ch : channels) ch.energy.assign(static_cast<size_t>(envelopeCount), 0.0f);
    reader.Read(block.data(), 0, kEnvelopeWindow);
    for (int64_t j = 0; j < envelopeCount; ++j) {
      if (j % 1024 == 0 && progress->IsCancelled()) return 1;
      if (j > 0) {
        std::memmove(block.data(), block.data() + kEnvelopeHop * channelCount,
                     sizeof(float) * kEnvelopeHop * channelCount);
        reader.Read(block.data() + kEnvelopeHop * channelCount, j * kEnvelopeHop + kEnvelopeHop, kEnvelopeHop);
      }
      for (int32_t c = 0; c < channelCount; ++c) {
        double s = 0.0;
        for (int64_t t = 0; t < kEnvelopeWindow; ++t) s += double(block[t * channelCount + c]) * block[t * channelCount + c];
        channels[c].energy[j] = static_cast<float>(s / kEnvelopeWindow);
      }
    }
  }
  progress->SetProgress(0.05);
  int32_t code = Analyse(progress, channels);
  if (code != 0) return code;
  code = Process(progress, channels);
  output = LAudioSinkRef();  // releasing the sink closes it
  return code;
}

int32_t LDereverbProcessor::Analyse(LProgressSink* progress, std::vector<Channel>& channels) {
  LWindowTable hann = MakeHannWindow(N);
  if (!hann.data) return 2;
  LPaddedReader reader(input.get(), input->GetLength(), channelCount);
  std::vector<float> real(static_cast<size_t>(N * channelCount)), imaginary(real.size());

  // Noise floor per bin from the first ceil(T / 2048) frames.
  progress->SetText(u"Calculating Noise Floor", 0);
  {
    const int64_t counted = std::min<int64_t>((length + N - 1) / N, frameCount);
    std::vector<uint32_t> histogram(static_cast<size_t>(channelCount * B * 255), 0);
    LFrameReader frames(&reader, channelCount, hann.data);
    for (int64_t j = 0; j < counted; ++j) {
      if (j % 30 == 0 && progress->IsCancelled()) return 1;
      frames.Next(real.data(), imaginary.data());
      for (int32_t c = 0; c < channelCount; ++c)
        for (int64_t k = 0; k < B; ++k) {
          double a = std::hypot(double(real[c * N + k]), double(imaginary[c * N + k]));
          ++histogram[(c * B + k) * 255 + RoundedDb(a * 1.41421356) + 127];
        }
    }
    // At least 31 STFT frames mean at least 16 counted ones, so need is never below 1. With 40
    // counted, the fourth quietest level of the bin is taken as its noise.
    const int64_t need = counted * 10 / 100;
    for (int32_t c = 0; c < channelCount; ++c)
      for (int64_t k = 0; k < B; ++k) {
        const uint32_t* h = &histogram[(c * B + k) * 255];
        int64_t sum = 0;
        int32_t level = -127;
        for (int32_t i = 0; i < 255; ++i) {
          sum += h[i];
          level = i - 127;
          if (sum >= need) break;
        }
        // One dB is added, and 0.70710678 undoes the 1.41421356 applied before the histogram, so
        // the floor compares directly with plain magnitudes.
        channels[c].floor[k] = std::pow(10.0, (level + 1) / 20.0) * 0.70710678;
      }
  }
  progress->SetProgress(0.15);

  // Decay statistics: how much of a loud bin is left d frames later.
  {
    static const std::array<uint8_t, 65536> table = RatioTable();
    // Counters for 30 distances × 1024 bins × 255 slots take some 31 MB, so one set is reused from
    // channel to channel, at the price of a full pass over the recording for each.
    std::vector<uint32_t> histogram(static_cast<size_t>(K) * B * 255);
    std::vector<std::vector<float>> ring(K + 1, std::vector<float>(static_cast<size_t>(B)));
    for (int32_t c = 0; c < channelCount; ++c) {
      std::fill(histogram.begin(), histogram.end(), 0u);
      const std::vector<double>& floor = channels[c].floor;
      LFrameReader frames(&reader, channelCount, hann.data);
      for (int64_t j = 0; j < frameCount; ++j) {
        if (j % 30 == 0) {
          if (progress->IsCancelled()) return 1;
          progress->SetProgress(0.15 + 0.1 * (double(c) + double(j) / double(frameCount)) / channelCount);
        }
        frames.Next(real.data(), imaginary.data());
        std::vector<float>& now = ring[j % (K + 1)];
        for (int64_t k = 0; k < B; ++k)
          now[k] = static_cast<float>(std::hypot(double(real[c * N + k]), double(imaginary[c * N + k])));
        for (int32_t d = 1; d <= K; ++d) {
          const int64_t e = j - d;
          // Earlier frames within the last 30 are left out, so each one that counts is measured at
          // all 30 distances.
          if (e < 0 || e >= frameCount - K) continue;
          const std::vector<float>& earlier = ring[e % (K + 1)];
          uint32_t* h = &histogram[static_cast<size_t>(d - 1) * B * 255];
          for (int64_t k = 0; k < B; ++k) {
            const float o = now[k], m = earlier[k];
            // The earlier bin must lie 26 dB above the noise floor and the present one 6 dB, which
            // keeps noise out of the ratios; rises are ignored. A zero m is refused before the
            // division.
            if (m == 0.0f || o < 1.9952623 * floor[k] || m < 19.952623 * floor[k] || !(o < m)) continue;
            int64_t index = static_cast<int64_t>(o / m * 65536.0f);
            ++h[k * 255 + table[std::clamp<int64_t>(index, 0, 65535)]];
          }
        }
      }
      for (int32_t d = 1; d <= K; ++d) {
        std::vector<float> row(static_cast<size_t>(B), 0.0f);
        bool any = false;
        for (int64_t k = 0; k < B; ++k) {
          // The low percentile picks a ratio that roughly 95 % of the measured ones reach, so the
          // prediction leans to the cautious side. A bin without data keeps 0 and predicts
          // nothing.
          int32_t l = LowPercentile(&histogram[(static_cast<size_t>(d - 1) * B + k) * 255], 255);
          if (l < 0) continue;
          row[k] = static_cast<float>(std::pow(10.0, (l - 127) / 20.0));
          any = true;
        }
        if (any) channels[c].decay[d] = std::move(row);
      }
    }
  }
  progress->SetProgress(0.24);

  // The level floor and the broadband envelope gain per 256-frame hop.
  progress->SetText(u"Finalizing mask", 0);
  for (Channel& ch : channels) {
    std::vector<uint32_t> levels(255, 0);
    // Energies are squares already, so 20 · log10 counts two units for each dB of level.
    // Thresholds, histogram and factors below share this scale, and factor comes back as a plain
    // energy ratio.
    for (float e : ch.energy) ++levels[RoundedDb(2.0 * e) + 127];
    const int64_t need = envelopeCount * 10 / 100;
    int64_t sum = 0;
    int32_t level = -127;
    for (int32_t i = 0; i < 255; ++i) {
      sum += levels[i];
      level = i - 127;
      if (sum >= need) break;
    }
    ch.levelFloor = std::pow(10.0, std::clamp(level + 1, -127, 127) / 20.0) * 0.5;
    std::vector<double> db(ch.energy.size());
    // -1e9 stands for the logarithm of silence and fails both thresholds below, so silent blocks
    // enter no statistics.
    for (size_t i = 0; i < db.size(); ++i) db[i] = ch.energy[i] > 0 ? 20.0 * std::log10(double(ch.energy[i])) : -1e9;
    const double floorDb = 20.0 * std::log10(ch.levelFloor);
    std::vector<uint32_t> histogram(static_cast<size_t>(M + 1) * 255, 0);
    for (int64_t i = 0; i < envelopeCount; ++i) {
      if (i % 4096 == 0 && progress->IsCancelled()) return 1;
      if (!(std::round(db[i] - floorDb) > 25)) continue;
      for (int32_t d = 1; d <= M && i + d < envelopeCount; ++d) {
        if (!(std::round(db[i + d] - floorDb) > 5)) continue;
        int32_t r = static_cast<int32_t>(std::clamp(std::round(db[i + d] - db[i]) + 127.0, 0.0, 254.0));
        ++histogram[d * 255 + r];
      }
    }
    std::vector<double> factor(M + 1, 0.0);
    for (int32_t d = 1; d <= M; ++d) {
      int32_t l = LowPercentile(&histogram[d * 255], 255);
      if (l >= 0) factor[d] = std::pow(10.0, (l - 127) / 20.0);
    }
    ch.gain.assign(ch.energy.size(), 1.0f);
    for (int64_t j = 0; j < envelopeCount; ++j) {
      if (j % 100 == 0 && progress->IsCancelled()) return 1;
      double sum2 = 0.0;
      const double e = ch.energy[j];
      // Block j covers 256j..256j + 511, so distance 2 is the first that shares no samples with
      // it.
      for (int32_t d = 2; d <= M && j - d >= 0; ++d) {
        // v is the energy expected to remain from d blocks back, relative to the present one.
        // Silence after sound takes 1e30, which drives the gain to its lower limit without
        // dividing by zero; its square still fits a double.
        double v = e > 0.0 ? ch.energy[j - d] / e * factor[d] : (ch.energy[j - d] > 0.0 ? 1e30 : 0.0);
        sum2 += v * v;
      }
      // Terms add as squares: v of 3 and 4 give 5 and a gain of 0.5. From 8.5 up the gain stays at
      // 0.15.
      ch.gain[j] = static_cast<float>(std::max(0.15, 1.0 - 0.1 * std::sqrt(sum2)));
    }
    ch.energy.clear();
    ch.energy.shrink_to_fit();
  }
  progress->SetProgress(0.35);
  return 0;
}

// Works one frame behind its reading: frame j is analysed, then frame j - 1 is smoothed with the
// help of j's mask and synthesised. Magnitudes have their own ring because synthesise scales the
// spectra in place, while the prediction needs the earlier frames unmasked.
int32_t LDereverbProcessor::Process(LProgressSink* progress, std::vector<Channel>& channels) {
  progress->SetText(u"Processing", 0);
  LWindowTable hann = MakeHannWindow(N);
  if (!hann.data) return 2;
  const float* w = hann.data;
  LPaddedReader reader(input.get(), input->GetLength(), channelCount);
  LFrameReader frames(&reader, channelCount, w);
  LFft inverse(11);
  const int32_t C = channelCount;
  // Rings over the last K + 1 frames: spectra, magnitudes and masks.
  std::vector<std::vector<float>> re(K + 1, std::vector<float>(static_cast<size_t>(N * C)));
  std::vector<std::vector<float>> im(K + 1, std::vector<float>(static_cast<size_t>(N * C)));
  std::vector<std::vector<float>> mag(K + 1, std::vector<float>(static_cast<size_t>(B * C)));
  std::vector<std::vector<float>> mask(K + 1, std::vector<float>(static_cast<size_t>(B * C)));
  std::vector<float> ola(static_cast<size_t>(N * C), 0.0f), out(static_cast<size_t>(H * C));
  int64_t written = 0;

  auto emit = [&](const float* samples, int64_t count, bool alone) {
    // Normalise by the window-square sum, apply the envelope gain, write.
    count = std::min(count, length - written);
    if (count <= 0) return;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t t = written + i;
      // Frames are windowed before the transform and again after the inverse, so each output
      // sample carries squared window values: w[i]² from the newer frame and w[i + H]² from the
      // older. The opening 1024 samples have frame 0 alone; where the sum is below 0.001 the
      // sample is left undivided.
      float s = alone ? w[(i + (t < H ? 0 : H)) % N] * w[(i + (t < H ? 0 : H)) % N] : w[i] * w[i] + w[i + H] * w[i + H];
      const int64_t sub = t / kEnvelopeHop;
      for (int32_t c = 0; c < C; ++c) {
        const std::vector<float>& g = channels[c].gain;
        // Two energy blocks cover a sample: 700 lies in blocks 1 (256..767) and 2 (512..1023), sub
        // is 2, and their gains are averaged. The first 256 samples have block 0 alone.
        const int64_t a = std::min<int64_t>(sub, int64_t(g.size()) - 1), b = std::min<int64_t>(sub - 1, a);
        const float env = g.empty() ? 1.0f : (sub == 0 ? g[0] : (g[a] + g[std::max<int64_t>(b, 0)]) * 0.5f);
        const float v = samples[i * C + c];
        out[i * C + c] = (s >= 0.001f ? v / s : v) * env;
      }
    }
    output->Write(out.data(), count);
    written += count;
  };

  auto synthesise = [&](int64_t j) {
    const int64_t slot = j % (K + 1);
    for (int32_t c = 0; c < C; ++c) {
      float* r = re[slot].data() + c * N;
      float* i = im[slot].data() + c * N;
      const float* m = mask[slot].data() + c * B;
      for (int64_t k = 0; k < B; ++k) {
        r[k] *= m[k];
        i[k] *= m[k];
        // The mirrored bin takes the same factor, which keeps the spectrum conjugate-symmetric and
        // the inverse real.
        if (k > 0) {
          r[N - k] *= m[k];
          i[N - k] *= m[k];
        }
      }
      // Bin 1024 has no mask entry of its own and borrows that of bin 1023.
      r[B] *= m[B - 1];
      i[B] *= m[B - 1];
      inverse.Inverse(r, i);
      for (int64_t t = 0; t < N; ++t) ola[t * C + c] += r[t] * w[t];
    }
    emit(ola.data(), H, j == 0);
    std::memmove(ola.data(), ola.data() + H * C, sizeof(float) * H * C);
    std::fill(ola.begin() + H * C, ola.end(), 0.0f);
  };

  for (int64_t j = 0; j < frameCount; ++j) {
    if (j % 30 == 0) {
      if (progress->IsCancelled()) return 1;
      progress->SetProgress(0.35 + 0.65 * double(j) / double(frameCount));
    }
    const int64_t slot = j % (K + 1);
    frames.Next(re[slot].data(), im[slot].data());
    for (int32_t c = 0; c < C; ++c) {
      const Channel& ch = channels[c];
      float* a = mag[slot].data() + c * B;
      float* m = mask[slot].data() + c * B;
      for (int64_t k = 0; k < B; ++k)
        a[k] = static_cast<float>(std::hypot(double(re[slot][c * N + k]), double(im[slot][c * N + k])));
      for (int64_t k = 0; k < B; ++k) {
        const float o = a[k];
        // Bins under the noise floor are muted. The zero test also protects the division by o.
        if (o < ch.floor[k] || o == 0.0f) {
          m[k] = 0.0f;
          continue;
        }
        double p = 0.0;
        for (int32_t d = K; d >= 2; --d) {
          if (ch.decay[d].empty()) break;
          if (j - d < 0) continue;
          // An earlier magnitude of 0.8 with decay 0.25 leaves 0.2; against o = 0.4 that is v =
          // 0.5. As the sole term it gives a mask of 0.5 with amount 1, and 0.75 with amount 0.5.
          double v = mag[(j - d) % (K + 1)][c * B + k] / o * ch.decay[d][k];
          p += v * v;
        }
        m[k] = static_cast<float>(std::max(0.0, 1.0 - std::sqrt(p) * amount));
      }
    }
    // The frame before this one gets its smoothed mask and is synthesised;
    // the first frame of each block of 30 is not smoothed.
    if (j >= 1) {
      const int64_t prev = j - 1;
      if (prev % K != 0 && prev >= 1) {
        float* m0 = mask[(prev - 1) % (K + 1)].data();
        float* m1 = mask[prev % (K + 1)].data();
        float* m2 = mask[slot].data();
        for (int64_t k = 0; k < B * C; ++k) {
          float g = (m0[k] + m1[k] + m2[k]) * 0.33333334f;
          // Outliers alone are replaced: 0, 1, 0 averages 0.33 and the middle drops to it, while
          // 0.9, 0.6, 0.9 is 0.2 away from its mean and stays. m0 has had its turn already, m2 has
          // not.
          if (std::fabs(m1[k] - g) > 0.34f) m1[k] = g;
        }
      }
      synthesise(prev);
    }
  }
  synthesise(frameCount - 1);
  // The last frame's second half has no partner.
  {
    // What remains is length modulo 1024: 40000 frames make 39 hops, so 39936 are written and 64
    // left. ola now begins with the last frame's second half, so the divisor is w[i + H]² alone.
    const int64_t count = length - written;
    if (count < 0 || count > N) return 2;
    std::vector<float> tail(static_cast<size_t>(N * C), 0.0f);
    for (int64_t i = 0; i < std::min<int64_t>(count, H); ++i)
      for (int32_t c = 0; c < C; ++c) {
        float s = w[i + H] * w[i + H];
        tail[i * C + c] = s >= 0.001f ? ola[i * C + c] / s : ola[i * C + c];
      }
    // Written through emit without a second normalisation.
    for (int64_t i = 0; i < std::min<int64_t>(count, H); ++i) {
      const int64_t t = written + i;
      const int64_t sub = t / kEnvelopeHop;
      for (int32_t c = 0; c < C; ++c) {
        const std::vector<float>& g = channels[c].gain;
        const int64_t a = std::min<int64_t>(sub, int64_t(g.size()) - 1);
        const float env = g.empty() ? 1.0f : (g[a] + g[std::max<int64_t>(a - 1, 0)]) * 0.5f;
        out[i * C + c] = tail[i * C + c] * env;
      }
    }
    const int64_t n = std::min<int64_t>(count, H);
    if (n > 0) output->Write(out.data(), n);
    written += n;
    if (written < length) {
      std::fill(out.begin(), out.end(), 0.0f);
      while (written < length) {
        int64_t k = std::min<int64_t>(H, length - written);
        output->Write(out.data(), k);
        written += k;
      }
    }
  }
  progress->SetProgress(1.0);
  return 0;
}
