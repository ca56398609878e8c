// LStabilizerFilter: one pass of the two-pass stabiliser, over libvidstab.
// Its settings text (StabilizerSettings.h) chooses the pass: the analysis
// pass (field 2 = 1) measures the motion between frames into the log and
// hands frames on unchanged; the rendering pass (2) reads the log, smooths
// the camera path and hands on moved frames (I420). Ending the analysis
// node completes the log.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "frame/FrameFilter.h"

struct LStabilizerState;

class LStabilizerFilter : public LFrameFilter {
 public:
  // Null (kind 2) when the settings have no pass or log, or libvidstab
  // refuses the frame size or the log.
  LStabilizerFilter(const LFrameSourcePtr& upstream, const std::string& settings);
  ~LStabilizerFilter() override;

  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) override;
  bool Seek(int64_t timeMs) override;
  bool SeekWithMargin(int64_t timeMs, int64_t beforeMs, int64_t afterMs) override { return Seek(timeMs); }

 private:
  std::unique_ptr<LStabilizerState> state_;
};
