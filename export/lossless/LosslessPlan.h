// Planning and running a lossless export: the sequence's copy ranges of
// the chosen stream (cut at every blocked stretch: fades, transitions,
// subtitles, other video tracks), each moved to its first key frame, the
// share test, and the pieces the writer walks.
#pragma once

#include <cstdint>

#include "export/lossless/LosslessPieces.h"

class LProgressSink;
struct LExportJobData;

// How far after sourceStart (ms) the first key frame of the file lies:
// 0 found (or nothing to search: *distance 0 for sourceStart 0), 1
// cancelled, 2 failed; *distance stays -1 when the file has none after it.
int32_t FindKeyFrameAtOrAfter(LProgressSink& progress, const char16_t* path, int64_t sourceStart,
                              int64_t* distance);

// The export of a queued job by copying: 0 written, 1 cancelled, 2 not
// possible or failed (then the job encodes as usual). userAsked shows the
// messages and lowers the share the copy must reach. On 0 the job's record
// says the copy wrote the file.
int32_t RunLosslessExport(LProgressSink& progress, LExportJobData& job, bool userAsked);
