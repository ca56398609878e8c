// LSequenceSegment: one time range of a sequence render (empty, one view of
// its tracks, or a multicam transition from one view into the next) and the
// frame source built for it on demand, in segment-local time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frame/FrameSource.h"
#include "project/Handles.h"
#include "render/RenderHooks.h"

class LProject;
class LTrack;
class LTransition;

struct LSequenceSourceOptions {
  bool preview = false;  // clips through their cached render, preview-box sizes, the video cache
  int32_t view = 0;
  bool keepStereoPair = false;
  bool keepAlpha = false;  // the render may switch to an alpha pixel format
  int32_t subtitles = 0;   // 1 draws the current subtitle track over the picture
  bool renderHint = false;
  int32_t resizeMode = kResizeLetterbox;
};

enum : int32_t { kSegmentEmpty = 0, kSegmentPlain = 1, kSegmentTransition = 2 };

struct LSequenceSegment {
  LSequenceSegment();
  ~LSequenceSegment();
  int32_t kind = kSegmentEmpty;
  bool readAhead = false;
  LFrameSourcePtr baseLayer;  // drawn above every track, or the shared null source
  int64_t start = 0;
  int64_t end = 0;  // exclusive
  std::vector<LHandle> viewA;  // the tracks shown (kind 1), or shown first (kind 2)
  std::vector<LHandle> viewB;  // kind 2: the tracks shown after the switch
  LTransition* transition = nullptr;  // owned copy of view B's transition
  LFrameSourcePtr source;

  bool BuildEmpty(const LVideoFormat& output);
  bool BuildPlain(const LVideoFormat& output, const std::vector<LTrack*>& tracks,
                  const LSequenceSourceOptions& options, LProject* project, int64_t sequenceLength);
  bool BuildTransition(const LVideoFormat& output, const std::vector<LTrack*>& tracks,
                       const LSequenceSourceOptions& options, LProject* project, int64_t sequenceLength);
  LFrameSourcePtr BuildViewSource(const LVideoFormat& output, const std::vector<LTrack*>& tracks,
                                  const LSequenceSourceOptions& options, const std::vector<LHandle>& view,
                                  LProject* project, int64_t sequenceLength);
  LFrameSourcePtr CreateTrackLayer(const LVideoFormat& output, const LSequenceSourceOptions& options, LTrack& track,
                                   LProject* project, bool notFirstLayer, int64_t sequenceLength);
};
