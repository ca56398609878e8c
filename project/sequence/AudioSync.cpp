// Audio sync: envelope candidates, sample-level decision, and the run over
// the selected clips.
#include "project/sequence/AudioSync.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "base/containers/MemoryCheck.h"
#include "base/threads/ProgressSink.h"
#include "project/ArrayAppend.h"
#include "project/ClipAudioServices.h"
#include "project/ProjectLookups.h"
#include "project/sequence/EnvelopeCorrelation.h"
#include "project/sequence/Sequence.h"
#include "project/sequence/TrackClip.h"

namespace {

constexpr int64_t kEnvelopeFrames = 256;  // sample frames per envelope entry

// Streams in the silent or missing state count as no stream, since they have no sound to match.
bool IsNullStream(const LAudioSourceRef& s) {
  return !s.get() || s->state == kAudioStateSilentSubstitute || s->state == kAudioStateSourceMissing;
}

// Halves go away from zero, 2.5 to 3 and -2.5 to -3, so an offset and its negation round to the
// same distance.
int64_t RoundAway(double v) { return static_cast<int64_t>(v < 0 ? v - 0.5 : v + 0.5); }

// |r| of n samples of a against b.
double Correlation(const float* a, const float* b, int64_t n) {
  // The sums are kept in double because they run over long stretches of float samples.
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (int64_t i = 0; i < n; ++i) {
    const double x = a[i], y = b[i];
    sa += x;
    sb += y;
    saa += x * x;
    sbb += y * y;
    sab += x * y;
  }
  return CorrelationFromSums(static_cast<double>(n), sa, sb, saa, sbb, sab);
}

// Frees the samples on every way out of the search, including the early returns.
struct LFloatBuffer {
  float* data = nullptr;
  ~LFloatBuffer() { CheckedFree(data); }
};

// The fine search around the candidates (envelope offsets, ascending).
int64_t FineSearch(LProgressSink& sink, LAudioSource& a, LAudioSource& b, const LArray<int64_t>& candidates,
                   int32_t r, int32_t c, double* score) {
  const int64_t I = a.GetLength(), K = b.GetLength();
  int64_t first = candidates[0] * kEnvelopeFrames, last = candidates[candidates.used - 1] * kEnvelopeFrames;
  // Only the part of B that the candidates can reach is read. With candidates 10 to 20, I = 10000
  // and K = 100000, j0 is 2560 - 256 = 2304 and bEnd is 5376 + 10000 = 15376.
  const int64_t j0 = std::max<int64_t>(first - kEnvelopeFrames, 0);
  const int64_t bEnd = std::min(last + kEnvelopeFrames, K - I) + I;
  if (I < 1 || bEnd <= j0) return 0;
  LFloatBuffer bufA, bufB;
  bufA.data = AllocFloatArray(static_cast<uint64_t>(I * c));
  bufB.data = AllocFloatArray(static_cast<uint64_t>((bEnd - j0) * c));
  if (!bufA.data || !bufB.data) return 0;
  a.Seek(0);
  ReadAudioFrames(bufA.data, &a, I);
  b.Seek(j0);
  ReadAudioFrames(bufB.data, &b, bEnd - j0);
  const int64_t bFrames = bEnd - j0;
  auto bAt = [&](int64_t frame) { return bufB.data + (frame - j0) * c; };

  // B's prefix sums for the sliding window rule.
  LArray<double> sumB, sumBB;
  // Entry f holds the sum of all channels' samples in the first f frames, hence one entry more
  // than there are frames. The sum of any window is then a difference of two entries.
  sumB.SetCapacity(static_cast<uint64_t>(bFrames + 1));
  sumBB.SetCapacity(static_cast<uint64_t>(bFrames + 1));
  if (!sumB.items || !sumBB.items) return 0;
  sumB[0] = sumBB[0] = 0.0;
  for (int64_t f = 0; f < bFrames; ++f) {
    double s = 0, ss = 0;
    for (int32_t ch = 0; ch < c; ++ch) {
      const double v = bufB.data[f * c + ch];
      s += v;
      ss += v * v;
    }
    sumB[f + 1] = sumB[f] + s;
    sumBB[f + 1] = sumBB[f] + ss;
  }
  // In the window rule all of A takes part at every offset, so its sums are needed just once.
  double sa = 0, saa = 0;
  for (int64_t i = 0; i < I * c; ++i) {
    sa += bufA.data[i];
    saa += static_cast<double>(bufA.data[i]) * bufA.data[i];
  }

  // The window rule's sums of products for every offset it may visit, at
  // once; offsets that neighbouring candidates share are scored once (a
  // second score of the same offset could never be strictly better).
  int64_t windowLo = INT64_MAX, windowHi = INT64_MIN;
  // Collects the span of offsets covered by the candidates at which A lies inside B; windowHi is
  // exclusive. Without such a candidate windowLo stays above windowHi and no products are
  // computed.
  for (uint64_t ci = 0; ci < candidates.used; ++ci) {
    const int64_t cand = candidates[ci] * kEnvelopeFrames;
    if (cand <= 0 || cand >= K - I) continue;
    windowLo = std::min(windowLo, std::max(cand - kEnvelopeFrames, j0));
    windowHi = std::max(windowHi, std::min(std::min(cand + kEnvelopeFrames, K - I), bEnd - I));
  }
  LArray<double> dots;
  if (windowLo < windowHi &&
      !SlidingDotProducts(bufA.data, I * c, bAt(windowLo), (windowHi - 1 - windowLo + I) * c, c, dots))
    return 0;

  double best = *score;
  int64_t bestOffset = 0;
  // Candidates are ascending and one envelope entry apart at the closest, while each searches 256
  // frames to both sides, so neighbours overlap. Candidates 10 and 11 cover 2304 to 2815 and 2560
  // to 3071; the second starts at 2816.
  int64_t nextK[3] = {INT64_MIN, INT64_MIN, INT64_MIN};  // per rule, the first offset not yet scored
  for (uint64_t ci = 0; ci < candidates.used; ++ci) {
    const int64_t cand = candidates[ci] * kEnvelopeFrames;
    // A starts before B, so the end of A meets the beginning of B. With I = 1000 and k = -200, 800
    // frames are compared, from frame 200 of A and frame 0 of B.
    if (cand <= 0) {
      for (int64_t k = std::max(cand - kEnvelopeFrames, nextK[0]); k < cand + kEnvelopeFrames; ++k) {
        nextK[0] = k + 1;
        const int64_t n = std::min(k + I, I);
        if (n < 1 || n > bFrames || j0 > 0) continue;
        CompareAudioAtOffset(n * c, r, c, bufA.data + (I - n) * c, bAt(0), &best, &bestOffset, k);
      }
    } else if (cand < K - I) {
      const int64_t end = std::min(cand + kEnvelopeFrames, K - I);
      for (int64_t k = std::max({cand - kEnvelopeFrames, j0, nextK[1]}); k < end; ++k) {
        nextK[1] = k + 1;
        if (k + I > bEnd) break;
        const double sab = dots[static_cast<uint64_t>(k - windowLo)];
        // Prefix sums and ready products make each offset cost constant time, however long A is.
        const double sb = sumB[k - j0 + I] - sumB[k - j0], sbb = sumBB[k - j0 + I] - sumBB[k - j0];
        const double s = CorrelationFromSums(static_cast<double>(I * c), sa, sb, saa, sbb, sab);
        if (s > best) {
          best = s;
          bestOffset = k;
        }
      }
    } else {
      // A runs past the end of B, so the beginning of A meets the end of B. With K = 5000, I =
      // 1000 and k = 4300, 700 frames are compared.
      for (int64_t k = std::max(cand - kEnvelopeFrames, nextK[2]); k < cand + kEnvelopeFrames; ++k) {
        nextK[2] = k + 1;
        const int64_t n = std::min(K - k, I);
        if (n < 1 || k < j0 || k + n > bEnd) continue;
        CompareAudioAtOffset(n * c, r, c, bufA.data, bAt(k), &best, &bestOffset, k);
      }
    }
    sink.SetProgress(static_cast<double>(ci + 1) / static_cast<double>(candidates.used));
    // Cancelling leaves *score as the caller set it, so a partial search cannot pass for a result.
    if (sink.IsCancelled()) return 0;
  }
  *score = best;
  // Frames to milliseconds: 22050 frames at a rate of 44100 give 500.
  return RoundAway(static_cast<double>(bestOffset) * 1000.0 / r);
}

}  // namespace

