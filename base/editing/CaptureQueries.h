// The capture-device queries that run inside helper processes (the crossbar
// and TV tuner filters and DV cameras). They belong to recording and capture,
// which lies above this library: that subsystem registers them here at
// start-up; tests register doubles. Each reads its parameters from the
// 1040-byte block, writes its answers into it and returns 0, 1 or 2.
#pragma once

#include <cstdint>

class LHelperChannel;

using LCaptureQuery = int32_t (*)(LHelperChannel* channel, uint8_t* block);

struct LCaptureQueries {
  LCaptureQuery crossbarFilter = nullptr;
  LCaptureQuery tvTunerFilter = nullptr;
  LCaptureQuery dvCamera = nullptr;
};

// Registers the table, which must stay valid while registered (null clears it).
void SetCaptureQueries(const LCaptureQueries* queries);

// Each calls its registered query; 2 when none is registered.
int32_t QueryCrossbarFilter(LHelperChannel* channel, uint8_t* block);
int32_t QueryTvTunerFilter(LHelperChannel* channel, uint8_t* block);
int32_t QueryDvCamera(LHelperChannel* channel, uint8_t* block);
