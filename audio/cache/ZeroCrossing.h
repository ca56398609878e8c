// Finding the frame near a target where every channel of a stream rises
// through zero together (or, failing that, most nearly together).
#pragma once

#include <cstdint>

#include "base/media/AudioSource.h"

// Searches [first, last) of the stream; a target at or past the length
// gives the length. False when the stream is unusable, the target lies
// outside the range, or no crossing is found.
bool FindNearestZeroCrossing(LAudioSource* stream, int64_t target, int64_t first, int64_t last, int64_t* frame);
