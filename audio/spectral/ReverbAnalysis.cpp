/*
 * Scores how strongly sound lingers after loud stretches of a recording. AnalyzeReverberation
 * rewinds the stream, filters it and has MeasureWindows reduce it to one energy per
 * half-overlapping window and channel. Histograms of those energies give Floor the quiet and loud
 * levels, and the quiet one decides which windows are compared. Ratios between a loud window and
 * the 30 after it are then gathered per distance, and a low percentile of each is summed into the
 * score. The audio is read once; the later passes use the stored energies.
 */
#include "audio/spectral/ReverbAnalysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "audio/effects/BuiltInEffects.h"
#include "base/threads/ProgressSink.h"

namespace {

constexpr int64_t kWindow = 512;
constexpr int64_t kHop = 256;
constexpr int32_t kSpan = 30;

// Zero, negative and NaN input give -127, so the result is a whole number in -127 .. 127 that can
// index a table after an offset. Callers pass energies or their ratios, so halving the amplitude
// lowers it by about 12.
int32_t RoundedDb(double x) {
  if (!(x > 0.0)) return -127;
  double v = std::round(20.0 * std::log10(x));
  return static_cast<int32_t>(std::clamp(v, -127.0, 127.0));
}

// The window energies per channel ([channel][window]).
int32_t MeasureWindows(LProgressSink* progress, LAudioSource* stream, int64_t frames,
                       std::vector<std::vector<float>>* energies) {
  const int32_t channels = std::max<int32_t>(stream->channels, 1);
  // The last window can reach up to one hop past the frames asked for: 2560 frames give 10
  // windows, and window 9 covers 2304 .. 2815.
  const int64_t count = frames / kHop;
  energies->assign(channels, std::vector<float>(static_cast<size_t>(count), 0.0f));
  std::vector<float> ring(static_cast<size_t>(kWindow * channels), 0.0f);
  std::vector<float> hop(static_cast<size_t>(kHop * channels));
  stream->Read(ring.data() + kHop * channels, kHop);  // the first window's first half sits at the end
  for (int64_t w = 0; w < count; ++w) {
    if ((w & 255) == 0) {
      if (progress->IsCancelled()) return 1;
      progress->SetProgress(0.5 * double(w) / double(count));
    }
    // Window w covers frames 256w .. 256w + 511.
    std::copy(ring.begin() + kHop * channels, ring.end(), ring.begin());
    stream->Read(ring.data() + kHop * channels, kHop);
    for (int32_t c = 0; c < channels; ++c) {
      double sum = 0.0;
      for (int64_t t = 0; t < kWindow; ++t) sum += double(ring[t * channels + c]) * ring[t * channels + c];
      (*energies)[c][w] = static_cast<float>(sum / kWindow);
    }
  }
  return 0;
}

// Walks up the histogram until p percent of the windows are counted and turns that bin back into
// an energy; the 0.5 undoes the doubling applied when the histogram was filled. With 1000 windows
// and p = 10, a 100th window in bin 68 gives level -59 and a result of about 0.00056.
double Floor(const uint32_t counters[256], int64_t windows, double p) {
  const float need = static_cast<float>(windows) * static_cast<float>(p) * 0.01f;
  int64_t sum = 0;
  int32_t bin = 0;
  for (; bin < 256; ++bin) {
    sum += counters[bin];
    if (float(sum) >= need) break;
  }
  int32_t j = std::min(bin, 255) + 1;
  int32_t level = j - 128;
  if (level <= -127) level = -127;
  if (j >= 255) level = 127;
  return 0.5 * std::pow(10.0, level / 20.0);
}

}  // namespace