LAudioSyncJob::~LAudioSyncJob() {
  while (LAudioSyncItem* i = items) {
    // The list head moves on before the item is deleted, since next lives in the item.
    items = i->next;
    delete i;
  }
}

void SmoothLevelEnvelope(const uint16_t* raw, int64_t count, LArray<uint8_t>& envelope) {
  // An empty envelope, after no entries or failed memory, is how the caller learns that there is
  // nothing to compare.
  envelope.used = 0;
  if (count <= 0) return;
  envelope.SetCapacity(static_cast<uint64_t>(count));
  if (!envelope.items) return;
  auto level = [raw](int64_t t) { return static_cast<float>(std::max(raw[t] & 0xFF, raw[t] >> 8)); };
  for (int64_t t = 0; t < count; ++t) {
    const float before = level(t > 0 ? t - 1 : 0), after = level(t + 1 < count ? t + 1 : count - 1);
    // Weighs the entry by one half and each neighbour by one quarter: levels 10, 20, 40 give (25 +
    // 20) / 2 = 22.5, stored as 23.
    const float v = ((before + after) * 0.5f + level(t)) * 0.5f;
    envelope[envelope.used++] = static_cast<uint8_t>(std::lround(v));
  }
}

void ReadAudioFrames(float* buffer, LAudioSource* stream, int64_t frames) {
  if (!stream) {
    std::fill(buffer, buffer + frames, 0.0f);
    return;
  }
  const int32_t c = stream->channels;
  // The buffer must hold frames times channels floats; done counts frames, so the write position
  // is scaled by the channel count.
  for (int64_t done = 0; done < frames;) {
    const int64_t piece = std::min<int64_t>(8192, frames - done);
    stream->Read(buffer + done * c, piece);
    done += piece;
  }
}

