// The program's media prober for video clips: the container facts and the
// frames of a video file come from the media readers' chain, the frames at
// the output's frame rate. main() calls RegisterProgramMediaProbe once.
#pragma once

#include "project/MediaProbe.h"

class LProgramMediaProbe : public LMediaProbe {
 public:
  // The picture size, pixel aspect and frame rate of the file's first
  // usable video reader; false when none opens it.
  bool ProbeContainer(const char16_t* path, LContainerVideoFormat* format) override;
  // The file's frames, resampled to the request's frame rate when it gives
  // one; the null source when no reader opens the file.
  LFrameSourcePtr OpenVideoClipSource(const LVideoOpenRequest& request) override;
};

void RegisterProgramMediaProbe();
