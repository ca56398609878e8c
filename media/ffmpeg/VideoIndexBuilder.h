// The indexing job: the whole file demultiplexed once through FFmpeg and
// every packet of its best video stream recorded (time stamps made
// continuous across clock jumps, the first picture near 0).
#pragma once

#include <cstdint>

#include "media/index/VideoIndex.h"

class LProgressSink;

// 0 success, 1 cancelled, 2 failed (no file, no video, no decoder, no entry).
int BuildVideoIndex(LProgressSink& sink, const char16_t* mediaPath, LVideoIndex& index);
