// Audio sync: the envelope alignment scores against the plain scoring, a
// known offset between two synthetic signals (and its negative with the
// roles swapped), the smoothing of level envelopes, and runs with nothing
// to compare.
#include "project/sequence/AudioSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ProjectDoubles.h"
#include "base/threads/SilentProgressSink.h"
#include "project/sequence/EnvelopeCorrelation.h"

namespace {

// Checks the search for the time shift between two recordings: the correlation scores of two byte
// envelopes, the smoothing of raw levels, and the offset found from streams and envelopes
// together. Noise makes repeatable signals from a seed, EnvelopeOf reduces them to one byte per
// 256 frames, and SampleStream serves the same samples as an audio source. Since the shorter
// signal is cut out of the longer one, its place is known and the answer can be checked to the
// millisecond.
std::vector<float> Noise(int64_t n, uint32_t seed) {
  std::vector<float> v(static_cast<size_t>(n));
  uint32_t x = seed;
  for (float& s : v) {
    x = x * 1664525u + 1013904223u;
    // The shift leaves 24 bits, so the cast cannot turn negative and the samples lie between 0 and
    // 0.99995.
    s = static_cast<float>(static_cast<int32_t>(x >> 8) % 20000) / 20000.0f;
  }
  // Stretches of random loudness, so the envelope has a shape that matches
  // itself only at one offset.
  float gain = 1.0f;
  for (int64_t i = 0; i < n; ++i) {
    if (i % 1024 == 0) {
      x = x * 1664525u + 1013904223u;
      // The top byte, 0 to 255, maps to gains from 0.1 to 1.0, so no stretch is muted. A stretch
      // of 1024 samples spans four envelope entries.
      gain = 0.1f + 0.9f * static_cast<float>(x >> 24) / 255.0f;
    }
    v[i] *= gain;
  }
  return v;
}

// A mono stream over samples.
class SampleStream : public LAudioSource {
 public:
  SampleStream(std::vector<float> s, int32_t rate) : samples(std::move(s)) { sampleRate = rate; }
  // Reading past the end gives silence, and position still counts on.
  void Read(float* buffer, int64_t n) override {
    for (int64_t i = 0; i < n; ++i, ++position)
      buffer[i] = position < static_cast<int64_t>(samples.size()) ? samples[position] : 0.0f;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return static_cast<int64_t>(samples.size()); }
  void Seek(int64_t frame) override { position = frame; }
  std::vector<float> samples;
  int64_t position = 0;
};

// The envelope of samples: per 256 frames the peak as a byte, smoothed.
LArray<uint8_t> EnvelopeOf(const std::vector<float>& s) {
  std::vector<uint16_t> raw;
  for (size_t i = 0; i < s.size(); i += 256) {
    float peak = 0;
    for (size_t j = i; j < i + 256 && j < s.size(); ++j) peak = std::max(peak, std::fabs(s[j]));
    // With samples below 1 the result stays within 0 to 255 and fills just the low byte of the raw
    // entry. A peak of 0.5 gives 127.5, which lround turns into 128.
    raw.push_back(static_cast<uint16_t>(std::lround(peak * 255)));
  }
  LArray<uint8_t> envelope;
  SmoothLevelEnvelope(raw.data(), static_cast<int64_t>(raw.size()), envelope);
  return envelope;
}

TEST(EnvelopeCorrelation, MatchesThePlainScoring) {
  const int64_t sizes[][2] = {{1, 1}, {2, 5}, {7, 7}, {9, 40}, {64, 300}};
  for (const auto& size : sizes) {
    const int64_t h = size[0], g = size[1];
    std::vector<uint8_t> a(h), b(g);
    uint32_t x = static_cast<uint32_t>(h * 131 + g);
    for (auto& v : a) v = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    for (auto& v : b) v = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
    LArray<double> scores;
    ASSERT_TRUE(ScoreEnvelopeOffsets(a.data(), h, b.data(), g, scores));
    // Up to half of a may hang over either end of b, so the offsets run from -m to g - h + m. For
    // h = g = 7, m is 3 and there are 7 scores.
    const int64_t m = h / 2;
    ASSERT_EQ(static_cast<int64_t>(scores.used), g - h + 2 * m + 1);
    for (int64_t k = -m; k <= g - h + m; ++k) {
      double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0, n = 0;
      // These bounds keep both indices inside their arrays. With h = g = 7 and k = -3, i runs from
      // 3 to 6 and pairs a[3..6] with b[0..3].
      for (int64_t i = std::max<int64_t>(0, -k); i < std::min(h, g - k); ++i) {
        sa += a[i];
        sb += b[i + k];
        saa += a[i] * a[i];
        sbb += b[i + k] * b[i + k];
        sab += a[i] * b[i + k];
        ++n;
      }
      // The first score belongs to offset -m, hence the index k + m.
      EXPECT_NEAR(scores[k + m], CorrelationFromSums(n, sa, sb, saa, sbb, sab), 1e-9) << h << " " << g << " " << k;
    }
  }
}

TEST(AudioSync, FindsAKnownOffsetAndItsNegativeWhenTheRolesSwap) {
  struct Case {
    int32_t rate;
    int64_t startFrame;
    int64_t expectedMs;
  };
  // At 8192 Hz the start falls on a whole envelope entry (24576 / 256 = 96), at 8000 Hz it does
  // not (24000 / 256 = 93.75). One entry lasts 32 ms there, so an exact result needs more than the
  // nearest entry.
  const Case cases[] = {{8192, 3 * 8192, 3000}, {8000, 24000, 3000}, {8000, 10000, 1250}};
  for (const Case& c : cases) {
    const std::vector<float> whole = Noise(c.rate * 12, 7);
    const std::vector<float> part(whole.begin() + c.startFrame, whole.begin() + c.startFrame + c.rate * 5);
    LAudioSourceRef longer(new SampleStream(whole, c.rate));
    LAudioSourceRef shorter(new SampleStream(part, c.rate));
    const LArray<uint8_t> envLonger = EnvelopeOf(whole), envShorter = EnvelopeOf(part);
    LSilentProgressSink sink;
    double score = 0;
    EXPECT_EQ(FindAudioOffset(sink, shorter, longer, envShorter, c.rate, envLonger, c.rate, &score), c.expectedMs)
        << c.rate << " " << c.startFrame;
    EXPECT_GT(score, 0.9);
    EXPECT_EQ(FindAudioOffset(sink, longer, shorter, envLonger, c.rate, envShorter, c.rate, &score), -c.expectedMs);
  }
}

TEST(AudioSync, NullStreamsScoreNothing) {
  LArray<uint8_t> envelope;
  LSilentProgressSink sink;
  // Starts at 1 so that the 0.0 below proves the score was written.
  double score = 1;
  EXPECT_EQ(FindAudioOffset(sink, LAudioSourceRef(GetSilentAudioSource()), LAudioSourceRef(), envelope, 0, envelope,
                            0, &score),
            0);
  EXPECT_EQ(score, 0.0);
}

TEST(AudioSync, SmoothingAveragesTheNeighbours) {
  // Each entry holds two levels; the larger counts.
  const uint16_t raw[] = {0x0A00, 0x0014, 0x1E00, 0x0000};  // 10, 20, 30, 0
  LArray<uint8_t> envelope;
  SmoothLevelEnvelope(raw, 4, envelope);
  ASSERT_EQ(envelope.used, 4u);
  // At either end the entry itself stands in for the missing neighbour.
  EXPECT_EQ(envelope[0], 13);  // ((10 + 20) / 2 + 10) / 2 = 12.5, away from zero
  EXPECT_EQ(envelope[1], 20);  // ((10 + 30) / 2 + 20) / 2
  EXPECT_EQ(envelope[2], 20);  // ((20 + 0) / 2 + 30) / 2
  EXPECT_EQ(envelope[3], 8);   // ((30 + 0) / 2 + 0) / 2 = 7.5
  // A count of zero must also drop the four entries left from the call before.
  SmoothLevelEnvelope(raw, 0, envelope);
  EXPECT_EQ(envelope.used, 0u);
}

class AudioSyncRunTest : public OpenProjectTest {};

TEST_F(AudioSyncRunTest, OneAudioTrackLeavesEveryItemUnfound) {
  LProject p;
  LSequence& s = *p.GetCurrentSequence();
  const LHandle clip = PlaceNewClip(p, s, kTrackAudio, 1000, 5000);
  LAudioSyncJob job;
  job.project = &p;
  job.items = new LAudioSyncItem();
  job.items->clip = clip;
  job.items->bestOffset = 1000;
  LSilentProgressSink sink;
  // Finding nothing to compare with is no error: the result is 0 and the item keeps the offset it
  // came with.
  EXPECT_EQ(RunAudioSync(sink, job), 0);
  EXPECT_FALSE(job.items->found);
  EXPECT_EQ(job.items->bestOffset, 1000);
}

}  // namespace

namespace {

// Two one-hour envelopes (one entry per 256 frames at 44100 Hz): every
// alignment is scored at once, where comparing them offset by offset would
// take hours.
TEST(EnvelopeCorrelation, HourLongEnvelopesScoreInSeconds) {
  // That is 620156 entries against 310078, hence 620157 offsets. The cut ends at entry 322423,
  // well inside b.
  const int64_t g = 3600 * 44100 / 256, h = g / 2, shift = 12345;
  std::vector<uint8_t> b(static_cast<size_t>(g));
  uint32_t x = 99;
  for (auto& v : b) v = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
  const std::vector<uint8_t> a(b.begin() + shift, b.begin() + shift + h);
  LArray<double> scores;
  ASSERT_TRUE(ScoreEnvelopeOffsets(a.data(), h, b.data(), g, scores));
  uint64_t best = 0;
  for (uint64_t j = 1; j < scores.used; ++j)
    if (scores[j] > scores[best]) best = j;
  // Index 0 stands for the offset -h / 2, so the best index should be 12345 + 155039 = 167384.
  EXPECT_EQ(static_cast<int64_t>(best) - h / 2, shift);
  EXPECT_NEAR(scores[best], 1.0, 1e-9);
}

}  // namespace
