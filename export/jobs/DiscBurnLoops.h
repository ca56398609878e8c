// The disc burn loops of exports the user waits for: a video DVD or
// Blu-ray is authored from the sequence and burned (or written as an
// image); a data disc gets the exported video file. Between the steps the
// user is asked about wrong, full or missing discs and further copies.
#pragma once

#include <cstdint>

#include "export/jobs/ForegroundExport.h"

// Destinations 0 (video DVD) and 10 (video Blu-ray): 0, 1, 2 (the error
// text in the context).
int32_t RunAuthoredDiscBurn(LForegroundExport& run, LExportPrompts& prompts);
// Destinations 1 (DVD data disc) and 11 (Blu-ray data disc).
int32_t RunDataDiscBurn(LForegroundExport& run, LExportPrompts& prompts);

// Whether a drive's disc suits a video disc kind (1 DVD, 2 Blu-ray) by its
// media code alone.
bool MediaSuitsVideoDisc(int32_t kind, int32_t mediaCode);
bool IsRewritableMedia(int32_t mediaCode);

inline constexpr uint64_t kBlurayImageBytes = 26843545600ull;
inline constexpr uint64_t kDvdImageBytes = 4692251771ull;
