/*
 * Scales 8-bit image rows in two separable passes: weighted sums of source bytes become 16-bit
 * values in 0..255, and weighted sums over several such rows become output bytes. The horizontal
 * passes share one template that works in groups of four outputs, taking SSE2 when a group's
 * windows fit in the row and scalar sums otherwise. A four-tap table can first be turned into a
 * plan of byte shuffles and regrouped taps, which the planned pass reuses for row after row,
 * dropping back to the general pass where a group or the processor does not suit. Sums wrap and
 * round alike on both paths, so the path taken does not change the output.
 */
#include "frame/ResampleKernels.h"

#include <cstring>

#include "base/containers/CheckedAlloc.h"

#include "platform/CpuFeatures.h"
#include "frame/X86Simd.h"

namespace {

// Sums wrap as the SIMD lanes do, so both paths agree on every input.
inline int32_t Product(int32_t a, int32_t b) { return a * b; }
inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }

// Rounds half up and then clamps: a sum of 8191 gives 0, 8192 gives 1, and 200 x 16384 gives 200.
// Negative taps can push a sum below 0 or above 255 x 16384, hence both limits.
inline int16_t Finish(int32_t sum) {
  int32_t v = Wrap(static_cast<uint32_t>(sum) + 8192u) >> 14;
  return static_cast<int16_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Output of n taps over source bytes from offset; bytes past the row count as 0.
int16_t HorizontalPlain(const uint8_t* src, uint64_t srcBytes, uint64_t offset, const ResampleTap* taps, int64_t n) {
  uint32_t sum = 0;
  for (int64_t t = 0; t < n; ++t) {
    // A negative offset from the N-tap pass arrives as a huge unsigned value and fails the compare
    // below, so it reads as 0. The addition wraps, so offset -2 with t = 2 lands on byte 0.
    uint64_t at = offset + static_cast<uint64_t>(t);
    int32_t sample = at < srcBytes ? src[at] : 0;
    sum += static_cast<uint32_t>(Product(sample, taps[t]));
  }
  return Finish(Wrap(sum));
}

// The taps of output k of a group.
inline const ResampleTap* TapsOf(const ResampleTap* first, int k, int64_t tapStride) {
  // The stride counts bytes, not taps, hence the detour through a byte pointer.
  return reinterpret_cast<const ResampleTap*>(reinterpret_cast<const uint8_t*>(first) + k * tapStride);
}

bool UseSse2() {
#ifdef RODUVIDO_X86_SIMD
  return GetCpuFeatures().sse2;
#else
  return false;
#endif
}

#ifdef RODUVIDO_X86_SIMD

// Four 32-bit sums, + 8192, >> 14, clamped to 0..255, as four 16-bit values.
inline void StoreFour(int16_t* out, __m128i sums) {
  __m128i v = _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(8192)), 14);
  // Packing saturates to 16 bits before the clamp, so a value of 70000 becomes 32767 and then 255
  // instead of wrapping to a small number.
  v = _mm_packs_epi32(v, v);
  v = _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), v);
}

// Lane i of the result: the sum of the four lanes of a_i.
inline __m128i SumLanes(__m128i a0, __m128i a1, __m128i a2, __m128i a3) {
  // s01 holds a0[0]+a0[2], a1[0]+a1[2], a0[1]+a0[3], a1[1]+a1[3], and s23 the same for a2 and a3.
  // Adding the low and high 64-bit halves of the two completes all four sums in order.
  __m128i s01 = _mm_add_epi32(_mm_unpacklo_epi32(a0, a1), _mm_unpackhi_epi32(a0, a1));
  __m128i s23 = _mm_add_epi32(_mm_unpacklo_epi32(a2, a3), _mm_unpackhi_epi32(a2, a3));
  return _mm_add_epi32(_mm_unpacklo_epi64(s01, s23), _mm_unpackhi_epi64(s01, s23));
}

