// Whether the x86 SIMD intrinsics are built in (RODUVIDO_X86_SIMD), and the
// small unaligned loads the kernels share. Code using them keeps a scalar
// path for other processors and for when the processor flags say no.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#define RODUVIDO_X86_SIMD 1

// Four bytes into the low lane, read without alignment or aliasing assumptions.
inline __m128i LoadFourBytes(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si128(v);
}
#endif
