// The video of a clip: through its stored index when the clip was indexed
// (no index, no video: there is no fallback), otherwise through the open
// chain; then presented with its display aspect, RGBA turned into BGRA,
// and a stereoscopic clip laid out for the output.
#pragma once

#include <cstdint>

#include "frame/FrameSource.h"

class LProgressSink;

struct LClipVideoRequest {
  bool useIndex = false;
  LVideoFormat clipFormat;
  const char16_t* path = nullptr;
  int32_t stereoInput = -1;  // -1: no stereo handling
  int32_t stereoOutput = 0;
  bool stereoFlag = false;
  int64_t playedLength = 0;
  bool softwareDecoding = false;
};

// The stereoscopic 3D node lives with the renderer, above this folder,
// which registers it; without it a stereo clip opens flat.
using LStereoNodeFactory = LFrameSourcePtr (*)(const LFrameSourcePtr& upstream, int32_t input, int32_t output,
                                               bool flag);
void SetStereoNodeFactory(LStereoNodeFactory factory);
LStereoNodeFactory GetStereoNodeFactory();

LFrameSourcePtr OpenVideoSourceWithIndex(const LClipVideoRequest& request);

// A video file's format as a display shows it (through its display aspect);
// false when no reader opens it.
bool ProbeVideoFileFormat(LProgressSink& sink, LVideoFormat& format, const char16_t* path);
bool GetVideoFormatOfSource(LVideoFormat& format, const LFrameSourcePtr& source);
