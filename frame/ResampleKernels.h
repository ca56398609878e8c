// The kernels of the separable scaler for 8-bit planes: horizontal passes
// from source bytes into rows of 16-bit intermediates, and the vertical
// pass from intermediate rows into bytes. SSE2 where the processor has it,
// with scalar twins that compute the same values.
#pragma once

#include <cstdint>

// A weight in steps of 1/16384; the taps of one output sum to 16384. Sums
// are signed 32-bit, rounded by + 8192 and an arithmetic shift right by 14.
using ResampleTap = int16_t;

// The horizontal contribution of one output. The kernels take them in groups
// of four consecutive outputs and read the first record's taps and all four
// source offsets.
struct LResampleContribution {
  const ResampleTap* taps;
  int64_t sourceOffset;  // bytes from the start of the source row
  int64_t tapCount;
};
static_assert(sizeof(LResampleContribution) == 24);

struct LResampleTapsHN {
  const LResampleContribution* groups;
  int64_t tapStride;  // bytes between the taps of consecutive outputs; 16 per 8 taps
};

// The vertical contribution of one output row.
struct LResampleColumnContribution {
  const ResampleTap* taps;
  int64_t firstRow;
  int64_t tapCount;
};

// Four taps per output; output k of a group takes its taps at the group's
// taps pointer + 16 k bytes and four source bytes at the low 32 bits of its
// offset. Writes the count rounded up to 4 values, each clamped to 0..255;
// returns the record after the last group used. sourceBytes is the length of
// the source row: bytes past it are never read (a window reaching past it
// counts them as 0).
const LResampleContribution* ResampleRowsH4(const uint8_t* source, uint64_t sourceBytes, int16_t* intermediate,
                                            int64_t count, const LResampleContribution* groups);

// Tap counts padded to a multiple of 8; output k of a group takes its taps
// at the group's taps pointer + k x tapStride bytes and 8 source bytes at a
// time from its offset until the tap stride is used up.
const LResampleContribution* ResampleRowsHN(const uint8_t* source, uint64_t sourceBytes, int16_t* intermediate,
                                            int64_t count, const LResampleTapsHN& taps);

// rows[j] is intermediate row firstRow + j; each holds the count rounded up
// to 16 values. Writes whole blocks of 16 bytes while a block fits in
// destinationBytes (so the count rounded up to 16 when the row has room),
// the rest of the count byte by byte. An odd tap count is finished with a
// single tap, so no row after the last is read.
void ResampleColumns(uint8_t* destination, uint64_t destinationBytes, const int16_t* const* rows, int64_t count,
                     const LResampleColumnContribution& contribution);

// The four-tap pass prepared once per table for SSSE3: each group of four
// outputs whose windows lie within 16 bytes of its first offset is gathered
// by one load and a byte shuffle, with its 16 taps stored together. Other
// groups keep the general pass. Same sums and rounding as ResampleRowsH4.
struct LResampleH4Plan {
  uint8_t* block = nullptr;  // CheckedMalloc'd: per group 16 shuffle bytes + 16 taps
  int64_t groups = 0;
  uint32_t* bases = nullptr;  // first offset of each group; UINT32_MAX: general pass
  LResampleH4Plan() = default;
  ~LResampleH4Plan();
  LResampleH4Plan(const LResampleH4Plan&) = delete;
  LResampleH4Plan& operator=(const LResampleH4Plan&) = delete;
};

// False (an empty plan) without SSSE3 or memory; callers then use
// ResampleRowsH4. sourceBytes is the length every row will have.
bool BuildResampleH4Plan(LResampleH4Plan& plan, const LResampleContribution* groups, int64_t count,
                         uint64_t sourceBytes);
// ResampleRowsH4 through the plan (built for these groups, count and row length).
void ResampleRowsH4Planned(const uint8_t* source, uint64_t sourceBytes, int16_t* intermediate, int64_t count,
                           const LResampleContribution* groups, const LResampleH4Plan& plan);