void CompareAudioAtOffset(int64_t n, int32_t rate, int32_t channels, const float* a, const float* b,
                          double* bestScore, int64_t* bestOffset, int64_t offset) {
  double score = 0.0;
  const int64_t window = int64_t{2} * rate * channels;
  // n counts samples over all channels, as do the limits. For mono at 1000 Hz and n = 12000 the
  // windows start at 3000, 6000 and 9000; above 8 seconds a quarter is at least one window long,
  // so the last one ends within n.
  if (n > int64_t{8} * rate * channels) {
    const int64_t quarter = n / 4;
    for (int q = 1; q <= 3; ++q) score += Correlation(a + q * quarter, b + q * quarter, window);
    score /= 3.0;
  } else {
    score = Correlation(a, b, n);
  }
  // A tie keeps the earlier offset, and a score of 0 cannot win against a start of 0.
  if (score > *bestScore) {
    *bestScore = score;
    *bestOffset = offset;
  }
}

int64_t FindAudioOffset(LProgressSink& sink, const LAudioSourceRef& a, const LAudioSourceRef& b,
                        const LArray<uint8_t>& envelopeA, int32_t rateA, const LArray<uint8_t>& envelopeB,
                        int32_t rateB, double* score) {
  *score = 0.0;
  if (IsNullStream(a) || IsNullStream(b)) return 0;
  // Lengths are compared in milliseconds because the two sample rates may differ.
  const double msA = static_cast<double>(a->GetLength()) * 1000.0 / a->sampleRate;
  const double msB = static_cast<double>(b->GetLength()) * 1000.0 / b->sampleRate;
  // Where A starts in B is the negative of where B starts in A. The swapped call does not swap
  // again, as its second stream is then the longer one.
  if (msB < msA) return -FindAudioOffset(sink, b, a, envelopeB, rateB, envelopeA, rateA, score);

  const int32_t c = std::min<int32_t>(a->channels, b->channels);
  // Both streams are brought to the lower rate and channel count, so that equal indexes in the two
  // buffers mean the same moment and channel.
  int32_t r = std::min(a->sampleRate, b->sampleRate);
  if (r < 1) r = 44100;
  LAudioSourceRef ca = ConvertAudioFormat(a, r, c), cb = ConvertAudioFormat(b, r, c);
  if (!ca.get() || !cb.get()) return 0;

  const int64_t h = static_cast<int64_t>(envelopeA.used), g = static_cast<int64_t>(envelopeB.used);
  // The offset scoring slides A's envelope along B's, so an empty A or a shorter B ends the search
  // with score 0.
  if (g < h || h == 0) return 0;
  LArray<double> scores;
  if (!ScoreEnvelopeOffsets(envelopeA.items, h, envelopeB.items, g, scores)) return 0;
  // Score j belongs to the offset j - m in envelope entries, so A may start up to half its length
  // before B: with h = 100, j = 0 means -50.
  const int64_t m = h / 2;

  // The coarse stage reports over the first 40 %, asking to stop every 128
  // offsets.
  LSubProgressSink coarse(&sink, 0.0, 0.4);
  double bestCoarse = 0.0;
  int64_t bestCoarseOffset = 0;
  for (uint64_t j = 0; j < scores.used; ++j) {
    const int64_t k = static_cast<int64_t>(j) - m;
    if (scores[j] > bestCoarse) {
      bestCoarse = scores[j];
      bestCoarseOffset = k;
    }
    if ((j & 127) == 127) {
      coarse.SetProgress(static_cast<double>(j) / static_cast<double>(scores.used));
      if (sink.IsCancelled()) return 0;
    }
  }
  double bestCandidate = 0.0;
  // A candidate needs more than 0.7 and at least 80 % of the best score. With a best of 0.95 the
  // limit is 0.76, so 0.74 is dropped; with a best of 0.8 the 0.7 decides.
  for (uint64_t j = 0; j < scores.used; ++j)
    if (scores[j] > 0.7) bestCandidate = std::max(bestCandidate, scores[j]);
  if (bestCandidate <= 0.0) return 0;
  LArray<int64_t> candidates;
  // Going through j upwards yields the candidates in ascending order, which the fine search needs
  // for its range and its overlaps.
  for (uint64_t j = 0; j < scores.used; ++j)
    if (scores[j] > 0.7 && scores[j] >= 0.8 * bestCandidate)
      if (!AppendToArray(candidates, static_cast<int64_t>(j) - m)) return 0;
  // A lone candidate is the coarse best and is accepted without reading samples, so its precision
  // is one envelope entry: offset 10 at 44100 Hz is 2560 frames, or 58 ms.
  if (candidates.used == 1) {
    *score = bestCoarse;
    return RoundAway(static_cast<double>(bestCoarseOffset) * kEnvelopeFrames * 1000.0 / r);
  }
  LSubProgressSink fine(&sink, 0.4, 0.6);
  return FineSearch(fine, *ca, *cb, candidates, r, c, score);
}