// Packs the four 4-byte windows into one register, so the caller must have checked that all of
// them lie inside the row.
void GroupH4Sse2(const uint8_t* src, const uint64_t off[4], const ResampleTap* taps, int16_t* out) {
  __m128i p01 = _mm_unpacklo_epi32(LoadFourBytes(src + off[0]), LoadFourBytes(src + off[1]));
  __m128i p23 = _mm_unpacklo_epi32(LoadFourBytes(src + off[2]), LoadFourBytes(src + off[3]));
  __m128i pixels = _mm_unpacklo_epi64(p01, p23);
  const __m128i zero = _mm_setzero_si128();
  // Eight taps are 16 bytes, the fixed tap stride of the four-tap layout; the load takes the first
  // four of them.
  auto tapsOf = [taps](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(taps + 8 * k)); };
  __m128i m01 = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi64(tapsOf(0), tapsOf(1)));
  __m128i m23 = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), _mm_unpacklo_epi64(tapsOf(2), tapsOf(3)));
  __m128 a = _mm_castsi128_ps(m01), b = _mm_castsi128_ps(m23);
  // Each output has two partial sums in neighbouring lanes, taps 0-1 and taps 2-3. The shuffles
  // collect the first parts in one register and the second parts in the other, so one addition
  // finishes four outputs.
  __m128i even = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
  __m128i odd = _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
  StoreFour(out, _mm_add_epi32(even, odd));
}

// Samples and taps are read eight at a time, so n must be a multiple of 8, and each window of n
// bytes must lie inside the row.
void GroupHNSse2(const uint8_t* src, const uint64_t off[4], const ResampleTap* taps, int64_t tapStride,
                 int64_t n, int16_t* out) {
  const __m128i zero = _mm_setzero_si128();
  __m128i acc[4];
  for (int k = 0; k < 4; ++k) {
    const uint8_t* s = src + off[k];
    const ResampleTap* t = TapsOf(taps, k, tapStride);
    __m128i a = zero;
    for (int64_t c = 0; c < n; c += 8) {
      __m128i samples = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s + c)), zero);
      a = _mm_add_epi32(a, _mm_madd_epi16(samples, _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + c))));
    }
    acc[k] = a;
  }
  StoreFour(out, SumLanes(acc[0], acc[1], acc[2], acc[3]));
}

// 16 columns from the rows of the contribution, two rows per multiply-add.
void ColumnsBlockSse2(uint8_t* dst, const int16_t* const* rows, int64_t x, const ResampleTap* taps, int64_t n) {
  __m128i acc[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  for (int64_t j = 0; j < n; j += 2) {
    bool pair = j + 1 < n;
    // The cast to 16 unsigned bits keeps a negative tap out of its neighbour's half: -1 becomes
    // 0x0000FFFF, where plain sign extension would set the upper half too and spoil t1.
    uint32_t t0 = static_cast<uint16_t>(taps[j]);
    uint32_t t1 = pair ? static_cast<uint16_t>(taps[j + 1]) : 0;
    __m128i t = _mm_set1_epi32(static_cast<int32_t>(t0 | t1 << 16));
    for (int h = 0; h < 2; ++h) {
      __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + x + 8 * h));
      __m128i r1 = pair ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j + 1] + x + 8 * h))
                        : _mm_setzero_si128();
      // Interleaving puts the samples of both rows for one column side by side, so each
      // multiply-add lane is r0 x t0 + r1 x t1. Accumulators 0 and 1 cover columns 0-7, 2 and 3
      // columns 8-15.
      acc[2 * h] = _mm_add_epi32(acc[2 * h], _mm_madd_epi16(_mm_unpacklo_epi16(r0, r1), t));
      acc[2 * h + 1] = _mm_add_epi32(acc[2 * h + 1], _mm_madd_epi16(_mm_unpackhi_epi16(r0, r1), t));
    }
  }
  const __m128i round = _mm_set1_epi32(8192);
  for (__m128i& a : acc) a = _mm_srai_epi32(_mm_add_epi32(a, round), 14);
  // The two saturating packs do the clamp of the scalar path: 70000 becomes 32767 and then 255,
  // and -5 becomes 0. They also restore column order.
  __m128i lo = _mm_packs_epi32(acc[0], acc[1]);
  __m128i hi = _mm_packs_epi32(acc[2], acc[3]);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_packus_epi16(lo, hi));
}

#endif

uint8_t ColumnPlain(const int16_t* const* rows, int64_t x, const ResampleTap* taps, int64_t n) {
  uint32_t sum = 0;
  for (int64_t j = 0; j < n; ++j) sum += static_cast<uint32_t>(Product(rows[j][x], taps[j]));
  return static_cast<uint8_t>(Finish(Wrap(sum)));
}

