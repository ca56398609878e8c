// Still images as video: LStillFrameSource repeats one picture for a
// duration; LImageListSource shows a list of image files one after another
// at a frame rate (what the image sequence import previews).
#pragma once

#include <cstdint>
#include <vector>

#include "base/text/Strings.h"
#include "frame/FrameSource.h"

class LStillFrameSource final : public LFrameSource {
 public:
  // rate 0 means 30; an invalid picture makes a null source (kind 2).
  LStillFrameSource(const LImageBuffer& picture, double rate, int64_t durationMs);

  // Takes a copy of the picture and its format; false when it has none.
  bool SetImage(const LImageBuffer& picture);
  // Frame n at round(n * 1000 / rate) ms until the duration.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  // The next frame is the one at index trunc(t * rate / 1000).
  bool Seek(int64_t timeMs) override;

 private:
  LImageBuffer image_;
  int32_t index_ = 0;
};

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