int32_t RunAudioSync(LProgressSink& sink, LAudioSyncJob& job) {
  const auto* sequence = static_cast<const LSequence*>(GetProjectCurrentSequence(job.project));
  // Clips are compared only across audio tracks, so fewer than two leave nothing to do; this
  // counts as a finished run.
  if (!job.items || !sequence || sequence->CountTracks(kTrackAudio) < 2) return 0;
  // Clips that are to be placed themselves cannot serve as a reference for others.
  auto isItem = [&job](LHandle h) {
    for (const LAudioSyncItem* i = job.items; i; i = i->next)
      if (i->clip == h) return true;
    return false;
  };
  // The stream is limited to the placed clip's in and out points, so its frame 0 is the clip's
  // start on the timeline and offsets need no correction for the in point.
  auto streamOf = [&job](LClip& original, const LTrackClip& placed) {
    LAudioSourceRef stream = CreateRangeAudioSource(original.CreateAudioSource(job.project), placed.GetIn(),
                                                    placed.GetOut());
    return stream.get() ? stream : LAudioSourceRef(GetSilentAudioSource());
  };
  auto envelopeOf = [](const LTrackClip& placed, const LClip& original, LArray<uint8_t>& envelope) {
    uint16_t* raw = nullptr;
    // The raw levels are handed over by the call and freed here once smoothed.
    const int64_t count = placed.ReadSourceSamples(&original, &raw, LLevelEnvelopeOptions{});
    SmoothLevelEnvelope(raw, count, envelope);
    CheckedFree(raw);
    return envelope.used > 0;
  };

  for (LAudioSyncItem* item = job.items; item; item = item->next) {
    const LTrack* own = nullptr;
    const LTrackClip* clip = sequence->FindTrackClip(item->clip, &own);
    if (!clip || !own) continue;
    LClip* original = FindProjectClip(job.project, clip->GetOriginalClipHandle());
    if (!original) continue;
    // A's stream and envelope are made once per item and reused for every clip it is compared
    // with.
    const LAudioSourceRef a = streamOf(*original, *clip);
    LArray<uint8_t> envelopeA;
    if (!envelopeOf(*clip, *original, envelopeA)) continue;

    for (const LTrack* t = sequence->GetTracks(); t; t = t->next) {
      if (t == own || t->GetKind() != kTrackAudio) continue;
      // Skips tracks that are empty or hold nothing but items, before any progress text is shown.
      if (!t->AnyClip([&](const LTrackClip& c) { return !isItem(c.GetHandle()); })) continue;
      sink.SetText(u"Performing Audio Sync...", 0);
      for (const LTrackClip* other = t->GetClips(); other; other = other->NextClip()) {
        if (isItem(other->GetHandle())) continue;
        LClip* source = FindProjectMediaClip(job.project, other->GetOriginalClipHandle());
        if (!source) source = FindProjectClip(job.project, other->GetOriginalClipHandle());
        if (!source) continue;
        LArray<uint8_t> envelopeB;
        if (envelopeOf(*other, *source, envelopeB)) {
          double score = 0.0;
          const int64_t offset = FindAudioOffset(sink, a, streamOf(*source, *other), envelopeA,
                                                 original->GetSampleRate(), envelopeB, source->GetSampleRate(),
                                                 &score);
          // The best score runs over all tracks and clips, so a later clip must be strictly better
          // to replace an earlier one.
          if (score > item->bestScore) {
            item->bestScore = score;
            // The offset counts from the other clip's start, so its position turns it into a
            // timeline time: -1200 against a clip at 5000 gives 3800.
            item->bestOffset = offset + other->GetPosition();
            item->found = true;
          }
        }
        // Checked after each comparison; items keep what was found before the cancel, because a
        // cancelled comparison reports score 0.
        if (sink.IsCancelled()) return 1;
      }
    }
  }
  return 0;
}
