// What video clips need of the media readers (above the project model):
// the format a container reports and the frames of a video file. The media
// subsystem registers the real reader; tests register a fake prober.
// Without one nothing is probed and no frames open.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

// What a container reader says of its video.
struct LContainerVideoFormat {
  bool hasVideo = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t aspectNum = 1;  // pixel aspect a : b
  int32_t aspectDen = 1;
  int32_t rotation = 0;   // degrees
  double frameRate = 0.0;
};

// How a video file's frames are asked for.
struct LVideoOpenRequest {
  const char16_t* path = nullptr;
  bool indexed = false;
  int32_t width = 0;
  int32_t height = 0;
  double frameRate = 0.0;
  int64_t playedLength = 0;
  int32_t stereoFormat = 0;  // passed only for stereoscopic files or output
  int32_t stereoMode = -1;
  bool stereoStretch = false;
};

class LMediaProbe {
 public:
  virtual ~LMediaProbe() = default;
  // False when no reader of ours opens the file.
  virtual bool ProbeContainer(const char16_t* path, LContainerVideoFormat* format) = 0;
  virtual LFrameSourcePtr OpenVideoClipSource(const LVideoOpenRequest& request) = 0;
};

// Registers the prober (null removes it); the caller keeps ownership.
void SetMediaProbe(LMediaProbe* probe);
bool ProbeContainer(const char16_t* path, LContainerVideoFormat* format);
LFrameSourcePtr OpenVideoClipSource(const LVideoOpenRequest& request);
