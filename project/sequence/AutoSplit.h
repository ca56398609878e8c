// The automatic split of a track clip at its scene changes: its frames are
// played at preview size from the video cache and compared one with the
// next; the times where they differ more than a threshold are the splits.
#pragma once

#include <cstdint>

#include "base/containers/Array.h"
#include "project/Handles.h"

class LProgressSink;
class LProject;
struct LImageBuffer;

struct LAutoSplitJob {
  LProject* project = nullptr;  // its current sequence holds the clip
  LHandle clipHandle = 0;
  double threshold = 0.0;  // mean squared byte difference above which a frame starts a scene
  int64_t minimumGap = 0;  // ms kept clear of the start, the end and the previous split
  LArray<int64_t> splitTimes;  // the result, ascending; replaced by a completed run
};

// 0 done (splitTimes replaced), 1 cancelled, 2 failed (no such clip, no
// first frame, no pixel memory); splitTimes is kept unless the run is done.
int32_t RunAutoSplit(LProgressSink& sink, LAutoSplitJob& job);

// For two BGRA images of one size: the sum of the squared differences of
// every byte divided by width × height × 4; -1 when sizes or formats differ
// or a picture has no memory.
double MeanSquaredDifference(LImageBuffer& a, LImageBuffer& b);