// Groups of four outputs of n taps each; the 4-tap kernel reads only the low
// 32 bits of the offsets. A group whose windows all lie inside the row goes
// through SSE2 when allowed; others, and every group without SSE2, through
// the scalar sums, which never read past the row.
template <bool FourTaps>
const LResampleContribution* ResampleGroups(const uint8_t* src, uint64_t srcBytes, int16_t* out, int64_t count,
                                            const LResampleContribution* groups, int64_t tapStride, int64_t n) {
  [[maybe_unused]] bool simd = UseSse2();
  // Whole groups are processed even for a partial last one: a count of 5 reads eight records and
  // writes eight values, so both arrays must extend to the rounded-up count.
  for (int64_t x = 0; x < count; x += 4, groups += 4, out += 4) {
    const ResampleTap* taps = groups[0].taps;
    uint64_t off[4];
    bool inside = true;
    for (int k = 0; k < 4; ++k) {
      off[k] = FourTaps ? static_cast<uint32_t>(groups[k].sourceOffset) : static_cast<uint64_t>(groups[k].sourceOffset);
      // Comparing n with the bytes left avoids an addition that could wrap for a huge offset, and
      // the first test keeps the subtraction from going below zero. With 10 source bytes and 4
      // taps, offset 6 passes and 7 does not.
      inside = inside && off[k] <= srcBytes && static_cast<uint64_t>(n) <= srcBytes - off[k];
    }
#ifdef RODUVIDO_X86_SIMD
    if (simd && inside) {
      if constexpr (FourTaps) {
        GroupH4Sse2(src, off, taps, out);
      } else {
        GroupHNSse2(src, off, taps, tapStride, n, out);
      }
      continue;
    }
#endif
    for (int k = 0; k < 4; ++k) out[k] = HorizontalPlain(src, srcBytes, off[k], TapsOf(taps, k, tapStride), n);
  }
  return groups;
}

}  // namespace

const LResampleContribution* ResampleRowsH4(const uint8_t* src, uint64_t srcBytes, int16_t* out, int64_t count,
                                            const LResampleContribution* groups) {
  return ResampleGroups<true>(src, srcBytes, out, count, groups, 16, 4);
}

const LResampleContribution* ResampleRowsHN(const uint8_t* src, uint64_t srcBytes, int16_t* out, int64_t count,
                                            const LResampleTapsHN& params) {
  // Sixteen bytes hold eight taps, so a stride of 32 gives n = 16. Dividing first keeps n a
  // multiple of 8, as the SSE2 kernel needs.
  return ResampleGroups<false>(src, srcBytes, out, count, params.groups, params.tapStride,
                               params.tapStride / 16 * 8);
}

void ResampleColumns(uint8_t* dst, uint64_t dstBytes, const int16_t* const* rows, int64_t count,
                     const LResampleColumnContribution& c) {
  [[maybe_unused]] bool simd = UseSse2();
  int64_t n = c.tapCount;
  int64_t x = 0;
  // With count 20 and room for 32 bytes, two blocks run and bytes 20-31 are written as well; with
  // room for 24, one block runs and bytes 16-19 follow singly.
  for (; x < count && static_cast<uint64_t>(x) + 16 <= dstBytes; x += 16) {
#ifdef RODUVIDO_X86_SIMD
    if (simd) {
      ColumnsBlockSse2(dst, rows, x, c.taps, n);
      continue;
    }
#endif
    // Fills the whole block even past count, so the same bytes are written with and without SSE2.
    for (int64_t k = 0; k < 16; ++k) dst[x + k] = ColumnPlain(rows, x + k, c.taps, n);
  }
  for (; x < count; ++x) dst[x] = ColumnPlain(rows, x, c.taps, n);
}

LResampleH4Plan::~LResampleH4Plan() {
  CheckedFree(block);
  CheckedFree(bases);
}

