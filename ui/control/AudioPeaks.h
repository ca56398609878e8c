// Peak summaries of audio streams for the waveform views: per-item peak
// bytes of a span (upper and lower, 0..255) and per-column 16-bit peaks
// scaled to a half height. Streams are read in blocks of at most 8192
// frames; no stream reads as silence.
#pragma once

#include <cstdint>
#include <vector>

class LAudioSource;
class LProgressSink;

inline constexpr int64_t kPeakBlockFrames = 8192;

// Spreads last - first frames over count items with a running fractional
// carry; item i gets the frame count written to frames[i].
void SpreadFrames(int64_t first, int64_t last, int32_t count, std::vector<int64_t>* frames);

// Item byte 0 = min(255, largest x 255), byte 1 = min(255, -smallest x 255).
void ComputePeakBytes(LAudioSource* source, uint8_t* items, int32_t count, int64_t first, int64_t last);

// The peak filler of the audio strip: n columns (two bytes each) of
// [start, end) sample frames.
void FillAudioPeaks(LAudioSource* source, uint8_t* peaks, int32_t columns, int64_t start, int64_t end);