int32_t AnalyzeReverberation(LProgressSink* progress, LReverbAnalysis* analysis) {
  LAudioSource* input = analysis->stream;
  if (!input) return 2;
  const int64_t frames = std::min<int64_t>(input->GetLength() + 1, int64_t(input->sampleRate) * 600);
  input->Seek(0);
  LDspEffect* highPass = static_cast<LDspEffect*>(CreateBuiltInAudioEffect(kDspHighPass));
  if (!highPass) return 2;
  highPass->values[0] = 300;
  // The caller holds its own reference; the filter adds one for its life.
  LAudioSourceRef filtered;
  highPass->CreateProcessor(&filtered, LAudioSourceRef(input));
  delete highPass;

  progress->SetText(u"Calculating RMS Windows", 0);
  std::vector<std::vector<float>> energies;
  if (MeasureWindows(progress, filtered.get(), std::max<int64_t>(frames, 0), &energies) != 0) return 1;
  const int32_t channels = static_cast<int32_t>(energies.size());
  const int64_t windows = energies.empty() ? 0 : static_cast<int64_t>(energies[0].size());

  progress->SetText(u"Calculating DB Histogram", 0);
  std::vector<std::array<uint32_t, 256>> levels(channels);
  for (auto& h : levels) h.fill(0);
  // The offset keeps the index in 1 .. 255. Doubling makes a full-scale sine, whose mean square is
  // 0.5, read 0 dB.
  for (int32_t c = 0; c < channels; ++c)
    for (int64_t w = 0; w < windows; ++w) ++levels[c][RoundedDb(2.0 * energies[c][w]) + 128];

  progress->SetText(u"Calculating Noise Floor", 0);
  std::vector<double> f10(channels), f15(channels), f90(channels);
  for (int32_t c = 0; c < channels; ++c) {
    f10[c] = Floor(levels[c].data(), windows, 10);
    f15[c] = Floor(levels[c].data(), windows, 15);
    f90[c] = Floor(levels[c].data(), windows, 90);
  }
  int32_t range = -127;
  for (int32_t c = 0; c < channels; ++c) range = std::max(range, f15[c] > 0 ? RoundedDb(f90[c] / f15[c]) : -127);

  progress->SetText(u"Calculating Reverb Histogram", 0);
  // Every start window needs 30 windows after it: 31 windows allow one start, 30 make this
  // negative.
  const int64_t last = windows - kSpan - 1;
  if (last < 0) return 2;
  double best = -127.0;
  bool any = false;
  std::vector<std::array<uint32_t, 256>> decay(kSpan);
  for (int32_t c = 0; c < channels; ++c) {
    for (auto& h : decay) h.fill(0);
    // A decay starts only at about 20 times the channel's quiet energy, and a later window counts
    // only while it is still about twice that energy, which keeps noise out of the tail.
    const float later = static_cast<float>(std::pow(10.0, 0.3) * f10[c]);
    const float earlier = static_cast<float>(std::pow(10.0, 1.3) * f10[c]);
    const std::vector<float>& e = energies[c];
    for (int64_t j = 0; j <= last; ++j) {
      if ((j & 1023) == 0) {
        if (progress->IsCancelled()) return 1;
        progress->SetProgress(0.5 + 0.5 * (double(c) + double(j) / double(last + 1)) / channels);
      }
      const float m = e[j];
      if (std::fabs(m) <= 1.1920929e-7f || m < earlier) continue;
      for (int32_t k = 1; k <= kSpan; ++k) {
        const float o = e[j + k];
        if (std::fabs(o) <= 1.1920929e-7f || o < later) continue;
        float r = 20.0f * std::log10(o / m);
        // Bin 127 means no change; a fall to a tenth of the energy is -20 dB, bin 107.
        int32_t bin = static_cast<int32_t>(std::clamp(std::round(r), -127.0f, 127.0f)) + 127;
        ++decay[k - 1][bin];
      }
    }
    double sum = 0.0;
    int32_t valid = 0;
    for (int32_t k = 0; k < kSpan; ++k) {
      int64_t total = 0;
      for (int32_t b = 0; b <= 127; ++b) total += decay[k][b];
      // Rounds down, so fewer than 50 ratios at or below 0 dB give 0 and leave this distance out.
      // With 1000 of them t is 20, and the search stops at the bin holding the 21st lowest ratio.
      int64_t t = (2 * total) / 100;
      if (t <= 0) continue;
      int64_t running = 0;
      for (int32_t b = 0; b < 256; ++b) {
        running += decay[k][b];
        if (running > t) {
          int32_t e2 = b <= 1 ? -127 : b - 128;
          sum += std::pow(10.0, e2 / 20.0);
          ++valid;
          break;
        }
      }
    }
    if (valid == 0) continue;
    // Scales a partial sum up to all 30 distances, so 15 usable ones count double and channels
    // stay comparable.
    if (valid < kSpan) sum *= double(kSpan) / valid;
    double d = sum > 0.0 ? 20.0 * std::log10(sum) : -127.0;
    best = std::max(best, d);
    any = true;
  }
  if (!any) return 2;
  // A sum of 1 is 0 dB and scores 0.9; every 5 dB more adds 0.1. The channel with the highest sum
  // decides.
  analysis->score = static_cast<float>(best) * 0.020000005f + 0.9f;
  analysis->dynamicRange = static_cast<int8_t>(std::clamp(range, -127, 127));
  return 0;
}