// Replaces whatever the plan held. Clearing the pointers and the group count first means that a
// failed build leaves an empty plan and that the destructor does not free the old blocks again.
bool BuildResampleH4Plan(LResampleH4Plan& plan, const LResampleContribution* groups, int64_t count,
                         uint64_t sourceBytes) {
  CheckedFree(plan.block);
  CheckedFree(plan.bases);
  plan.block = nullptr;
  plan.bases = nullptr;
  plan.groups = 0;
#ifdef RODUVIDO_X86_SIMD
  if (!UseSse2() || !GetCpuFeatures().ssse3 || count <= 0) return false;
  int64_t n = (count + 3) / 4;
  // 48 bytes a group: 16 shuffle indices, then 16 taps of 2 bytes.
  plan.block = static_cast<uint8_t*>(CheckedMalloc(static_cast<uint64_t>(n) * 48));
  plan.bases = static_cast<uint32_t*>(CheckedMalloc(static_cast<uint64_t>(n) * sizeof(uint32_t)));
  if (!plan.block || !plan.bases) {
    CheckedFree(plan.block);
    CheckedFree(plan.bases);
    plan.block = nullptr;
    plan.bases = nullptr;
    return false;
  }
  for (int64_t g = 0; g < n; ++g) {
    const LResampleContribution* group = groups + 4 * g;
    uint64_t off[4];
    for (int k = 0; k < 4; ++k) off[k] = static_cast<uint32_t>(group[k].sourceOffset);
    // A spread of 12 is the limit because the last window then covers bytes 12-15 of the 16
    // loaded. The order test keeps the differences from wrapping below zero, and the last test
    // keeps the full load inside the row, so groups near its end may go to the general pass.
    bool gathered = off[0] <= off[1] && off[1] <= off[2] && off[2] <= off[3] && off[3] - off[0] <= 12 &&
                    off[0] + 16 <= sourceBytes;
    plan.bases[g] = gathered ? static_cast<uint32_t>(off[0]) : UINT32_MAX;
    uint8_t* entry = plan.block + 48 * g;
    std::memset(entry, 0, 48);
    if (!gathered) continue;
    auto* taps = reinterpret_cast<ResampleTap*>(entry + 16);
    for (int k = 0; k < 4; ++k) {
      for (int t = 0; t < 4; ++t) {
        // Indices are relative to the first offset: offsets 10, 11, 13, 14 give 0-3, 1-4, 3-6 and
        // 4-7.
        entry[4 * k + t] = static_cast<uint8_t>(off[k] - off[0] + t);
        taps[4 * k + t] = TapsOf(group[0].taps, k, 16)[t];
      }
    }
  }
  plan.groups = n;
  return true;
#else
  return false;
#endif
}

#ifdef RODUVIDO_X86_SIMD
namespace {

// After the shuffle the pixels lie as in the SSE2 four-tap kernel, output by output. The
// horizontal add then joins the two partial sums of each output directly. The target attribute
// allows SSSE3 code in this function alone, so callers must have checked the processor first.
__attribute__((target("ssse3"))) inline __m128i PlannedSums(const uint8_t* src, const uint8_t* entry,
                                                           uint32_t base) {
  const __m128i zero = _mm_setzero_si128();
  __m128i pixels = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + base)),
                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry)));
  __m128i t01 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry + 16));
  __m128i t23 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entry + 32));
  return _mm_hadd_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), t01),
                        _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), t23));
}

__attribute__((target("ssse3"))) inline __m128i Rounded(__m128i sums) {
  return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(8192)), 14);
}

__attribute__((target("ssse3"))) void RunPlannedSsse3(const uint8_t* src, uint64_t srcBytes, int16_t* out,
                                                      const LResampleContribution* groups, const LResampleH4Plan& plan) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i top = _mm_set1_epi16(255);
  int64_t g = 0;
  // Two planned groups at a time: eight outputs, one pack and one store.
  for (; g + 1 < plan.groups; g += 2) {
    uint32_t b0 = plan.bases[g], b1 = plan.bases[g + 1];
    // From the first pair with an unplanned group onward, the loop below takes the remaining
    // groups one at a time, starting at this same g.
    if (b0 == UINT32_MAX || b1 == UINT32_MAX) break;
    __m128i v = _mm_packs_epi32(Rounded(PlannedSums(src, plan.block + 48 * g, b0)),
                                Rounded(PlannedSums(src, plan.block + 48 * (g + 1), b1)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * g), _mm_min_epi16(_mm_max_epi16(v, zero), top));
  }
  for (; g < plan.groups; ++g) {
    if (plan.bases[g] == UINT32_MAX) {
      // A count of 4 runs exactly this group, with the bounds checks that the planned load skips.
      ResampleGroups<true>(src, srcBytes, out + 4 * g, 4, groups + 4 * g, 16, 4);
      continue;
    }
    __m128i v = Rounded(PlannedSums(src, plan.block + 48 * g, plan.bases[g]));
    v = _mm_packs_epi32(v, v);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * g), _mm_min_epi16(_mm_max_epi16(v, zero), top));
  }
}

}  // namespace
#endif

void ResampleRowsH4Planned(const uint8_t* src, uint64_t srcBytes, int16_t* out, int64_t count,
                           const LResampleContribution* groups, const LResampleH4Plan& plan) {
#ifdef RODUVIDO_X86_SIMD
  // The group count is the part of the match tested here, and counts 5 to 8 all give 2 groups. The
  // caller must therefore pass the same records and row length as at the build, since the stored
  // bases were checked against that length.
  if (plan.block && plan.groups == (count + 3) / 4 && UseSse2() && GetCpuFeatures().ssse3) {
    RunPlannedSsse3(src, srcBytes, out, groups, plan);
    return;
  }
#endif
  ResampleRowsH4(src, srcBytes, out, count, groups);
}
