#include "frame/SplitChromaPairs.h"

#include <atomic>

#include "platform/CpuFeatures.h"
#include "frame/X86Simd.h"

namespace {

// Below this many pairs the SIMD set-up does not pay.
constexpr uint64_t kMinSimdRun = 64;

// Outputs smaller than half the largest cache are better written through
// it: the planes are read again soon, and streaming them to memory costs
// more than it saves. Larger outputs stream past the cache. When the system
// names no cache, 8 MB is assumed.
uint64_t DefaultStreamingThreshold() {
  uint64_t cache = LargestCacheBytes();
  return (cache ? cache : uint64_t{8} << 20) / 2;
}

std::atomic<uint64_t> g_streamingThreshold{DefaultStreamingThreshold()};

void SplitRunPlain(const uint8_t* s, uint8_t* cb, uint8_t* cr, uint64_t pairs) {
  for (uint64_t j = 0; j < pairs; ++j) {
    cb[j] = s[2 * j];
    cr[j] = s[2 * j + 1];
  }
}

#ifdef RODUVIDO_X86_SIMD

template <bool Aligned>
inline __m128i Load(const uint8_t* p) {
  if constexpr (Aligned) return _mm_load_si128(reinterpret_cast<const __m128i*>(p));
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Aligned outputs marked for streaming bypass the cache.
template <bool Aligned>
inline void Store(uint8_t* p, __m128i v) {
  if constexpr (Aligned) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
}

// 32 pairs a step: even bytes by mask, odd bytes by shift, then packed.
template <bool AS, bool AB, bool AR>
void SplitRunSse2(const uint8_t* s, uint8_t* cb, uint8_t* cr, uint64_t pairs) {
  const __m128i low = _mm_set1_epi16(0x00FF);
  uint64_t j = 0;
  for (; j + 32 <= pairs; j += 32) {
    __m128i a = Load<AS>(s + 2 * j);
    __m128i b = Load<AS>(s + 2 * j + 16);
    __m128i c = Load<AS>(s + 2 * j + 32);
    __m128i d = Load<AS>(s + 2 * j + 48);
    Store<AB>(cb + j, _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low)));
    Store<AB>(cb + j + 16, _mm_packus_epi16(_mm_and_si128(c, low), _mm_and_si128(d, low)));
    Store<AR>(cr + j, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
    Store<AR>(cr + j + 16, _mm_packus_epi16(_mm_srli_epi16(c, 8), _mm_srli_epi16(d, 8)));
  }
  SplitRunPlain(s + 2 * j, cb + j, cr + j, pairs - j);
}

template <bool AS, bool AB, bool AR>
void SplitRows(const uint8_t* s, uint8_t* cb, uint8_t* cr, uint32_t rows, uint64_t pairs, uint64_t ss,
               uint64_t bs, uint64_t rs) {
  if (ss == 2 * pairs && bs == pairs && rs == pairs) {
    uint64_t run = pairs * rows;
    if (run >= kMinSimdRun) {
      SplitRunSse2<AS, AB, AR>(s, cb, cr, run);
    } else {
      SplitRunPlain(s, cb, cr, run);
    }
    return;
  }
  for (uint32_t y = 0; y < rows; ++y, s += ss, cb += bs, cr += rs) {
    if (pairs >= kMinSimdRun) {
      SplitRunSse2<AS, AB, AR>(s, cb, cr, pairs);
    } else {
      SplitRunPlain(s, cb, cr, pairs);
    }
  }
}

using LSplitRows = void (*)(const uint8_t*, uint8_t*, uint8_t*, uint32_t, uint64_t, uint64_t, uint64_t, uint64_t);

// Indexed by the three flags: source aligned 4, Cb streamed 2, Cr streamed 1.
const LSplitRows kSplitMembers[8] = {
    &SplitRows<false, false, false>, &SplitRows<false, false, true>, &SplitRows<false, true, false>,
    &SplitRows<false, true, true>,   &SplitRows<true, false, false>, &SplitRows<true, false, true>,
    &SplitRows<true, true, false>,   &SplitRows<true, true, true>,
};

bool Aligned16(const void* p, uint64_t stride) {
  return ((reinterpret_cast<uintptr_t>(p) | stride) & 15) == 0;
}

#endif

}  // namespace

void SetChromaStreamingThreshold(uint64_t bytes) {
  g_streamingThreshold.store(bytes ? bytes : DefaultStreamingThreshold(), std::memory_order_relaxed);
}

void SplitChromaPairsPlain(const uint8_t* s, uint8_t* cb, uint8_t* cr, uint32_t rows, uint64_t pairs, uint64_t ss,
                           uint64_t bs, uint64_t rs) {
  for (uint32_t y = 0; y < rows; ++y, s += ss, cb += bs, cr += rs) SplitRunPlain(s, cb, cr, pairs);
}

void SplitChromaPairs(const uint8_t* s, uint8_t* cb, uint8_t* cr, uint32_t rows, uint64_t pairs, uint64_t ss,
                      uint64_t bs, uint64_t rs) {
#ifdef RODUVIDO_X86_SIMD
  bool stream = 2 * pairs * rows >= g_streamingThreshold.load(std::memory_order_relaxed);
  int member = (Aligned16(s, ss) ? 4 : 0) | (stream && Aligned16(cb, bs) ? 2 : 0) | (stream && Aligned16(cr, rs) ? 1 : 0);
  kSplitMembers[member](s, cb, cr, rows, pairs, ss, bs, rs);
  // Streaming stores are weakly ordered: fence them so that whoever reads
  // the planes next sees every byte.
  if (member & 3) _mm_sfence();
#else
  SplitChromaPairsPlain(s, cb, cr, rows, pairs, ss, bs, rs);
#endif
}

void SplitChromaPairsBest(const uint8_t* s, uint8_t* cb, uint8_t* cr, uint32_t rows, uint64_t pairs, uint64_t ss,
                          uint64_t bs, uint64_t rs) {
  if (GetCpuFeatures().sse2) {
    SplitChromaPairs(s, cb, cr, rows, pairs, ss, bs, rs);
  } else {
    SplitChromaPairsPlain(s, cb, cr, rows, pairs, ss, bs, rs);
  }
}
