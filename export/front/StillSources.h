// Still images as video: a still image file through LStillFrameSource
// (frame/StillFrameSource.h); LImageListSource shows a list of image files
// one after another at a frame rate (what the image sequence import
// previews).
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/Strings.h"
#include "frame/FrameSource.h"
#include "frame/StillFrameSource.h"

// A still image file as video through the still-image front: the picture
// at the rate (0: 30) for the duration; the null source (kind 2) when the
// file does not read.
LFrameSourcePtr OpenStillImageSource(const char16_t* path, double rate, int64_t durationMs);

class LImageListSource final : public LFrameSource {
 public:
  // Frame duration 1000 / rate; the format is that of the first image with
  // alpha, else of the first image, else none.
  LImageListSource(const std::vector<LStringW>& paths, double rate);

  // Image k covers [k d, (k + 1) d); a missing image is opaque black and
  // a differently sized one is fitted and centred on black.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // Position floor(t / d) * d.
  bool Seek(int64_t timeMs) override;

 private:
  std::vector<LStringW> paths_;
  double frameMs_ = 0.0;
  double positionMs_ = 0.0;
  bool delivered_ = false;
};
