// Applying four 256-entry tables to the rows of a 32-bit BGRA image: each
// colour channel through its own table, then through the master table;
// alpha kept. A null table is the identity and is skipped. Shared by the
// Color Curves workers and the media bins' tone adjustments.
#pragma once

#include <cstdint>

class LProgressSink;
struct LImageBuffer;

struct LCurveTableSet {
  const uint8_t* master = nullptr;
  const uint8_t* red = nullptr;
  const uint8_t* green = nullptr;
  const uint8_t* blue = nullptr;
};

// A table equal to 0..255 in order.
bool IsIdentityTable(const uint8_t table[256]);

// Maps rowCount rows from firstRow; cancel is asked after each row. 0 done,
// 1 cancelled, 2 for an image that is not packed 32-bit in CPU memory or
// rows outside it.
int32_t ApplyCurveTables(int32_t firstRow, int32_t rowCount, LImageBuffer& image, const LCurveTableSet& tables,
                         LProgressSink& cancel);

// The GPU form of the same; false (nothing done) when no device runs it,
// which is always the case here: callers go on with the CPU rows.
bool ApplyCurvesGpu(const LCurveTableSet& tables, LImageBuffer& destination, const LImageBuffer& frame);
