// LSubtitleOverlaySource: transparent BGRA32 frames at the output size with
// the subtitle cues on screen drawn on them. A frame comes only where the
// set of visible cues changes, so the compositor redraws the overlay then.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "frame/FrameSource.h"
#include "frame/ImageBuffer.h"

// One cue on the sequence time line and how its picture is made (a source
// whose first frame is the picture, at the overlay format it is given).
struct LOverlayCue {
  int64_t start = 0;
  int64_t end = 0;
  std::function<LFrameSourcePtr(const LVideoFormat&)> render;
};

class LSubtitleOverlaySource : public LFrameSource {
 public:
  // Pictures held at once; further cues on screen are drawn from a fresh
  // render and not kept, so a pile of overlapping cues cannot exhaust memory.
  static constexpr size_t kMaxHeldPictures = 16;

  // A wanted pixel format other than BGRA32 gives a null source (kind 6).
  LSubtitleOverlaySource(std::vector<LOverlayCue> cues, const LVideoFormat& wanted);
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  size_t HeldPictures() const;

 private:
  struct Cue {
    LOverlayCue cue;
    std::unique_ptr<LImageBuffer> picture;
  };
  bool RenderPicture(Cue& cue, LImageBuffer& into);
  void FreePictures();

  LVideoFormat overlay_;
  int32_t x_ = 0, y_ = 0;
  std::vector<Cue> cues_;  // in the track's order
  std::vector<int64_t> boundaries_;  // ascending, distinct
  size_t cursor_ = 0;      // index into boundaries_; boundaries_.size(): none
  int64_t current_ = 0;
};

// The picture used for a cue until text rendering is registered: a
// translucent dark box across the lower part of the frame.
LFrameSourcePtr CreateSubtitleBoxSource(const LVideoFormat& format, int64_t durationMs);
