// RunVideoConversion: the loop that drives an opened export target to its
// end, pulling frames into the writer and half-second audio steps into the
// audio sink, interleaved by time, with progress, cancel and stall handling.
#pragma once

#include <cstdint>

#include "audio/ExportTarget.h"
#include "base/threads/ProgressSink.h"

// The millisecond clock that paces progress reports (tests put their own in).
using LExportClock = uint64_t (*)();
void SetExportClockForTesting(LExportClock clock);  // null: the monotonic clock

// Frames per audio piece, and the idle time after which a live audio stream
// that stopped delivering ends the tail.
inline constexpr int64_t kExportAudioPiece = 8192;
inline constexpr int64_t kExportLiveAudioIdleMs = 3000;

// Sets status line 1 to "Video position: HH:MM:SS.mmm" and, for a duration
// other than 0, the progress to position / duration (at most 1); returns the
// fraction shown.
double ShowVideoPosition(LProgressSink& sink, int64_t positionMs, int64_t durationMs);

// 0 done, 1 cancelled, 2 failed. statusText null: "Converting video file...".
// The target's members are released at the end, whatever the result.
int32_t RunVideoConversion(LProgressSink& sink, LExportTarget& target, const char16_t* statusText);
